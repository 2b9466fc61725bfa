// RasterDC: the device context of the controls, a 32-bit raster: the host's surface or an
// offscreen buffer of part of the client area. Besides QPainter drawing on its image it does the
// two raster operations the controls need that the toolkit's painter lacks on every surface: a
// pixel inversion (the tracker and the marked area are drawn by inverting, so that drawing them
// twice leaves the pixels as they were) with one excluded rectangle, and the dotted outline.
#pragma once

#include "pixomer/PixomerHost.h"
#include "platform/win/Color.h"

#include <QImage>

namespace pixomer
{
class RasterDC
{
public:
    /// The host's raster, drawn on in place; its pixel (0, 0) is client point (0, 0).
    explicit RasterDC(const PixomerRaster& raster);
    /// A new buffer covering `rect` of the client area (its pixel (0, 0) is rect's top-left).
    explicit RasterDC(const RECT& rect);

    QImage& Image() { return m_image; }
    /// The client point of the image's pixel (0, 0).
    POINT Origin() const { return m_origin; }
    bool IsNull() const { return m_image.isNull(); }

    void FillRect(const RECT& rect, COLORREF colour);
    /// Inverts the pixels of the rectangle (client coordinates) within the raster and outside the
    /// excluded rectangle.
    void InvertRect(const RECT* rect);
    /// Leaves the rectangle out of the inversions until ResetClip.
    void ExcludeClipRect(const RECT& rect) { m_excluded = rect; }
    void ResetClip() { m_excluded = RECT{}; }
    /// The outline of the rectangle (right and bottom exclusive) with a dotted one-pixel pen: every
    /// other pixel in `colour`, from the top-left corner around.
    void FrameRectDotted(const RECT& rect, COLORREF colour);
    /// Copies this buffer's pixels to their place on `target`.
    void CopyTo(RasterDC& target) const;

private:
    QImage m_image;
    POINT m_origin{};
    RECT m_excluded{};
};
} // namespace pixomer
