// Detail fields, tag sets and the default setup kept in the settings.
#include "plenwick/document/DetailsSetup.h"

#include "TempSettings.h"
#include "TestArchiveHelpers.h"
#include "TestErrors.h"
#include "plenwick/document/DocumentSettingsInternal.h"
#include "shared/foundation/MyException.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <set>

namespace
{
// Exercises the field list, the tag set and the stored default setup, from single rules up to
// saving and loading. Lists are built with this helper, or read from bytes put together by hand
// where the record must be damaged or have another schema. The list tests cover unique names and
// codes, copies that share their data until one changes, and merging. The setup tests at the end
// depend on these rules, because the built-in fields are added under the same checks.
DetailsField Field(const char* key, const char* name, int32_t code = 0, int32_t type = 0)
{
    DetailsField f;
    f.key = QString::fromLatin1(key);
    f.name = QString::fromLatin1(name);
    f.specialCode = code;
    f.type = type;
    return f;
}

TEST(DetailsFields, NamesMatchWithoutCaseAndSpecialCodesOnce)
{
    DetailsFields fields;
    fields.Add(Field("k1", "Lastname", DetailSpecialLastName));
    // The name is taken although it differs in case. The next line has a new name but repeats a
    // special code other than 0, which is refused too.
    EXPECT_EQ(ErrorOf([&] { fields.Add(Field("k2", "lastname")); }), E_INVALIDARG);
    EXPECT_EQ(ErrorOf([&] { fields.Add(Field("k3", "Other", DetailSpecialLastName)); }), E_INVALIDARG);
    fields.Add(Field("k4", "A"));
    fields.Add(Field("k5", "B")); // code 0 any number of times
    EXPECT_EQ(fields.GetCount(), 3);
    EXPECT_EQ(fields.GetFieldByName("LASTNAME").key, QStringLiteral("k1"));
    EXPECT_EQ(fields.GetSpecialField(DetailSpecialLastName).name, QStringLiteral("Lastname"));
    // Keys are compared with case, unlike names, so "K1" does not find "k1".
    EXPECT_EQ(ErrorOf([&] { fields.GetFieldByKey("K1"); }), E_INVALIDARG);
    EXPECT_THROW(fields.GetAt(3), std::out_of_range);
    EXPECT_THROW(fields.RemoveAt(-1), std::out_of_range);
    EXPECT_EQ(ErrorOf([&] { fields.RemoveByKey("none"); }), E_INVALIDARG);
}

TEST(DetailsFields, ACopyKeepsItsContentsAndIndexesAfterTheFirstChanges)
{
    DetailsFields first;
    first.Add(Field("k1", "One", 2));
    DetailsFields copy = first;
    // Copying just shares the data. The Add that follows must separate the two lists before it
    // writes, or the copy would change as well.
    EXPECT_TRUE(copy.SharesBlockWith(first));
    first.Add(Field("k2", "Two"));
    first.RemoveByKey("k1");
    EXPECT_FALSE(copy.SharesBlockWith(first));
    EXPECT_EQ(copy.GetCount(), 1);
    // These lookups go through the copy's name and code indexes, which must still describe its own
    // field after the other list has removed it.
    EXPECT_TRUE(copy.HasFieldName("one"));
    EXPECT_TRUE(copy.HasSpecialField(2));
    EXPECT_FALSE(first.HasSpecialField(2));
    // Comparing addresses shows that the lookup returns the stored field itself. Removing "k1"
    // moved "Two" from position 1 to 0, so the name index must have followed.
    EXPECT_EQ(&first.GetFieldByName("two"), &first.GetAt(0));
}

TEST(DetailsFields, MergeReplacesByKeyThenByNameAndAppends)
{
    DetailsFields mine;
    mine.Add(Field("old", "Height", 10));
    mine.Add(Field("k2", "Keep"));
    DetailsFields theirs;
    theirs.Add(Field("new", "Height", 10));
    // No key matches, but the name Height does, so the old field goes and the new one is appended
    // behind "Keep". Leaving the old one in place would break the rule of unique names and codes.
    mine.Merge(theirs);
    ASSERT_EQ(mine.GetCount(), 2);
    EXPECT_EQ(mine.GetAt(0).name, QStringLiteral("Keep"));
    EXPECT_EQ(mine.GetAt(1).key, QStringLiteral("new"));
    mine.Merge(mine); // merging a list into itself changes nothing
    EXPECT_EQ(mine.GetCount(), 2);
}

// A list can become empty in several ways, and each must behave like a new one in lookups,
// comparison, writing, merging and later changes. The table builds such a list afresh for each
// way.
TEST(DetailsFields, EveryListWithoutFieldsActsAsANewOne)
{
    const auto full = []
    {
        DetailsFields fields;
        fields.Add(Field("k1", "One", 2));
        fields.Add(Field("k2", "Two"));
        return fields;
    };
    // The bytes of a new empty list serve twice: as input for the case that reads over existing
    // fields, and as the expected output of each empty list.
    const QByteArray none = WriteBytes([](Archive& ar) { DetailsFields().Write(ar); });
    struct Case
    {
        const char* name;
        std::function<DetailsFields()> make;
    };
    const Case cases[] = {
        {"new", [] { return DetailsFields(); }},
        {"all removed",
         [&]
         {
             DetailsFields fields = full();
             fields.RemoveAll();
             return fields;
         }},
        {"read over fields",
         [&]
         {
             DetailsFields fields = full();
             // Reading replaces what the list held, so a record with no fields must also clear the
             // names and codes left from before.
             ReadBytes(none, [&](Archive& ar) { fields.Read(ar); });
             return fields;
         }},
        {"copied from an empty one",
         []
         {
             const DetailsFields empty;
             return DetailsFields(empty);
         }},
    };
    for (const Case& c : cases)
    {
        // Adds the case's name to each failure message in this pass, since all cases share the
        // same checks.
        SCOPED_TRACE(c.name);
        DetailsFields empty = c.make();
        EXPECT_EQ(empty.GetCount(), 0);
        EXPECT_FALSE(empty.HasFieldKey("k1"));
        EXPECT_FALSE(empty.HasFieldName("one"));
        EXPECT_FALSE(empty.HasSpecialField(2));
        EXPECT_EQ(ErrorOf([&] { empty.GetFieldByKey("k1"); }), E_INVALIDARG);
        EXPECT_THROW(empty.GetAt(0), std::out_of_range);
        EXPECT_EQ(empty, DetailsFields());
        EXPECT_EQ(WriteBytes([&](Archive& ar) { empty.Write(ar); }), none);

        DetailsFields merged = full();
        // Merging an empty list must change nothing, and merging into an empty one must give the
        // full list.
        merged.Merge(empty);
        EXPECT_EQ(merged, full());
        // This copy and the next may share data with the empty list. The Add to "filled" further
        // down must not show up in either of the other two.
        const DetailsFields before = empty;
        DetailsFields filled = empty;
        filled.Merge(full());
        EXPECT_EQ(filled, full());
        filled = empty;
        filled.Add(Field("k3", "Three"));
        EXPECT_EQ(empty.GetCount(), 0);
        EXPECT_EQ(before.GetCount(), 0);
        // Detaching a list without fields must leave it equal to a new one and still usable: the
        // Add that follows has to build the name index, as the lookup in other case shows.
        empty.Detach();
        EXPECT_EQ(empty, DetailsFields());
        empty.Add(Field("k4", "Four"));
        EXPECT_EQ(empty.GetFieldByName("FOUR").key, QStringLiteral("k4"));
    }
}

TEST(DetailsFields, RecordRoundTripGivesScopeTwoAndKeepsReservedTexts)
{
    DetailsFields fields;
    DetailsField f = Field("k1", "Name", 1, DetailFieldDate);
    // Scope 0 differs from the 2 expected after reading, so the 2 must come from the reader and
    // not from the written field. The value text is not carried over either and comes back empty.
    f.scope = 0;
    f.reserved1 = QStringLiteral("r1");
    f.reserved2 = QStringLiteral("r2");
    f.valueText = QStringLiteral("value");
    fields.Add(f);
    const QByteArray bytes = WriteBytes([&](Archive& ar) { fields.Write(ar); });
    DetailsFields back;
    ReadBytes(bytes, [&](Archive& ar) { back.Read(ar); });
    ASSERT_EQ(back.GetCount(), 1);
    const DetailsField& g = back.GetAt(0);
    EXPECT_EQ(g.scope, 2);
    EXPECT_TRUE(g.valueText.isEmpty());
    EXPECT_EQ(g.reserved1, QStringLiteral("r1"));
    EXPECT_EQ(g.reserved2, QStringLiteral("r2"));
    EXPECT_EQ(g.type, DetailFieldDate);
    EXPECT_EQ(g.specialCode, 1);
}

TEST(DetailsFields, SchemaRulesOfTheListRecord)
{
    struct Case
    {
        uint16_t schema;
        bool accepted;
    };
    // The high byte decides: with 0x01 the low byte may be anything, as 0x01FF shows, while 0x02
    // and 0x00 are refused.
    for (const Case c : {Case{0x0100, true}, Case{0x01FF, true}, Case{0x0200, false}, Case{0x0000, false}})
    {
        DetailsFields fields;
        // A field count of 0 follows the schema, so nothing after the schema can make the read
        // fail.
        const QByteArray bytes = Bytes().u16(c.schema).u32(0).data;
        if (c.accepted)
            EXPECT_NO_THROW(ReadBytes(bytes, [&](Archive& ar) { fields.Read(ar); })) << c.schema;
        else
            EXPECT_THROW(ReadBytes(bytes, [&](Archive& ar) { fields.Read(ar); }), Archive::BadSchema)
                << c.schema;
    }
}

TEST(DetailsFields, RepeatedNameInARecordStopsTheReadKeepingEarlierFields)
{
    const QByteArray bytes = Bytes()
                                 .u16(0x0100)
                                 .u32(2)
                                 // field 1
                                 .u16(0x0100)
                                 .id("k1")
                                 .str("Same")
                                 .u32(0)
                                 .str("")
                                 .str("")
                                 .u32(0)
                                 // field 2 with the same name in other case
                                 .u16(0x0100)
                                 .id("k2")
                                 .str("SAME")
                                 .u32(0)
                                 .str("")
                                 .str("")
                                 .u32(0)
                                 .data;
    DetailsFields fields;
    EXPECT_EQ(ErrorOf([&] { ReadBytes(bytes, [&](Archive& ar) { fields.Read(ar); }); }), E_INVALIDARG);
    // Each field is added as it is read, so the first one stays when the second is refused. A
    // caller that wants all or nothing has to read into a separate list.
    EXPECT_EQ(fields.GetCount(), 1);
}

TEST(DetailsTags, FlaggedPartsIgnoreTheirTextsAndPartFourIsNotArchived)
{
    DetailsTags a, b;
    a[1] = {true, QStringLiteral("one")};
    b[1] = {true, QStringLiteral("other")};
    // While both parts use the default, their texts don't count. Clearing the flag on one side
    // makes the parts differ.
    EXPECT_TRUE(a == b);
    b[1].useDefault = false;
    EXPECT_FALSE(a == b);

    DetailsTags tags;
    // Odd parts are flagged and even ones carry a text that counts, so the comparison after
    // reading covers both kinds.
    for (int i = 0; i < DetailsTags::kPartCount; ++i)
        tags[i] = {i % 2 == 1, QStringLiteral("t%1").arg(i)};
    const QByteArray bytes = WriteBytes([&](Archive& ar) { tags.Write(ar); });
    DetailsTags back;
    // Part 4 gets a text of its own before the read; finding it unchanged afterwards shows that
    // Read does not touch this part.
    back[4] = {false, QStringLiteral("before")};
    ReadBytes(bytes, [&](Archive& ar) { back.Read(ar); });
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(back[i] == tags[i]) << i;
    EXPECT_EQ(back[4].text, QStringLiteral("before"));
    // The set's own schema is accepted here, and the one that follows it, 0x0200, is refused.
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0100).u16(0x0200).data, [&](Archive& ar) { back.Read(ar); }),
                 Archive::BadSchema);
}

