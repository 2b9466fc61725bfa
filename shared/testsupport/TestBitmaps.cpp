/*
 * Makes bitmaps and graphics with computable pixels, and reads back or compares what the engine
 * holds. The pattern makers pass a fill function to one helper that writes straight into a pixel
 * buffer, while the BMP makers build a file in memory and go through the engine's loaders. Engine
 * calls checked with gtest's EXPECT macros record a failure in the running test and carry on. The
 * comparison functions report a difference through their result instead.
 */
#include "shared/testsupport/TestBitmaps.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "shared/foundation/Bytes_IStream.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace testsupport
{
namespace
{
// Allocates the buffer before calling `fill`, which can therefore rely on the size of `pixels` and
// may add a mask. The engine classes are registered before the bitmap is created, and the finished
// buffer is moved into the bitmap without copying the pixels.
ComPtr<jvxImage::IBitmap> Filled(int32_t width, int32_t height, jvxImage::PixelFormat format,
                                 const std::function<void(jvxImage::PixelBuffer&)>& fill)
{
    jvxImage::RegisterEngineClasses();
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    jvxImage::PixelBuffer buffer;
    EXPECT_EQ(buffer.Allocate(width, height, format), S_OK);
    fill(buffer);
    jvxImage::AsEngineBitmap(bitmap.Get())->Assign(std::move(buffer), -1, false, {});
    return bitmap;
}

size_t PixelCount(int32_t width, int32_t height)
{
    // Both factors are widened before multiplying: 50000 x 50000 is 2.5 billion, too much for a
    // 32-bit int.
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}
} // namespace

ComPtr<jvxImage::IBitmap> MakeBitmap(int32_t width, int32_t height, uint8_t step, uint8_t shade, int mask)
{
    return Filled(width, height, jvxImage::PixelFormat::Bgr24,
                  [&](jvxImage::PixelBuffer& buffer)
                  {
                      // The cast keeps the low byte, so the pattern wraps: with step 7 and shade
                      // 0, byte 36 is 252 and byte 37 is 259 - 256 = 3.
                      for (size_t i = 0; i < buffer.pixels.size(); ++i)
                          buffer.pixels[i] = static_cast<uint8_t>(i * step + shade);
                      if (mask >= 0)
                          buffer.mask.assign(PixelCount(width, height), static_cast<uint8_t>(mask));
                  });
}

ComPtr<jvxImage::IBitmap> MakeGreyBitmap(int32_t width, int32_t height, uint8_t step)
{
    return Filled(width, height, jvxImage::PixelFormat::Grey8,
                  [&](jvxImage::PixelBuffer& buffer)
                  {
                      for (size_t i = 0; i < buffer.pixels.size(); ++i)
                          buffer.pixels[i] = static_cast<uint8_t>(i * step);
                  });
}

ComPtr<jvxImage::IBitmap> MakeChannelBitmap(int32_t width, int32_t height, uint8_t step)
{
    return Filled(width, height, jvxImage::PixelFormat::Bgr24,
                  [&](jvxImage::PixelBuffer& buffer)
                  {
                      // With step 7, pixel 2 holds 14, 64 and 114: 2 x 7 plus 0, 50 and 100.
                      for (size_t i = 0; i < buffer.pixels.size(); ++i)
                          buffer.pixels[i] = static_cast<uint8_t>((i / 3) * step + (i % 3) * 50);
                  });
}

ComPtr<jvxImage::IBitmap> MakeGradientBitmap(int32_t width, int32_t height, bool masked, uint8_t green)
{
    return Filled(width, height, jvxImage::PixelFormat::Bgr24,
                  [&](jvxImage::PixelBuffer& buffer)
                  {
                      for (int32_t y = 0; y < height; ++y)
                          for (int32_t x = 0; x < width; ++x)
                          {
                              // Row finds the start of the row, so padding between rows does not
                              // disturb the pattern. Blue wraps from x = 86 (258 becomes 2) and
                              // red from y = 52 (260 becomes 4).
                              uint8_t* pixel = buffer.Row(y) + 3 * x;
                              pixel[0] = static_cast<uint8_t>(x * 3);
                              pixel[1] = green;
                              pixel[2] = static_cast<uint8_t>(y * 5);
                          }
                      if (masked)
                      {
                          buffer.mask.resize(PixelCount(width, height));
                          for (size_t i = 0; i < buffer.mask.size(); ++i)
                              buffer.mask[i] = static_cast<uint8_t>(i * 11);
                      }
                  });
}

QByteArray BmpFile(int width, int height, const std::function<uint8_t(int x, int y)>& byteAt,
                   int32_t pixelsPerMetre)
{
    // BMP rows are padded to a multiple of four bytes: width 3 needs 9 bytes and takes 12, width 5
    // needs 15 and takes 16.
    const int stride = (width * 3 + 3) & ~3;
    const int imageSize = stride * height;
    QByteArray bytes;
    // Appends the low `size` bytes of the value, lowest first, as BMP headers require.
    auto put = [&](uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.append(char(value >> (8 * i)));
    };
    bytes.append("BM");
    // The pixels start after a 14-byte file header and a 40-byte info header. A 3 x 2 picture has
    // 2 rows of 12 bytes, so the file is 54 + 24 = 78 bytes.
    put(54 + imageSize, 4); // file size
    put(0, 4);              // reserved
    put(54, 4);             // offset of the pixels
    put(40, 4);             // info header size
    put(uint32_t(width), 4);
    put(uint32_t(height), 4);
    put(1, 2);  // planes
    put(24, 2); // bits per pixel
    put(0, 4);  // no compression
    put(uint32_t(imageSize), 4);
    put(uint32_t(pixelsPerMetre), 4);
    put(uint32_t(pixelsPerMetre), 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width * 3; ++x)
            bytes.append(char(byteAt(x, y)));
        bytes.append(QByteArray(stride - width * 3, '\0'));
    }
    return bytes;
}

