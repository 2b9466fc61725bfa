// The mapping between a composite's units and the control's pixels, with its failures.
#include "pixomer/CompositeMapping.h"

#include <gtest/gtest.h>

namespace pixomer
{
TEST(PixomerMapping, FramesRoundToRectanglesOfTheRoundedSize)
{
    // A frame holds its centre and size, and the size is rounded on its own. For centre 10.4 and
    // width 0.4 the left edge 10.2 rounds to 10 and the width to 0, giving 10 to 10; rounding the
    // right edge 10.6 separately would give 11 and a pixel too many.
    const struct
    {
        jvxImage::TJvxFrame frame;
        RECT expected;
    } cases[] = {
        {{0, 10.5, 10.5, 3, 3, 0}, {9, 9, 12, 12}},
        {{0, 10.25, 0, 2.5, 1, 0}, {9, 0, 12, 1}},
        {{0, 200, 200, 384, 192, 0}, {8, 104, 392, 296}},
        // Below half a pixel a side is empty, at its rounded place, whatever the size's sign.
        {{0, 10.4, 20.4, 0.4, 0.3, 0}, {10, 20, 10, 20}},
        {{0, 10.25, 20.25, 0.3, 0.2, 0}, {10, 20, 10, 20}},
        {{0, 10.4, 20.4, -0.4, -0.3, 0}, {10, 20, 10, 20}},
        {{0, 10.4, 20.4, 0.6, 0.6, 0}, {10, 20, 11, 21}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, RoundFrameToRect(c.frame));
}

TEST(PixomerMapping, ViewAndUnitsAreInverse)
{
    CompositeMapping m(RECT{8, 104, 392, 296});
    MappingSetFrame(m, {kUnitMillimetre, 50, 25, 100, 50, 0}, RECT{8, 104, 392, 296});
    // 384 pixels for 100 mm is a scale of 3.84. One inch is first converted to 25.4 mm, which puts
    // the centre at 200 - 24.6 * 3.84 = 105.536.
    const jvxImage::TJvxFrame view = MappingToView(m, {kUnitInch, 1, 0.5, 1, 0.5, 0.25});
    EXPECT_EQ(0, view.units);
    EXPECT_NEAR(200 + (25.4 - 50) * 3.84, view.x, 1e-9);
    // A quarter turn swaps the axes' scales (equal here).
    EXPECT_NEAR(25.4 * 3.84, view.width, 1e-9);
    EXPECT_NEAR(12.7 * 3.84, view.height, 1e-9);
    // The way back gives the millimetres of the frame set on the mapping, not the inches first
    // passed in.
    const jvxImage::TJvxFrame back = MappingToUnits(m, view);
    EXPECT_EQ(kUnitMillimetre, back.units);
    EXPECT_NEAR(25.4, back.x, 1e-9);
    EXPECT_NEAR(12.7, back.y, 1e-9);
    EXPECT_NEAR(25.4, back.width, 1e-9);
}

TEST(PixomerMapping, RotatedFramesAndWrongUnitsAreRefused)
{
    CompositeMapping m(RECT{0, 0, 100, 100});
    // FAIL is reached only when nothing is thrown; an exception of another type passes the handler
    // and fails the test as well. Catching by hand lets the message be checked too.
    try
    {
        MappingSetFrame(m, {kUnitInch, 1, 1, 2, 2, 0.25}, RECT{0, 0, 100, 100});
        FAIL();
    }
    catch (const jvxImage::IllegalMappingParameter& e)
    {
        EXPECT_STREQ("Illegal mapping parameter", e.what());
    }
    try
    {
        MappingToUnits(m, {kUnitInch, 1, 1, 1, 1, 0});
        FAIL();
    }
    catch (const jvxImage::IllegalMappingUnits& e)
    {
        EXPECT_STREQ("Illegal mapping units", e.what());
    }
    try
    {
        FrameScale({kUnitRelative, 0, 0, 1, 1, 0}, LayoutSize{kUnitInch, 1, 1, 0});
        FAIL();
    }
    catch (const jvxImage::IllegalParentFrameUnits& e)
    {
        EXPECT_STREQ("Illegal parent frame units", e.what());
    }
}
} // namespace pixomer
