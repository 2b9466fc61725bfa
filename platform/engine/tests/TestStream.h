// A memory IStream for the engine's tests, and small generated test pictures.
#pragma once

#include "platform/engine/IBitmap.h"
#include "platform/engine/PixelBuffer.h"
#include "platform/storage/Interfaces.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace enginetest
{
class MemoryStream : public ComObject<IStream>
{
public:
    std::vector<uint8_t> bytes;
    size_t pos = 0;

    HRESULT Read(void* pv, ULONG cb, ULONG* read) override
    {
        size_t n = pos < bytes.size() ? std::min<size_t>(cb, bytes.size() - pos) : 0;
        if (n)
            std::memcpy(pv, bytes.data() + pos, n);
        pos += n;
        if (read)
            *read = ULONG(n);
        return S_OK;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* written) override
    {
        if (pos + cb > bytes.size())
            bytes.resize(pos + cb);
        if (cb)
            std::memcpy(bytes.data() + pos, pv, cb);
        pos += cb;
        if (written)
            *written = cb;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override
    {
        int64_t base = origin == STREAM_SEEK_SET   ? 0
                       : origin == STREAM_SEEK_CUR ? int64_t(pos)
                                                   : int64_t(bytes.size());
        int64_t target = base + move.QuadPart;
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        pos = size_t(target);
        if (newPos)
            newPos->QuadPart = pos;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        bytes.resize(size_t(size.QuadPart));
        return S_OK;
    }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }
};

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
