// The device context's pixel conventions and its text layout against the same font metrics.
#include "shared/window/testing/WindowTest.h"

#include "shared/window/DC.h"
#include "shared/window/SystemInfo.h"

#include <QFontMetrics>

namespace
{
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

QImage Blank(int w = 40, int h = 40)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// COLORREF keeps red in its lowest byte while Qt's pixel value keeps blue there, so the pixel is
// converted before it is compared with RGB() values.
COLORREF At(const QImage& image, int x, int y)
{
    return ColorRefOf(image.pixel(x, y));
}

/// The pixels of `colour` as a set of points.
std::vector<POINT> PixelsOf(const QImage& image, COLORREF colour)
{
    std::vector<POINT> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (At(image, x, y) == colour)
                out.push_back(POINT{x, y});
    return out;
}

// Gives the smallest rectangle round the points with right and bottom exclusive, as RECT uses
// them: pixels from (2,3) to (5,7) give {2, 3, 6, 8}. With no points the starting values come
// back, an inverted rectangle that matches none expected here.
RECT Bounds(const std::vector<POINT>& points)
{
    RECT r{1 << 20, 1 << 20, -1, -1};
    for (const POINT& p : points)
    {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x + 1);
        r.bottom = std::max(r.bottom, p.y + 1);
    }
    return r;
}

TEST(DCTest, FillRectExcludesTheRightAndBottomEdges)
{
    // The last rectangle ends at 40, the width of the image, so the exclusive edge is also tried
    // where no further column exists.
    const RECT cases[] = {{2, 3, 6, 8}, {0, 0, 1, 1}, {10, 10, 40, 12}};
    for (const RECT& r : cases)
    {
        QImage image = Blank();
        CDC dc(&image);
        CBrush red(kRed);
        dc.FillRect(&r, &red);
        EXPECT_EQ(Bounds(PixelsOf(image, kRed)), r);
        // The bounds alone would also match a mere outline. The count shows that the fill is
        // solid: {2, 3, 6, 8} must give 4 * 5 = 20 pixels.
        EXPECT_EQ(PixelsOf(image, kRed).size(), size_t(RectWidth(r) * RectHeight(r)));
    }
    QImage image = Blank();
    CDC dc(&image);
    CBrush red(kRed);
    RECT empty{5, 5, 5, 9};
    dc.FillRect(&empty, &red);
    EXPECT_TRUE(PixelsOf(image, kRed).empty()) << "an empty rectangle fills nothing";
}

TEST(DCTest, LineToExcludesTheEndPixel)
{
    struct Case
    {
        POINT from, to;
        size_t pixels;
    };
    // The pixel count is the larger of the two distances, because the end pixel is left out:
    // (10,1) to (1,4) spans 9 columns and 3 rows and gives 9. A line to its own start draws
    // nothing.
    const Case cases[] = {
        {{0, 0}, {5, 0}, 5},  {{3, 9}, {3, 2}, 7}, {{0, 0}, {4, 4}, 4},
        {{10, 1}, {1, 4}, 9}, {{7, 7}, {7, 7}, 0},
    };
    for (const Case& c : cases)
    {
        QImage image = Blank();
        CDC dc(&image);
        CPen pen(PS_SOLID, 1, kRed);
        dc.SelectObject(&pen);
        dc.MoveTo(c.from);
        dc.LineTo(c.to);
        auto pixels = PixelsOf(image, kRed);
        EXPECT_EQ(pixels.size(), c.pixels)
            << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
        EXPECT_NE(At(image, c.to.x, c.to.y), kRed) << "the end pixel stays";
        if (c.pixels)
        {
            EXPECT_EQ(At(image, c.from.x, c.from.y), kRed) << "the start pixel is drawn";
        }
        // The current position moves onto the end pixel even though that pixel was not drawn, so
        // the next LineTo starts with it and joined segments paint each corner once.
        EXPECT_EQ(dc.GetCurrentPosition(), c.to);
    }
}

