/*
 * Draws on a 32-bit image that is either the host's own raster or a private off-screen buffer.
 * Callers use the same coordinates for both, since each method subtracts the image's origin. An
 * off-screen buffer reaches the screen through CopyTo. With an unusable raster the image stays
 * null and drawing does nothing.
 */
#include "pixomer/RasterDC.h"

#include <QPainter>

#include <algorithm>

namespace pixomer
{
namespace
{
// COLORREF keeps red in the low byte, QRgb keeps blue there: 0x00FF8000 becomes red 0, green 0x80,
// blue 0xFF.
QRgb ToRgb(COLORREF c)
{
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

bool Inside(const RECT& r, LONG x, LONG y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
} // namespace

RasterDC::RasterDC(const PixomerRaster& raster)
{
    // The image wraps the host's memory without copying, so the bits must outlive this object. A
    // stride below four bytes per pixel would make rows overlap.
    if (raster.bits && raster.width > 0 && raster.height > 0 && raster.stride >= raster.width * 4)
        m_image = QImage(raster.bits, int(raster.width), int(raster.height), int(raster.stride),
                         QImage::Format_RGB32);
}

// An empty rectangle still gives a 1 by 1 image. The pixels start uninitialised, so fill them
// before copying. For a rectangle starting at 10, 20, that point maps to pixel 0, 0.
RasterDC::RasterDC(const RECT& rect)
    : m_image(std::max(1, int(rect.right - rect.left)), std::max(1, int(rect.bottom - rect.top)),
              QImage::Format_RGB32),
      m_origin{rect.left, rect.top}
{
}

void RasterDC::FillRect(const RECT& rect, COLORREF colour)
{
    if (m_image.isNull())
        return;
    QPainter painter(&m_image);
    painter.fillRect(QRect(int(rect.left - m_origin.x), int(rect.top - m_origin.y),
                           int(rect.right - rect.left), int(rect.bottom - rect.top)),
                     QColor(ToRgb(colour)));
}

void RasterDC::InvertRect(const RECT* rect)
{
    if (m_image.isNull() || !rect)
        return;
    // Clipped by hand because the loop writes to the rows directly, without QPainter's clipping.
    const LONG left = std::max<LONG>(rect->left, m_origin.x);
    const LONG top = std::max<LONG>(rect->top, m_origin.y);
    const LONG right = std::min<LONG>(rect->right, m_origin.x + m_image.width());
    const LONG bottom = std::min<LONG>(rect->bottom, m_origin.y + m_image.height());
    for (LONG y = top; y < bottom; ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(m_image.scanLine(int(y - m_origin.y)));
        for (LONG x = left; x < right; ++x)
            if (!Inside(m_excluded, x, y))
                row[x - m_origin.x] ^= 0x00FFFFFFu;
    }
}

void RasterDC::FrameRectDotted(const RECT& rect, COLORREF colour)
{
    if (m_image.isNull() || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const QRgb pen = ToRgb(colour);
    int step = 0;
    const auto put = [&](LONG x, LONG y)
    {
        // The step also counts pixels outside the image, so clipping does not shift the dots.
        const bool on = (step++ % 2) == 0;
        const LONG ix = x - m_origin.x, iy = y - m_origin.y;
        if (on && ix >= 0 && iy >= 0 && ix < m_image.width() && iy < m_image.height())
            reinterpret_cast<QRgb*>(m_image.scanLine(int(iy)))[ix] = pen;
    };
    // The four loops walk clockwise and each leaves its last corner to the next. A 3 by 3 frame
    // has 8 steps: the corners are drawn, the middles skipped.
    const LONG r = rect.right - 1, b = rect.bottom - 1;
    for (LONG x = rect.left; x < r; ++x)
        put(x, rect.top);
    for (LONG y = rect.top; y < b; ++y)
        put(r, y);
    for (LONG x = r; x > rect.left; --x)
        put(x, b);
    for (LONG y = b; y > rect.top; --y)
        put(rect.left, y);
    // A frame one pixel wide or high has an even number of steps before this, so its first pixel
    // is drawn; for a single pixel no loop ran at all.
    if (r == rect.left || b == rect.top)
        put(rect.left, rect.top);
}

void RasterDC::CopyTo(RasterDC& target) const
{
    if (m_image.isNull() || target.m_image.isNull())
        return;
    QPainter painter(&target.m_image);
    // Source mode overwrites the target's pixels instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(int(m_origin.x - target.m_origin.x), int(m_origin.y - target.m_origin.y)),
                      m_image);
}
} // namespace pixomer
