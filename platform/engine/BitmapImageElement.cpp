// BitmapImageElement: the rendered bitmap element.
#include "platform/engine/BitmapImageElement.h"

namespace jvxImage
{
// Holds the state of one rendered element: setters store what they get and getters hand it back,
// with no drawing done here. The content and bitmap accessors share m_bitmap, so SetContent and
// SetBitmap replace each other's value and GetPixelSize follows whichever came last. Interface
// pointers are kept in ComPtr members and returned with a reference of their own. Named properties
// live in a map of copied variants, apart from the fixed values.
HRESULT BitmapImageElement::SetFlags(LONG flags)
{
    m_flags = flags;
    return S_OK;
}

HRESULT BitmapImageElement::GetFlags(LONG* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = m_flags;
    return S_OK;
}

HRESULT BitmapImageElement::SetContent(IUnknown* content)
{
    if (!content)
    {
        m_bitmap.Reset();
        return S_OK;
    }
    // The query runs before m_bitmap is touched, so an object that is not an IBitmap is refused
    // and the previous bitmap stays in place.
    ComPtr<IBitmap> bitmap = ComPtr<IUnknown>(content).As<IBitmap>();
    if (!bitmap)
        return E_INVALIDARG;
    m_bitmap = bitmap;
    return S_OK;
}

HRESULT BitmapImageElement::GetContent(IUnknown** content)
{
    if (!content)
        return E_POINTER;
    *content = nullptr;
    if (!m_bitmap)
        return S_FALSE;
    // QueryInterface takes the reference that the caller has to release, and yields the object's
    // IUnknown, the pointer COM uses to compare identity.
    return m_bitmap->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(content));
}

HRESULT BitmapImageElement::GetPixelSize(LONG* width, LONG* height)
{
    if (!width || !height)
        return E_POINTER;
    *width = *height = 0;
    // No bitmap is not an error here: the size is reported as 0 x 0 with S_OK, while GetContent
    // and GetBitmap answer S_FALSE.
    if (!m_bitmap)
        return S_OK;
    HRESULT hr = m_bitmap->GetWidth(width);
    return SUCCEEDED(hr) ? m_bitmap->GetHeight(height) : hr;
}

HRESULT BitmapImageElement::SetBitmap(IBitmap* bitmap)
{
    m_bitmap = ComPtr<IBitmap>(bitmap);
    return S_OK;
}

// The temporary ComPtr takes a second reference and Detach passes it to the caller, so releasing
// the result does not disturb the element's own.
HRESULT BitmapImageElement::GetBitmap(IBitmap** bitmap)
{
    if (!bitmap)
        return E_POINTER;
    *bitmap = ComPtr<IBitmap>(m_bitmap).Detach();
    return *bitmap ? S_OK : S_FALSE;
}

HRESULT BitmapImageElement::SetOffsetX(double x)
{
    m_x = x;
    return S_OK;
}

HRESULT BitmapImageElement::SetOffsetY(double y)
{
    m_y = y;
    return S_OK;
}

HRESULT BitmapImageElement::SetScale(double scale)
{
    m_scale = scale;
    return S_OK;
}

HRESULT BitmapImageElement::GetValues(double* x, double* y, double* scale)
{
    if (!x || !y || !scale)
        return E_POINTER;
    *x = m_x;
    *y = m_y;
    *scale = m_scale;
    return S_OK;
}

HRESULT BitmapImageElement::SetWidth(LONG width)
{
    m_width = width;
    return S_OK;
}

HRESULT BitmapImageElement::SetHeight(LONG height)
{
    m_height = height;
    return S_OK;
}

HRESULT BitmapImageElement::SetMode(LONG mode)
{
    m_mode = mode;
    return S_OK;
}

HRESULT BitmapImageElement::GetRenderSize(LONG* width, LONG* height, LONG* mode)
{
    if (!width || !height || !mode)
        return E_POINTER;
    *width = m_width;
    *height = m_height;
    *mode = m_mode;
    return S_OK;
}

HRESULT BitmapImageElement::SetMask(IUnknown* mask)
{
    m_mask = ComPtr<IUnknown>(mask);
    return S_OK;
}

HRESULT BitmapImageElement::GetMask(IUnknown** mask)
{
    if (!mask)
        return E_POINTER;
    *mask = ComPtr<IUnknown>(m_mask).Detach();
    return *mask ? S_OK : S_FALSE;
}

HRESULT BitmapImageElement::SetLink(IUnknown* link)
{
    m_link = ComPtr<IUnknown>(link);
    return S_OK;
}

HRESULT BitmapImageElement::GetProperty(const OLECHAR* name, VARIANT* value)
{
    if (!name || !value)
        return E_POINTER;
    // The old content of value is overwritten, not freed, so the caller must not pass a variant
    // that still owns something. An unknown name leaves it VT_EMPTY with S_OK.
    VariantInit(value);
    auto it = m_properties.find(name);
    return it == m_properties.end() ? S_OK : VariantCopy(value, &it->second);
}

HRESULT BitmapImageElement::SetProperty(const OLECHAR* name, const VARIANT* value)
{
    if (!name)
        return E_POINTER;
    // Storing nothing removes the name, which reads back the same way as a name that was never
    // set.
    if (!value || value->vt == VT_EMPTY)
    {
        m_properties.erase(name);
        return S_OK;
    }
    // The copy is completed before the map is touched, so a failed copy leaves the earlier value
    // under this name.
    Variant copy;
    if (HRESULT hr = VariantCopy(&copy, value); FAILED(hr))
        return hr;
    m_properties[name] = std::move(copy);
    return S_OK;
}
} // namespace jvxImage
