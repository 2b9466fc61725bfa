// QImage views of engine bitmaps: shared rows where the layouts agree, copies with alpha where
// there is a mask, and engine bitmaps made from QImages.
#include "shared/engine/qt/BitmapImage.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

using namespace jvxImage;

namespace
{
// Every byte follows from its place, i * 11 + y * 3 cut to eight bits, so tests can name the
// expected values: row 0 starts 0, 11, 22, and row 2 starts 6, 17, 28.
ComPtr<IBitmap> Make(int32_t w, int32_t h, PixelFormat format)
{
    PixelBuffer p;
    p.Allocate(w, h, format);
    for (int32_t y = 0; y < h; ++y)
        for (size_t i = 0; i < p.RowBytes(); ++i)
            p.Row(y)[i] = uint8_t(i * 11 + size_t(y) * 3);
    ComPtr<Bitmap> b = MakeCom<Bitmap>();
    b->Assign(std::move(p), -1, false, {});
    return ComPtr<IBitmap>(b.Get());
}

TEST(BitmapImage, SharesRowsWhenLayoutsAgree)
{
    for (PixelFormat format : {PixelFormat::Bgr24, PixelFormat::Grey8})
    {
        ComPtr<IBitmap> b = Make(5, 3, format);
        BitmapData data;
        b->GetData(&data);
        ASSERT_TRUE(BitmapImageShares(b.Get()));
        QImage image = BitmapImage(b.Get());
        ASSERT_FALSE(image.isNull());
        // Equal addresses prove the rows are shared; comparing pixel values would pass for a copy
        // too. constBits() is used because bits() may detach the image and so return another
        // address.
        EXPECT_EQ(image.constBits(), data.pixels);
        EXPECT_EQ(image.format(),
                  format == PixelFormat::Bgr24 ? QImage::Format_BGR888 : QImage::Format_Grayscale8);
        // Pixel (1, 2): blue, green, red at bytes 3..5 of row 2.
        const BYTE* p = data.pixels + 2 * data.stride + (format == PixelFormat::Bgr24 ? 3 : 1);
        // With Make's pattern the blue, green and red bytes here are 39, 50 and 61, and the grey
        // one is 17.
        QRgb rgb = image.pixel(1, 2);
        if (format == PixelFormat::Bgr24)
            EXPECT_EQ(rgb, qRgb(p[2], p[1], p[0]));
        else
            EXPECT_EQ(qRed(rgb), p[0]);
    }
}

TEST(BitmapImage, TheViewKeepsTheBitmapAlive)
{
    // Declared outside the block so that it outlives the only ComPtr to the bitmap.
    QImage image;
    {
        ComPtr<IBitmap> b = Make(4, 4, PixelFormat::Bgr24);
        image = BitmapImage(b.Get());
    }
    // The last outside reference is gone; the image still reads the rows it shares.
    QRgb first = image.pixel(0, 0);
    EXPECT_EQ(qBlue(first), 0);
    EXPECT_EQ(qGreen(first), 11);
    EXPECT_EQ(qRed(first), 22);
}

TEST(BitmapImage, MaskAndTransparentColourGiveAlphaCopies)
{
    ComPtr<IBitmap> b = Make(3, 2, PixelFormat::Bgr24);
    ComPtr<IBitmap> mask = Make(3, 2, PixelFormat::Grey8);
    ASSERT_EQ(b->SetMask(mask.Get()), S_OK);
    // Bgr24 rows have no room for alpha, so a mask rules out sharing.
    EXPECT_FALSE(BitmapImageShares(b.Get()));
    QImage image = BitmapImage(b.Get());
    ASSERT_EQ(image.format(), QImage::Format_ARGB32);
    BitmapData data;
    b->GetData(&data);
    // Index 5 is row 1, column 2 at three mask bytes a row.
    EXPECT_EQ(qAlpha(image.pixel(2, 1)), data.mask[5]);

    ComPtr<IBitmap> keyed = Make(3, 2, PixelFormat::Bgr24);
    keyed->GetData(&data);
    const BYTE* p = data.pixels; // pixel (0, 0)
    // A COLORREF holds red in its low byte while the row starts with blue, hence the reversed
    // order: 22 | 11 << 8 | 0 << 16.
    ASSERT_EQ(keyed->SetMaskColor(LONG(p[2] | p[1] << 8 | p[0] << 16)), S_OK);
    QImage transparent = BitmapImage(keyed.Get());
    EXPECT_EQ(qAlpha(transparent.pixel(0, 0)), 0);
    // This pixel's bytes are 33, 44, 55, which differ from the key colour, so it stays opaque.
    EXPECT_EQ(qAlpha(transparent.pixel(1, 0)), 255);
}

TEST(BitmapImage, EmptyAndNullGiveNullImages)
{
    EXPECT_TRUE(BitmapImage(nullptr).isNull());
    EXPECT_TRUE(BitmapImage(CreateBitmap().Get()).isNull());
    EXPECT_FALSE(BitmapFromImage(QImage()));
}

TEST(BitmapImage, BitmapFromImageCopiesColourAndAlpha)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    // ARGB32 is not premultiplied, so the colour is expected back unscaled by the alpha of 40.
    image.fill(qRgba(10, 20, 30, 40));
    ComPtr<IBitmap> b = BitmapFromImage(image);
    ASSERT_TRUE(b);
    BitmapData data;
    b->GetData(&data);
    EXPECT_EQ(data.width, 4);
    EXPECT_EQ(data.pixels[0], 30);
    EXPECT_EQ(data.pixels[2], 10);
    ASSERT_TRUE(data.mask);
    // The last pixel of 4 x 3: 2 * 4 + 3 = 11.
    EXPECT_EQ(data.mask[11], 40);
    QImage opaque(2, 2, QImage::Format_RGB888);
    opaque.fill(Qt::red);
    ComPtr<IBitmap> o = BitmapFromImage(opaque);
    // data still holds the mask pointer of the first bitmap, so the next check passes only if
    // GetData clears it.
    o->GetData(&data);
    EXPECT_FALSE(data.mask);
    // Pure red through both conversions would come back blue if one of them swapped the channel
    // order.
    EXPECT_EQ(BitmapImage(o.Get()).pixel(1, 1), qRgb(255, 0, 0));
}
} // namespace
