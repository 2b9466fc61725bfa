// The picture-file bytes of any bitmap, through its pixel access.
#include "platform/engine/Codec.h"
#include "platform/engine/Engine.h"

#include <cstring>
#include <new>

namespace jvxImage
{
// Turns a bitmap of any implementation into PNG or JPEG file bytes: GetData describes its pixels,
// the rows are copied into a PixelBuffer owned here, and the encoder for the requested kind writes
// from that copy into out.
HRESULT EncodeBitmapFile(IBitmap* bitmap, EncodedFileKind kind, int quality, std::vector<uint8_t>& out)
{
    if (!bitmap)
        return E_POINTER;
    // The quality range binds JPEG alone; a PNG request may carry any value because it is not read
    // on that path.
    if (kind == EncodedFileKind::Jpeg && (quality < 1 || quality > 100))
        return E_INVALIDARG;
    BitmapData data;
    HRESULT hr = bitmap->GetData(&data);
    if (FAILED(hr))
        return hr;
    if ((data.depth != 24 && data.depth != 8) || data.width <= 0 || data.height <= 0 || !data.pixels)
        return E_INVALIDARG;
    try
    {
        PixelBuffer picture;
        hr = picture.Allocate(data.width, data.height,
                              data.depth == 24 ? PixelFormat::Bgr24 : PixelFormat::Grey8);
        if (FAILED(hr))
            return hr;
        // Rows are copied one by one because the source steps by its own stride, which may include
        // padding that is not part of the picture.
        for (int32_t y = 0; y < picture.height; ++y)
            std::memcpy(picture.Row(y), data.pixels + size_t(y) * data.stride, picture.RowBytes());
        // The mask is one byte per pixel without row padding. JPEG has no alpha channel, so a mask
        // is left out there.
        if (data.mask && kind == EncodedFileKind::Png)
            picture.mask.assign(data.mask, data.mask + size_t(data.width) * size_t(data.height));
        if (kind == EncodedFileKind::Png)
            return EncodePng(picture, out);
        return EncodeJpeg(picture, quality, picture.format == PixelFormat::Grey8, 0, out);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}
} // namespace jvxImage
