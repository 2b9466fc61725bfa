// Tests of the images list: number order, the id, GID, key and file-name indexes through
// additions and removals, shared copies, and its archive form.
#include "plenwick/document/ImagesList.h"

#include "TestArchiveHelpers.h"
#include "TestErrors.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/MyException.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// File, key and link are optional because many tests look only at id and number. `linked` decides
// how FindByFilename treats the file text.
ImageRecord Image(const char* id, int number, const char* file = "", const char* key = "",
                  bool linked = false)
{
    ImageRecord record;
    record.id = ObjectID(id);
    record.number = number;
    record.file = QString::fromUtf8(file);
    record.key = QString::fromUtf8(key);
    if (linked)
        record.flags |= ImageRecord::FlagLinked;
    return record;
}

// Takes the records by value because Add writes the gid into the record it is given; the caller's
// own records stay as they were.
void AddAll(ImagesList& list, std::vector<ImageRecord> records)
{
    for (ImageRecord& record : records)
        list.Add(record);
}

// Puts a space after each id, the last one too, so expected texts end in a space, as in "a b ".
std::string Ids(const ImagesList& list)
{
    std::string text;
    for (int i = 0; i < list.GetImageCount(); ++i)
        text += list.GetImageAt(i).id.Text().toStdString() + " ";
    return text;
}

std::vector<std::string> Texts(const ObjectIDList& ids)
{
    std::vector<std::string> texts;
    for (const ObjectID& id : ids)
        texts.push_back(id.Text().toStdString());
    return texts;
}
} // namespace

TEST(ImagesList, KeepsNumberOrderWithLaterEqualNumbersFirst)
{
    ImagesList list;
    // Traced: c, then a c, then a b1 c; b2 has the same number as b1 and goes in front of it,
    // giving a b2 b1 c.
    AddAll(list, {Image("c", 3), Image("a", 1), Image("b1", 2), Image("b2", 2)});
    EXPECT_EQ(Ids(list), "a b2 b1 c ");
    EXPECT_TRUE(list.HasNumber(2));
    EXPECT_FALSE(list.HasNumber(4));
    EXPECT_EQ(list.GetImageByNumber(3).id, ObjectID("c"));
    // With four images the last index is 3, so 4 is the first one refused.
    EXPECT_THROW(list.GetImageAt(4), std::out_of_range);
    EXPECT_THROW(list.GetImageAt(-1), std::out_of_range);
    EXPECT_THROW(ImagesList().GetImageAt(0), std::out_of_range);
    EXPECT_TRUE(list.IsModified());
}

TEST(ImagesList, MissingLookupsAreInvalidArgAndChangeNothing)
{
    ImagesList list;
    AddAll(list, {Image("a", 1, "a.jpg", "KA")});
    // Adding has set the mark; it is cleared here so that a failing call that sets it again is
    // noticed.
    list.SetModified(false);
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"number", [&] { list.GetImageByNumber(2); }},
        {"id", [&] { list.GetImage(ObjectID("b")); }},
        {"gid", [&] { list.GetImageByGID("nope"); }},
        {"key in other case", [&] { list.GetImageByKey("ka"); }},
        {"remove", [&] { list.Remove(ObjectID("b")); }},
    };
    for (const auto& [name, call] : calls)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf(call), E_INVALIDARG);
    }
    EXPECT_EQ(list.GetImageCount(), 1);
    EXPECT_FALSE(list.IsModified());
    // The same key in its stored case is still found, so the refusal of "ka" above was due to case
    // alone.
    EXPECT_EQ(list.GetImageByKey("KA").id, ObjectID("a"));
}

