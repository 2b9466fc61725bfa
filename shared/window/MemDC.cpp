// The double buffer, the bitmap device context and the rectangle copies.
#include "shared/window/MemDC.h"

#include "platform/win/LastError.h"

#include <cmath>
#include <new>

namespace
{
constexpr DWORD kErrorNotEnoughMemory = 8;
constexpr DWORD kErrorInvalidParameter = 87;
} // namespace

// Earlier memory goes first, so a call that fails leaves the buffer empty with both sizes at 0. A
// width of 5 needs 15 bytes of colour and gets a stride of 16.
bool DibBuffer::Allocate(int width, int height)
{
    Release();
    if (width <= 0 || height <= 0)
        return false;
    const size_t stride = StrideOf(width);
    // The stride must still fit the int that QImage takes, and the whole picture may not pass 2^31
    // bytes. Dividing instead of multiplying keeps the test from overflowing: a width of 10000 has
    // a stride of 30000 and allows 71582 rows.
    if (stride > size_t(1) << 30 || size_t(height) > (size_t(1) << 31) / stride)
        return false;
    try
    {
        m_bytes.assign(stride * size_t(height), 0);
    }
    catch (const std::bad_alloc&)
    {
        m_bytes.clear();
        return false;
    }
    m_width = width;
    m_height = height;
    // The image shares m_bytes and copies nothing, so the vector must not be resized while the
    // image is in use.
    m_image = QImage(m_bytes.data(), width, height, int(stride), QImage::Format_BGR888);
    if (m_image.isNull())
    {
        Release();
        return false;
    }
    return true;
}

void DibBuffer::Release()
{
    // The image points into m_bytes and is dropped before the memory is.
    m_image = QImage();
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_width = 0;
    m_height = 0;
}

BYTE* DibBuffer::Row(int y)
{
    // With a height of 10, row 0 starts 9 strides in and row 9 at offset 0.
    return (y < 0 || y >= m_height) ? nullptr : m_bytes.data() + size_t(m_height - 1 - y) * Stride();
}

const BYTE* DibBuffer::Row(int y) const
{
    return (y < 0 || y >= m_height) ? nullptr : m_bytes.data() + size_t(m_height - 1 - y) * Stride();
}

COLORREF DibBuffer::Pixel(int x, int y) const
{
    const BYTE* row = Row(y);
    if (!row || x < 0 || x >= m_width)
        return CLR_INVALID;
    const BYTE* p = row + size_t(x) * 3;
    return RGB(p[2], p[1], p[0]);
}

CMemDC::CMemDC(CDC* target, const RECT& rect, bool copyBackground) : m_target(target), m_rect(rect)
{
    const int width = std::max<LONG>(0, rect.right - rect.left);
    const int height = std::max<LONG>(0, rect.bottom - rect.top);
    // On this path m_buffered stays false, which is what Flush and the destructor go by.
    if (!target || !target->Image() || !m_memory.CreateCompatibleBitmap(target, width, height))
    {
        if (target)
            AttachDeviceOf(*target);
        return;
    }
    CreateCompatibleDC(target);
    SelectObject(&m_memory);
    // The origin moves by the rectangle's corner. With a target origin of 0, 0 and a rectangle at
    // 40, 20, a point drawn at 40, 20 lands on the bitmap's first pixel.
    const POINT origin = target->GetWindowOrg();
    SetWindowOrg(rect.left + origin.x, rect.top + origin.y);
    m_buffered = true;
    // The copy relies on the origin set above, since it names the target's coordinates on both
    // sides.
    if (copyBackground)
        BitBlt(rect.left, rect.top, width, height, target, rect.left, rect.top, SRCCOPY);
}

CMemDC::~CMemDC()
{
    // Nothing is copied: callers Flush when they want the picture.
    if (m_buffered)
        DeleteDC();
}

bool CMemDC::Flush()
{
    if (!m_buffered)
        return true;
    const int width = m_rect.right - m_rect.left;
    const int height = m_rect.bottom - m_rect.top;
    if (width <= 0 || height <= 0)
        return true;
    return m_target->BitBlt(m_rect.left, m_rect.top, width, height, this, m_rect.left, m_rect.top, SRCCOPY) !=
           FALSE;
}

CBitmapDC::CBitmapDC() = default;

CBitmapDC::~CBitmapDC() = default;

bool CBitmapDC::Create(HDC, int horizontalResolution, int verticalResolution, int width, int height)
{
    // The previous picture is dropped before the size is checked, so a refused size loses it too.
    DetachBitmap(nullptr);
    if (width <= 0 || height <= 0)
    {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    if (!m_dib.Allocate(width, height))
    {
        SetLastError(kErrorNotEnoughMemory);
        return false;
    }
    m_bmih = BITMAPINFOHEADER{};
    m_bmih.biWidth = width;
    m_bmih.biHeight = height;
    // A resolution of 3000 gives 11811.02, stored as 11811 pixels per metre, which is 300 per
    // inch.
    m_bmih.biXPelsPerMeter = LONG(std::lround(horizontalResolution * 1000.0 / 254.0));
    m_bmih.biYPelsPerMeter = LONG(std::lround(verticalResolution * 1000.0 / 254.0));
    m_pBits = m_dib.Bits();
    m_nHorzRes = horizontalResolution;
    m_nVertRes = verticalResolution;
    // The image is attached before the fill, because the fill draws through this device context.
    AttachImage(&m_dib.StorageImage(), true);
    // With CLR_NONE the memory keeps the zeros from Allocate, which read as black.
    if (m_clrFill == RGB(255, 255, 255))
        PatBlt(0, 0, width, height, WHITENESS);
    else if (m_clrFill != CLR_NONE)
        FillSolidRect(0, 0, width, height, m_clrFill);
    return true;
}

void CBitmapDC::DetachBitmap(CBitmap* bitmap)
{
    // The flip turns the bottom-up rows into a top-down picture. It also makes a new image with
    // its own memory, so the picture outlives the release below.
    if (bitmap && m_dib.Width() > 0)
        bitmap->FromImage(m_dib.StorageImage().mirrored(false, true));
    // The device lets go of the image before its memory is freed.
    AttachImage(nullptr, false);
    m_dib.Release();
    m_pBits = nullptr;
}

bool SaveDCRect(CBitmap& bitmap, CDC* source, const RECT& rect)
{
    // The old contents go first, so they are lost even when the new bitmap cannot be made.
    bitmap.DeleteObject();
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (!source || !bitmap.CreateCompatibleBitmap(source, std::max(width, 0), std::max(height, 0)))
        return false;
    CDC memory;
    memory.CreateCompatibleDC(source);
    memory.SelectObject(&bitmap);
    return memory.BitBlt(0, 0, width, height, source, rect.left, rect.top, SRCCOPY) != FALSE;
}

bool RestoreDCRect(CBitmap& bitmap, CDC* destination, const RECT& rect)
{
    if (!destination || !bitmap.IsCreated())
        return false;
    CDC memory;
    memory.CreateCompatibleDC(destination);
    memory.SelectObject(&bitmap);
    return destination->BitBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, &memory,
                               0, 0, SRCCOPY) != FALSE;
}
