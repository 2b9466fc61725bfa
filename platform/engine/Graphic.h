// Graphic: the engine's graphic object (class jvxImage::Graphic): a raster picture as an engine
// bitmap, or an SVG document kept as its bytes.
#pragma once

#include "platform/engine/IGraphic.h"

namespace jvxImage
{
class Graphic : public ComObject<IGraphic2, IGraphicVector>
{
public:
    HRESULT LoadFile(const OLECHAR* path) override;
    HRESULT GetSize(LONG* width, LONG* height) override;
    HRESULT GetBitmap(IBitmap** bitmap) override;
    HRESULT SaveToStream(IStream* stream, LONG flags) override;
    HRESULT LoadFromStream(IStream* stream, LONG flags) override;
    HRESULT GetSvg(std::string* svg) override;

private:
    ComPtr<IBitmap> m_bitmap;
    std::string m_svg;
    LONG m_svgWidth = 0, m_svgHeight = 0;
};

/// Whether the bytes are an SVG document (an "<svg" element in its first 4 KiB), and its size:
/// the root's width and height in user units or pixels, else its viewBox's, else 100 x 100.
bool ParseSvgSize(const std::string& bytes, LONG& width, LONG& height);
} // namespace jvxImage
