// The off-screen device contexts: the double buffer's origin and flush, the bottom-up bitmap's
// header, rows and fill, handing its picture on, and the rectangle copies.
#include "shared/window/testing/WindowTest.h"

#include "shared/window/MemDC.h"

#include "platform/win/LastError.h"

#include <cstring>

namespace
{
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// White, so that untouched canvas differs from the black of a fresh buffer.
QImage Canvas(int w = 40, int h = 30)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

COLORREF At(const QImage& image, int x, int y)
{
    return ColorRefOf(image.pixel(x, y));
}

TEST(MemDCTest, DrawingAtTheTargetsCoordinatesLandsInTheBufferAndComesBackInPlace)
{
    QImage screen = Canvas();
    CDC target(&screen);
    const QImage before = screen.copy();
    {
        // The right and bottom edges are excluded, so the buffer is 20 x 20. Drawing keeps the
        // target's coordinates: (10, 5) lands on the buffer's pixel (0, 0).
        CMemDC mem(&target, RECT{10, 5, 30, 25});
        ASSERT_TRUE(mem.IsBuffered());
        mem.FillSolidRect(10, 5, 2, 2, kRed);
        ASSERT_NE(mem.Image(), nullptr);
        EXPECT_EQ(mem.Image()->size(), QSize(20, 20));
        EXPECT_EQ(At(*mem.Image(), 0, 0), kRed) << "the rectangle's corner is the buffer's corner";
        EXPECT_EQ(screen, before) << "nothing reaches the target before Flush";
        EXPECT_TRUE(mem.Flush());
    }
    EXPECT_EQ(At(screen, 10, 5), kRed);
    EXPECT_EQ(At(screen, 11, 6), kRed);
    // Flush copies the whole rectangle, including pixels that were not drawn. A painter has to
    // fill all of it, or black replaces what the target showed.
    EXPECT_EQ(At(screen, 12, 7), RGB(0, 0, 0)) << "the rest of the buffer comes back as it was made";
    EXPECT_EQ(At(screen, 9, 5), RGB(255, 255, 255)) << "outside the rectangle nothing changes";
}

TEST(MemDCTest, WithoutFlushTheTargetStaysAndAnEmptyRectangleCopiesNothing)
{
    QImage screen = Canvas();
    CDC target(&screen);
    const QImage before = screen.copy();
    {
        // No Flush follows, so the end of the scope discards the drawing: the destructor does not
        // copy anything.
        CMemDC mem(&target, RECT{0, 0, 20, 20});
        mem.FillSolidRect(0, 0, 20, 20, kRed);
    }
    EXPECT_EQ(screen, before);
    // Left equals right and top equals bottom, so there is nothing to buffer. Flush still reports
    // success.
    CMemDC empty(&target, RECT{5, 5, 5, 5});
    empty.FillSolidRect(0, 0, 40, 40, kRed);
    EXPECT_TRUE(empty.Flush());
    EXPECT_EQ(screen, before);
}

TEST(MemDCTest, TheBackgroundIsCopiedWhenAskedAndTheTargetsOriginIsKept)
{
    QImage screen = Canvas();
    CDC target(&screen);
    target.FillSolidRect(12, 12, 1, 1, kBlue);
    // The third argument asks for the target's pixels as the starting content, so the blue pixel
    // can be read from the buffer at the same coordinates.
    CMemDC mem(&target, RECT{10, 10, 20, 20}, true);
    EXPECT_EQ(mem.GetPixel(12, 12), kBlue);
    EXPECT_EQ(mem.GetWindowOrg(), (POINT{10, 10}));
}

TEST(MemDCTest, WithoutAnImageTargetItDrawsStraightOnTheTarget)
{
    QImage page = Canvas();
    QPainter painter(&page);
    // A context made from a painter offers no image to copy back to. CMemDC then passes the
    // drawing straight on, and Flush has nothing left to do but succeed.
    CDC printer(&painter);
    CMemDC mem(&printer, RECT{0, 0, 10, 10});
    EXPECT_FALSE(mem.IsBuffered());
    mem.FillSolidRect(1, 1, 2, 2, kRed);
    EXPECT_TRUE(mem.Flush());
    // The painter has to finish before the image it paints on is read.
    painter.end();
    EXPECT_EQ(At(page, 1, 1), kRed);
}

TEST(BitmapDCTest, TheHeaderDescribesA24BitBottomUpBitmap)
{
    struct Case
    {
        int resolution;
        LONG perMetre;
    };
    for (const Case& c : {Case{1, 4}, Case{300, 1181}, Case{72, 283}})
    {
        CBitmapDC dc;
        ASSERT_TRUE(dc.Create(nullptr, c.resolution, c.resolution, 5, 3));
        const BITMAPINFOHEADER& h = dc.m_bmih;
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 5);
        EXPECT_EQ(h.biHeight, 3) << "positive: bottom-up";
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, 24);
        EXPECT_EQ(h.biCompression, 0u);
        // A size of 0 is allowed for an uncompressed bitmap, because it follows from the width,
        // the height and the bit count.
        EXPECT_EQ(h.biSizeImage, 0u);
        EXPECT_EQ(h.biXPelsPerMeter, c.perMetre);
        EXPECT_EQ(h.biYPelsPerMeter, c.perMetre);
        EXPECT_EQ(dc.Buffer().Stride(), 16u) << "5 * 3 bytes padded to 16";
        EXPECT_NE(dc.m_pBits, nullptr);
    }
}

