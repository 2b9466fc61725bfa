// ImageElement: content, flags and the geometry record of a display element.
#include "platform/engine/ImageElement.h"

#include <algorithm>
#include <cstring>

namespace jvxImage
{
HRESULT ImageElement::SetFlags(LONG flags)
{
    m_flags = flags;
    return S_OK;
}

HRESULT ImageElement::GetFlags(LONG* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = m_flags;
    return S_OK;
}

// Keeps the content in one of two pointers, of which at most one is set; the other methods rely on
// that when they test them in turn.
HRESULT ImageElement::SetContent(IUnknown* content)
{
    if (!content)
    {
        m_bitmap.Reset();
        m_graphic.Reset();
        return S_OK;
    }
    ComPtr<IUnknown> unknown(content);
    ComPtr<IBitmap> bitmap = unknown.As<IBitmap>();
    // The bitmap side is asked first, so an object that offers both interfaces is held as a bitmap
    // only.
    ComPtr<IGraphic> graphic = bitmap ? ComPtr<IGraphic>() : unknown.As<IGraphic>();
    if (!bitmap && !graphic)
        return E_INVALIDARG;
    // Both members change only after the type check, so a rejected object leaves the earlier
    // content in place.
    m_bitmap = bitmap;
    m_graphic = graphic;
    return S_OK;
}

HRESULT ImageElement::GetContent(IUnknown** content)
{
    if (!content)
        return E_POINTER;
    *content = nullptr;
    // Asking for IUnknown hands the caller a reference of its own, which it must release.
    if (m_bitmap)
        return m_bitmap->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(content));
    if (m_graphic)
        return m_graphic->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(content));
    return S_FALSE;
}

HRESULT ImageElement::GetPixelSize(LONG* width, LONG* height)
{
    if (!width || !height)
        return E_POINTER;
    *width = *height = 0;
    if (m_graphic)
        return m_graphic->GetSize(width, height);
    if (!m_bitmap)
        return S_OK;
    HRESULT hr = m_bitmap->GetWidth(width);
    return SUCCEEDED(hr) ? m_bitmap->GetHeight(height) : hr;
}

HRESULT ImageElement::SetGeometry(const BYTE record[16])
{
    if (!record)
        return E_POINTER;
    std::memcpy(m_geometry, record, 16);
    return S_OK;
}

HRESULT ImageElement::GetGeometry(BYTE record[16])
{
    if (!record)
        return E_POINTER;
    std::memcpy(record, m_geometry, 16);
    return S_OK;
}
HRESULT ImageElement::SetFillMode(LONG mode)
{
    // The range test relies on the fill modes being consecutive, 1 to 3.
    if (mode < kFillFit || mode > kFillStretch)
        return E_INVALIDARG;
    m_fillMode = mode;
    return S_OK;
}

HRESULT ImageElement::GetFillMode(LONG* mode)
{
    if (!mode)
        return E_POINTER;
    *mode = m_fillMode;
    return S_OK;
}

PicturePlace PlacePicture(LONG mode, double width, double height, double pictureWidth, double pictureHeight)
{
    PicturePlace place{0, 0, width, height};
    // The sizes are tested as !(x > 0) so that a NaN also ends here, as zero and negative sizes
    // do, before the divisions below.
    if ((mode != kFillFit && mode != kFillFill) || !(width > 0) || !(height > 0) || !(pictureWidth > 0) ||
        !(pictureHeight > 0))
        return place;
    const double sx = width / pictureWidth, sy = height / pictureHeight;
    // For a 200 x 100 frame and a 100 x 100 picture, sx is 2 and sy is 1. Fit takes 1: 100 x 100
    // at (50, 0). Fill takes 2: 200 x 200 at (0, -50).
    const double scale = mode == kFillFit ? std::min(sx, sy) : std::max(sx, sy);
    place.width = pictureWidth * scale;
    place.height = pictureHeight * scale;
    place.x = (width - place.width) / 2;
    place.y = (height - place.height) / 2;
    return place;
}
} // namespace jvxImage
