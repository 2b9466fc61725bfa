// The engine's memory IStream for its tests, and small generated test pictures.
#pragma once

#include "platform/engine/IBitmap.h"
#include "platform/engine/MemoryStream.h"
#include "platform/engine/PixelBuffer.h"
#include "platform/storage/Interfaces.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace enginetest
{
using MemoryStream = jvxImage::MemoryStream;

inline ComPtr<MemoryStream> StreamOf(std::vector<uint8_t> bytes = {})
{
    ComPtr<MemoryStream> s = MakeCom<MemoryStream>();
    s->bytes = std::move(bytes);
    return s;
}

/// A BGR picture where every pixel differs from its neighbours: (x, y) has blue x*7+y, green
/// x*3+y*5 and red x^y (all mod 256), so a misplaced pixel is always seen.
inline jvxImage::PixelBuffer Pattern(int32_t w, int32_t h)
{
    jvxImage::PixelBuffer b;
    b.Allocate(w, h, jvxImage::PixelFormat::Bgr24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            uint8_t* p = b.Row(y) + 3 * x;
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t(x * 3 + y * 5);
            p[2] = uint8_t(x ^ y);
        }
    return b;
}

/// A copy of what a bitmap's pixel access shows.
inline jvxImage::PixelBuffer AsPixels(const jvxImage::BitmapData& d)
{
    jvxImage::PixelBuffer b;
    b.Allocate(d.width, d.height,
               d.depth == 24 ? jvxImage::PixelFormat::Bgr24 : jvxImage::PixelFormat::Grey8);
    for (int32_t y = 0; y < d.height; ++y)
        std::memcpy(b.Row(y), d.pixels + size_t(y) * d.stride, b.RowBytes());
    if (d.mask)
        b.mask.assign(d.mask, d.mask + size_t(d.width) * size_t(d.height));
    return b;
}

/// The pixels of a bitmap.
inline jvxImage::PixelBuffer PixelsOf(jvxImage::IBitmap* bitmap)
{
    jvxImage::BitmapData d;
    bitmap->GetData(&d);
    return AsPixels(d);
}

/// A smooth picture (gradients) that survives JPEG with small error.
inline jvxImage::PixelBuffer Smooth(int32_t w, int32_t h)
{
    jvxImage::PixelBuffer b;
    b.Allocate(w, h, jvxImage::PixelFormat::Bgr24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            uint8_t* p = b.Row(y) + 3 * x;
            p[0] = uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = 128;
        }
    return b;
}
} // namespace enginetest
