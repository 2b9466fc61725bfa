// Off-screen device contexts: CMemDC, the double buffer of one paint, and CBitmapDC, a device
// context over a 24-bit bottom-up device-independent bitmap whose pixel memory renderers read
// and write directly; SaveDCRect and RestoreDCRect keep a rectangle of a device context.
#pragma once

#include "shared/window/DC.h"

#include <QImage>

#include <cstddef>
#include <memory>
#include <vector>

/// The header of a device-independent bitmap, with the platform's layout (40 bytes).
struct BITMAPINFOHEADER
{
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0; // positive: the rows are stored bottom-up
    WORD biPlanes = 1;
    WORD biBitCount = 24;
    DWORD biCompression = 0; // BI_RGB
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the header's layout is the platform's");

/// The pixel memory of a 24-bit bottom-up bitmap: blue, green, red per pixel, each row padded
/// to four bytes, the bottom row first. All row addressing lives here.
class DibBuffer
{
public:
    /// Zero-filled memory for `width` by `height`; false (nothing allocated) for a size of 0 or
    /// less or when the memory cannot be had.
    bool Allocate(int width, int height);
    void Release();
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    /// Bytes from one row to the next: width * 3 rounded up to a multiple of 4.
    static size_t StrideOf(int width) { return (size_t(width) * 3 + 3) / 4 * 4; }
    size_t Stride() const { return StrideOf(m_width); }
    size_t SizeInBytes() const { return m_bytes.size(); }
    BYTE* Bits() { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    /// The row `y` of the picture, counted from its top (stored height - 1 - y rows in).
    BYTE* Row(int y);
    const BYTE* Row(int y) const;
    /// The pixel's colour (x, y from the top-left of the picture).
    COLORREF Pixel(int x, int y) const;
    /// A Qt view of the memory in storage order (its first line is the picture's bottom row).
    QImage& StorageImage() { return m_image; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<BYTE> m_bytes;
    QImage m_image;
};

/// The double buffer: drawing goes into a bitmap of the rectangle's size at the target's
/// coordinates; Flush copies it to the target in one blit. Without a bitmap (a printer, or a
/// size that cannot be had) it draws on the target itself and Flush does nothing.
class CMemDC : public CDC
{
public:
    CMemDC(CDC* target, const RECT& rect, bool copyBackground = false);
    ~CMemDC() override;
    /// Copies the rectangle to the target (same coordinates on both sides); true when drawing
    /// went to the target directly.
    bool Flush();
    bool IsBuffered() const { return m_buffered; }

private:
    CDC* m_target;
    RECT m_rect;
    CBitmap m_memory;
    bool m_buffered = false;
};

/// A device context over a 24-bit bottom-up bitmap of a given size.
class CBitmapDC : public CDC
{
public:
    CBitmapDC();
    ~CBitmapDC() override;

    /// Creates the bitmap of `width` by `height` (the target only decides compatibility) with
    /// the resolutions (pixels per metre = value * 1000 / 254, rounded) and fills it with the
    /// fill colour (0xFFFFFF white, CLR_NONE nothing, else that colour). False, with the last
    /// error set and nothing left behind, when the bitmap cannot be made.
    bool Create(HDC target, int horizontalResolution, int verticalResolution, int width, int height);
    /// Gives the picture to `bitmap` (which then owns it) or drops it, and ends the device.
    void DetachBitmap(CBitmap* bitmap);

    COLORREF m_clrFill = CLR_NONE;
    int m_nHorzRes = 0;
    int m_nVertRes = 0;
    BITMAPINFOHEADER m_bmih;
    /// The pixel memory (rows bottom-up), null before Create.
    BYTE* m_pBits = nullptr;
    const DibBuffer& Buffer() const { return m_dib; }

private:
    DibBuffer m_dib;
};

/// Replaces the bitmap's contents by a copy of the rectangle of `source`; false when no bitmap
/// can be made.
bool SaveDCRect(CBitmap& bitmap, CDC* source, const RECT& rect);
/// Copies the bitmap back to the rectangle's position in `destination`; false when the bitmap
/// holds nothing.
bool RestoreDCRect(CBitmap& bitmap, CDC* destination, const RECT& rect);
