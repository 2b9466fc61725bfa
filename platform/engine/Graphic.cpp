// Graphic: loading a raster picture or an SVG document, and the graphic's stream form.
//
// Stream form, little-endian:
//   0  magic "JVXG"                      (4)
//   4  version, 1                         (2)
//   6  kind: 0 empty, 1 raster, 2 SVG     (2)
//   8  kind 1: the bitmap's stream form (self-delimiting)
//      kind 2: the document's length (4, at most 16 MiB) and its bytes
#include "platform/engine/Graphic.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/EngineInternal.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace jvxImage
{
namespace
{
// The leading bytes that LoadFromStream compares. SaveToStream spells the same four letters out in
// its header, so the two must change together.
constexpr uint8_t kGraphicMagic[4] = {'J', 'V', 'X', 'G'};
// Shared by LoadFile and LoadFromStream, so an SVG document that was loaded from a file and saved
// can be read back.
constexpr size_t kMaxSvg = 16u << 20;

// The number an attribute of the tag starts with; 0 when absent or not a number.
double Attribute(const std::string& tag, const char* name, std::string* whole = nullptr)
{
    // The leading space keeps "width" from matching inside "stroke-width".
    const std::string key = std::string(" ") + name + "=";
    size_t at = tag.find(key);
    if (at == std::string::npos)
    {
        // The attribute may start a new line instead. Both keys have the same length, so the
        // offset taken from `key` below suits either match.
        const std::string alt = std::string("\n") + name + "=";
        at = tag.find(alt);
    }
    if (at == std::string::npos)
        return 0;
    size_t start = at + key.size();
    if (start >= tag.size() || (tag[start] != '"' && tag[start] != '\''))
        return 0;
    const char quote = tag[start++];
    const size_t end = tag.find(quote, start);
    if (end == std::string::npos)
        return 0;
    const std::string value = tag.substr(start, end - start);
    if (whole)
        *whole = value;
    // strtod stops at the first character that is not part of the number, so "120px" gives 120.
    return std::strtod(value.c_str(), nullptr);
}
} // namespace

bool ParseSvgSize(const std::string& bytes, LONG& width, LONG& height)
{
    const std::string head = bytes.substr(0, 4096);
    const size_t at = head.find("<svg");
    if (at == std::string::npos)
        return false;
    // Searched in all the bytes, not just the head: a tag that opens within the first 4 KiB may
    // end beyond them.
    const size_t close = bytes.find('>', at);
    const std::string tag = bytes.substr(at, close == std::string::npos ? std::string::npos : close - at);
    double w = Attribute(tag, "width"), h = Attribute(tag, "height");
    std::string box;
    Attribute(tag, "viewBox", &box);
    // The viewBox replaces both sides even if one was given: width="200" without a height and
    // viewBox="0 0 640 480" gives 640 x 480.
    if ((w <= 0 || h <= 0) && !box.empty())
    {
        double values[4] = {};
        const char* p = box.c_str();
        // Where no number is left, strtod yields 0 and does not advance, so a short list such as
        // "0 0 640" leaves the height 0, which becomes 100 below.
        for (double& v : values)
        {
            char* next = nullptr;
            v = std::strtod(p, &next);
            p = next;
            while (*p == ',' || *p == ' ')
                ++p;
        }
        w = values[2];
        h = values[3];
    }
    // Each side is judged alone: 640.4 gives 640, while 0.5, 200000 or NaN gives 100.
    const auto bounded = [](double v) { return v >= 1 && v <= 100000 ? LONG(v + 0.5) : LONG(100); };
    width = bounded(w);
    height = bounded(h);
    return true;
}

// At most one of m_bitmap and m_svg is filled. Both loaders work in locals and switch the members
// only after success, so a failed load keeps the old content.
HRESULT Graphic::LoadFile(const OLECHAR* path)
{
    ComPtr<IBitmap> bitmap(static_cast<IBitmap*>(new Bitmap));
    HRESULT hr = bitmap->LoadFile(path, 0);
    if (SUCCEEDED(hr))
    {
        m_bitmap = bitmap;
        m_svg.clear();
        return S_OK;
    }
    // Not a raster picture: an SVG document?
    std::ifstream file(std::filesystem::path(std::u16string(path)), std::ios::binary);
    if (!file)
        return hr;
    std::string bytes;
    // One byte over the limit is enough to recognise an oversized file without reading it whole.
    bytes.resize(kMaxSvg + 1);
    file.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(file.gcount()));
    LONG w = 0, h = 0;
    // The caller gets the raster loader's code, since the file is neither kind of picture.
    if (bytes.size() > kMaxSvg || !ParseSvgSize(bytes, w, h))
        return hr;
    m_bitmap.Reset();
    m_svg = std::move(bytes);
    m_svgWidth = w;
    m_svgHeight = h;
    return S_OK;
}

