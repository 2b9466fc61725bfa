// The detail conversions of the subjects import and the column split of the database back end.
#include "plenwick/document/DetailsConversions.h"
#include "plenwick/document/DetailColumns.h"

#include "TempSettings.h"

#include <gtest/gtest.h>

#include <stdexcept>

// Checks the text conversions by tables of input and expected answer, then the line break setting,
// then how DetailColumns divides fields and values. The first two conversions need nothing but
// their argument, while RestoreLineBreaks also depends on a stored setting, so its test uses the
// settings fixture.
TEST(DetailsConversions, YesNoAndNumbersOfFileTitles)
{
    const struct
    {
        const char* text;
        // 1 for yes, 0 for no and -1 for a text that is neither. Case does not matter, but blanks
        // are not trimmed and "01" is not taken as 1.
        int yesNo;
    } yesNo[] = {{"YES", 1}, {"yes", 1}, {"1", 1},     {"No", 0}, {"0", 0},
                 {"y", -1},  {"", -1},   {" yes", -1}, {"01", -1}};
    for (const auto& c : yesNo)
        EXPECT_EQ(ParseYesNo(QString::fromUtf8(c.text)), c.yesNo) << c.text;

    const struct
    {
        const char* path;
        // The digits of the title are joined even when other characters stand between them:
        // shot7.v2 gives 7 and 2, so 72. No digits give 0, and a number too large is held at the
        // int maximum.
        int number;
    } titles[] = {
        {"IMG_0123.JPG", 123},
        {"/pics/2024/A1B2.jpg", 12},        // digits of the folders do not count
        {"C:\\pics\\99\\shot7.v2.png", 72}, // only the last extension leaves the title
        {"photo.jpg", 0},
        {"", 0},
        {"98765432101234.jpg", 2147483647}, // too long for an int
    };
    for (const auto& c : titles)
        EXPECT_EQ(NumberFromFileTitle(QString::fromUtf8(c.path)), c.number) << c.path;
}

using RestoreLineBreaksTest = TempSettings;

TEST_F(RestoreLineBreaksTest, TheImportCharacterBecomesCarriageReturnLineFeed)
{
    EXPECT_EQ(RestoreLineBreaks("a|b"), QStringLiteral("a|b")); // none set
    // The setting holds the character's code as a number. Each occurrence is replaced on its own,
    // so two in a row give an empty line.
    doc_settings::SetInt("Details Import", "FieldLineBreak", '|');
    EXPECT_EQ(RestoreLineBreaks("a|b||c"), QStringLiteral("a\r\nb\r\n\r\nc"));
}

TEST(DetailColumns, ScopeZeroFieldsAreColumnsAndTheOthersExtras)
{
    DetailsFields fields;
    const struct
    {
        const char* key;
        int scope;
    } defs[] = {{"a", 0}, {"b", 2}, {"c", 0}, {"d", 1}};
    for (const auto& d : defs)
    {
        DetailsField f;
        f.key = d.key;
        f.name = QStringLiteral("name ") + d.key;
        f.scope = d.scope;
        fields.Add(f);
    }
    DetailsValues values;
    values.SetValue("c", Variant(LONG(3)));
    values.SetValue("d", Variant(LONG(4)));

    // With false, fields without a value are left out: "a" and "b" disappear, "c" has scope 0 and
    // becomes a column, and "d" has scope 1 and becomes an extra.
    DetailColumns taken(fields, values, false);
    ASSERT_EQ(taken.GetCount(), 1);
    EXPECT_EQ(taken.GetField(0).key, QStringLiteral("c"));
    EXPECT_EQ(taken.GetValue(0).lVal, 3);
    ASSERT_EQ(taken.GetExtraCount(), 1);
    EXPECT_EQ(taken.GetExtraField(0).key, QStringLiteral("d"));
    EXPECT_THROW(taken.GetField(1), std::out_of_range);
    EXPECT_THROW(taken.GetValue(-1), std::out_of_range);

    // With true, fields without a value stay in, in the order of the field list. Column "a" then
    // has an empty variant, and "b" joins "d" among the extras.
    DetailColumns all(fields, values, true);
    ASSERT_EQ(all.GetCount(), 2);
    EXPECT_EQ(all.GetField(0).key, QStringLiteral("a"));
    EXPECT_EQ(all.GetValue(0).vt, VT_EMPTY);
    EXPECT_EQ(all.GetField(1).key, QStringLiteral("c"));
    EXPECT_EQ(all.GetExtraCount(), 2);
    all.Clear();
    EXPECT_EQ(all.GetCount(), 0);
    EXPECT_EQ(all.GetExtraCount(), 0);
}
