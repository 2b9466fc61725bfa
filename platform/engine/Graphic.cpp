// Graphic: loading a raster picture and the graphic's stream form.
//
// Stream form, little-endian:
//   0  magic "JVXG"                      (4)
//   4  version, 1                         (2)
//   6  kind: 0 empty, 1 raster            (2)
//   8  kind 1 only: the bitmap's stream form (self-delimiting)
#include "platform/engine/Graphic.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/EngineInternal.h"

#include <cstring>

namespace jvxImage
{
namespace
{
constexpr uint8_t kGraphicMagic[4] = {'J', 'V', 'X', 'G'};
}

HRESULT Graphic::LoadFile(const OLECHAR* path)
{
    ComPtr<IBitmap> bitmap(static_cast<IBitmap*>(new Bitmap));
    HRESULT hr = bitmap->LoadFile(path, 0);
    if (FAILED(hr))
        return hr;
    m_bitmap = bitmap;
    return S_OK;
}

HRESULT Graphic::GetSize(LONG* width, LONG* height)
{
    if (!width || !height)
        return E_POINTER;
    *width = *height = 0;
    if (!m_bitmap)
        return S_OK;
    HRESULT hr = m_bitmap->GetWidth(width);
    return SUCCEEDED(hr) ? m_bitmap->GetHeight(height) : hr;
}

HRESULT Graphic::GetBitmap(IBitmap** bitmap)
{
    if (!bitmap)
        return E_POINTER;
    *bitmap = ComPtr<IBitmap>(m_bitmap).Detach();
    return *bitmap ? S_OK : S_FALSE;
}

HRESULT Graphic::SaveToStream(IStream* stream, LONG flags)
{
    if (!stream)
        return E_POINTER;
    if (flags != 0)
        return E_INVALIDARG;
    uint8_t header[8] = {'J', 'V', 'X', 'G', 1, 0, uint8_t(m_bitmap ? 1 : 0), 0};
    HRESULT hr = WriteAll(stream, header, sizeof header);
    if (FAILED(hr) || !m_bitmap)
        return hr;
    hr = m_bitmap->SetStreamOptions(0, 0);
    return SUCCEEDED(hr) ? m_bitmap->SaveToStream(stream, 0) : hr;
}

HRESULT Graphic::LoadFromStream(IStream* stream, LONG flags)
{
    if (!stream)
        return E_POINTER;
    if (flags != 0)
        return E_INVALIDARG;
    uint8_t header[8];
    if (FAILED(StreamByteReader(stream)(header, sizeof header)))
        return E_NOT_A_PICTURE;
    if (std::memcmp(header, kGraphicMagic, 4) != 0 || header[4] != 1 || header[5] != 0 || header[7] != 0 ||
        header[6] > 1)
        return E_NOT_A_PICTURE;
    if (header[6] == 0)
    {
        m_bitmap.Reset();
        return S_OK;
    }
    ComPtr<IBitmap> bitmap(static_cast<IBitmap*>(new Bitmap));
    HRESULT hr = bitmap->LoadFromStream(stream, 0);
    if (FAILED(hr))
        return hr;
    m_bitmap = bitmap;
    return S_OK;
}
} // namespace jvxImage
