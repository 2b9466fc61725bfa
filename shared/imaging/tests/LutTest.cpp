/*
 * Checks how LUT references and lists of them are stored, byte by byte, in archives and in the
 * registry. A record holds key, description, a marker, a length and the saved object, which begins
 * with a 16-byte type id. WriteLut and ReadLut handle one record; the list functions put a schema
 * and a count in front and call for one record after another. Reading a single record throws on
 * damage, reading a list skips or stops, and loading from the registry leaves the list as it was.
 */
#include "shared/imaging/LUT.h"

#include "platform/win/RegistryStore.h"
#include "shared/foundation/Archive.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The saved form of a LUT object: the Lut type id as it lies in memory, then its own data.
QByteArray SavedLut(const QByteArray& data)
{
    const uint8_t id[16] = {0x10, 0x5E, 0xB6, 0x12, 0x1C, 0x17, 0xD3, 0x11,
                            0xBD, 0x0F, 0x00, 0x80, 0xC8, 0xE4, 0xAF, 0xC3};
    // The length is given because the id contains a zero byte, at which a plain C string would
    // end.
    return QByteArray(reinterpret_cast<const char*>(id), 16) + data;
}

// Empty data leaves the reference without an object, which is how the tests get records of length
// zero. The description is taken as UTF-8 so that umlauts survive.
LutRef MakeLut(const char* key, const char* description, const QByteArray& data = {})
{
    LutRef lut;
    lut.key = QString::fromLatin1(key);
    lut.description = QString::fromUtf8(description);
    if (!data.isEmpty())
    {
        EXPECT_TRUE(lut.SetSavedLut(SavedLut(data)));
    }
    return lut;
}

std::vector<uint8_t> Bytes(const ArchiveMemory& ar)
{
    return {ar.Data(), ar.Data() + ar.Size()};
}

// Key (schema 0x0100 and its string), description, marker 42, length, saved object.
TEST(LutRef, ArchiveFormIsByteExact)
{
    ArchiveMemory ar(4000);
    WriteLut(ar, MakeLut("K", "ab", "xy"));
    std::vector<uint8_t> expected = {0x00, 0x01, 0x01, 'K', // key as an object id
                                     0x02, 'a',  'b',       // description
                                     42,                    // marker
                                     18,   0,    0,    0};  // length of the saved object
    const QByteArray saved = SavedLut("xy");
    expected.insert(expected.end(), saved.begin(), saved.end());
    EXPECT_EQ(Bytes(ar), expected);

    // Without an object the record still has its marker and a length of zero; the empty
    // description takes a single zero byte.
    ArchiveMemory none(4000);
    WriteLut(none, MakeLut("K", ""));
    EXPECT_EQ(Bytes(none), (std::vector<uint8_t>{0x00, 0x01, 0x01, 'K', 0x00, 42, 0, 0, 0, 0}));
}

TEST(LutRef, LengthZeroReleasesTheHeldObject)
{
    ArchiveMemory ar(4000);
    WriteLut(ar, MakeLut("K", "none"));
    ar.Seek(0, 0);
    // The target starts with an object of its own, so the test shows that length zero drops it and
    // does not merely skip it.
    LutRef target = MakeLut("old", "old", "data");
    ASSERT_TRUE(target.HasLut());
    ReadLut(ar, target);
    EXPECT_FALSE(target.HasLut());
    EXPECT_EQ(target.key, QStringLiteral("K"));
    EXPECT_EQ(target.description, QStringLiteral("none"));
}

TEST(LutRef, RefusesForeignShortAndOversizedBlocks)
{
    ArchiveMemory good(4000);
    WriteLut(good, MakeLut("K", "d", "payload"));
    const std::vector<uint8_t> base = Bytes(good);
    // Offsets in the record for key K and description d: schema 0 to 1, key 2 to 3, description 4
    // to 5, marker 6, length 7 to 10, type id from 11.
    const size_t lengthAt = 7, idAt = 11;

    // Takes the bytes by value, since ArchiveMemory wants a writable pointer and the cases are
    // const.
    auto read = [](std::vector<uint8_t> bytes, LutRef& lut)
    {
        ArchiveMemory ar(bytes.data(), static_cast<int>(bytes.size()));
        ReadLut(ar, lut);
    };
    const LutRef keep = MakeLut("keep", "keep", "kept");

    std::vector<uint8_t> foreign = base;
    foreign[idAt] ^= 1; // another class id
    std::vector<uint8_t> marker = base;
    marker[6] = 41;
    std::vector<uint8_t> huge = base;
    // Sets the top byte of the little-endian length, turning 23 (16 for the id and 7 for the
    // payload) into 0x7F000017.
    huge[lengthAt + 3] = 0x7F; // announces far more than the record holds
    std::vector<uint8_t> tiny = base;
    tiny[lengthAt] = 3; // not even a type id
    const struct
    {
        std::vector<uint8_t> bytes;
        bool badSchema;
    } cases[] = {
        {foreign, true},      {marker, true}, {huge, false}, {{base.begin(), base.end() - 1}, false},
        {{0x00, 0x02}, true},
    };
    for (const auto& c : cases)
    {
        LutRef lut = keep;
        if (c.badSchema)
            EXPECT_THROW(read(c.bytes, lut), Archive::BadSchema);
        else
            EXPECT_THROW(read(c.bytes, lut), Archive::EndOfFile);
        // A refused record must leave the target untouched, so ReadLut may store the key only once
        // the rest has been accepted, even though the key comes first in the record.
        EXPECT_EQ(lut.key, keep.key);
        EXPECT_EQ(lut.SavedLut(), keep.SavedLut());
    }
    LutRef lut;
    EXPECT_THROW(read(tiny, lut), Archive::Exception);
    // At 26 characters the text is longer than a type id, so it is refused for its content and not
    // for its length.
    EXPECT_FALSE(lut.SetSavedLut(QByteArray("not a lut at all, sixteen+")));
}

