// Tests of the archive forms of families, folders, family sets and member attributes: the
// schema the writer chooses, byte-exact rewrites, and unknown schemas refused before the list
// is touched.
#include "plenwick/document/FamiliesList.h"
#include "plenwick/document/FamilyMemberAttributes.h"
#include "plenwick/document/FamilySetList.h"
#include "plenwick/document/FoldersList.h"

#include "TestArchiveHelpers.h"

#include <gtest/gtest.h>

namespace
{
// The schema is the first two bytes of a record, low byte first: the bytes 00 01 are 0x0100. The
// casts keep a signed char of 0x80 or more from spreading its sign into the high byte.
uint16_t SchemaOf(const QByteArray& bytes)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8));
}
} // namespace

// The fields in use decide the schema: a key or tags need 0x0200, a label or the flag 0x0300, and
// otherwise 0x0100 is enough. A label alone gives 0x0300 even with key and tags empty. The rewrite
// gives the same bytes only if the reader restores each field that takes part in this choice.
TEST(FamilyRecordArchive, WriterChoosesTheLowestSchemaAndRewritesTheSameBytes)
{
    struct Case
    {
        const char* what;
        const char* key;
        const char* tags;
        const char* label;
        uint8_t flag;
        uint16_t schema;
    };
    const Case cases[] = {
        {"id, name and values only", "", "", "", 0, 0x0100},
        {"a key", "KEY23456", "", "", 0, 0x0200},
        {"tags only", "", "a\tb", "", 0, 0x0200},
        {"a label", "", "", "Smith", 0, 0x0300},
        {"the flag", "", "", "", 1, 0x0300},
    };
    for (const Case& c : cases)
    {
        FamilyRecord record;
        record.id = ObjectID("F1");
        record.name = QStringLiteral("Smiths");
        // The details are not compared on their own below. A value that was lost or came back with
        // another type would show in the comparison of the rewritten bytes.
        record.details.SetValue(QStringLiteral("k"), Variant(static_cast<LONG>(7)));
        record.key = QString::fromLatin1(c.key);
        record.tags = QString::fromLatin1(c.tags);
        record.label = QString::fromLatin1(c.label);
        record.flag = c.flag;
        const QByteArray bytes = WriteBytes([&](Archive& ar) { FamiliesList::WriteFamily(ar, record); });
        EXPECT_EQ(SchemaOf(bytes), c.schema) << c.what;

        FamilyRecord read;
        ReadBytes(bytes, [&](Archive& ar) { FamiliesList::ReadFamily(ar, read); });
        EXPECT_EQ(read.key, record.key) << c.what;
        EXPECT_EQ(read.tags, record.tags) << c.what;
        EXPECT_EQ(read.label, record.label) << c.what;
        EXPECT_EQ(read.flag, record.flag) << c.what;
        // The archive form does not carry the gid. ReadFamily leaves it empty, and it is
        // FamiliesList::Add that makes one from the id.
        EXPECT_TRUE(read.gid.isEmpty()) << c.what;
        EXPECT_EQ(WriteBytes([&](Archive& ar) { FamiliesList::WriteFamily(ar, read); }), bytes) << c.what;
    }
}

TEST(FolderRecordArchive, KeyOrTagsMakeSchema2AndTheMaskIsNotStored)
{
    FolderRecord record;
    record.id = ObjectID("D1");
    record.name = QStringLiteral("Class 1");
    record.excludeOnline = 0x11;
    const QByteArray plain = WriteBytes([&](Archive& ar) { FoldersList::WriteFolder(ar, record); });
    // The mask is set to 0x11 at this point and still does not raise the schema, since it is not
    // part of the record.
    EXPECT_EQ(SchemaOf(plain), 0x0100);
    record.key = QStringLiteral("ABCDEFGH");
    const QByteArray keyed = WriteBytes([&](Archive& ar) { FoldersList::WriteFolder(ar, record); });
    EXPECT_EQ(SchemaOf(keyed), 0x0200);

    FolderRecord read;
    // A value other than 0 is put in first, so that the 0 expected later proves that the reader
    // resets the mask and does not just leave it alone.
    read.excludeOnline = 5;
    ReadBytes(keyed, [&](Archive& ar) { FoldersList::ReadFolder(ar, read); });
    EXPECT_EQ(read.key, record.key);
    EXPECT_EQ(read.excludeOnline, 0);
    EXPECT_EQ(WriteBytes([&](Archive& ar) { FoldersList::WriteFolder(ar, read); }), keyed);
}

