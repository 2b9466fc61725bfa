// ImageElement: the engine's display element (class jvxImage::ImageElement) that shows a
// bitmap or a graphic in its fill mode and keeps a 16-byte geometry record.
#pragma once

#include "platform/engine/IGraphic.h"

namespace jvxImage
{
class ImageElement : public ComObject<IImage, IElementGeometry, IImageFill>
{
public:
    HRESULT SetFlags(LONG flags) override;
    HRESULT GetFlags(LONG* flags) override;
    HRESULT SetContent(IUnknown* content) override;
    HRESULT GetContent(IUnknown** content) override;
    HRESULT GetPixelSize(LONG* width, LONG* height) override;
    HRESULT SetGeometry(const BYTE record[16]) override;
    HRESULT GetGeometry(BYTE record[16]) override;
    HRESULT SetFillMode(LONG mode) override;
    HRESULT GetFillMode(LONG* mode) override;

private:
    LONG m_flags = 0;
    ComPtr<IBitmap> m_bitmap;
    ComPtr<IGraphic> m_graphic;
    BYTE m_geometry[16] = {};
    LONG m_fillMode = kFillStretch;
};
} // namespace jvxImage
