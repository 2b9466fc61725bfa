// CImageList: a list of equally sized pictures, each with its mask, drawn into a device context
// (the cell images of the grid, drag pictures, the icons of trees and captions).
#pragma once

#include "shared/window/Gdi.h"

#include <QImage>

#include <vector>

class CDC;

// Creation flags.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

// Drawing styles (a list with masks always draws its pictures through them).
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;

struct IMAGEINFO
{
    /// The picture's place in the list's strip: picture i spans (i * cx, 0, (i + 1) * cx, cy).
    RECT rcImage{};
};

class CImageList
{
public:
    /// A list of `cx` by `cy` pictures; false for a size of 0 or less. `initial` and `grow` are
    /// only hints of the platform's allocation and change nothing here.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    bool IsCreated() const { return m_cx > 0; }

    /// Adds the bitmap's pictures, one per `cx` columns from its left (a bitmap narrower than one
    /// picture adds none). With ILC_MASK the pixels of `maskColour` become transparent. The index
    /// of the first picture added, -1 when nothing was added.
    int Add(const CBitmap* bitmap, COLORREF maskColour);
    /// Adds the pictures of `strip` as above, keeping their alpha (32-bit pictures).
    int Add(const QImage& strip);
    /// Removes picture `index`, or all pictures for -1.
    BOOL Remove(int index);

    int GetImageCount() const { return int(m_pictures.size()); }
    BOOL GetImageInfo(int index, IMAGEINFO* info) const;
    SIZE GetImageSize() const { return {m_cx, m_cy}; }
    /// Picture `index` with its mask applied (transparent pixels have alpha 0); null when there is
    /// no such picture.
    QImage Picture(int index) const;

    /// Draws picture `index` with its top-left corner at `point` (logical coordinates).
    BOOL Draw(CDC* dc, int index, POINT point, UINT style) const;

private:
    int AddStrip(const QImage& strip, const QRgb* maskColour);

    int m_cx = 0;
    int m_cy = 0;
    UINT m_flags = 0;
    std::vector<QImage> m_pictures;
};
