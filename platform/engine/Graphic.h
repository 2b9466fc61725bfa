// Graphic: the engine's graphic object (class jvxImage::Graphic); this stage holds a raster
// picture as an engine bitmap.
#pragma once

#include "platform/engine/IGraphic.h"

namespace jvxImage
{
class Graphic : public ComObject<IGraphic2>
{
public:
    HRESULT LoadFile(const OLECHAR* path) override;
    HRESULT GetSize(LONG* width, LONG* height) override;
    HRESULT GetBitmap(IBitmap** bitmap) override;
    HRESULT SaveToStream(IStream* stream, LONG flags) override;
    HRESULT LoadFromStream(IStream* stream, LONG flags) override;

private:
    ComPtr<IBitmap> m_bitmap;
};
} // namespace jvxImage
