// The image list: pictures cut from a strip, the mask colour, drawing at logical coordinates and
// into the bottom-up bitmap.
#include "shared/window/testing/WindowTest.h"

#include "shared/window/ImageList.h"
#include "shared/window/MemDC.h"

namespace
{
// Checks that a CImageList cuts bitmaps into fixed-size pictures, numbers them in the order of
// adding and draws them with or without a mask colour. Strip builds the input, the list takes it
// through Create and Add, and At reads back single pixels of a picture or of a canvas that was
// drawn on. Create must succeed before Add, because a list that was not created refuses pictures.
// The canvases start white, so a pixel that stays white shows where the list drew nothing.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

/// A strip of `count` 4 x 4 pictures: picture i is filled with colours[i] except its top-left
/// pixel, which has the mask colour magenta.
CBitmap Strip(const std::vector<COLORREF>& colours, int height = 4)
{
    // Three colours give an image of 12 x 4 pixels, with picture 1 at x = 4 to 7. RGB32 has no
    // alpha channel, so only the mask colour can make a pixel transparent.
    QImage image(int(colours.size()) * 4, height, QImage::Format_RGB32);
    for (size_t i = 0; i < colours.size(); ++i)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 4; ++x)
                image.setPixel(int(i) * 4 + x, y, RgbOf(x == 0 && y == 0 ? kMagenta : colours[i]));
    CBitmap bitmap;
    bitmap.FromImage(image);
    return bitmap;
}

COLORREF At(const QImage& image, int x, int y)
{
    return ColorRefOf(image.pixel(x, y));
}

TEST(ImageListTest, PicturesAreCutFromTheStripAndCounted)
{
    CImageList list;
    EXPECT_FALSE(list.Create(0, 4, ILC_COLOR24 | ILC_MASK, 1, 1));
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR24 | ILC_MASK, 1, 1));
    const CBitmap three = Strip({kRed, kGreen, kBlue});
    EXPECT_EQ(list.Add(&three, kMagenta), 0);
    const CBitmap one = Strip({kWhite});
    EXPECT_EQ(list.Add(&one, kMagenta), 3) << "the index of the first picture added";
    EXPECT_EQ(list.GetImageCount(), 4);
    CBitmap narrow;
    narrow.FromImage(QImage(3, 4, QImage::Format_RGB32));
    EXPECT_EQ(list.Add(&narrow, kMagenta), -1) << "narrower than one picture";
    // Add also takes a QImage, so the cast names the overload that is meant.
    EXPECT_EQ(list.Add(static_cast<const CBitmap*>(nullptr), kMagenta), -1);
    EXPECT_EQ(list.GetImageCount(), 4);

    IMAGEINFO info;
    ASSERT_TRUE(list.GetImageInfo(2, &info));
    // Picture 2 starts at 2 * 4 = 8 in the list's own strip.
    EXPECT_EQ(QRectOf(info.rcImage), QRect(8, 0, 4, 4));
    EXPECT_FALSE(list.GetImageInfo(4, &info));
    EXPECT_EQ(At(list.Picture(2), 2, 2), kBlue);

    // Removing green moves blue from index 2 to index 1. Three pictures are left, so index 7 below
    // is out of range, while -1 empties the whole list.
    EXPECT_TRUE(list.Remove(1));
    EXPECT_EQ(At(list.Picture(1), 2, 2), kBlue) << "the later pictures move down";
    EXPECT_FALSE(list.Remove(7));
    EXPECT_TRUE(list.Remove(-1));
    EXPECT_EQ(list.GetImageCount(), 0);
    CImageList never;
    EXPECT_EQ(never.Add(&three, kMagenta), -1) << "a list that was not created takes nothing";
}

TEST(ImageListTest, TheMaskColourShowsThroughOnlyInAMaskedList)
{
    struct Case
    {
        UINT flags;
        COLORREF corner;
    };
    // Both cases pass magenta to Add. Only with ILC_MASK does the corner let the white canvas
    // through; without it the magenta is drawn, even with ILD_TRANSPARENT.
    for (const Case& c : {Case{ILC_COLOR24 | ILC_MASK, kWhite}, Case{ILC_COLOR24, kMagenta}})
    {
        SCOPED_TRACE(c.flags);
        CImageList list;
        ASSERT_TRUE(list.Create(4, 4, c.flags, 1, 1));
        const CBitmap strip = Strip({kRed});
        ASSERT_EQ(list.Add(&strip, kMagenta), 0);
        QImage canvas(10, 10, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        CDC dc(&canvas);
        // The picture covers x = 3 to 6 and y = 2 to 5, so (6, 5) is its last pixel and (7, 6)
        // lies just outside.
        EXPECT_TRUE(list.Draw(&dc, 0, {3, 2}, ILD_TRANSPARENT));
        EXPECT_EQ(At(canvas, 3, 2), c.corner);
        EXPECT_EQ(At(canvas, 4, 2), kRed);
        EXPECT_EQ(At(canvas, 6, 5), kRed);
        EXPECT_EQ(At(canvas, 7, 6), kWhite) << "right and below the picture";
        EXPECT_FALSE(list.Draw(&dc, 1, {0, 0}, ILD_NORMAL));
    }
}

TEST(ImageListTest, AlphaPicturesKeepTheirAlpha)
{
    QImage strip(4, 4, QImage::Format_ARGB32);
    strip.fill(qRgba(0, 0, 255, 255));
    strip.setPixel(0, 0, qRgba(0, 0, 0, 0));
    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1));
    // This Add gets no mask colour: the transparent corner comes from the strip's alpha alone.
    ASSERT_EQ(list.Add(strip), 0);
    QImage canvas(4, 4, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    CDC dc(&canvas);
    list.Draw(&dc, 0, {0, 0}, ILD_NORMAL);
    EXPECT_EQ(At(canvas, 0, 0), kWhite);
    EXPECT_EQ(At(canvas, 1, 0), kBlue);
}

TEST(ImageListTest, DrawsAtLogicalCoordinatesAndIntoTheBottomUpBitmap)
{
    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR24 | ILC_MASK, 1, 1));
    const CBitmap strip = Strip({kRed, kBlue});
    ASSERT_EQ(list.Add(&strip, kMagenta), 0);

    QImage canvas(20, 20, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    CDC dc(&canvas);
    dc.SetWindowOrg(10, 10);
    // The window origin is subtracted, so the picture covers the pixels x = 2 to 5 and y = 3 to 6.
    list.Draw(&dc, 1, {12, 13}, ILD_NORMAL);
    EXPECT_EQ(At(canvas, 2, 3), kWhite) << "the masked corner at (12, 13) - (10, 10)";
    EXPECT_EQ(At(canvas, 2, 4), kBlue);
    EXPECT_EQ(At(canvas, 5, 6), kBlue);
    EXPECT_EQ(At(canvas, 1, 4), kWhite);

    CBitmapDC bitmap;
    ASSERT_TRUE(bitmap.Create(nullptr, 1, 1, 8, 8));
    bitmap.FillSolidRect(0, 0, 8, 8, kWhite);
    list.Draw(&bitmap, 0, {0, 0}, ILD_NORMAL);
    EXPECT_EQ(bitmap.Buffer().Pixel(0, 0), kWhite) << "the masked corner";
    EXPECT_EQ(bitmap.Buffer().Pixel(1, 0), kRed) << "the picture's top row is the bitmap's top row";
    EXPECT_EQ(bitmap.Buffer().Pixel(3, 3), kRed);
    EXPECT_EQ(bitmap.Buffer().Pixel(4, 4), kWhite);
}

} // namespace
