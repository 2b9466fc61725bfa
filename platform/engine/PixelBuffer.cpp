// PixelBuffer: allocation within the engine's limits and format conversion.
#include "platform/engine/PixelBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace jvxImage
{
namespace
{
// Supplies pixel blocks to the buffer's vector and builds pixel planes within the size limits.
// Allocate and ConvertTo finish the new storage before they replace the old, so a failure leaves
// the buffer as it was.
constexpr size_t kHugePage = size_t(2) << 20;
}

template <> void* PixelAllocator<uint8_t>::AllocatePixelBlock(size_t bytes)
{
    void* p = nullptr;
    if (bytes >= kHugePage)
    {
        // The size becomes a multiple of the alignment, as aligned_alloc expects: 3 MiB becomes 4
        // MiB.
        size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        p = std::aligned_alloc(kHugePage, rounded);
        if (p)
            ::madvise(p, rounded, MADV_HUGEPAGE); // a hint: failure only costs speed
    }
    else
        p = std::malloc(bytes ? bytes : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

template <> void PixelAllocator<uint8_t>::FreePixelBlock(void* p) noexcept
{
    std::free(p);
}

bool PixelBuffer::SizeAllowed(int64_t w, int64_t h)
{
    // The sides are tested before the product, which then cannot overflow. 16384 x 16384 is
    // exactly 2^28 and passes; 20000 x 20000 does not.
    return w >= 0 && h >= 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

HRESULT PixelBuffer::Allocate(int32_t w, int32_t h, PixelFormat f)
{
    if (!SizeAllowed(w, h))
        return E_INVALIDARG;
    try
    {
        PixelBytes fresh(StrideFor(w, f) * size_t(h));
        if (!fresh.empty())
            std::memset(fresh.data(), 0, fresh.size());
        pixels.swap(fresh);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    width = w;
    height = h;
    format = f;
    stride = StrideFor(w, f);
    mask.clear();
    return S_OK;
}

HRESULT PixelBuffer::ConvertTo(PixelFormat f)
{
    if (f == format)
        return S_OK;
    PixelBuffer out;
    HRESULT hr = out.Allocate(width, height, f);
    if (FAILED(hr))
        return hr;
    for (int32_t y = 0; y < height; ++y)
    {
        const uint8_t* s = Row(y);
        uint8_t* d = out.Row(y);
        if (f == PixelFormat::Grey8)
            for (int32_t x = 0; x < width; ++x, s += 3)
                d[x] = Luma(s[0], s[1], s[2]);
        else
            for (int32_t x = 0; x < width; ++x, d += 3)
                d[0] = d[1] = d[2] = s[x];
    }
    // The mask has one byte per pixel in either format, so it carries over unchanged.
    out.mask.swap(mask);
    *this = std::move(out);
    return S_OK;
}
} // namespace jvxImage
