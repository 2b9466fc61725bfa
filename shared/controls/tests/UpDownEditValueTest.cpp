/*
 * Checks the arithmetic behind the up-down edit without creating a window: fitting a value to a
 * range, and turning numbers into text and back. Both tests walk a table of cases and print the
 * input with a failure, so the row can be found. An empty optional stands for a refused value.
 */
#include "shared/controls/UpDownEditValue.h"

#include <gtest/gtest.h>

#include <climits>

TEST(UpDownEditValue, RangeClampAndWrap)
{
    struct Case
    {
        int minimum, maximum;
        bool rangeOn, wrap;
        // 64 bits wide, so INT_MAX + 1 and INT_MIN - 1 reach Apply intact instead of overflowing
        // before the call.
        int64_t v;
        bool clamp;
        std::optional<int> expected;
    };
    // Wrapping moves by the span, here 179 - (-180) + 1 = 360: 540 becomes 180 and then -180, and
    // -541 becomes -181 and then 179.
    const Case cases[] = {
        {1, 100, true, false, 50, false, 50},
        {1, 100, true, false, 101, false, std::nullopt}, // a step past the end is refused
        {1, 100, true, false, 101, true, 100},
        {1, 100, true, false, 0, true, 1},
        {1, 100, true, false, 0, false, std::nullopt},
        {-180, 179, true, true, 180, false, -180},
        {-180, 179, true, true, -181, false, 179},
        {-180, 179, true, true, 540, false, -180},
        {-180, 179, true, true, -541, true, 179},
        {1, 100, false, false, 1000, false, 1000}, // range off: unchanged
        {INT_MIN, INT_MAX, true, true, int64_t(INT_MAX) + 1, false, INT_MIN},
        {INT_MIN, INT_MAX, true, false, int64_t(INT_MIN) - 1, true, INT_MIN},
        {5, 5, true, true, 7, false, 5},
    };
    for (const Case& c : cases)
    {
        UpDownRange range;
        range.minimum = c.minimum;
        range.maximum = c.maximum;
        range.rangeOn = c.rangeOn;
        range.wrap = c.wrap;
        EXPECT_EQ(range.Apply(c.v, c.clamp), c.expected) << c.minimum << ".." << c.maximum << " " << c.v;
    }
}

TEST(UpDownEditValue, FormatAndParse)
{
    EXPECT_EQ(FormatUpDownValue(-180, 179), "+179");
    EXPECT_EQ(FormatUpDownValue(-180, 0), "0");
    EXPECT_EQ(FormatUpDownValue(-180, -5), "-5");
    EXPECT_EQ(FormatUpDownValue(0, 5), "5");

    struct Case
    {
        const char* text;
        int value;
    };
    // A sign counts only directly before a digit, so "- 5" gives 0, and numbers too large for an
    // int saturate.
    const Case cases[] = {
        {"42", 42},
        {"  -12abc", -12},
        {"+7", 7},
        {"007", 7},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"12%", 12},
        {"\t 5", 5},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"+179", 179},
        {"-", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseUpDownValue(QString::fromUtf8(c.text)), c.value) << c.text;
}