TEST(LutList, RoundTripAndFindByKey)
{
    LutList list;
    list.luts = {MakeLut("a", "First", "1"), MakeLut("b", "Zweite ü", "22"), MakeLut("c", "none")};
    ArchiveMemory ar(4000);
    WriteLutList(ar, list);
    // The list header is its own schema 0x0100 followed by the count as four little-endian bytes.
    EXPECT_EQ((std::vector<uint8_t>{ar.Data(), ar.Data() + 6}),
              (std::vector<uint8_t>{0x00, 0x01, 3, 0, 0, 0}));
    ar.Seek(0, 0);
    LutList back;
    ReadLutList(ar, back);
    ASSERT_EQ(back.luts.size(), 3u);
    EXPECT_EQ(back.luts[1].description, QStringLiteral("Zweite ü"));
    EXPECT_EQ(back.luts[1].SavedLut(), SavedLut("22"));
    EXPECT_FALSE(back.luts[2].HasLut());
    EXPECT_EQ(FindLutByKey(back, "b").description, QStringLiteral("Zweite ü"));
    // Keys are compared with case, and a key that is not found gives a LUT with an empty key.
    EXPECT_TRUE(FindLutByKey(back, "B").key.isEmpty());
}

TEST(LutList, BadRecordIsSkippedAndReadingGoesOnAfterItsMarker)
{
    // Three records; the second has a bad marker. Its length word and data bytes are then read
    // as the start of the next record, so the file is built with the third record right after
    // the failed marker.
    LutList list;
    list.luts = {MakeLut("a", "A")};
    ArchiveMemory ar(4000);
    WriteLutList(ar, list);
    std::vector<uint8_t> bytes = Bytes(ar);
    // Raises the low byte of the count from 1 to 3 to cover the two records appended by hand.
    bytes[2] = 3; // count 3
    // Schema 0x0100, key b, an empty description and the marker 41 in place of 42.
    const std::vector<uint8_t> bad = {0x00, 0x01, 0x01, 'b', 0x00, 41};
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    ArchiveMemory third(4000);
    WriteLut(third, MakeLut("c", "C"));
    const std::vector<uint8_t> c = Bytes(third);
    bytes.insert(bytes.end(), c.begin(), c.end());

    ArchiveMemory in(bytes.data(), static_cast<int>(bytes.size()));
    LutList back;
    ReadLutList(in, back);
    ASSERT_EQ(back.luts.size(), 2u);
    EXPECT_EQ(back.luts[0].key, QStringLiteral("a"));
    EXPECT_EQ(back.luts[1].key, QStringLiteral("c"));
}

TEST(LutList, CorruptCountStopsAtTheEnd)
{
    // The count reads as 0x7FFFFFFF with a single byte behind it. The loop has to end with the
    // data, without an exception, and the previous entries are gone afterwards. A wrong list
    // schema, in contrast, does throw.
    const std::vector<uint8_t> bytes = {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 0x00};
    ArchiveMemory in(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    LutList back;
    back.luts = {MakeLut("x", "x")};
    ReadLutList(in, back);
    EXPECT_TRUE(back.luts.empty());
    const std::vector<uint8_t> schema = {0x00, 0x02, 0, 0, 0, 0};
    ArchiveMemory in2(const_cast<uint8_t*>(schema.data()), static_cast<int>(schema.size()));
    EXPECT_THROW(ReadLutList(in2, back), Archive::BadSchema);
}

TEST(LutList, ClearAllEmptiesEveryLiveList)
{
    LutList a, b;
    a.luts = {MakeLut("a", "A", "1")};
    b.luts = {MakeLut("b", "B", "2")};
    {
        // This list is destroyed before the call. ClearAllLutLists is not told which lists to
        // clear, so a list that has gone must no longer be among those it reaches.
        LutList gone;
        gone.luts = {MakeLut("g", "G")};
    }
    ClearAllLutLists();
    EXPECT_TRUE(a.luts.empty());
    EXPECT_TRUE(b.luts.empty());
}

TEST(LutList, RegistryValueMissingEmptyOrBadLeavesTheList)
{
    // Declared before the store, so the store is destroyed first and its directory still exists
    // until then.
    QTemporaryDir dir;
    RegistryStore store(u"Plenwick", dir.path().toStdString());
    LutList list;
    list.luts = {MakeLut("a", "A", "1")};
    LoadLutList(store, "ImportFromDisk", list);
    EXPECT_EQ(list.luts.size(), 1u);
    store.WriteProfileBinary(u"LUTs", u"ImportFromDisk", nullptr, 0);
    LoadLutList(store, "ImportFromDisk", list);
    EXPECT_EQ(list.luts.size(), 1u);
    // Schema 0x0500 makes ReadLutList throw, but LoadLutList keeps that from its caller and leaves
    // the one entry in place.
    const uint8_t badSchema[] = {0x00, 0x05, 1, 0, 0, 0};
    store.WriteProfileBinary(u"LUTs", u"ImportFromDisk", badSchema, sizeof badSchema);
    LoadLutList(store, "ImportFromDisk", list);
    EXPECT_EQ(list.luts.size(), 1u);

    SaveLutList(store, "ImportFromHot", list);
    LutList back;
    LoadLutList(store, "ImportFromHot", back);
    ASSERT_EQ(back.luts.size(), 1u);
    EXPECT_EQ(back.luts[0].SavedLut(), list.luts[0].SavedLut());
}
} // namespace