QByteArray BmpFile(int width, int height, uint8_t shade)
{
    return BmpFile(
        width, height,
        [shade](int x, int y)
        {
            // x counts bytes, not pixels. With shade 10, byte 4 of row 1 is the green of pixel 1,
            // 10 + 2 = 12, and byte 5 is its red, 10 ^ 2 = 8.
            const int pixel = x / 3;
            switch (x % 3)
            {
            case 0:
                return uint8_t(shade + pixel);
            case 1:
                return uint8_t(shade + 2 * y);
            default:
                return uint8_t(shade ^ (pixel + y));
            }
        },
        2835); // 72 dpi
}

ComPtr<jvxImage::IBitmap> LoadBitmap(const QByteArray& file)
{
    jvxImage::RegisterEngineClasses();
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    ComPtr<jvxImage::IBitmap3> bitmap3 = bitmap.As<jvxImage::IBitmap3>();
    EXPECT_TRUE(bitmap3);
    // The stream takes a non-const pointer, so it gets a local copy; being declared before the
    // stream, the copy outlives this reference to it.
    QByteArray bytes = file;
    ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>(&bytes);
    EXPECT_EQ(bitmap3->LoadFromStreamEx(stream.Get(), 0), S_OK);
    return bitmap;
}

ComPtr<jvxImage::IBitmap> MakeBmpBitmap(int width, int height, uint8_t shade)
{
    return LoadBitmap(BmpFile(width, height, shade));
}

ComPtr<jvxImage::IGraphic> MakeGraphic(const QString& path, uint8_t shade)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(BmpFile(3, 2, shade));
    // Closing flushes the buffered bytes, so LoadFile below finds the whole file on disk.
    file.close();
    ComPtr<jvxImage::IGraphic> graphic;
    EXPECT_EQ(CoCreateInstance(jvxImage::CLSID_Graphic, nullptr, CLSCTX_INPROC_SERVER,
                               jvxImage::IGraphic::iid, graphic.ReleaseAndGetVoidAddress()),
              S_OK);
    EXPECT_EQ(graphic->LoadFile(reinterpret_cast<const OLECHAR*>(path.utf16())), S_OK);
    return graphic;
}

QByteArray StreamForm(jvxImage::IBitmap* bitmap, LONG extra)
{
    ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>();
    // The option is set on the caller's bitmap and is not put back afterwards.
    EXPECT_EQ(bitmap->SetStreamOptions(extra, 0), S_OK);
    EXPECT_EQ(bitmap->SaveToStream(stream.Get(), 0), S_OK);
    return stream->Bytes();
}

LONG WidthOf(jvxImage::IBitmap* bitmap)
{
    LONG width = 0;
    if (!bitmap || FAILED(bitmap->GetWidth(&width)))
        return -1;
    return width;
}

std::pair<LONG, LONG> SizeOf(jvxImage::IBitmap* bitmap)
{
    LONG w = 0, h = 0;
    if (bitmap)
    {
        bitmap->GetWidth(&w);
        bitmap->GetHeight(&h);
    }
    return {w, h};
}

bool HasMask(jvxImage::IBitmap* bitmap)
{
    if (!bitmap)
        return false;
    BOOL mask = FALSE;
    EXPECT_EQ(bitmap->GetHasMask(&mask), S_OK);
    return mask != FALSE;
}

namespace
{
// Shared by both comparisons. A null bitmap or a failing GetData counts as different, even when
// both sides are null.
bool SameRows(jvxImage::IBitmap* a, jvxImage::IBitmap* b, bool withMask)
{
    jvxImage::BitmapData da, db;
    if (!a || !b || FAILED(a->GetData(&da)) || FAILED(b->GetData(&db)))
        return false;
    // This has to come before the row loop, which reads both bitmaps with the width, height and
    // depth of the first.
    if (da.width != db.width || da.height != db.height || da.depth != db.depth)
        return false;
    const size_t row = static_cast<size_t>(da.width) * static_cast<size_t>(da.depth / 8);
    for (LONG y = 0; y < da.height; ++y)
    {
        // Each side steps by its own stride, so bitmaps with different padding can still be equal.
        // At width 3 and 24 bits, 9 bytes of a row are compared.
        if (std::memcmp(da.pixels + y * da.stride, db.pixels + y * db.stride, row) != 0)
            return false;
    }
    if (!withMask)
        return true;
    // The ! turns each pointer into a bool, so this asks whether exactly one side has a mask and
    // not whether the addresses differ.
    if (!da.mask != !db.mask)
        return false;
    // The mask is compared as one block of width x height bytes, with no padding between its rows.
    return !da.mask || std::memcmp(da.mask, db.mask, PixelCount(da.width, da.height)) == 0;
}
} // namespace

bool SamePixels(jvxImage::IBitmap* a, jvxImage::IBitmap* b)
{
    return SameRows(a, b, false);
}

bool SamePixelsAndMask(jvxImage::IBitmap* a, jvxImage::IBitmap* b)
{
    return SameRows(a, b, true);
}
} // namespace testsupport
