// Path conversion and stream helpers of the engine.
#include "platform/engine/EngineInternal.h"

#include "platform/engine/IBitmap.h"

#include <algorithm>
#include <new>

namespace jvxImage
{
std::string PathToUtf8(const OLECHAR* path)
{
    std::string out;
    if (!path)
        return out;
    for (size_t i = 0; path[i]; ++i)
    {
        uint32_t c = path[i];
        if (c >= 0xD800 && c <= 0xDBFF && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(path[i + 1]) - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else
        {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

ByteReader StreamByteReader(IStream* stream)
{
    return [stream](void* target, size_t size) -> HRESULT {
        auto* p = static_cast<uint8_t*>(target);
        while (size > 0)
        {
            ULONG want = ULONG(std::min<size_t>(size, 1u << 30));
            ULONG got = 0;
            HRESULT hr = stream->Read(p, want, &got);
            if (FAILED(hr))
                return hr;
            if (got == 0)
                return E_NOT_A_PICTURE;
            p += got;
            size -= got;
        }
        return S_OK;
    };
}

HRESULT WriteAll(IStream* stream, const uint8_t* data, size_t size)
{
    while (size > 0)
    {
        ULONG want = ULONG(std::min<size_t>(size, 1u << 30));
        ULONG written = 0;
        HRESULT hr = stream->Write(data, want, &written);
        if (FAILED(hr))
            return hr;
        if (written == 0)
            return STG_E_MEDIUMFULL;
        data += written;
        size -= written;
    }
    return S_OK;
}

HRESULT ReadRest(IStream* stream, std::vector<uint8_t>& bytes)
{
    constexpr size_t kLimit = size_t(1) << 30;
    try
    {
        for (;;)
        {
            size_t at = bytes.size();
            if (at >= kLimit)
                return E_NOT_A_PICTURE;
            bytes.resize(at + 65536);
            ULONG got = 0;
            HRESULT hr = stream->Read(bytes.data() + at, 65536, &got);
            bytes.resize(at + (SUCCEEDED(hr) ? got : 0));
            if (FAILED(hr))
                return hr;
            if (got == 0)
                return S_OK;
        }
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}
} // namespace jvxImage
