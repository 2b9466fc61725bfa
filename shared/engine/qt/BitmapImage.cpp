// BitmapImage: QImage views of engine bitmaps and engine bitmaps from QImages.
#include "shared/engine/qt/BitmapImage.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"

namespace jvxImage
{
namespace
{
// Qt runs this once the last QImage sharing the rows is gone; it gives back the reference
// BitmapImage took.
void ReleaseBitmap(void* info)
{
    static_cast<IBitmap*>(info)->Release();
}

// Returns -1 when there is no transparent colour, and also when AsEngineBitmap yields null.
int32_t TransparentColour(IBitmap* bitmap)
{
    Bitmap* engine = AsEngineBitmap(bitmap);
    return engine ? engine->MaskColor() : -1;
}
} // namespace

bool BitmapImageShares(IBitmap* bitmap)
{
    BitmapData data;
    if (!bitmap || FAILED(bitmap->GetData(&data)) || !data.pixels || data.width <= 0 || data.height <= 0)
        return false;
    return !data.mask && TransparentColour(bitmap) == -1;
}

QImage BitmapImage(IBitmap* bitmap)
{
    BitmapData data;
    if (!bitmap || FAILED(bitmap->GetData(&data)) || !data.pixels || data.width <= 0 || data.height <= 0)
        return QImage();
    // QImage takes the row length as an int, so a stride beyond INT_MAX is refused before the cast
    // below.
    if ((data.depth != 24 && data.depth != 8) || data.stride > size_t(INT_MAX))
        return QImage();
    int32_t transparent = TransparentColour(bitmap);
    if (!data.mask && transparent == -1)
    {
        bitmap->AddRef(); // released by the image's cleanup
        // The const pointer makes Qt treat the rows as read-only, so a write through the image
        // detaches to a copy first.
        return QImage(static_cast<const uchar*>(data.pixels), data.width, data.height, int(data.stride),
                      data.depth == 24 ? QImage::Format_BGR888 : QImage::Format_Grayscale8, ReleaseBitmap,
                      bitmap);
    }
    QImage out(data.width, data.height, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    for (LONG y = 0; y < data.height; ++y)
    {
        const BYTE* s = data.pixels + size_t(y) * data.stride;
        // Mask rows are exactly width bytes apart, while pixel rows step by the stride, which may
        // include padding.
        const BYTE* m = data.mask ? data.mask + size_t(y) * size_t(data.width) : nullptr;
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(int(y)));
        for (LONG x = 0; x < data.width; ++x)
        {
            int b = data.depth == 24 ? s[3 * x] : s[x];
            int g = data.depth == 24 ? s[3 * x + 1] : s[x];
            int r = data.depth == 24 ? s[3 * x + 2] : s[x];
            int a = m ? m[x] : 255;
            // Red sits in the lowest byte: r=255, g=0, b=128 gives 0x8000FF. A match overrides the
            // mask's alpha; an 8-bit pixel can match only a grey.
            if (transparent != -1 && uint32_t(r | g << 8 | b << 16) == uint32_t(transparent))
                a = 0;
            d[x] = qRgba(r, g, b, a);
        }
    }
    return out;
}

ComPtr<IBitmap> BitmapFromImage(const QImage& image)
{
    if (image.isNull() || !PixelBuffer::SizeAllowed(image.width(), image.height()))
        return nullptr;
    bool alpha = image.hasAlphaChannel();
    // Both formats hold one unpremultiplied QRgb per pixel, so the loop can read either, and
    // colours are not darkened by their alpha.
    QImage source = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    PixelBuffer buffer;
    if (FAILED(buffer.Allocate(source.width(), source.height(), PixelFormat::Bgr24)))
        return nullptr;
    // Without alpha the mask stays empty, and the loop must then not touch MaskRow.
    if (alpha)
        buffer.mask.resize(size_t(buffer.width) * size_t(buffer.height));
    for (int y = 0; y < source.height(); ++y)
    {
        const auto* s = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        // Fetched anew for each row, so any padding after the last pixel is skipped.
        uint8_t* d = buffer.Row(y);
        for (int x = 0; x < source.width(); ++x, d += 3)
        {
            d[0] = uint8_t(qBlue(s[x]));
            d[1] = uint8_t(qGreen(s[x]));
            d[2] = uint8_t(qRed(s[x]));
            if (alpha)
                buffer.MaskRow(y)[x] = uint8_t(qAlpha(s[x]));
        }
    }
    ComPtr<Bitmap> bitmap = MakeCom<Bitmap>();
    bitmap->Assign(std::move(buffer), -1, false, {});
    return ComPtr<IBitmap>(bitmap.Get());
}
} // namespace jvxImage
