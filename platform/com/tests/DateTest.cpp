/*
 * Checks the conversions between calendar fields, SYSTEMTIME and DATE, a double that counts days
 * from 1899-12-30 with the time of day as its fraction. The cases cover both ends of the range,
 * dates before day zero, rounding to whole seconds and input that must be refused.
 */
#include "platform/com/Date.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

TEST(Date, CalendarRoundTrips)
{
    struct Case
    {
        int year, month, day, hour, minute, second;
        DATE date;
    };
    // Before day zero the fraction still counts forward from midnight: -1.25 is day -1, 29
    // December, plus 0.25 of a day, 06:00.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},    {1899, 12, 31, 0, 0, 0, 1.0},
        {1900, 1, 1, 0, 0, 0, 2.0},      {1899, 12, 29, 6, 0, 0, -1.25},
        {1899, 12, 30, 12, 0, 0, 0.5},   {2000, 2, 29, 18, 0, 0, 36585.75},
        {100, 1, 1, 0, 0, 0, -657434.0}, {9999, 12, 31, 0, 0, 0, 2958465.0},
        {2024, 3, 1, 0, 0, 0, 45352.0},
    };
    for (const Case& c : cases)
    {
        // The start value is outside the valid range, so a result that was never stored cannot
        // pass.
        DATE date = -1e9;
        ASSERT_TRUE(DateFromParts(c.year, c.month, c.day, c.hour, c.minute, c.second, date)) << c.year;
        EXPECT_DOUBLE_EQ(date, c.date) << c.year << "-" << c.month << "-" << c.day;
        int y, mo, d, h, mi, s;
        ASSERT_TRUE(DateToParts(c.date, y, mo, d, h, mi, s));
        EXPECT_EQ((std::array{y, mo, d, h, mi, s}),
                  (std::array{c.year, c.month, c.day, c.hour, c.minute, c.second}));
    }
}

TEST(Date, SystemTimeRulesAndRounding)
{
    SYSTEMTIME t;
    t.wYear = 2005;
    t.wMonth = 2;
    t.wDay = 31; // runs on into March, as the platform does
    DATE date;
    ASSERT_TRUE(SystemTimeToVariantTime(&t, &date));
    SYSTEMTIME back;
    ASSERT_TRUE(VariantTimeToSystemTime(date, &back));
    EXPECT_EQ(back.wMonth, 3);
    EXPECT_EQ(back.wDay, 3);
    EXPECT_EQ(back.wDayOfWeek, 4); // 2005-03-03 was a Thursday

    // Unlike the day, a month out of range is not carried over but refused.
    for (WORD month : {WORD(0), WORD(13)})
    {
        t.wMonth = month;
        t.wDay = 1;
        EXPECT_FALSE(SystemTimeToVariantTime(&t, &date));
    }
    t.wMonth = 1;
    // Year 100 is the earliest a DATE can hold.
    t.wYear = 99;
    EXPECT_FALSE(SystemTimeToVariantTime(&t, &date));
    // DateFromParts is strict about the day, where SystemTimeToVariantTime lets 31 February run
    // on.
    EXPECT_FALSE(DateFromParts(2005, 2, 29, 0, 0, 0, date));

    // Half a second before midnight rounds to the next day.
    ASSERT_TRUE(VariantTimeToSystemTime(1.0 - 0.4 / 86400.0, &back));
    EXPECT_EQ(back.wDay, 31);
    EXPECT_EQ(back.wSecond, 0);
    // 0.6 seconds before midnight is 23:59:59.4, which rounds down and stays on the 30th.
    ASSERT_TRUE(VariantTimeToSystemTime(1.0 - 0.6 / 86400.0, &back));
    EXPECT_EQ(back.wDay, 30);
    EXPECT_EQ(back.wSecond, 59);
    ASSERT_TRUE(VariantTimeToSystemTime(1.0 - 1.6 / 86400.0, &back));
    EXPECT_EQ(back.wSecond, 58);

    EXPECT_FALSE(VariantTimeToSystemTime(kMaxDate + 1.0, &back));
    EXPECT_FALSE(VariantTimeToSystemTime(kMinDate - 1.0, &back));
    // NaN compares false with both limits, so the range check must be written to refuse it.
    EXPECT_FALSE(VariantTimeToSystemTime(std::nan(""), &back));
}
