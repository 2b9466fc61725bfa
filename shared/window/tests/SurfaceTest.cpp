// The retained surface: painting the invalid region, drawing outside painting, erasing with
// the class background, scrolling the window's pixels.
#include "shared/window/testing/WindowTest.h"

#include "shared/window/SystemInfo.h"

namespace
{
// Follows pixels on a window's retained surface through paints, direct drawing, erasing, resizing
// and scrolling. Most tests let a first paint finish, mark the surface with a contrasting colour
// or change the window, then see which pixels or which update rectangle result. Painter supplies
// the evidence by counting its paints and keeping the last rectangle. The first UpdateWindow
// matters, because an area still invalid would be painted over the marks.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

/// Paints its whole client area white, counting paints and remembering the last update rect.
struct Painter : Wnd
{
    int paints = 0;
    RECT lastPaint;
    COLORREF colour = kWhite;
    void OnPaint() override
    {
        CPaintDC dc(this);
        ++paints;
        lastPaint = dc.m_rcPaint;
        RECT client;
        GetClientRect(&client);
        // Fills the whole client area even when less is invalid, so untouched pixels outside the
        // update rectangle show that the paint was clipped.
        dc.FillSolidRect(&client, colour);
    }
};

class SurfaceTest : public WindowTest
{
};

TEST_F(SurfaceTest, DrawingOutsidePaintingSurvivesThePaintOfAnotherRectangle)
{
    Painter w;
    w.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 40}, Host(), 1);
    w.UpdateWindow();
    ASSERT_EQ(w.paints, 1);

    CDC* dc = w.GetDC();
    dc->FillSolidRect(5, 5, 5, 5, kRed);
    w.ReleaseDC(dc);
    EXPECT_EQ(PixelOf(&w, 7, 7), kRed);

    // A new colour separates the second paint from the first: (25, 25) lies in the invalid
    // rectangle and turns blue, while (35, 25) keeps the first paint's white.
    w.colour = kBlue;
    RECT other{20, 20, 30, 30};
    w.InvalidateRect(&other);
    w.UpdateWindow();
    EXPECT_EQ(w.paints, 2);
    EXPECT_EQ(w.lastPaint, other);
    EXPECT_EQ(PixelOf(&w, 7, 7), kRed) << "the paint drew only its invalid rectangle";
    EXPECT_EQ(PixelOf(&w, 25, 25), kBlue);
    EXPECT_EQ(PixelOf(&w, 35, 25), kWhite);
    w.UpdateWindow();
    EXPECT_EQ(w.paints, 2) << "nothing invalid, no paint";
}

TEST_F(SurfaceTest, TheClassBackgroundErasesWhenThePaintAsksForIt)
{
    WNDCLASS cls;
    cls.lpszClassName = "testFaceCls";
    // A system colour stands in for a brush as its index plus one, which keeps index 0 distinct
    // from having no brush.
    cls.hbrBackground = COLOR_BTNFACE + 1;
    AfxRegisterClass(&cls);
    Wnd w; // its default paint only erases
    w.Create("testFaceCls", QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 20, 20}, Host(), 1);
    w.UpdateWindow();
    CDC* dc = w.GetDC();
    // Covers the background with red, so that an erase, or the lack of one, can be seen.
    dc->FillSolidRect(0, 0, 20, 20, kRed);
    w.ReleaseDC(dc);
    w.Invalidate(FALSE);
    EXPECT_EQ(PixelOf(&w, 3, 3), kRed) << "no erase asked";
    w.Invalidate(TRUE);
    EXPECT_EQ(PixelOf(&w, 3, 3), GetSysColor(COLOR_BTNFACE));
}

TEST_F(SurfaceTest, AResizeRepaintsWhatTheClassStyleSays)
{
    struct Case
    {
        UINT style;
        int expectedPaintWidth;
    };
    WNDCLASS redraw;
    redraw.lpszClassName = "testRedrawCls";
    redraw.style = CS_HREDRAW | CS_VREDRAW;
    AfxRegisterClass(&redraw);
    WNDCLASS keep;
    keep.lpszClassName = "testKeepCls";
    AfxRegisterClass(&keep);
    for (const char* name : {"testRedrawCls", "testKeepCls"})
    {
        Painter w;
        w.Create(name, QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 40, 40}, Host(), 1);
        w.UpdateWindow();
        // Only the width grows, from 40 to 50, so without the redraw styles just the new strip
        // from x = 40 to 50 is invalid. With them the whole client area is.
        w.MoveWindow(0, 0, 50, 40);
        w.UpdateWindow();
        EXPECT_EQ(w.lastPaint,
                  std::string(name) == "testRedrawCls" ? (RECT{0, 0, 50, 40}) : (RECT{40, 0, 50, 40}))
            << name;
    }
}

TEST_F(SurfaceTest, ScrollWindowMovesThePixelsAndInvalidatesWhatItUncovers)
{
    Painter w;
    w.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, Host(), 1);
    w.UpdateWindow();
    CDC* dc = w.GetDC();
    dc->FillSolidRect(10, 20, 5, 5, kRed);
    w.ReleaseDC(dc);
    // A negative amount moves the pixels up. The red square at y 20 to 24 lands at 10 to 14, so
    // (12, 12) is red, and (12, 22) now shows the white that was at y = 32. The bottom ten rows,
    // 40 to 50, have no source and become invalid.
    w.ScrollWindow(0, -10);
    RECT invalid;
    ASSERT_TRUE(w.GetUpdateRect(&invalid));
    EXPECT_EQ(invalid, (RECT{0, 40, 50, 50}));
    const QImage& s = w.Surface();
    EXPECT_EQ(ColorRefOf(s.pixel(12, 12)), kRed);
    EXPECT_EQ(ColorRefOf(s.pixel(12, 22)), kWhite);
}
} // namespace
