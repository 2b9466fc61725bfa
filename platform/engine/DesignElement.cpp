/*
 * Keeps the state of a design element: flags, a kind, named text properties and a bitmap as its
 * content. The content depends on the kind and the properties, so changing either drops it, and it
 * stays empty until SetContent supplies another. Changing the flags leaves it alone.
 */
#include "platform/engine/DesignElement.h"

namespace jvxImage
{
HRESULT DesignElement::SetFlags(LONG flags)
{
    m_flags = flags;
    return S_OK;
}

HRESULT DesignElement::GetFlags(LONG* flags)
{
    if (!flags)
        return E_POINTER;
    *flags = m_flags;
    return S_OK;
}

HRESULT DesignElement::SetContent(IUnknown* content)
{
    if (!content)
    {
        m_content.Reset();
        return S_OK;
    }
    // Asks for IBitmap before touching the member, so a refused object leaves the former content
    // in place.
    ComPtr<IBitmap> bitmap = ComPtr<IUnknown>(content).As<IBitmap>();
    if (!bitmap)
        return E_INVALIDARG;
    m_content = bitmap;
    return S_OK;
}

HRESULT DesignElement::GetContent(IUnknown** content)
{
    if (!content)
        return E_POINTER;
    *content = nullptr;
    if (!m_content)
        return S_OK;
    // QueryInterface adds the reference that the caller must release.
    return m_content->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(content));
}

HRESULT DesignElement::GetPixelSize(LONG* width, LONG* height)
{
    if (!width || !height)
        return E_POINTER;
    *width = *height = 0;
    if (!m_content)
        return S_OK;
    m_content->GetWidth(width);
    return m_content->GetHeight(height);
}

HRESULT DesignElement::GetKind(LONG* kind)
{
    if (!kind)
        return E_POINTER;
    *kind = m_kind;
    return S_OK;
}

// Drops the content even if the kind is the same; the properties stay.
HRESULT DesignElement::SetKind(LONG kind)
{
    m_kind = kind;
    m_content.Reset();
    return S_OK;
}

HRESULT DesignElement::GetProperty(const OLECHAR* name, BSTR* value)
{
    if (!name || !value)
        return E_POINTER;
    const auto found = m_properties.find(name);
    // Mixing a temporary with a stored string makes this a copy, which the reference keeps alive
    // until the return.
    const std::u16string& text = found == m_properties.end() ? std::u16string() : found->second;
    *value = SysAllocStringLen(text.data(), UINT(text.size()));
    if (!*value)
        return E_OUTOFMEMORY;
    // S_FALSE marks a missing name; a property stored as empty text gives S_OK with the same empty
    // string.
    return found == m_properties.end() ? S_FALSE : S_OK;
}

HRESULT DesignElement::SetProperty(const OLECHAR* name, const OLECHAR* value)
{
    if (!name)
        return E_POINTER;
    if (value)
        m_properties[name] = value;
    else
        m_properties.erase(name);
    m_content.Reset();
    return S_OK;
}
} // namespace jvxImage
