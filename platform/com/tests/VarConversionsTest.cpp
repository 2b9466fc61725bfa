/*
 * Checks conversions among currency, decimal, double, Boolean, date and text, including rounding
 * and the error code for each kind of bad input. Most cases go to the target type, on to text and
 * back again, so an error in either direction shows.
 */
#include "platform/com/VarConversions.h"

#include <gtest/gtest.h>

TEST(VarConversions, CurrencyRoundTrips)
{
    struct Case
    {
        double value;
        LONGLONG scaled;
        const char16_t* text;
    };
    // A CY is an integer count of ten-thousandths, so 12.5 is stored as 125000. For 0.00015 the
    // scaled 1.5 rounds to 2, and the last case lies just below the 64-bit limit.
    const Case cases[] = {
        {12.5, 125000, u"12.5"}, {-0.5, -5000, u"-0.5"},
        {3, 30000, u"3"},        {0.00005, 0, u"0"}, // half of the last digit rounds to even
        {0.00015, 2, u"0.0002"}, {922337203685477.0, 9223372036854770000, u"922337203685477"},
    };
    for (const Case& c : cases)
    {
        CY cy{};
        ASSERT_EQ(VarCyFromR8(c.value, &cy), S_OK) << c.value;
        EXPECT_EQ(cy.int64, c.scaled) << c.value;
        BStr text;
        ASSERT_EQ(VarBstrFromCy(cy, LOCALE_USER_DEFAULT, 0, text.GetAddress()), S_OK);
        EXPECT_EQ(text.ToU16String(), c.text);
        CY back{};
        ASSERT_EQ(VarCyFromStr(text, LOCALE_USER_DEFAULT, 0, &back), S_OK);
        // The comparison is with the stored amount, not with `c.value`, since rounding may already
        // have changed it.
        EXPECT_EQ(back.int64, cy.int64);
    }
    CY cy;
    // Scaled by 10000 this is 1e19, above the 64-bit maximum of about 9.22e18.
    EXPECT_EQ(VarCyFromR8(1e15, &cy), DISP_E_OVERFLOW);
    EXPECT_EQ(VarCyFromStr(u"12 euros", LOCALE_USER_DEFAULT, 0, &cy), DISP_E_TYPEMISMATCH);
}

TEST(VarConversions, DecimalFromDoubleAndText)
{
    struct Case
    {
        double value;
        const char16_t* text;
    };
    // A double is taken to 15 significant digits, which is why a third ends after fifteen threes.
    const Case cases[] = {{0.1, u"0.1"},
                          {-123.456, u"-123.456"},
                          {1e20, u"100000000000000000000"},
                          {0, u"0"},
                          {1.0 / 3.0, u"0.333333333333333"}};
    for (const Case& c : cases)
    {
        DECIMAL d{};
        ASSERT_EQ(VarDecFromR8(c.value, &d), S_OK);
        BStr text;
        ASSERT_EQ(VarBstrFromDec(&d, LOCALE_USER_DEFAULT, 0, text.GetAddress()), S_OK);
        EXPECT_EQ(text.ToU16String(), c.text);
        double back = 0;
        ASSERT_EQ(VarR8FromDec(&d, &back), S_OK);
        // The expected value is parsed from the text, because the digits dropped from a third
        // cannot come back.
        EXPECT_DOUBLE_EQ(back, std::stod(std::string(text.View().begin(), text.View().end())));
    }
    DECIMAL d;
    // A DECIMAL has 96 bits for its digits, so it ends near 7.9e28.
    EXPECT_EQ(VarDecFromR8(1e30, &d), DISP_E_OVERFLOW);
}

TEST(VarConversions, TextOfOtherTypes)
{
    BStr text;
    // The flag asks for the word; without it the text is the number, and VARIANT_TRUE is -1.
    ASSERT_EQ(VarBstrFromBool(VARIANT_TRUE, 0, VARIANT_ALPHABOOL, text.GetAddress()), S_OK);
    EXPECT_EQ(text.ToU16String(), u"True");
    ASSERT_EQ(VarBstrFromBool(VARIANT_TRUE, 0, 0, text.GetAddress()), S_OK);
    EXPECT_EQ(text.ToU16String(), u"-1");
    VARIANT_BOOL b = 0;
    ASSERT_EQ(VarBoolFromStr(u"FALSE", 0, 0, &b), S_OK);
    EXPECT_EQ(b, VARIANT_FALSE);
    LONG l = 0;
    // The text is a proper number but exceeds 2147483647, so the result is overflow and not a type
    // mismatch.
    EXPECT_EQ(VarI4FromStr(u"99999999999", 0, 0, &l), DISP_E_OVERFLOW);
    EXPECT_EQ(VarI4FromStr(nullptr, 0, 0, &l), E_INVALIDARG);
    DATE date = 0;
    ASSERT_EQ(VarDateFromStr(u"2021-06-15 08:30:00", 0, 0, &date), S_OK);
    ASSERT_EQ(VarBstrFromDate(date, 0, 0, text.GetAddress()), S_OK);
    EXPECT_EQ(text.ToU16String(), u"2021-06-15 08:30:00");
    // The text is the short form, not the longer digits of the binary value nearest to 0.1.
    ASSERT_EQ(VarBstrFromR8(0.1, 0, 0, text.GetAddress()), S_OK);
    EXPECT_EQ(text.ToU16String(), u"0.1");
}
