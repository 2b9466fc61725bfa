/*
 * Checks the rectangle helpers, MulDiv and the COLORREF macros against literal results. The
 * rectangle test changes one RECT in place, so its later expectations depend on the earlier calls,
 * while MulDiv is driven by a table of cases.
 */
#include "platform/win/Geometry.h"
#include "platform/win/Color.h"

#include <gtest/gtest.h>

TEST(Geometry, RectangleHelpers)
{
    RECT r{10, 20, 30, 60};
    EXPECT_EQ(RectWidth(r), 20);
    EXPECT_EQ(RectHeight(r), 40);
    EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
    EXPECT_FALSE(PtInRect(&r, POINT{30, 20})); // right edge is outside
    EXPECT_FALSE(PtInRect(&r, POINT{10, 60}));
    // A positive amount moves both edges outward, a negative one inward: 10 - 2 = 8 and 30 + 2 =
    // 32, but 20 + 5 = 25 and 60 - 5 = 55.
    InflateRect(&r, 2, -5);
    EXPECT_EQ(r, (RECT{8, 25, 32, 55}));
    OffsetRect(&r, -8, 5);
    EXPECT_EQ(r, (RECT{0, 30, 24, 60}));

    RECT out;
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, c{10, 0, 20, 10};
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    EXPECT_EQ(out, (RECT{5, 5, 10, 10}));
    EXPECT_FALSE(IntersectRect(&out, &a, &c)); // touching edges do not overlap
    // A failed intersection still writes the output, as an all-zero rectangle.
    EXPECT_EQ(out, RECT{});
    RECT empty{};
    EXPECT_TRUE(UnionRect(&out, &a, &empty));
    EXPECT_EQ(out, a);
    EXPECT_TRUE(UnionRect(&out, &a, &b));
    EXPECT_EQ(out, (RECT{0, 0, 20, 20}));
    EXPECT_TRUE(IsRectEmpty(&empty));
    EXPECT_EQ(NormalizedRect(RECT{5, 9, 1, 2}), (RECT{1, 2, 5, 9}));
}

TEST(Geometry, MulDivRoundsAndRefuses)
{
    struct Case
    {
        int number, numerator, denominator, result;
    };
    // Both refusals answer -1, which a real quotient can equal too. The last case reaches exactly
    // -2147483648, which still fits.
    const Case cases[] = {
        {10, 300, 72, 42}, // 41.67
        {450, 96, 1440, 30},
        {5, 1, 2, 3}, // halves away from zero
        {-5, 1, 2, -3},
        {7, -3, 2, -11},        // -10.5
        {1, 1, 0, -1},          // division by zero
        {0x40000000, 4, 1, -1}, // does not fit in 32 bits
        {-0x40000000, 2, 1, int(-0x80000000LL)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << "*" << c.numerator << "/" << c.denominator;
}

TEST(Color, ChannelsOfColorRef)
{
    constexpr COLORREF c = RGB(0x12, 0x34, 0x56);
    // Red sits in the lowest byte.
    static_assert(c == 0x00563412);
    EXPECT_EQ(GetRValue(c), 0x12);
    EXPECT_EQ(GetGValue(c), 0x34);
    EXPECT_EQ(GetBValue(c), 0x56);
    // 257 is cut to its low byte, 1, and does not carry into green.
    EXPECT_EQ(RGB(256 + 1, 0, 0), 1u);
}