using DefaultSetup = TempSettings;

// Names, types, codes and their order are fixed, while the keys are checked just for a length of
// 22 characters and for being distinct. ASSERT_EQ returns from the function it stands in, so this
// helper must return void, and a wrong count ends the helper but not the calling test.
void ExpectBuiltInSubjectFields(const DetailsFields& fields)
{
    const struct
    {
        const char* name;
        int32_t type;
        int32_t code;
    } expected[] = {{"Lastname", 0, 3}, {"Firstname", 0, 2}, {"ID", 0, 6},   {"Birthdate", 3, 5},
                    {"Email", 0, 9},    {"Height", 0, 10},   {"Sort", 0, 11}};
    ASSERT_EQ(fields.GetCount(), 7);
    std::set<QString> keys;
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(fields.GetAt(i).name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(fields.GetAt(i).type, expected[i].type);
        EXPECT_EQ(fields.GetAt(i).specialCode, expected[i].code);
        EXPECT_EQ(fields.GetAt(i).key.size(), 22);
        keys.insert(fields.GetAt(i).key);
    }
    EXPECT_EQ(keys.size(), 7u);
}

TEST_F(DefaultSetup, WithoutItemsTheSubjectFieldsAreTheBuiltInOnes)
{
    DetailsSetup setup;
    LoadDefaultDetailsSetup(setup);
    ExpectBuiltInSubjectFields(setup.subjectFields);
    // The built-in fields are for subjects; the family list stays empty.
    EXPECT_EQ(setup.familyFields.GetCount(), 0);
}