TEST(ImagesList, AddDerivesTheGidAndRemovalClearsEveryIndex)
{
    ImagesList list;
    ImageRecord a = Image("a", 1, "a.jpg", "KA");
    list.Add(a);
    // Add fills in the gid of the caller's record too, not only that of the entry in the list.
    EXPECT_EQ(a.gid, GidToText(ObjectID("a")));
    EXPECT_EQ(list.GetImageByGID(a.gid).id, ObjectID("a"));
    // "A.JPG" and "a.jpg" count as one name in the file-name search, so two images share it.
    // Removing a must take away its own entry and leave b's.
    AddAll(list, {Image("b", 2, "A.JPG", "KB"), Image("c", 3, "c.jpg")});

    list.Remove(ObjectID("a"));
    EXPECT_FALSE(list.HasImage(ObjectID("a")));
    EXPECT_FALSE(list.HasKey("KA"));
    EXPECT_FALSE(list.HasGID(a.gid));
    EXPECT_EQ(Texts(list.FindByFilename("a.jpg")), std::vector<std::string>{"b"});

    ImageRecord d = Image("d", 2, "d.jpg", "KD");
    // After the removal index 0 is b. The new record has b's number, 2, so it stands in the same
    // place before c.
    list.ReplaceAt(0, d);
    EXPECT_EQ(Ids(list), "d c ");
    // Replacing must clear the index entries of the old record as well; otherwise its key and file
    // name would still lead to an image that is gone.
    EXPECT_FALSE(list.HasKey("KB"));
    EXPECT_TRUE(list.FindByFilename("A.JPG").isEmpty());
    EXPECT_THROW(list.RemoveAt(2), std::out_of_range);

    // GetImage gives access to the entry itself, so the change shows in a lookup by number.
    // Rotation is in none of the indexes, so no index has to follow.
    list.GetImage(ObjectID("c")).rotation = 7;
    EXPECT_EQ(list.GetImageByNumber(3).rotation, 7);
    list.Clear();
    EXPECT_EQ(list.GetImageCount(), 0);
    EXPECT_FALSE(list.HasImage(ObjectID("d")));
}

// Stored pictures are found by their import name; linked ones by the file name of their path
// and, when nothing matches that, by the name without its extension.
TEST(ImagesList, FindByFilename)
{
    ImagesList list;
    // The two linked paths use different separators, and the file name must be cut out of both.
    AddAll(list, {Image("s", 1, "Portrait.jpg"), Image("l", 2, "C:\\Photos\\Class\\IMG_01.JPG", "", true),
                  Image("t", 3, "img_01"), Image("u", 4, "/mnt/x/Scan.tif", "", true)});
    // "Portrait" finds nothing because the name without extension is tried for linked pictures
    // only, and s is stored. The full path finds nothing either, since a linked picture is known
    // by its file name alone.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"portrait.JPG", {"s"}}, {"Portrait", {}},
        {"img_01.jpg", {"l"}},   {"IMG_01", {"t"}}, // a stored name matches fully before any title is tried
        {"scan", {"u"}},         {"C:\\Photos\\Class\\IMG_01.JPG", {}},
    };
    for (const auto& [name, ids] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Texts(list.FindByFilename(QString::fromUtf8(name))), ids);
    }
}

TEST(ImagesList, ChangedCopyLeavesTheOtherCopyWhole)
{
    ImagesList original;
    AddAll(original, {Image("a", 1, "a.jpg", "KA"), Image("b", 2, "b.jpg")});
    {
        // The copy is changed and then destroyed before the original is looked at, so neither step
        // may touch what the two share.
        ImagesList copy = original;
        copy.Remove(ObjectID("a"));
        // A write through the returned reference must reach only the copy, so the record has to be
        // separate by the time the reference is handed out.
        copy.GetImage(ObjectID("b")).file = "x";
        ImageRecord c = Image("c", 3);
        copy.Add(c);
        EXPECT_EQ(Ids(copy), "b c ");
    }
    EXPECT_EQ(Ids(original), "a b ");
    EXPECT_EQ(original.GetImageByKey("KA").file, "a.jpg");
    EXPECT_EQ(original.GetImage(ObjectID("b")).file, "b.jpg");
}

