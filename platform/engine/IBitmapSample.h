// IBitmapSample: what the chroma-key tool reads of a bitmap: samples of its pixels and the matte
// of a keyed picture.
#pragma once

#include "platform/com/Variant.h"
#include "platform/engine/IBitmap.h"
#include "platform/win/Geometry.h"

namespace jvxImage
{
/// The elements of a sample, a VT_ARRAY | VT_I4 vector: how many pixels were read, their mean
/// red, green and blue (0-255), and the largest distance of one of them from the mean (the
/// sum of the three channel differences).
enum SampleElement : LONG
{
    SampleCount = 0,
    SampleRed = 1,
    SampleGreen = 2,
    SampleBlue = 3,
    SampleSpread = 4,
    SampleElements = 5,
};

struct IBitmapSample : IUnknown
{
    PW_INTERFACE(IUnknown, 0x6c1f4d2e, 0x8a37, 0x4b90, 0x9e, 0x11, 0x3f, 0x52, 0xa8, 0x0d, 0x47, 0xc6);

    /// The pixels of `rect` (right and bottom exclusive) clipped to the picture, as a sample in
    /// `sample` (cleared first). E_POINTER for a null argument, E_INVALIDARG when nothing of
    /// the rectangle lies in the picture.
    virtual HRESULT GetSample(const RECT* rect, VARIANT* sample) = 0;
    /// A new 8-bit grey bitmap of the picture's size: the mask plane (255 opaque), all 255 for
    /// a picture without one. E_POINTER for a null argument, E_FAIL for an empty picture.
    virtual HRESULT GetMatte(IBitmap** matte) = 0;

protected:
    ~IBitmapSample() = default;
};

/// Filling a bitmap from a packed device-independent bitmap (a BITMAPINFOHEADER or larger
/// header, the colour masks or palette, then the pixel rows), as the clipboard and the hot
/// source hand pictures over.
struct IBitmapDib : IUnknown
{
    PW_INTERFACE(IUnknown, 0x2b7a90c4, 0x51d3, 0x4e6f, 0x8c, 0x02, 0x9a, 0x41, 0x7e, 0x33, 0xd5, 0x18);

    /// Loads the `size` bytes at `dib`. The header is never trusted over the block: a header
    /// smaller than 40 bytes, a width of 0 or less, a height of 0, a bit count other than 1, 4,
    /// 8, 24 or 32, a compression other than BI_RGB (or BI_BITFIELDS with its 12 mask bytes),
    /// a picture beyond the engine's size limits or rows that the block does not hold are
    /// refused with E_NOT_A_PICTURE, and the bitmap keeps its picture. E_POINTER for null.
    virtual HRESULT LoadDib(const BYTE* dib, size_t size, LONG depth) = 0;

protected:
    ~IBitmapDib() = default;
};

/// The five values of a sample made by GetSample; false for any other VARIANT.
bool ReadSample(const VARIANT& sample, LONG (&values)[SampleElements]);
} // namespace jvxImage
