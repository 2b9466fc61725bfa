// The job's source spaces.
#include "plenwick/document/color/IcmSourceSpace.h"

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/color/DocumentIcmCache.h"

#include "platform/engine/IElementProperties.h"
#include "platform/engine/IGraphic.h"
#include "shared/foundation/MyException.h"

std::shared_ptr<ColorSpace> DocSourceSpace::GetColorSpace(IUnknown*)
{
    // The element is ignored. The cache is looked up on each call, so a profile change signalled
    // in between takes effect here.
    return GetDocumentIcmCache(m_document)->getDocumentSpace(IndividualImageType);
}

std::shared_ptr<ColorSpace> ImageSourceSpace::GetColorSpace(IUnknown* element)
{
    // This comes before the cache lookup, which dereferences the document.
    if (!m_document)
        return Fallback();
    DocumentIcmCache* cache = GetDocumentIcmCache(m_document);
    if (!element)
        return cache->GetSrgbSpace();
    ComPtr<jvxImage::IImage> image;
    HRESULT hr = element->QueryInterface(uuidof<jvxImage::IImage>(),
                                         reinterpret_cast<void**>(image.ReleaseAndGetAddressOf()));
    // A missing interface is an ordinary answer and means sRGB; any other failure is thrown, so a
    // real error is not hidden behind a plausible colour.
    if (hr == E_NOINTERFACE)
        return cache->GetSrgbSpace();
    if (FAILED(hr))
        throw CMyException(hr, "hr", __FILE__, __LINE__);
    ComPtr<jvxImage::IElementProperties> properties;
    hr = element->QueryInterface(uuidof<jvxImage::IElementProperties>(),
                                 reinterpret_cast<void**>(properties.ReleaseAndGetAddressOf()));
    if (hr == E_NOINTERFACE)
        return cache->GetSrgbSpace();
    if (FAILED(hr))
        throw CMyException(hr, "hr", __FILE__, __LINE__);
    Variant value;
    hr = properties->GetProperty(IcmTransformProperty, &value);
    if (FAILED(hr))
        throw CMyException(hr, "hr", __FILE__, __LINE__);
    if (value.vt == VT_EMPTY)
        return cache->GetSrgbSpace();
    Variant number;
    // Numbers held as text count as well: "-1" becomes image type -1, while "not a number" gives a
    // type mismatch and so sRGB.
    hr = VariantChangeType(&number, &value, 0, VT_I4);
    if (hr == DISP_E_TYPEMISMATCH)
        return cache->GetSrgbSpace();
    if (FAILED(hr))
        throw CMyException(hr, "hr", __FILE__, __LINE__);
    // Zero stops here, so the cache is not asked for image type 0, which could throw for a type
    // without a space.
    if (number.lVal == 0)
        return cache->GetSrgbSpace();
    // The cache's own results pass through: the space may be empty for "None", and the first
    // request for an unset type throws.
    return cache->getDocumentSpace(int(number.lVal));
}
