// BitmapImageElement: the engine's rendered bitmap element (class CLSID_BitmapImage), also an
// IImage showing its bitmap, with the named values its caller attaches.
#pragma once

#include "platform/engine/IElementProperties.h"
#include "platform/engine/IRenderElement.h"

#include <map>
#include <string>

namespace jvxImage
{
// Stores what a renderer needs to know about one bitmap element: the bitmap, its offset and scale,
// a render size and mode, a mask, a link and named values. The interfaces are views of the same
// object, so a bitmap set through one of them is seen through the others.
class BitmapImageElement final : public ComObject<IImage, IBitmapImage, IRenderValues, IRenderSize, IMaskable,
                                                  IRenderLink, IElementProperties>
{
public:
    HRESULT SetFlags(LONG flags) override;
    HRESULT GetFlags(LONG* flags) override;
    HRESULT SetContent(IUnknown* content) override;
    HRESULT GetContent(IUnknown** content) override;
    HRESULT GetPixelSize(LONG* width, LONG* height) override;
    HRESULT SetBitmap(IBitmap* bitmap) override;
    HRESULT GetBitmap(IBitmap** bitmap) override;
    HRESULT SetOffsetX(double x) override;
    HRESULT SetOffsetY(double y) override;
    HRESULT SetScale(double scale) override;
    HRESULT GetValues(double* x, double* y, double* scale) override;
    HRESULT SetWidth(LONG width) override;
    HRESULT SetHeight(LONG height) override;
    HRESULT SetMode(LONG mode) override;
    HRESULT GetRenderSize(LONG* width, LONG* height, LONG* mode) override;
    HRESULT SetMask(IUnknown* mask) override;
    HRESULT GetMask(IUnknown** mask) override;
    HRESULT SetLink(IUnknown* link) override;
    HRESULT GetProperty(const OLECHAR* name, VARIANT* value) override;
    HRESULT SetProperty(const OLECHAR* name, const VARIANT* value) override;

private:
    LONG m_flags = 0;
    // Shared by the content and bitmap accessors; null means the element shows nothing.
    ComPtr<IBitmap> m_bitmap;
    double m_x = 0, m_y = 0, m_scale = 1;
    // Stored as given, without a range check, and independent of the bitmap's own pixel size.
    LONG m_width = 0, m_height = 0, m_mode = 0;
    // Kept as a plain IUnknown: SetMask accepts any object and does not query it for a bitmap.
    ComPtr<IUnknown> m_mask;
    ComPtr<IUnknown> m_link;
    // Keys are compared by exact code units, so names differing in case are separate entries. The
    // values are copies owned by the element.
    std::map<std::u16string, Variant> m_properties;
};
} // namespace jvxImage
