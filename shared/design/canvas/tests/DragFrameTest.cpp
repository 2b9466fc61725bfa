#include "shared/design/DragFrame.h"

#include "shared/window/DC.h"

#include <gtest/gtest.h>

#include <QImage>

using LINE = CDragFrame::LINE;

TEST(DragFrameTest, SharedEdgeBecomesOneVerticalSegment)
{
    CDragFrame frame(1);
    frame.AddRect(RECT{0, 0, 10, 10});
    frame.AddRect(RECT{9, 0, 20, 10}); // its left column is the first one's right column (9)
    const auto vertical = frame.VerticalSegments();
    // Columns 0, 9 (both rectangles, merged) and 19.
    EXPECT_EQ(vertical, (std::vector<LINE>{{0, 0, 0, 10}, {9, 0, 9, 10}, {19, 0, 19, 10}}));
    // Rows 0 and 9 carry the bounds' edges, merged with both rectangles' edges.
    EXPECT_EQ(frame.HorizontalSegments(), (std::vector<LINE>{{0, 0, 20, 0}, {0, 9, 20, 9}}));
}

TEST(DragFrameTest, InnerRectangleAddsOnlyItsOutlineAndOuterOneMovesTheBounds)
{
    CDragFrame frame(1);
    frame.AddRect(RECT{0, 0, 100, 100});
    frame.AddRect(RECT{20, 20, 40, 40});
    EXPECT_EQ(frame.Bounds(), (RECT{0, 0, 100, 100}));
    EXPECT_EQ(frame.HorizontalSegments().size(), 4u);
    frame.AddRect(RECT{50, 50, 150, 120});
    EXPECT_EQ(frame.Bounds(), (RECT{0, 0, 150, 120}));
    EXPECT_EQ(frame.Handle(5), (RECT{146, 116, 153, 123}));
    // Row 99 keeps the first rectangle's bottom edge only; the bounds' bottom moved to row 119,
    // where it merges with the new rectangle's bottom edge.
    const auto h = frame.HorizontalSegments();
    EXPECT_NE(std::find(h.begin(), h.end(), LINE{0, 99, 100, 99}), h.end());
    EXPECT_NE(std::find(h.begin(), h.end(), LINE{0, 119, 150, 119}), h.end());
    EXPECT_EQ(std::count_if(h.begin(), h.end(), [](const LINE& l) { return l.y1 == 119; }), 1);
}

TEST(DragFrameTest, EmptyAndUnknownRectanglesChangeNothing)
{
    CDragFrame frame(1);
    frame.AddRect(RECT{5, 5, 5, 20});
    EXPECT_TRUE(frame.Rects().empty());
    frame.AddRect(RECT{0, 0, 10, 10});
    frame.RemoveRect(RECT{0, 0, 10, 11});
    EXPECT_EQ(frame.Rects().size(), 1u);
    frame.RemoveRect(RECT{0, 0, 10, 10});
    EXPECT_TRUE(frame.HorizontalSegments().empty());
    EXPECT_TRUE(frame.VerticalSegments().empty());
    EXPECT_EQ(frame.Bounds(), RECT{});
    EXPECT_EQ(frame.HitTest(POINT{0, 0}), 0);
}

TEST(DragFrameTest, RemovingTheRectangleOnTheRightEdgeShrinksTheBounds)
{
    CDragFrame frame(1);
    frame.AddRect(RECT{0, 0, 10, 10});
    frame.AddRect(RECT{20, 0, 30, 10});
    frame.AddRect(RECT{2, 2, 8, 8});
    frame.RemoveRect(RECT{20, 0, 30, 10});
    EXPECT_EQ(frame.Bounds(), (RECT{0, 0, 10, 10}));
    // What is left is exactly what adding the two remaining rectangles gives.
    CDragFrame fresh(1);
    fresh.AddRect(RECT{0, 0, 10, 10});
    fresh.AddRect(RECT{2, 2, 8, 8});
    EXPECT_EQ(frame.HorizontalSegments(), fresh.HorizontalSegments());
    EXPECT_EQ(frame.VerticalSegments(), fresh.VerticalSegments());
    EXPECT_EQ(frame.Handle(3), fresh.Handle(3));
}

TEST(DragFrameTest, RemovingAnInnerRectangleRebuildsOnlyItsRows)
{
    CDragFrame frame(1);
    frame.AddRect(RECT{0, 0, 100, 100});
    frame.AddRect(RECT{10, 10, 50, 50});
    frame.AddRect(RECT{10, 60, 50, 90}); // shares the columns 10 and 49 with the one above
    frame.RemoveRect(RECT{10, 10, 50, 50});
    CDragFrame fresh(1);
    fresh.AddRect(RECT{0, 0, 100, 100});
    fresh.AddRect(RECT{10, 60, 50, 90});
    EXPECT_EQ(frame.HorizontalSegments(), fresh.HorizontalSegments());
    EXPECT_EQ(frame.VerticalSegments(), fresh.VerticalSegments());
}

TEST(DragFrameTest, HitZoneAndAnchorOfTenPixelBounds)
{
    CDragFrame frame(1);
    frame.AddRect(RECT{0, 0, 10, 10});
    struct Case
    {
        POINT point;
        int hit;
    };
    for (const Case& c :
         {Case{{0, 0}, 1}, Case{{9, 9}, 5}, Case{{5, 5}, 9}, Case{{20, 20}, 0}, Case{{-3, 5}, 8}})
        EXPECT_EQ(frame.HitTest(c.point), c.hit) << c.point.x << "," << c.point.y;
    // W = 10: t = 3, r = 1, so the columns end before 3 and 7.
    EXPECT_EQ(frame.ZoneCode(POINT{2, 0}), 1);
    EXPECT_EQ(frame.ZoneCode(POINT{3, 0}), 2);
    EXPECT_EQ(frame.ZoneCode(POINT{6, 0}), 2);
    EXPECT_EQ(frame.ZoneCode(POINT{7, 0}), 3);
    EXPECT_EQ(frame.ZoneCode(POINT{50, 50}), 5);
    EXPECT_EQ(frame.ZoneCode(POINT{5, 5}), 9);
    EXPECT_EQ(frame.AnchorOf(5), (POINT{10, 10}));
    EXPECT_EQ(frame.AnchorOf(8), (POINT{0, 5}));
    EXPECT_EQ(frame.AnchorOf(0), (POINT{0, 0}));
}

TEST(DragFrameTest, DrawingTwiceRestoresAPictureAndSharedEdgesStayVisible)
{
    QImage picture(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 6, (x + y) * 2));
    const QImage before = picture.copy();
    for (int style : {1, 2})
    {
        CDragFrame frame(style);
        frame.AddRect(RECT{5, 5, 25, 30});
        frame.AddRect(RECT{24, 5, 50, 30});
        CDC dc(&picture);
        frame.Draw(&dc);
        // The shared column 24 is inverted once, away from the crossings.
        EXPECT_EQ(picture.pixel(24, 15), qRgb(255 - 24 * 4, 255 - 15 * 6, 255 - 39 * 2));
        // A solid handle inverts its square once; an outlined one leaves the inside alone.
        const RECT& h = frame.Handle(5);
        EXPECT_EQ(picture.pixel(h.left + 1, h.top + 1) != before.pixel(h.left + 1, h.top + 1), style == 1);
        frame.Draw(&dc);
        EXPECT_EQ(picture, before) << "style " << style;
    }
}
