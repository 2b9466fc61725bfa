// PixelBuffer: the pixel storage of an engine bitmap (24-bit BGR or 8-bit grey rows, top-down,
// rows padded to 4 bytes) with its optional 8-bit mask plane.
#pragma once

#include "platform/win/HResult.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace jvxImage
{
enum class PixelFormat : uint8_t
{
    Bgr24 = 1,
    Grey8 = 2,
};

/// Largest side and pixel count the engine accepts; larger pictures are refused as not loadable.
inline constexpr int32_t kMaxSide = 65535;
inline constexpr int64_t kMaxPixels = int64_t(1) << 28;

/// Allocator of pixel rows. Blocks of 2 MiB and more are aligned to 2 MiB and marked for
/// transparent huge pages, so a large picture costs a few dozen page faults instead of tens of
/// thousands. Elements added without a value are left uninitialised: every writer of pixels
/// fills what it allocates (PixelBuffer::Allocate clears explicitly).
template <class T> struct PixelAllocator
{
    using value_type = T;
    PixelAllocator() = default;
    template <class U> PixelAllocator(const PixelAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(AllocatePixelBlock(n * sizeof(T))); }
    void deallocate(T* p, size_t) noexcept { FreePixelBlock(p); }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }

    /// Throws std::bad_alloc when the block cannot be had.
    static void* AllocatePixelBlock(size_t bytes);
    static void FreePixelBlock(void* p) noexcept;
};

using PixelBytes = std::vector<uint8_t, PixelAllocator<uint8_t>>;

struct PixelBuffer
{
    int32_t width = 0;
    int32_t height = 0;
    PixelFormat format = PixelFormat::Bgr24;
    size_t stride = 0;
    PixelBytes pixels;
    /// Empty, or width × height bytes (255 opaque, 0 transparent), rows of `width` bytes.
    std::vector<uint8_t> mask;

    static int BytesPerPixel(PixelFormat format) { return format == PixelFormat::Bgr24 ? 3 : 1; }
    int BytesPerPixel() const { return BytesPerPixel(format); }
    /// Row bytes without padding.
    size_t RowBytes() const { return size_t(width) * size_t(BytesPerPixel()); }
    static size_t StrideFor(int32_t width, PixelFormat format)
    {
        return (size_t(width) * size_t(BytesPerPixel(format)) + 3) & ~size_t(3);
    }
    /// True when the size is within the engine's limits (0 × 0 included).
    static bool SizeAllowed(int64_t width, int64_t height);

    /// Sets the size and format and allocates zeroed pixels; drops the mask.
    /// E_INVALIDARG for a size outside the limits, E_OUTOFMEMORY when allocation fails.
    HRESULT Allocate(int32_t w, int32_t h, PixelFormat f);

    uint8_t* Row(int32_t y) { return pixels.data() + size_t(y) * stride; }
    const uint8_t* Row(int32_t y) const { return pixels.data() + size_t(y) * stride; }
    uint8_t* MaskRow(int32_t y) { return mask.data() + size_t(y) * size_t(width); }
    const uint8_t* MaskRow(int32_t y) const { return mask.data() + size_t(y) * size_t(width); }
    bool Empty() const { return width == 0 || height == 0; }

    /// Converts to the given format in place (grey to BGR repeats the value; BGR to grey uses
    /// the ITU-R BT.601 luma weights). E_OUTOFMEMORY when allocation fails.
    HRESULT ConvertTo(PixelFormat f);
};

/// Luma of a BGR pixel with the BT.601 weights, rounded.
inline uint8_t Luma(uint8_t b, uint8_t g, uint8_t r)
{
    return uint8_t((uint32_t(r) * 19595u + uint32_t(g) * 38470u + uint32_t(b) * 7471u + 32768u) >> 16);
}
} // namespace jvxImage
