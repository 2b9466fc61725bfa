// The viewer's value type: its texts for display and the parsing of typed text by column type.
#include "folidex/data/Variant.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
// A day-month-year locale with four-digit years, and translations marked as such.
class DayMonthYear : public ::testing::Test
{
protected:
    // The locale is shared by the whole process, so the previous one is kept and put back in
    // TearDown; otherwise later tests would see these texts.
    void SetUp() override
    {
        // The "~" marks a text that went through translation, so a test can tell "~Yes" from a
        // fixed "Yes".
        m_previous = SetViewerLocale({[](const char* text) { return std::string("~") + text; },
                                      [](const std::tm& tm)
                                      {
                                          char buffer[32];
                                          // tm counts months from 0 and years from 1900, hence the
                                          // two additions.
                                          std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", tm.tm_mday,
                                                        tm.tm_mon + 1, tm.tm_year + 1900);
                                          return std::string(buffer);
                                      }});
    }
    void TearDown() override { SetViewerLocale(m_previous); }

private:
    ViewerLocale m_previous;
};

// Gives a double because a date value can carry a time of day as a fraction.
double Mjd(int y, int m, int d)
{
    return double(ModifiedJulianDay(y, m, d));
}
} // namespace

TEST(VariantText, NumbersShowFourSignificantDigitsAsGcvtDoes)
{
    // The point stays even with no digits after it, and trailing zeros go. Rounding comes before
    // the choice of form: 9999.6 rounds to 10000, which needs five digits, and so shows as
    // "1.e+004". Small values change form too: 0.1234 stays plain, while 0.05 becomes "5.e-002".
    // Exponents have at least three digits.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{0.5, "0.5"},
                 {12, "12."},
                 {1, "1."},
                 {12345, "1.235e+004"},
                 {1234.5678, "1235."},
                 {9999.6, "1.e+004"},
                 {0.05, "5.e-002"},
                 {0.1234, "0.1234"},
                 {-2.5, "-2.5"},
                 {0, "0."},
                 {1e100, "1.e+100"},
                 {123.456, "123.5"},
                 // Ties go away from zero, as gcvt rounds them.
                 {1234.5, "1235."},
                 {-1234.5, "-1235."},
                 {0.125, "0.125"},
                 {99995, "1.e+005"},
                 {12.125, "12.13"}};
    for (const auto& c : cases)
        EXPECT_EQ(ValueText(variant::Double(c.value)), c.text) << c.value;
    // As a double, 0.1f is about 0.1000000015; four digits hide the difference.
    EXPECT_EQ(ValueText(variant::Float(0.1f)), "0.1");
}

TEST_F(DayMonthYear, ValuesShowTheirTexts)
{
    // Empty, null and error values all show as blank, so the display text can't tell them apart.
    EXPECT_EQ(ValueText(variant()), "");
    EXPECT_EQ(ValueText(variant::Null()), "");
    EXPECT_EQ(ValueText(variant::Bool(true)), "~Yes");
    EXPECT_EQ(ValueText(variant::Bool(false)), "~No");
    EXPECT_EQ(ValueText(variant::Int(-42)), "-42");
    // Currency is kept in ten-thousandths.
    EXPECT_EQ(ValueText(variant::CyInt(123456)), "12.3456");
    // At least two decimals are shown, and up to four when needed: 125000 is 12.5 and gets a zero,
    // while 123456 needs all four.
    EXPECT_EQ(ValueText(variant::CyInt(125000)), "12.50");
    EXPECT_EQ(ValueText(variant::CyInt(-25000)), "-2.50");
    // The whole part is 0 and has no sign of its own, so the minus has to be written separately.
    EXPECT_EQ(ValueText(variant::CyInt(-625)), "-0.0625");
    // The smallest value has no positive counterpart in 64 bits, so simply negating it before
    // formatting would overflow.
    EXPECT_EQ(ValueText(variant::CyInt(INT64_MIN)), "-922337203685477.5808");
    EXPECT_EQ(ValueText(variant::Str("Zoë")), "Zoë");
    EXPECT_EQ(ValueText(variant::Error()), "");
    EXPECT_EQ(ValueText(variant::Date(kUnixEpochDay)), "01.01.1970");
    // Dates before 1 January 1970 show as blank, as do those after 31 December 3000 below.
    EXPECT_EQ(ValueText(variant::Date(kUnixEpochDay - 1)), "");
    // The fraction 0.75 is six in the evening; it must not round the date up to the 29th.
    EXPECT_EQ(ValueText(variant::Date(Mjd(2012, 10, 28) + 0.75)), "28.10.2012");
    EXPECT_EQ(ValueText(variant::Date(Mjd(3000, 12, 31))), "31.12.3000");
    EXPECT_EQ(ValueText(variant::Date(Mjd(3001, 1, 1))), "");
}