TEST(BitmapDCTest, RowsAreStoredFromTheBottomAndDrawingStaysUpright)
{
    CBitmapDC dc;
    ASSERT_TRUE(dc.Create(nullptr, 1, 1, 6, 4));
    dc.FillSolidRect(0, 0, 6, 1, kRed); // the picture's top row
    dc.SetPixelV(5, 3, kBlue);          // its bottom-right pixel
    const size_t stride = dc.Buffer().Stride();
    // Six pixels take 18 bytes, padded to a stride of 20. The top row is the fourth in memory and
    // so starts at byte 60.
    const BYTE* top = dc.m_pBits + 3 * stride; // the last row in memory
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[1], 0);
    EXPECT_EQ(top[2], 255) << "blue, green, red";
    const BYTE* bottom = dc.m_pBits; // the first row in memory
    // Pixel 5 starts at byte 5 * 3 = 15. Blue is the first of its three bytes.
    EXPECT_EQ(bottom[5 * 3 + 0], 255);
    EXPECT_EQ(dc.Buffer().Pixel(0, 0), kRed);
    EXPECT_EQ(dc.Buffer().Pixel(5, 3), kBlue);
    EXPECT_EQ(dc.GetPixel(5, 3), kBlue);
    // A blit to a top-down image shows the picture the right way up.
    QImage screen = Canvas(6, 4);
    CDC target(&screen);
    target.BitBlt(0, 0, 6, 4, &dc, 0, 0, SRCCOPY);
    EXPECT_EQ(At(screen, 3, 0), kRed);
    EXPECT_EQ(At(screen, 5, 3), kBlue);
    // The canvas was white before, so black here shows that the blit also copied the undrawn
    // pixels.
    EXPECT_EQ(At(screen, 3, 3), RGB(0, 0, 0));
}

TEST(BitmapDCTest, TheFillColourDecidesTheFirstPixels)
{
    struct Case
    {
        COLORREF fill;
        COLORREF expected;
    };
    for (const Case& c : {Case{RGB(255, 255, 255), RGB(255, 255, 255)}, Case{CLR_NONE, RGB(0, 0, 0)},
                          Case{RGB(10, 20, 30), RGB(10, 20, 30)}})
    {
        CBitmapDC dc;
        // The fill colour has to be set before Create, which fills the new bitmap with it.
        // CLR_NONE leaves the pixels black.
        dc.m_clrFill = c.fill;
        // Seven pixels take 21 bytes, padded to 24, so a fill that ignored the padding would show
        // up in the later rows.
        ASSERT_TRUE(dc.Create(nullptr, 1, 1, 7, 5));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(dc.Buffer().Pixel(x, y), c.expected) << x << "," << y;
    }
}

TEST(BitmapDCTest, ABitmapThatCannotBeMadeLeavesNothingAndSetsTheLastError)
{
    CBitmapDC dc;
    EXPECT_FALSE(dc.Create(nullptr, 1, 1, 0, 10));
    EXPECT_EQ(dc.m_pBits, nullptr);
    EXPECT_NE(GetLastError(), 0u);
    // 2^20 x 2^20 pixels are 2^40, far more than a 32-bit size can express, so creation has to
    // fail without leaving a pointer behind.
    EXPECT_FALSE(dc.Create(nullptr, 1, 1, 1 << 20, 1 << 20));
    EXPECT_EQ(dc.m_pBits, nullptr);
}

