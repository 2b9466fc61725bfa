// Text and value conversions of every cell type, through SetItemText and SetItemValue.
#include "shared/controls/GridCellValues.h"
#include "GridTestSupport.h"
#include "platform/com/Date.h"

#include <gtest/gtest.h>

using namespace grid;

namespace
{

// Checks both directions of a cell's conversion: text stored with SetItemText must produce a value
// of the right variant type, and a value stored with SetItemValue must produce the right display
// text. Cases sit in tables and run against a small grid whose cell 1,1 is given the type under
// test before anything is stored, since the type decides the conversion. Dates and amounts depend
// on the locale, so those tests pin it first. The last tests cover choice lookup and the stored
// form of line breaks.
struct TextCase
{
    int type;
    const char* text;
    VARTYPE vt;
    double number; // the value when it is a number (currency in whole units)
};

class TextToValueTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(TextToValueTest, StoresTheValueOfTheText)
{
    // The day-month order, the decimal point and the pound sign in the table are read by locale;
    // without the pin the results would follow the machine's settings.
    PinnedLocale locale("en_GB");
    TestGrid grid;
    grid.Build(2, 2);
    ITEM cellTemplate;
    cellTemplate.mask = MaskType;
    cellTemplate.type = GetParam().type;
    grid.SetItemType(1, 1, GetParam().type);
    // The old value tells two outcomes apart: a type that ignores text still answers VT_I4 with
    // 99, while a type that rejects the text has replaced it.
    grid.SetItemValue(1, 1, Variant(LONG(99))); // any earlier value
    grid.SetItemText(1, 1, QString::fromUtf8(GetParam().text));
    const Variant value = grid.GetItemValue(1, 1);
    // Stops the test on a mismatch, because the switch below picks the union member by this type.
    ASSERT_EQ(value.vt, GetParam().vt) << GetParam().text;
    switch (value.vt)
    {
    case VT_I4:
        EXPECT_EQ(value.lVal, LONG(GetParam().number));
        break;
    case VT_R8:
        EXPECT_DOUBLE_EQ(value.dblVal, GetParam().number);
        break;
    case VT_CY:
        // Currency is an integer count of ten-thousandths, so 12.5 in the table becomes 125000.
        EXPECT_EQ(value.cyVal.int64, (long long)(GetParam().number * 10000));
        break;
    case VT_BSTR:
        EXPECT_EQ(BstrText(value), QString::fromUtf8(GetParam().text));
        break;
    case VT_DATE:
    {
        // A DATE counts days and keeps the time as a fraction, so the table gives only the offset
        // from midnight: 0.5 for 12:00.
        DATE expected = 0;
        ASSERT_TRUE(DateFromParts(1999, 12, 31, 0, 0, 0, expected));
        EXPECT_DOUBLE_EQ(value.date, expected + GetParam().number);
        break;
    }
    default:
        break;
    }
}

// Whole and floating numbers are read from the front and the rest is dropped: "12ab" gives 12 and
// "2.5kg" gives 2.5. "x" gives the integer 0, not an empty value, and 99999999999 is held at
// 2147483647. A date with month 13 and an amount without digits do end up empty.
INSTANTIATE_TEST_SUITE_P(
    Types, TextToValueTest,
    ::testing::Values(
        TextCase{TypeText, "abc", VT_I4, 99},   // type 0 leaves the value alone
        TextCase{TypeChoice, "abc", VT_I4, 99}, // so do 1, 7, 8 and 9
        TextCase{TypeCheck, "abc", VT_I4, 99}, TextCase{TypeCustom, "x", VT_I4, 99},
        TextCase{TypeExpander, "x", VT_I4, 99}, TextCase{TypeString, "a b", VT_BSTR, 0},
        TextCase{TypeString, "", VT_EMPTY, 0}, TextCase{TypeInteger, "12ab", VT_I4, 12},
        TextCase{TypeInteger, " -7", VT_I4, -7}, TextCase{TypeInteger, "x", VT_I4, 0},
        TextCase{TypeInteger, "99999999999", VT_I4, 2147483647}, TextCase{TypeInteger, "", VT_EMPTY, 0},
        TextCase{TypeDouble, "2.5kg", VT_R8, 2.5}, TextCase{TypeDouble, "-1e2", VT_R8, -100},
        TextCase{TypeDouble, "", VT_EMPTY, 0}, TextCase{TypeDate, "31/12/1999", VT_DATE, 0},
        TextCase{TypeDate, "31/12/1999 12:00", VT_DATE, 0.5}, TextCase{TypeDate, "31/13/1999", VT_EMPTY, 0},
        TextCase{TypeCurrency, "12.50", VT_CY, 12.5}, TextCase{TypeCurrency, "£1,234.00", VT_CY, 1234},
        TextCase{TypeCurrency, "lots", VT_EMPTY, 0}, TextCase{TypeButton, "x", VT_EMPTY, 0},
        TextCase{42, "x", VT_EMPTY, 0}));

// One stored value and the text the cell must then show. The parameter goes to SetItemType; for
// TypeDouble it is the number of decimals, so -3.5 with 2 shows "-3.50".
struct ValueCase
{
    int type;
    int parameter;
    Variant value;
    const char* text;
};

TEST(ValueToText, ShowsTheValueOfEachType)
{
    PinnedLocale locale("en_GB");
    DATE newYear = 0, noon = 0;
    ASSERT_TRUE(DateFromParts(1999, 12, 31, 0, 0, 0, newYear));
    ASSERT_TRUE(DateFromParts(1999, 12, 31, 12, 30, 0, noon));
    // Two results are easy to break: with no decimals the point stays, so 7.0 shows "7.", and
    // -0.0004 with three decimals rounds to zero but keeps its sign.
    const ValueCase cases[] = {
        {TypeDouble, 2, Variant(-3.5), "-3.50"},
        {TypeDouble, 2, Variant(0.05), "0.05"},
        {TypeDouble, 2, Variant(LONG(7)), "7.00"},
        {TypeDouble, 0, Variant(7.0), "7."},
        {TypeDouble, 1, Variant(0.24), "0.2"},
        {TypeDouble, 3, Variant(-0.0004), "-0.000"},
        {TypeDouble, 2, Variant(u"1.5"), "1.50"},
        {TypeDouble, 2, Variant(u"many"), ""},
        {TypeInteger, 0, Variant(LONG(-12)), "-12"},
        {TypeInteger, 0, Variant(u"41"), "41"},
        {TypeString, 0, Variant(LONG(5)), "5"},
        {TypeDate, 0, Variant::FromDate(newYear), "31/12/1999"},
        {TypeDate, 0, Variant::FromDate(noon), "31/12/1999 12:30:00"},
        {TypeDate, 0, Variant(u"not a date"), ""},
        {TypeCurrency, 0, Variant(CY{125000}), "£12.50"},
        {TypeCurrency, 0, Variant(LONG(3)), "£3.00"},
        {TypeButton, 0, Variant(LONG(1)), ""},
        {TypeInteger, 0, Variant(), ""},
    };
    for (const ValueCase& c : cases)
    {
        TestGrid grid;
        grid.Build(2, 2);
        grid.SetItemType(1, 1, c.type, c.parameter);
        // Planted so that a match proves SetItemValue rewrote the text; it must come before the
        // value, or it would replace the text being tested.
        grid.SetItemText(1, 1, QStringLiteral("old"));
        grid.SetItemValue(1, 1, c.value);
        EXPECT_EQ(grid.GetItemText(1, 1), QString::fromUtf8(c.text)) << c.type << " " << c.text;
    }
}

TEST(ValueToText, TextAndValueTypesKeepTheirText)
{
    TestGrid grid;
    grid.Build(2, 2);
    for (int type : {TypeText, TypeCheck, TypeCustom, TypeExpander})
    {
        grid.SetItemType(1, 1, type);
        grid.SetItemText(1, 1, QStringLiteral("kept"));
        // The value is stored after the text, the order in which a conversion would overwrite
        // "kept".
        grid.SetItemValue(1, 1, Variant(LONG(3)));
        EXPECT_EQ(grid.GetItemText(1, 1), QStringLiteral("kept")) << type;
        EXPECT_EQ(grid.GetItemValue(1, 1).lVal, 3);
    }
}

TEST(ChoiceText, ShowsTheMatchingChoiceOrNothing)
{
    TestGrid grid;
    grid.Build(2, 2);
    grid.SetColumnChoices(1, {{Variant(LONG(1)), QStringLiteral("one")},
                              {Variant(u"1"), QStringLiteral("text one")},
                              {Variant(LONG(2)), QStringLiteral("two")}});
    grid.SetItemType(1, 1, TypeChoice);
    const std::pair<Variant, const char*> cases[] = {
        {Variant(LONG(2)), "two"},
        {Variant(u"1"), "text one"}, // same payload, other type: the string choice
        {Variant(SHORT(1)), ""},     // VT_I2 is not VT_I4
        {Variant(LONG(9)), ""},
    };
    for (const auto& [value, text] : cases)
    {
        grid.SetItemValue(1, 1, value);
        EXPECT_EQ(grid.GetItemText(1, 1), QString::fromUtf8(text));
        // A value without a matching choice still counts as having text, so the no-text flag stays
        // clear.
        EXPECT_FALSE(grid.GetCell(1, 1)->noText);
    }
}

TEST(CellText, CarriageReturnsAreKeptAsPilcrows)
{
    TestGrid grid;
    grid.Build(2, 2);
    grid.SetItemText(1, 1, QStringLiteral("a\r\nb"));
    // Only the carriage return is replaced in the stored text; the line feed after it stays.
    // GetItemText puts the carriage return back.
    EXPECT_EQ(grid.GetCell(1, 1)->text, QStringLiteral("a\u00B6\nb"));
    EXPECT_EQ(grid.GetItemText(1, 1), QStringLiteral("a\r\nb"));
    ITEM item;
    item.row = 1;
    item.col = 1;
    item.mask = MaskText;
    // The second argument of GetItem picks the form: false gives the stored text with its pilcrow,
    // true the text with the carriage return restored.
    ASSERT_TRUE(grid.GetItem(item, false));
    EXPECT_EQ(item.text, QStringLiteral("a\u00B6\nb"));
    ASSERT_TRUE(grid.GetItem(item, true));
    EXPECT_EQ(item.text, QStringLiteral("a\r\nb"));
    // A null text sets the no-text flag; any text clears it.
    grid.SetItemTextNull(1, 1);
    EXPECT_TRUE(grid.GetCell(1, 1)->noText);
    grid.SetItemText(1, 1, QString());
    EXPECT_FALSE(grid.GetCell(1, 1)->noText);
}

} // namespace