// Keys are matched with their case here, unlike in the families and folders lists, so "keya" does
// not find "KEYA". SetKey has to take the old key out of the index as it enters the new one.
TEST(FamilySetList, KeyIndexIsExactAndFollowsNewKeys)
{
    FamilySetList sets;
    sets.Insert(FamilySetRecord{ObjectID("S2"), QStringLiteral("KEYB"), QStringLiteral("B"), {}, 0});
    sets.Insert(
        FamilySetRecord{ObjectID("S1"), QStringLiteral("KEYA"), QStringLiteral("A"), QStringLiteral("x"), 3});
    EXPECT_EQ(sets.FindByKey(QStringLiteral("KEYA")), ObjectID("S1"));
    EXPECT_TRUE(sets.FindByKey(QStringLiteral("keya")).IsEmpty());
    ASSERT_TRUE(sets.SetKey(ObjectID("S1"), QStringLiteral("NEWKEY")));
    EXPECT_EQ(sets.FindByKey(QStringLiteral("NEWKEY")), ObjectID("S1"));
    EXPECT_TRUE(sets.FindByKey(QStringLiteral("KEYA")).IsEmpty());
    // An unknown id is answered with false by SetKey and with a record whose id is empty by Get;
    // the families and folders lists throw instead.
    EXPECT_FALSE(sets.SetKey(ObjectID("S9"), QStringLiteral("K")));
    EXPECT_TRUE(sets.Get(ObjectID("S9")).id.IsEmpty());
    // "S2" was inserted first, so the ids come back in their own order and not in that of
    // insertion.
    EXPECT_EQ(sets.GetIds(), (ObjectIDList{ObjectID("S1"), ObjectID("S2")}));

    const QByteArray bytes = WriteBytes([&](Archive& ar) { sets.Write(ar); });
    FamilySetList read;
    ReadBytes(bytes, [&](Archive& ar) { read.Read(ar); });
    EXPECT_EQ(read.Get(ObjectID("S1")).extraText, QStringLiteral("x"));
    EXPECT_EQ(read.Get(ObjectID("S1")).extraValue, 3);
    EXPECT_EQ(WriteBytes([&](Archive& ar) { read.Write(ar); }), bytes);
}

// Each entry belongs to a pair of family and subject. "S1" is in both families with different
// values, so the test can tell whether an entry is stored and removed under the right pair.
TEST(FamilyMemberAttributes, RoundTripAndRemovals)
{
    FamilyMemberAttributes members;
    members.Set(ObjectID("F1"), ObjectID("S1"), FamilyMember{QStringLiteral("2"), true});
    members.Set(ObjectID("F1"), ObjectID("S2"), FamilyMember{QStringLiteral("1"), false});
    members.Set(ObjectID("F2"), ObjectID("S1"), FamilyMember{QString(), false});
    const QByteArray bytes = WriteBytes([&](Archive& ar) { members.Write(ar); });
    FamilyMemberAttributes read;
    ReadBytes(bytes, [&](Archive& ar) { read.Read(ar); });
    EXPECT_TRUE(read.Get(ObjectID("F1"), ObjectID("S1")).responsible);
    EXPECT_EQ(read.Get(ObjectID("F1"), ObjectID("S1")).sortOrder, QStringLiteral("2"));
    EXPECT_EQ(WriteBytes([&](Archive& ar) { read.Write(ar); }), bytes);

    read.RemoveSubject(ObjectID("S1"));
    // Get returns default values for a pair that has no entry, so a false here means that the
    // entry of "S1", which was true, is gone.
    EXPECT_FALSE(read.Get(ObjectID("F1"), ObjectID("S1")).responsible);
    EXPECT_EQ(read.Get(ObjectID("F1"), ObjectID("S2")).sortOrder, QStringLiteral("1"));
    read.RemoveFamily(ObjectID("F1"));
    // RemoveSubject works across families: it took "S1" out of "F1" and also the sole entry of
    // "F2". Removing "F1" then drops the last entry, the one for "S2".
    EXPECT_TRUE(read.IsEmpty());
}

// A list record whose schema is unknown leaves the list that reads it as it was.
TEST(ListRecords, UnknownSchemaIsRefusedBeforeTheListIsEmptied)
{
    // A list head of schema 0x0200 with a count of 0. A reader that emptied its list before
    // looking at the schema would lose the one entry that each list gets below.
    const QByteArray newer = Bytes().u16(0x0200).u32(0).data;
    FamiliesList families;
    // The records are filled by position, so a field added to the struct ahead of the name would
    // shift the values here.
    families.Add(FamilyRecord{ObjectID("F1"), {}, {}, {}, QStringLiteral("n"), {}, {}, {}, 0});
    FoldersList folders;
    folders.Add(FolderRecord{ObjectID("D1"), {}, {}, QStringLiteral("n"), {}, {}, {}, 0});
    FamilySetList sets;
    sets.Insert(FamilySetRecord{ObjectID("S1"), {}, QStringLiteral("n"), {}, 0});
    FamilyMemberAttributes members;
    members.Set(ObjectID("F1"), ObjectID("S1"), FamilyMember{QStringLiteral("1"), true});

    EXPECT_THROW(ReadBytes(newer, [&](Archive& ar) { families.Read(ar); }), Archive::BadSchema);
    EXPECT_THROW(ReadBytes(newer, [&](Archive& ar) { folders.Read(ar); }), Archive::BadSchema);
    EXPECT_THROW(ReadBytes(newer, [&](Archive& ar) { sets.Read(ar); }), Archive::BadSchema);
    EXPECT_THROW(ReadBytes(newer, [&](Archive& ar) { members.Read(ar); }), Archive::BadSchema);
    // The entries put in before the failed reads must still be there, which shows that the schema
    // is checked before the old content is dropped.
    EXPECT_TRUE(families.Contains(ObjectID("F1")));
    EXPECT_TRUE(folders.Contains(ObjectID("D1")));
    EXPECT_TRUE(sets.Contains(ObjectID("S1")));
    EXPECT_TRUE(members.Get(ObjectID("F1"), ObjectID("S1")).responsible);

    // A family record of schema 4 inside a valid list.
    const QByteArray badRecord = Bytes().u16(0x0100).u32(1).u16(0x0400).data;
    // The list head is accepted with 0x0100 and a count of 1, so the exception comes from the
    // record's own schema: 0x0400 lies above 0x0300, the highest that WriteFamily gives in the
    // cases above.
    EXPECT_THROW(ReadBytes(badRecord, [&](Archive& ar) { families.Read(ar); }), Archive::BadSchema);
}
