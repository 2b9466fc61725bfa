/*
 * Checks the arithmetic of rotating, aligning and resizing layout frames with values worked out by
 * hand. Frames are written as units, centre x and y, width, height and rotation in turns, so an
 * unrotated left side lies at x minus half the width. Where several elements are given, the last
 * index is the reference that the others follow. Each test builds a small layout, changes it in
 * place and reads the frames back.
 */
#include "shared/design/editor/Arrange.h"

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

TEST(ArrangeTest, RotatePointTurnsTheSameWayOnEveryPath)
{
    struct Case
    {
        double turns;
        double x;
        double y;
    };
    const Case cases[] = {
        {0, 1, 0},     {0.25, 0, -1}, {0.5, -1, 0}, {0.75, 0, 1}, {0.125, 0.70711, -0.70711},
        {1.0, 1, 0},   {1.25, 0, -1}, // the general path, rounded to five decimals: exactly 0, -1
        {-0.25, 0, 1},
    };
    for (const Case& c : cases)
    {
        const RotatedPoint p = RotatePoint(1, 0, 0, 0, c.turns);
        // Adding 0.0 turns a negative zero from the rotation into a plain zero.
        EXPECT_DOUBLE_EQ(p.x + 0.0, c.x) << c.turns;
        EXPECT_DOUBLE_EQ(p.y + 0.0, c.y) << c.turns;
    }
    // Quarter turns about another centre are exact, not rounded.
    const RotatedPoint q = RotatePoint(1.123456789, 2, 1, 1, 0.25);
    // A quarter turn maps an offset (dx, dy) to (dy, -dx): (0.123456789, 1) from the centre
    // becomes (1, -0.123456789).
    EXPECT_DOUBLE_EQ(q.x, 2);
    EXPECT_DOUBLE_EQ(q.y, 1 - 0.123456789);
}

TEST(ArrangeTest, AlignLeftAndSameWidthOnUnrotatedFrames)
{
    ComPtr<jvxImage::IComposite> layout =
        MakeLayout(3, 50, 50, {{3, 10, 5, 4, 1, 0}, {3, 20, 5, 6, 1, 0}, {3, 30, 5, 8, 1, 0}});
    // The reference's left side is 30 - 8/2 = 26, so widths 4 and 6 put the centres at 28 and 29.
    // The final 0 leaves y alone.
    AlignElements(layout.Get(), {0, 1, 2}, 1, 0);
    EXPECT_DOUBLE_EQ(FrameAt(layout.Get(), 0).x, 28);
    EXPECT_DOUBLE_EQ(FrameAt(layout.Get(), 1).x, 29);
    EXPECT_DOUBLE_EQ(FrameAt(layout.Get(), 2).x, 30);
    EXPECT_DOUBLE_EQ(FrameAt(layout.Get(), 0).y, 5);

    ComPtr<jvxImage::IComposite> sized =
        MakeLayout(3, 50, 50, {{3, 10, 5, 4, 2, 0.1}, {3, 30, 5, 10, 3, 0.2}});
    // The three flags choose width, height and rotation. The centre moves from 10 to 13 because
    // the width grows from 4 to 10 with the left side fixed.
    MakeSameSize(sized.Get(), {0, 1}, true, false, false);
    EXPECT_DOUBLE_EQ(FrameAt(sized.Get(), 0).x, 13); // left side kept at 8
    EXPECT_DOUBLE_EQ(FrameAt(sized.Get(), 0).width, 10);
    EXPECT_DOUBLE_EQ(FrameAt(sized.Get(), 0).height, 2);
    EXPECT_DOUBLE_EQ(FrameAt(sized.Get(), 0).rotation, 0.1);
    MakeSameSize(sized.Get(), {0, 1}, false, false, true);
    EXPECT_DOUBLE_EQ(FrameAt(sized.Get(), 0).rotation, 0.2);
    EXPECT_DOUBLE_EQ(FrameAt(sized.Get(), 0).width, 10);
}

TEST(ArrangeTest, AlignOnRotatedFramesUsesTheRotatedCorners)
{
    // A quarter-turned 4 x 2 element at (10, 10) and an unrotated reference 6 x 2 at (30, 20).
    ComPtr<jvxImage::IComposite> layout =
        MakeLayout(3, 50, 50, {{3, 10, 10, 4, 2, 0.25}, {3, 30, 20, 6, 2, 0}});
    const RotatedPoint before = FrameMinCorner(FrameAt(layout.Get(), 0));
    EXPECT_DOUBLE_EQ(before.x, 9); // (8, 9) turned a quarter about (10, 10)
    EXPECT_DOUBLE_EQ(before.y, 12);
    // Both corners are matched by shifting the centre: the corner goes from (9, 12) to (27, 19),
    // which takes the centre from (10, 10) to (28, 17).
    AlignElements(layout.Get(), {0, 1}, 1, 1);
    const RotatedPoint after = FrameMinCorner(FrameAt(layout.Get(), 0));
    EXPECT_DOUBLE_EQ(after.x, 27); // the reference's top-left corner
    EXPECT_DOUBLE_EQ(after.y, 19);
    // Mode 2 matches the opposite corner. The offset (2, 1) turns to (1, -2), so the centre has to
    // land on (32, 23) for the corner to reach (33, 21).
    AlignElements(layout.Get(), {0, 1}, 2, 2);
    const RotatedPoint maxCorner = FrameMaxCorner(FrameAt(layout.Get(), 0));
    EXPECT_DOUBLE_EQ(maxCorner.x, 33);
    EXPECT_DOUBLE_EQ(maxCorner.y, 21);
    // Same size of a rotated element changes its unrotated size and keeps its angle.
    MakeSameSize(layout.Get(), {0, 1}, true, true, false);
    EXPECT_DOUBLE_EQ(FrameAt(layout.Get(), 0).width, 6);
    EXPECT_DOUBLE_EQ(FrameAt(layout.Get(), 0).rotation, 0.25);
}

// A lone element would be its own reference, so even with all modes switched on its frame stays as
// it was.
TEST(ArrangeTest, FewerThanTwoElementsChangeNothing)
{
    ComPtr<jvxImage::IComposite> layout = MakeLayout(3, 50, 50, {{3, 10, 5, 4, 1, 0}});
    AlignElements(layout.Get(), {0}, 1, 1);
    MakeSameSize(layout.Get(), {0}, true, true, true);
    EXPECT_DOUBLE_EQ(FrameAt(layout.Get(), 0).x, 10);
    EXPECT_DOUBLE_EQ(FrameAt(layout.Get(), 0).width, 4);
}