TEST(ImagesList, ArchiveRoundTripSetsTypeAndKeepsOrder)
{
    ImagesList list;
    // Number 2 is added before number 1, so the stored order is that of the numbers and not of the
    // adding.
    ImageRecord a = Image("a|1", 2, "a.jpg", "KA");
    a.groupText = "row";
    ImageRecord b = Image("b", 1, "b.jpg");
    list.Add(a, 0);
    list.Add(b, 0);
    const QByteArray bytes = WriteBytes([&](Archive& ar) { list.Write(ar, true, 0); });

    ImagesList back;
    // Clears the mark, so that IsModified below can only be the result of reading.
    back.SetModified(false);
    // The list was written as type 0 and is read as type -1: the records take the type given to
    // Read, not the one they were written with.
    ReadBytes(bytes, [&](Archive& ar) { back.Read(ar, true, -1); });
    EXPECT_TRUE(back.IsModified());
    ASSERT_EQ(back.GetImageCount(-1), 2);
    EXPECT_EQ(back.GetImageAt(0, -1).id, ObjectID("b"));
    EXPECT_EQ(back.GetImageAt(1, -1).id, ObjectID("a/1"));
    EXPECT_EQ(back.GetImageAt(1, -1).groupText, "row");
    EXPECT_EQ(back.GetImageAt(1, -1).type, -1);
    EXPECT_TRUE(back.HasImage(ObjectID("a/1")));
    // The bar in the id becomes a slash in reading, and the id index must know the image by its
    // new form only.
    EXPECT_FALSE(back.HasImage(ObjectID("a|1")));
}

TEST(ImagesList, ReadFailures)
{
    ImagesList list;
    AddAll(list, {Image("keep", 1)});
    // Unknown list schema: refused before the list is emptied.
    EXPECT_THROW(
        ReadBytes(Bytes().u16(0x0200).u32(0).u32(0).u32(0).data, [&](Archive& ar) { list.Read(ar, false); }),
        Archive::BadSchema);
    EXPECT_EQ(Ids(list), "keep ");

    // A damaged second record: the first one read stays in the list.
    ImagesList source;
    AddAll(source, {Image("a", 1), Image("b", 2)});
    QByteArray bytes = WriteBytes([&](Archive& ar) { source.Write(ar, false); });
    // The second record is the last thing written, so losing three bytes damages that one and
    // leaves the first complete.
    EXPECT_THROW(ReadBytes(bytes.left(bytes.size() - 3), [&](Archive& ar) { list.Read(ar, false); }),
                 Archive::EndOfFile);
    // "keep" is gone: once the list's version is accepted the old content is dropped, and a later
    // failure does not bring it back.
    EXPECT_EQ(Ids(list), "a ");

    // More records announced than the stream holds.
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0100).u32(0).u32(0).u32(1000000).data,
                           [&](Archive& ar) { list.Read(ar, false); }),
                 Archive::EndOfFile);
    // The stream ends right after the count, so not one of the million records is read, and the
    // "a" of the previous attempt is cleared too.
    EXPECT_EQ(list.GetImageCount(), 0);
}

TEST(ImagesList, ReadingKeepsTheStoredOrderAndTheFirstOfTwoRecordsWithOneId)
{
    // A damaged file: two records with one id (they differ in flags and key), and two records
    // of one number.
    ImagesList source;
    // Differs from the second record in key and flag, so the test can tell which of the two
    // answers for "x".
    ImageRecord first = Image("x", 1, "", "K1");
    first.flags |= ImageRecord::FlagLinked;
    ImageRecord second = Image("x", 1, "", "K2");
    // q goes in front of p because it has the same number and comes later.
    AddAll(source, {Image("p", 2), Image("q", 2)});
    source.Add(second);
    source.Add(first); // placed before `second`, so written first
    const QByteArray stored = WriteBytes([&](Archive& ar) { source.Write(ar, false); });

    // Opened and saved twice: the same list each time, the first record answering for "x".
    ImagesList once;
    ReadBytes(stored, [&](Archive& ar) { once.Read(ar, false); });
    // The stored order is x x q p. Placing each record as Add does would put p before q, so
    // reading must append in stream order instead; the second x is dropped.
    EXPECT_EQ(Ids(once), "x q p ");
    EXPECT_EQ(once.GetImage(ObjectID("x")).key, "K1");
    EXPECT_TRUE(once.GetImage(ObjectID("x")).flags & ImageRecord::FlagLinked);
    // The dropped record must not leave its key in the index.
    EXPECT_FALSE(once.HasKey("K2"));
    // Compared below with the next save rather than with `stored`, which holds one more record.
    const QByteArray saved = WriteBytes([&](Archive& ar) { once.Write(ar, false); });
    ImagesList twice;
    ReadBytes(saved, [&](Archive& ar) { twice.Read(ar, false); });
    EXPECT_EQ(WriteBytes([&](Archive& ar) { twice.Write(ar, false); }), saved);
    EXPECT_EQ(Ids(twice), "x q p ");
}
