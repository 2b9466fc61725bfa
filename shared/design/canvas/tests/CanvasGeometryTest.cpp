#include "shared/design/canvas/CanvasGeometry.h"

#include <gtest/gtest.h>

TEST(CanvasGeometryTest, InchRulerAtHundredPixelsPerInchUsesSixteenths)
{
    std::vector<RulerTick> ticks;
    EXPECT_EQ(BuildRulerTicksInch(96, 100, 200, ticks), 1);
    // Every sixteenth of 100 pixels: 6.25 pixels, 33 ticks over 200 pixels, 13 percent between.
    ASSERT_EQ(ticks.size(), 33u);
    EXPECT_EQ(ticks[1].position, 6); // round(6.25)
    EXPECT_EQ(ticks[1].percent, 13);
    EXPECT_EQ(ticks[8].percent, 75);
    EXPECT_EQ(ticks[16].position, 100);
    EXPECT_EQ(ticks[16].percent, 100);
}

TEST(CanvasGeometryTest, RulerMajorStepDoublesUntilHalfAUnitApart)
{
    std::vector<RulerTick> ticks;
    // 20 pixels an inch doubles twice to 80 pixels: a major tick covers 4 inches.
    EXPECT_EQ(BuildRulerTicksInch(96, 20, 160, ticks), 4);
    EXPECT_EQ(ticks[1].position, 5); // 80 / 16, the 64-pixel table
    EXPECT_EQ(ticks[1].percent, 13);
    // Metric: at 10 pixels a centimetre the step doubles once (20 >= 18.9), whose table marks
    // the halves only.
    EXPECT_EQ(BuildRulerTicksMetric(96, 10, 100, ticks), 2);
    EXPECT_EQ(ticks[1].position, 10);
    EXPECT_EQ(ticks[1].percent, 50);
    EXPECT_EQ(BuildRulerTicksMetric(96, 0.5f, 100, ticks), 0);
    EXPECT_TRUE(ticks.empty());
}

TEST(CanvasGeometryTest, GridSteps)
{
    // Below a pixel per unit: no grid.
    EXPECT_EQ(GridStepHalfInch(1, 4, 96, 0.5).majorPixels, 0);
    // Eight subdivisions of a 20-pixel step become five.
    const GridAxis axis = GridStepHalfCentimetre(1, 8, 96, 20);
    EXPECT_EQ(axis.majorPixels, 20);
    EXPECT_EQ(axis.subdivisions, 5);
    EXPECT_DOUBLE_EQ(axis.minorUnits, 0.2);
    // At 10 pixels per unit the half-inch rule doubles the step to 80 pixels (8 units).
    const GridAxis doubled = GridStepHalfInch(1, 4, 96, 10);
    EXPECT_EQ(doubled.majorPixels, 80);
    EXPECT_DOUBLE_EQ(doubled.majorUnits, 8);
    EXPECT_DOUBLE_EQ(doubled.minorUnits, 2);
    EXPECT_EQ(doubled.minorPixels, 20);
}

TEST(CanvasGeometryTest, SnappingGoesToTheNearestLineAndTheLowerOneOnATie)
{
    const GridAxis axis{20, 10, 2, 1, 2};
    struct Case
    {
        LONG px;
        LONG snapped;
        double units;
    };
    for (const Case& c : {Case{114, 110, 1}, Case{116, 120, 2}, Case{115, 110, 1}, Case{100, 100, 0},
                          Case{96, 100, 0}, Case{84, 80, -2}, Case{139, 140, 4}})
    {
        LONG snapped = 0;
        EXPECT_DOUBLE_EQ(SnapAxis(c.px, 100, axis, snapped), c.units) << c.px;
        EXPECT_EQ(snapped, c.snapped) << c.px;
    }
    LONG snapped = 0;
    EXPECT_EQ(SnapAxis(123, 100, GridAxis{}, snapped), 0);
    EXPECT_EQ(snapped, 123);
}

TEST(CanvasGeometryTest, GridPointsOfCrossesAndDots)
{
    std::vector<POINT> crosses, dots;
    // 20-pixel major steps in two subdivisions over a 40 x 30 rectangle.
    BuildGridPoints(RECT{10, 10, 50, 40}, GridAxis{20, 10, 1, 0.5, 2}, GridAxis{20, 10, 1, 0.5, 2}, crosses,
                    dots);
    EXPECT_EQ(crosses, (std::vector<POINT>{{10, 10}, {30, 10}, {10, 30}, {30, 30}}));
    // Per major row: minor dots at 20 and 40; the minor row 20 gets dots at 10, 20, 30, 40.
    ASSERT_EQ(dots.size(), 2u * (2 + 4 + 2));
    EXPECT_EQ(dots[0], (POINT{19, 9}));
    EXPECT_EQ(dots[1], (POINT{20, 10}));
}