TEST(DCTest, RectangleOutlinesInsideAndFillsWithTheBrush)
{
    QImage image = Blank();
    CDC dc(&image);
    CPen pen(PS_SOLID, 1, kRed);
    CBrush blue(RGB(0, 0, 255));
    dc.SelectObject(&pen);
    dc.SelectObject(&blue);
    dc.Rectangle(2, 2, 10, 8);
    // The outline lies inside the rectangle, on columns 2 to 9 and rows 2 to 7. The brush fills
    // what the one-pixel pen leaves, columns 3 to 8 and rows 3 to 6, hence {3, 3, 9, 7}.
    EXPECT_EQ(Bounds(PixelsOf(image, kRed)), (RECT{2, 2, 10, 8}));
    EXPECT_EQ(Bounds(PixelsOf(image, RGB(0, 0, 255))), (RECT{3, 3, 9, 7}));
    dc.SelectStockObject(NULL_PEN);
    dc.Rectangle(20, 20, 30, 30);
    auto blueNow = PixelsOf(image, RGB(0, 0, 255));
    EXPECT_EQ(At(image, 28, 28), RGB(0, 0, 255));
    EXPECT_EQ(At(image, 29, 29), kWhite) << "without a pen the interior ends one pixel earlier";
}

TEST(DCTest, TheWindowOriginMovesTheDrawingAndTheClipLimitsIt)
{
    QImage image = Blank();
    CDC dc(&image);
    // The origin is subtracted from logical coordinates, so (10,10) lands on image pixel (0,0).
    // GetPixel takes logical coordinates as well and must be asked for (10,10) to read that same
    // pixel.
    dc.SetWindowOrg(10, 10);
    dc.FillSolidRect(10, 10, 2, 2, kRed);
    EXPECT_EQ(Bounds(PixelsOf(image, kRed)), (RECT{0, 0, 2, 2}));
    EXPECT_EQ(dc.GetPixel(10, 10), kRed);

    QImage clipped = Blank();
    CDC c(&clipped);
    c.IntersectClipRect(5, 5, 10, 10);
    // Takes one corner pixel out of the 5 by 5 clip, which leaves 24. The bounds stay {5, 5, 10,
    // 10}, since the rest of row 5 and column 5 still reaches those edges.
    c.ExcludeClipRect(5, 5, 6, 6);
    c.FillSolidRect(0, 0, 40, 40, kRed);
    auto red = PixelsOf(clipped, kRed);
    EXPECT_EQ(Bounds(red), (RECT{5, 5, 10, 10}));
    EXPECT_EQ(red.size(), 24u);
    // The clip is part of the saved state. Dropping it lets pixel (0,0) be painted, and restoring
    // the level brings it back. GetClipBox reports the bounding box, so the missing corner does
    // not show in it.
    int level = c.SaveDC();
    c.SelectClipRgn(nullptr);
    c.FillSolidRect(0, 0, 1, 1, kRed);
    EXPECT_EQ(At(clipped, 0, 0), kRed);
    EXPECT_TRUE(c.RestoreDC(level));
    RECT box;
    c.GetClipBox(&box);
    EXPECT_EQ(box, (RECT{5, 5, 10, 10}));
}

TEST(DCTest, XorDrawingTwiceRestoresThePixels)
{
    QImage image = Blank();
    CDC dc(&image);
    dc.FillSolidRect(0, 0, 20, 20, RGB(10, 200, 30));
    const QImage before = image.copy();
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    dc.SelectObject(&pen);
    // R2_NOT inverts the destination and takes no account of the pen's colour: (10, 200, 30)
    // becomes (245, 55, 225). Inverting again gives back the old value, which is why the same line
    // is drawn twice.
    dc.SetROP2(R2_NOT);
    for (int pass = 0; pass < 2; ++pass)
    {
        dc.MoveTo(2, 0);
        // The line runs on past row 19, the last row of the filled square, so it has to invert and
        // restore the white background as well.
        dc.LineTo(2, 30);
        if (pass == 0)
        {
            EXPECT_EQ(At(image, 2, 5), RGB(245, 55, 225)) << "the line inverts what it crosses";
        }
    }
    // The focus rectangle and the inversion also undo themselves when repeated over the same area.
    // Each pair has to be complete before the image is compared with `before`, and the check
    // between the two focus calls shows that the first one drew something.
    RECT focus{4, 4, 15, 12};
    dc.DrawFocusRect(&focus);
    EXPECT_NE(image, before);
    dc.DrawFocusRect(&focus);
    EXPECT_EQ(image, before);
    dc.InvertRect(&focus);
    dc.InvertRect(&focus);
    EXPECT_EQ(image, before);
}