TEST_F(DayMonthYear, TypedTextBecomesAValueOfTheColumnsType)
{
    // White space before a number or date is skipped, but anything after a number, even a blank,
    // is an error. Blank text gives null for numbers and dates, but false for a bool, and a string
    // keeps its text untouched. Numbers out of range are errors: 2147483648 is one above the
    // largest int, and 1e-999 is refused instead of becoming 0. Dates follow the locale's
    // day-month order unless the year comes first, as in "2012-10-28". Two-digit years turn at 30:
    // 29 is 2029 and 30 is 1930. Days are checked against the month, so 29 February passes in 2012
    // but not in 2013.
    const struct
    {
        variant_type type;
        const char* text;
        variant expected;
    } cases[] = {
        {vt_bool, "yes", variant::Bool(true)},
        {vt_bool, "Y", variant::Bool(true)},
        {vt_bool, "1", variant::Bool(true)},
        {vt_bool, "n", variant::Bool(false)},
        {vt_bool, "", variant::Bool(false)},
        {vt_bool, nullptr, variant::Bool(false)},
        {vt_bool, "TRUE", variant::Error()},
        {vt_int, "  42", variant::Int(42)},
        {vt_int, "\t-7", variant::Int(-7)},
        {vt_int, "42 ", variant::Error()},
        {vt_int, "4.2", variant::Error()},
        {vt_int, "2147483648", variant::Error()},
        {vt_int, "-2147483648", variant::Int(INT32_MIN)},
        {vt_int, "   ", variant::Null()},
        {vt_double, "1.5e3", variant::Double(1500)},
        {vt_double, "1e999", variant::Error()},
        {vt_double, "1e-999", variant::Error()},
        {vt_double, "1.5x", variant::Error()},
        {vt_double, "nan", variant::Error()},
        {vt_double, "-inf", variant::Error()},
        {vt_float, "NaN", variant::Error()},
        {vt_double, "", variant::Null()},
        {vt_float, "0.1", variant::Float(0.1f)},
        {vt_cy, "12", variant::Error()},
        {vt_str, "  as typed ", variant::Str("  as typed ")},
        {vt_empty, "anything", variant()},
        {vt_null, "anything", variant::Null()},
        {vt_date, "3/4/05", variant::Date(Mjd(5, 4, 3))},
        {vt_date, "3/4/5", variant::Date(Mjd(2005, 4, 3))},
        {vt_date, "3/4/99", variant::Date(Mjd(1999, 4, 3))},
        {vt_date, "3/4/30", variant::Date(Mjd(1930, 4, 3))},
        {vt_date, "3/4/29", variant::Date(Mjd(2029, 4, 3))},
        {vt_date, "2012-10-28", variant::Date(Mjd(2012, 10, 28))},
        {vt_date, " 29.2.2012", variant::Date(Mjd(2012, 2, 29))},
        {vt_date, "29.2.2013", variant::Error()},
        {vt_date, "31/2/2012", variant::Error()},
        {vt_date, "1//2012", variant::Error()},
        {vt_date, "1/2", variant::Error()},
        {vt_date, "1/2/3/4", variant::Error()},
        {vt_date, "a/2/2012", variant::Error()},
        {vt_date, "", variant::Null()},
        {vt_error, "x", variant::Error()},
    };
    // A null pointer must not be streamed as text, so the message uses a substitute.
    for (const auto& c : cases)
        EXPECT_EQ(ValueFromText(c.type, c.text), c.expected) << c.type << " " << (c.text ? c.text : "(none)");
    // Day 0 of the count is 17 November 1858; the tables above rest on this and on the 1970 check.
    EXPECT_EQ(Mjd(1858, 11, 17), 0);
    EXPECT_EQ(Mjd(1970, 1, 1), kUnixEpochDay);
}

TEST(VariantText, TheDateOrderComesFromTheLocale)
{
    // Writes month before day. Only the formatter differs from the fixture's order, so the parser
    // must take the order from its output: "3/4/2005" is now 4 March, not 3 April.
    const ViewerLocale previous = SetViewerLocale(
        {nullptr, [](const std::tm& tm)
         {
             char buffer[32];
             std::snprintf(buffer, sizeof buffer, "%d/%d/%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
             return std::string(buffer);
         }});
    EXPECT_EQ(ValueFromText(vt_date, "3/4/2005"), variant::Date(Mjd(2005, 3, 4)));
    // A format with a month name gives no order of three numbers, so even a plain numeric date is
    // refused.
    SetViewerLocale({nullptr, [](const std::tm&) { return std::string("Jan 2 3333"); }});
    EXPECT_EQ(ValueFromText(vt_date, "3/4/2005"), variant::Error());
    SetViewerLocale(previous);
}

TEST(VariantValue, CopiesOwnTheirTextsAndSwapExchanges)
{
    variant a = variant::Str("first");
    variant b = a;
    // Changing the original after the copy shows that the two don't share one buffer.
    a.setStr("changed");
    EXPECT_EQ(b.str(), "first");
    variant& self = a;
    // Self-assignment must not free the text before copying it.
    a = self;
    EXPECT_EQ(a.str(), "changed");
    a.swap(b);
    EXPECT_EQ(a.str(), "first");
    EXPECT_EQ(b.str(), "changed");
    // The cast picks the overload for C strings. A null pointer gives an empty string, not a null
    // value, so the type remains vt_str.
    b.setStr(static_cast<const char*>(nullptr));
    EXPECT_EQ(b.type(), vt_str);
    EXPECT_EQ(b.str(), "");
    b.setCy(-12.99);
    // The fraction is cut off towards zero; rounding down would give -13.
    EXPECT_EQ(b.cyValue(), -12);
    b.clear();
    EXPECT_EQ(b.type(), vt_empty);
}