TEST(BitmapDCTest, ADetachedPictureOutlivesTheDeviceContext)
{
    CBitmap kept;
    {
        CBitmapDC dc;
        ASSERT_TRUE(dc.Create(nullptr, 1, 1, 4, 4));
        dc.FillSolidRect(0, 0, 1, 1, kRed);
        // The picture moves to kept, and the context gives up its pointer to the pixels. The
        // checks below run after the context is destroyed.
        dc.DetachBitmap(&kept);
        EXPECT_EQ(dc.m_pBits, nullptr);
    }
    ASSERT_TRUE(kept.IsCreated());
    EXPECT_EQ(kept.GetBitmapDimension(), (SIZE{4, 4}));
    EXPECT_EQ(ColorRefOf(kept.Image().pixel(0, 0)), kRed);
    EXPECT_EQ(ColorRefOf(kept.Image().pixel(3, 3)), RGB(0, 0, 0));
}

TEST(SaveDCRectTest, ARectangleSavedComesBackWhereItWas)
{
    QImage screen = Canvas();
    CDC dc(&screen);
    dc.FillSolidRect(5, 5, 10, 10, kBlue);
    const QImage before = screen.copy();
    CBitmap saved;
    // The rectangle is 12 x 12 and leaves a margin of one white pixel round the blue square, so a
    // shift by one pixel would be noticed.
    ASSERT_TRUE(SaveDCRect(saved, &dc, RECT{4, 4, 16, 16}));
    EXPECT_EQ(saved.GetBitmapDimension(), (SIZE{12, 12}));
    dc.FillSolidRect(0, 0, 40, 30, kRed); // the marker moves over it
    ASSERT_TRUE(RestoreDCRect(saved, &dc, RECT{4, 4, 16, 16}));
    // Only the saved rectangle comes back; outside it the red of the marker stays.
    EXPECT_EQ(screen.copy(4, 4, 12, 12), before.copy(4, 4, 12, 12));
    EXPECT_EQ(At(screen, 20, 20), kRed);
    CBitmap none;
    EXPECT_FALSE(RestoreDCRect(none, &dc, RECT{0, 0, 2, 2}));
}
} // namespace

namespace
{
TEST(BitmapDCTest, PenRasterOperationsMixWithTheBitmapsPixels)
{
    struct Case
    {
        int rop2;
        COLORREF below, pen, result;
    };
    // R2_NOT ignores the pen and inverts what is below: red becomes cyan. R2_XORPEN combines both:
    // white with a red pen gives 255 ^ 255 = 0 for red and 255 for green and blue. R2_COPYPEN
    // simply writes the pen's colour.
    const Case cases[] = {
        {R2_NOT, RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 0, 0)},
        {R2_NOT, RGB(255, 0, 0), RGB(0, 0, 0), RGB(0, 255, 255)},
        {R2_XORPEN, RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 255, 255)},
        {R2_XORPEN, RGB(255, 0, 0), RGB(255, 0, 0), RGB(0, 0, 0)},
        {R2_COPYPEN, RGB(255, 255, 255), RGB(0, 0, 255), RGB(0, 0, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rop2);
        CBitmapDC dc;
        ASSERT_TRUE(dc.Create(nullptr, 1, 1, 10, 6));
        dc.FillSolidRect(0, 0, 10, 6, c.below);
        CPen pen(PS_SOLID, 1, c.pen);
        CPen* old = dc.SelectObject(&pen);
        dc.SetROP2(c.rop2);
        // Row 1 from the top would be row 4 if counted from the bottom, so a line drawn upside
        // down would miss the pixel that is checked.
        dc.MoveTo(0, 1);
        dc.LineTo(10, 1);
        EXPECT_EQ(dc.Buffer().Pixel(4, 1), c.result) << "on the line, counted from the top";
        EXPECT_EQ(dc.Buffer().Pixel(4, 2), c.below);
        // Inverting twice, or applying the same XOR twice, restores the old pixel. R2_COPYPEN
        // overwrites it, so it is left out.
        if (c.rop2 != R2_COPYPEN)
        {
            // Drawn again, an inverting line is gone.
            dc.MoveTo(0, 1);
            dc.LineTo(10, 1);
            EXPECT_EQ(dc.Buffer().Pixel(4, 1), c.below);
        }
        // The pen is destroyed before the context, since it was declared later. It must be
        // deselected first, or the context would be left with a pen that is gone.
        dc.SelectObject(old);
    }
}
} // namespace