// An empty graphic succeeds with 0 x 0.
HRESULT Graphic::GetSize(LONG* width, LONG* height)
{
    if (!width || !height)
        return E_POINTER;
    *width = *height = 0;
    if (!m_svg.empty())
    {
        *width = m_svgWidth;
        *height = m_svgHeight;
        return S_OK;
    }
    if (!m_bitmap)
        return S_OK;
    HRESULT hr = m_bitmap->GetWidth(width);
    return SUCCEEDED(hr) ? m_bitmap->GetHeight(height) : hr;
}

// Hands out the graphic's own bitmap with a reference the caller must release, so changes to it
// show in the graphic. An SVG or empty graphic gives null and S_FALSE.
HRESULT Graphic::GetBitmap(IBitmap** bitmap)
{
    if (!bitmap)
        return E_POINTER;
    *bitmap = ComPtr<IBitmap>(m_bitmap).Detach();
    return *bitmap ? S_OK : S_FALSE;
}

HRESULT Graphic::GetSvg(std::string* svg)
{
    if (!svg)
        return E_POINTER;
    *svg = m_svg;
    return m_svg.empty() ? S_FALSE : S_OK;
}

HRESULT Graphic::SaveToStream(IStream* stream, LONG flags)
{
    if (!stream)
        return E_POINTER;
    if (flags != 0)
        return E_INVALIDARG;
    const uint8_t kind = !m_svg.empty() ? 2 : m_bitmap ? 1 : 0;
    uint8_t header[8] = {'J', 'V', 'X', 'G', 1, 0, kind, 0};
    HRESULT hr = WriteAll(stream, header, sizeof header);
    if (FAILED(hr) || kind == 0)
        return hr;
    if (kind == 2)
    {
        const uint32_t n = uint32_t(m_svg.size());
        // Shifting fixes the byte order on any host: 0x00012345 is written as 45 23 01 00.
        const uint8_t length[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        hr = WriteAll(stream, length, 4);
        return SUCCEEDED(hr) ? WriteAll(stream, reinterpret_cast<const uint8_t*>(m_svg.data()), m_svg.size())
                             : hr;
    }
    // Sets the options on the held bitmap itself, so they stay in force for its later saves: no
    // extra data, rows stored as they are.
    hr = m_bitmap->SetStreamOptions(0, 0);
    return SUCCEEDED(hr) ? m_bitmap->SaveToStream(stream, 0) : hr;
}

HRESULT Graphic::LoadFromStream(IStream* stream, LONG flags)
{
    if (!stream)
        return E_POINTER;
    if (flags != 0)
        return E_INVALIDARG;
    ByteReader read = StreamByteReader(stream);
    uint8_t header[8];
    if (FAILED(read(header, sizeof header)))
        return E_NOT_A_PICTURE;
    if (std::memcmp(header, kGraphicMagic, 4) != 0 || header[4] != 1 || header[5] != 0 || header[7] != 0 ||
        header[6] > 2)
        return E_NOT_A_PICTURE;
    if (header[6] == 0)
    {
        m_bitmap.Reset();
        m_svg.clear();
        return S_OK;
    }
    if (header[6] == 2)
    {
        uint8_t length[4];
        if (FAILED(read(length, 4)))
            return E_NOT_A_PICTURE;
        const uint32_t n = uint32_t(length[0]) | uint32_t(length[1]) << 8 | uint32_t(length[2]) << 16 |
                           uint32_t(length[3]) << 24;
        // Checked before the buffer is allocated. Zero is refused because an empty m_svg means
        // there is no SVG.
        if (n == 0 || n > kMaxSvg)
            return E_NOT_A_PICTURE;
        std::string bytes(n, '\0');
        LONG w = 0, h = 0;
        // The stream holds no size, so it is worked out again from the document.
        if (FAILED(read(reinterpret_cast<uint8_t*>(bytes.data()), n)) || !ParseSvgSize(bytes, w, h))
            return E_NOT_A_PICTURE;
        m_bitmap.Reset();
        m_svg = std::move(bytes);
        m_svgWidth = w;
        m_svgHeight = h;
        return S_OK;
    }
    ComPtr<IBitmap> bitmap(static_cast<IBitmap*>(new Bitmap));
    // Reads from the stream itself, which now stands after the eight header bytes.
    HRESULT hr = bitmap->LoadFromStream(stream, 0);
    if (FAILED(hr))
        return hr;
    m_bitmap = bitmap;
    m_svg.clear();
    return S_OK;
}
} // namespace jvxImage