TEST(DCTest, BitBltCopiesBetweenMemoryBitmapsWithTheRasterOperation)
{
    CDC source;
    source.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&source, 8, 8);
    // A memory device context draws into the bitmap selected into it, so the bitmap has to be
    // selected before the fill that gives the source its colour.
    source.SelectObject(&bitmap);
    source.FillSolidRect(0, 0, 8, 8, RGB(0, 255, 0));
    QImage image = Blank();
    CDC dc(&image);
    dc.BitBlt(10, 10, 4, 4, &source, 2, 2, SRCCOPY);
    EXPECT_EQ(Bounds(PixelsOf(image, RGB(0, 255, 0))), (RECT{10, 10, 14, 14}));
    // SRCINVERT combines source and destination by exclusive or, so green on green gives black.
    // Only the top left 2 by 2 pixels of the copied block are touched, and (12,12) stays green.
    dc.BitBlt(10, 10, 2, 2, &source, 0, 0, SRCINVERT);
    EXPECT_EQ(At(image, 10, 10), RGB(0, 0, 0));
    EXPECT_EQ(At(image, 12, 12), RGB(0, 255, 0));
}

TEST(DCTest, DrawEdgeAdjustsTheRectangleByWhatItDrew)
{
    QImage image = Blank();
    CDC dc(&image);
    RECT r{0, 0, 20, 10};
    // The raised edge is two rings, each one pixel wide. BF_ADJUST moves every side in by those
    // two pixels, from {0, 0, 20, 10} to {2, 2, 18, 8}, which is the space left for content. The
    // pixels checked below are taken from both rings, on the light sides and on the dark ones.
    dc.DrawEdge(&r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    EXPECT_EQ(r, (RECT{2, 2, 18, 8}));
    EXPECT_EQ(At(image, 0, 0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(At(image, 19, 0), GetSysColor(COLOR_3DDKSHADOW)) << "the dark edge runs the full length";
    EXPECT_EQ(At(image, 1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(At(image, 18, 5), GetSysColor(COLOR_BTNSHADOW));
}

class TextTest : public WindowTest
{
protected:
    QFont Font() const
    {
        CFont font;
        LOGFONT lf;
        lf.lfHeight = -13;
        lf.lfFaceName = "MS Shell Dlg 2";
        font.CreateFontIndirect(&lf);
        return font.ToQFont();
    }
};

TEST_F(TextTest, TheProgramsFacesAreDejaVu)
{
    for (const char* face : {"MS Shell Dlg 2", "HELV", "Times New Roman"})
    {
        LOGFONT lf;
        // A negative height asks for the character height rather than the cell height, which is
        // why the pixel size below must be exactly 12.
        lf.lfHeight = -12;
        lf.lfFaceName = face;
        // QFontInfo describes the font that was really matched, while QFont would only repeat the
        // face asked for, so this shows the substitution.
        QFontInfo info(QFontFromLogFont(lf));
        EXPECT_TRUE(info.family().startsWith("DejaVu")) << face << " -> " << info.family().toStdString();
        EXPECT_EQ(info.pixelSize(), 12);
    }
}

TEST_F(TextTest, CalcRectMeasuresWithTheFontMetrics)
{
    QImage image = Blank(200, 100);
    CDC dc(&image);
    CFont font;
    LOGFONT lf;
    lf.lfHeight = -13;
    lf.lfFaceName = "MS Shell Dlg 2";
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
    // The expected sizes come from the same font that is selected into the device context, so the
    // cases hold whatever the metrics of the installed font are.
    QFontMetrics fm(font.ToQFont());
    struct Case
    {
        const char* name;
        QString text;
        UINT format;
        int width; // of the rectangle given
        int expectedWidth;
        int expectedHeight;
    };
    // The rectangle for this case is one pixel wider than "alpha beta", so "gamma" moves to a
    // second line. The measured width is that of the wider line, not of the rectangle given.
    const int wordWidth = std::max(fm.horizontalAdvance("alpha beta"), fm.horizontalAdvance("gamma"));
    const Case cases[] = {
        {"single line", "Hello world", DT_SINGLELINE, 10, fm.horizontalAdvance("Hello world"), fm.height()},
        {"prefix", "&File", DT_SINGLELINE, 10, fm.horizontalAdvance("File"), fm.height()},
        {"no prefix", "&File", DT_SINGLELINE | DT_NOPREFIX, 10, fm.horizontalAdvance("&File"), fm.height()},
        {"doubled ampersand", "A&&B", DT_SINGLELINE, 10, fm.horizontalAdvance("A&B"), fm.height()},
        {"two lines", "one\ntwo three", 0, 10, fm.horizontalAdvance("two three"), 2 * fm.height()},
        {"word break", "alpha beta gamma", DT_WORDBREAK, fm.horizontalAdvance("alpha beta") + 1, wordWidth,
         2 * fm.height()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RECT r{5, 7, 5 + c.width, 50};
        // Measuring keeps the left and top edges and moves only right and bottom. The first five
        // cases start 10 pixels wide and must come back with the text's own width, as without
        // DT_WORDBREAK the given width does not limit the line.
        int height = dc.DrawText(c.text, &r, c.format | DT_CALCRECT);
        EXPECT_EQ(height, c.expectedHeight);
        EXPECT_EQ(r.left, 5);
        EXPECT_EQ(r.top, 7);
        EXPECT_EQ(r.right - r.left, c.expectedWidth);
        EXPECT_EQ(r.bottom - r.top, c.expectedHeight);
    }
    EXPECT_TRUE(PixelsOf(image, RGB(0, 0, 0)).empty()) << "DT_CALCRECT draws nothing";
    SIZE extent = dc.GetTextExtent("Hello");
    EXPECT_EQ(extent.cx, fm.horizontalAdvance("Hello"));
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmHeight, fm.height());
    EXPECT_EQ(tm.tmAscent, fm.ascent());
}

TEST_F(TextTest, TooLongTextEndsInAnEllipsisInsideTheRectangle)
{
    QImage image = Blank(200, 40);
    CDC dc(&image);
    dc.SetBkMode(TRANSPARENT);
    const QString text = "A rather long caption that cannot fit";
    QFontMetrics fm(dc.Font());
    RECT r{10, 5, 80, 30};
    dc.DrawText(text, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    // 70 is the width of the rectangle, from 10 to 80, which is the room the elided text has to
    // fit into.
    const int elided = fm.horizontalAdvance(fm.elidedText(text, Qt::ElideRight, 70));
    // The ink stays within the elided text's extent and reaches near its end (the ellipsis).
    int rightmost = -1;
    // Looks for dark pixels by grey level rather than by one exact colour, because smoothed glyph
    // edges can blend into the background and PixelsOf would miss them.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                rightmost = std::max(rightmost, x);
    EXPECT_LT(rightmost, 10 + elided);
    EXPECT_GE(rightmost, 10 + elided - fm.horizontalAdvance(QChar(0x2026)));
    // Measuring writes to the rectangle, so it gets its own copy of the starting values. The width
    // must be that of the shortened text, not of the full caption.
    RECT same{10, 5, 80, 30};
    dc.DrawText(text, &same, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | DT_CALCRECT);
    EXPECT_EQ(same.right - same.left, elided);
}

TEST_F(TextTest, SingleLinesAlignInTheRectangle)
{
    QImage image = Blank(200, 60);
    CDC dc(&image);
    QFontMetrics fm(dc.Font());
    // The spaces make the text cell wider than the ink of the letter. They also leave pure
    // background at both ends of the cell, so its edges can be found by colour.
    const QString text = " W ";
    const int w = fm.horizontalAdvance(text);
    struct Case
    {
        UINT format;
        int left;     // expected text cell's left
        int top;      // expected text cell's top
        int returned; // DrawText's answer
    };
    const RECT box{20, 10, 120, 50};
    // 40 is the height of the box. DrawText returns the distance from the top of the box to the
    // bottom of the text: with a font 16 high, `vcenter` is 10 + 12 = 22 and the answer is 28,
    // while bottom alignment gives the full 40.
    const int vcenter = box.top + (40 - fm.height()) / 2;
    const Case cases[] = {
        {DT_SINGLELINE, 20, 10, fm.height()},
        {DT_SINGLELINE | DT_RIGHT, 120 - w, 10, fm.height()},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER, 20 + (100 - w) / 2, vcenter, vcenter - 10 + fm.height()},
        {DT_SINGLELINE | DT_BOTTOM, 20, 50 - fm.height(), 40},
    };
    for (const Case& c : cases)
    {
        QImage canvas = Blank(200, 60);
        CDC d(&canvas);
        d.SetBkColor(kRed); // opaque mode fills the text cell with the background colour
        RECT r = box;
        EXPECT_EQ(d.DrawText(text, &r, c.format), c.returned) << c.format;
        // The red background marks the whole text cell, so its bounds give the position that the
        // alignment flags chose, regardless of the letter's shape.
        RECT cell = Bounds(PixelsOf(canvas, kRed));
        EXPECT_EQ(cell.left, c.left) << c.format;
        EXPECT_EQ(cell.top, c.top) << c.format;
        EXPECT_EQ(cell.bottom - cell.top, fm.height()) << c.format;
    }
}
} // namespace
