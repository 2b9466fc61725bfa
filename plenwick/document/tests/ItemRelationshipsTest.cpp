// Tests of the subject-to-folder relationships: both directions, texts and the archive record.
#include "plenwick/document/ItemRelationships.h"

#include "TestArchiveHelpers.h"
#include "shared/foundation/MyException.h"

#include <gtest/gtest.h>

// Checks that ItemRelationships answers alike from the subject's and the folder's side, and that
// it survives a round trip through the archive. One test changes pairs with Set and the Remove
// calls and looks from both sides after each change. Another asks for pairs that are absent, and
// the last writes a record, reads it back, then reads damaged ones over the filled object to see
// what remains.
TEST(ItemRelationships, SetKeepsBothDirectionsAndTheTextRule)
{
    ItemRelationships relations;
    relations.Set("s1", "f2", QStringLiteral("sister"));
    relations.Set("s1", "f1");
    relations.Set("s2", "f2", QStringLiteral("brother"));
    relations.Set("s1", "f2");                           // no text: unchanged
    relations.Set("s2", "f2", QStringLiteral("cousin")); // a text: replaced

    EXPECT_EQ(relations.GetRelationship("s1", "f2"), QStringLiteral("sister"));
    EXPECT_EQ(relations.GetRelationship("s2", "f2"), QStringLiteral("cousin"));
    EXPECT_EQ(relations.GetRelationship("s1", "f1"), QString());
    // The second Set of s1 and f2 did not move that folder behind f1.
    EXPECT_EQ(relations.GetSubjectFolders("s1"), (ObjectIDList{"f2", "f1"})); // order related
    EXPECT_EQ(relations.GetFolderSubjects("f2"), (ObjectIDList{"s1", "s2"}));

    relations.Remove("s1", "f2");
    relations.Remove("s1", "f9"); // absent: nothing
    EXPECT_FALSE(relations.HasRelationship("s1", "f2"));
    EXPECT_EQ(relations.GetSubjectFolders("s1"), ObjectIDList{"f1"});
    EXPECT_EQ(relations.GetFolderSubjects("f2"), ObjectIDList{"s2"});

    // Only the pair with f1 is left for s1, so the folder side must lose it as well; RemoveFolder
    // below is the same check the other way round.
    relations.RemoveSubject("s1");
    EXPECT_TRUE(relations.GetSubjectFolders("s1").isEmpty());
    EXPECT_TRUE(relations.GetFolderSubjects("f1").isEmpty());
    relations.RemoveFolder("f2");
    EXPECT_TRUE(relations.GetSubjectFolders("s2").isEmpty());
}

TEST(ItemRelationships, MissingRelationshipsThrowInvalidArg)
{
    ItemRelationships relations;
    relations.Set("s1", "f1");
    // In the first pair both the subject is known and the folder is not; in the second it is the
    // subject that is unknown.
    for (const auto& [subject, folder] : {std::pair("s1", "f2"), std::pair("s2", "f1")})
    {
        try
        {
            relations.GetRelationship(subject, folder);
            // Reached only when the line above did not throw.
            ADD_FAILURE() << subject << " " << folder;
        }
        catch (const CMyException& e)
        {
            EXPECT_EQ(e.Error(), E_INVALIDARG);
        }
    }
}

TEST(ItemRelationships, RecordReadsBackAndRejectsBadInput)
{
    ItemRelationships relations;
    relations.Set("s2", "f1", QStringLiteral("twin"));
    relations.Set("s1", "f1");
    relations.Set("s1", "10");
    const QByteArray bytes = WriteBytes([&](Archive& ar) { relations.Write(ar); });

    ItemRelationships back;
    ReadBytes(bytes, [&](Archive& ar) { back.Read(ar); });
    EXPECT_EQ(back.GetRelationship("s2", "f1"), QStringLiteral("twin"));
    // The subject s2 was related first, yet s1 comes first after reading: the order of the Set
    // calls does not survive the record.
    EXPECT_EQ(back.GetFolderSubjects("f1"), (ObjectIDList{"s1", "s2"}));
    EXPECT_TRUE(back.HasRelationship("s1", "10"));

    QByteArray badSchema = bytes;
    // The schema is stored low byte first, so byte 1 holds the version; it becomes 2 and the
    // record is refused before the old pairs are dropped.
    badSchema[1] = 2;
    EXPECT_THROW(ReadBytes(badSchema, [&](Archive& ar) { back.Read(ar); }), Archive::BadSchema);
    EXPECT_TRUE(back.HasRelationship("s1", "10")); // unchanged

    // A hand-made record of one folder that announces 0x7FFFFFFF subjects and holds one. The read
    // must end at the missing data, so the count can't be taken as an amount of memory to set
    // aside.
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0100).u32(1).id("f1").u32(0x7FFFFFFF).id("s1").str("x").data,
                           [&](Archive& ar) { back.Read(ar); }),
                 Archive::EndOfFile);
    EXPECT_EQ(back.GetSubjectFolders("s1"), ObjectIDList{"f1"}); // the pair read is kept
}
