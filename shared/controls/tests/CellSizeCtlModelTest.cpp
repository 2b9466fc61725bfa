#include "shared/controls/CellSizeCtlModel.h"

#include <gtest/gtest.h>

namespace
{
constexpr unsigned LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28;
const RECT Work{0, 0, 1000, 800};
const SIZE Frame{6, 6};

// Squares of 30 pixels with 1 pixel between them: a 2 x 2 block covers 63 pixels, its window 69.
CCellSizeCtlModel Opened(POINT p, int cols = 2, int rows = 2)
{
    CCellSizeCtlModel model(30, 30, 1, 1);
    model.m_nCols = cols;
    model.m_nRows = rows;
    model.Place(p, Work, Frame);
    return model;
}
} // namespace

TEST(CellSizeCtlModel, CornersAnchorsAndWindows)
{
    struct Case
    {
        POINT p;
        int corner;
        POINT anchor;
        RECT window;
        RECT block;
    };
    const Case cases[] = {
        {{100, 100}, 0, {34, 34}, {34, 34, 103, 103}, {37, 37, 100, 100}},
        {{900, 100}, 1, {965, 34}, {897, 34, 966, 103}, {900, 37, 963, 100}},
        {{100, 700}, 2, {34, 765}, {34, 697, 103, 766}, {37, 700, 100, 763}},
        {{900, 700}, 3, {965, 765}, {897, 697, 966, 766}, {900, 700, 963, 763}},
        {{5, 5}, 0, {0, 0}, {0, 0, 69, 69}, {3, 3, 66, 66}}, // kept inside the work area
        {{998, 798}, 3, {999, 799}, {931, 731, 1000, 800}, {934, 734, 997, 797}},
    };
    for (const Case& c : cases)
    {
        CCellSizeCtlModel model = Opened(c.p);
        EXPECT_EQ(model.Corner(), c.corner) << c.p.x << "," << c.p.y;
        EXPECT_EQ(model.Anchor(), c.anchor) << c.p.x << "," << c.p.y;
        EXPECT_EQ(model.WindowRect(), c.window) << c.p.x << "," << c.p.y;
        EXPECT_EQ(model.BlockRect(), c.block) << c.p.x << "," << c.p.y;
    }
}

TEST(CellSizeCtlModel, NearTheBottomLeftTheBlockGrowsRightAndUp)
{
    CCellSizeCtlModel model = Opened({100, 700});
    EXPECT_TRUE(model.FollowPointer({120, 650})); // one column right of the block, two rows above
    EXPECT_EQ(model.m_nCols, 3);
    EXPECT_EQ(model.m_nRows, 4);
    RECT window = model.WindowRect();
    EXPECT_EQ(window.left, 34); // the fixed corner stays
    EXPECT_EQ(window.bottom, 766);
    EXPECT_EQ(window.top, 766 - (1 + 31 * 4 + 6));
    EXPECT_TRUE(model.ClosingArmed());
}

TEST(CellSizeCtlModel, ShrinkingStopsAtOneAndTheInitialSquaresStayShown)
{
    CCellSizeCtlModel model = Opened({100, 100}, 3, 3);
    // Growing to 4 x 4 first (the block then ends at 131), then back past the start.
    model.FollowPointer({120, 120});
    model.FollowPointer({10, 10});
    EXPECT_EQ(model.m_nCols, 1);
    EXPECT_EQ(model.m_nRows, 1);
    EXPECT_EQ(model.ShownCols(), 3);
    EXPECT_EQ(model.ShownRows(), 3);
    EXPECT_TRUE(model.IsChosen(0, 0));
    EXPECT_FALSE(model.IsChosen(1, 0));
    EXPECT_FALSE(model.AdjustCounts(0, 0));
    model.AdjustCounts(-1, -1);
    EXPECT_EQ(model.m_nCols, 1);

    // Growing has no upper limit here; the caller applies the maximum counts.
    model.AdjustCounts(500, 0);
    EXPECT_EQ(model.m_nCols, 501);
    EXPECT_EQ(model.ShownCols(), 501);
}

TEST(CellSizeCtlModel, TheBlockDoesNotShrinkBeforeThePointerReachedItsEdge)
{
    // Pushed against the left of the work area, the popup opens right of the pointer.
    CCellSizeCtlModel model = Opened({5, 100});
    EXPECT_FALSE(model.FollowPointer({6, 100})); // left of the block's last column: no change
    EXPECT_EQ(model.m_nCols, 2);
    model.FollowPointer({40, 100}); // over the last column: reached
    EXPECT_EQ(model.m_nCols, 2);
    model.FollowPointer({20, 100});
    EXPECT_EQ(model.m_nCols, 1);
}

TEST(CellSizeCtlModel, ArrowKeysByCornerAndEscape)
{
    struct Case
    {
        POINT p;
        unsigned key;
        SIZE delta;
    };
    const Case cases[] = {
        {{100, 100}, LEFT, {-1, 0}}, {{100, 100}, RIGHT, {1, 0}}, {{100, 100}, UP, {0, -1}},
        {{100, 100}, DOWN, {0, 1}},  {{900, 700}, LEFT, {1, 0}},  {{900, 700}, RIGHT, {-1, 0}},
        {{900, 700}, UP, {0, 1}},    {{900, 700}, DOWN, {0, -1}}, {{900, 100}, UP, {0, -1}},
        {{100, 700}, LEFT, {-1, 0}}, {{100, 100}, 0x0D, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Opened(c.p).ArrowKeyDelta(c.key), c.delta) << c.p.x << "," << c.p.y << " " << c.key;

    CCellSizeCtlModel model = Opened({900, 700});
    model.AdjustCounts(3, 1);
    EXPECT_EQ(model.m_nCols, 5);
    EXPECT_EQ(model.m_nRows, 3);
    // Corner 3: the chosen squares are counted from the bottom right.
    EXPECT_TRUE(model.IsChosen(0, 0));
    model.AdjustCounts(-4, -2); // 1 x 1 inside the 2 x 2 shown
    EXPECT_FALSE(model.IsChosen(0, 0));
    EXPECT_TRUE(model.IsChosen(1, 1));
    model.AdjustCounts(3, 1);
    model.RestoreInitialCounts();
    EXPECT_EQ(model.m_nCols, 2);
    EXPECT_EQ(model.m_nRows, 2);
}

TEST(CellSizeCtlModel, MaximumCounts)
{
    EXPECT_EQ(CCellSizeCtlModel::MaxCount(1920, 4, 1, 30), 61);
    EXPECT_EQ(CCellSizeCtlModel::MaxCount(70, 4, 1, 30), 2);
    EXPECT_EQ(CCellSizeCtlModel::MaxCount(40, 4, 1, 30), 1);
    EXPECT_EQ(CCellSizeCtlModel::MaxCount(10, 4, 1, 30), 1);
}