TEST_F(DefaultSetup, ACorruptItemsEntryGivesTheBuiltInFieldsOnly)
{
    // Two good fields named like built-in ones, then the record ends early. Reading into the
    // list directly would leave them and make adding the built-in fields fail.
    const QByteArray corrupt = Bytes()
                                   .u16(0x0100)
                                   .u32(3)
                                   .u16(0x0100)
                                   .id("a")
                                   .str("Lastname")
                                   .u32(0)
                                   .str("")
                                   .str("")
                                   .u32(3)
                                   .u16(0x0100)
                                   .id("b")
                                   .str("Sort")
                                   .u32(0)
                                   .str("")
                                   .str("")
                                   .u32(11)
                                   .u16(0x0100)
                                   .data;
    doc_settings::SetBinary(QStringLiteral("General\\Details"), QStringLiteral("Items"), corrupt);
    DetailsSetup setup;
    // The record announces three fields but stops after the schema of the third. Loading must deal
    // with that error itself and then give the full built-in list, with nothing left from the two
    // good fields.
    ASSERT_NO_THROW(LoadDefaultDetailsSetup(setup));
    ExpectBuiltInSubjectFields(setup.subjectFields);
}

TEST_F(DefaultSetup, SavedSetupLoadsBack)
{
    DetailsSetup setup;
    setup.subjectFields.Add(Field("k1", "Surname", 3));
    setup.folderFields.Add(Field("k2", "Class"));
    // The default flag is off so that the text takes part in the comparison after loading.
    setup.imageTags[2] = {false, QStringLiteral("@no")};
    setup.familyFields.Add(Field("k3", "Not stored"));
    SaveDefaultDetailsSetup(setup);
    DetailsSetup back;
    LoadDefaultDetailsSetup(back);
    // The stored list has one field, so equality also shows that no built-in fields are added to a
    // saved setup.
    EXPECT_TRUE(back.subjectFields == setup.subjectFields);
    EXPECT_TRUE(back.folderFields == setup.folderFields);
    EXPECT_TRUE(back.imageTags == setup.imageTags);
    // Family fields are not part of the saved setup, so the one added above does not come back.
    EXPECT_EQ(back.familyFields.GetCount(), 0);
}
} // namespace
