// Stream helpers of the engine.
#include "platform/engine/EngineInternal.h"

#include "platform/engine/IBitmap.h"

#include <algorithm>
#include <new>

namespace jvxImage
{
ByteReader StreamByteReader(IStream* stream)
{
    // The lambda keeps the bare pointer and takes no reference, so the stream must outlive the
    // reader.
    return [stream](void* target, size_t size) -> HRESULT
    {
        auto* p = static_cast<uint8_t*>(target);
        while (size > 0)
        {
            // A size_t may exceed what ULONG holds, so a request goes in pieces of at most 1 GiB;
            // 3 GiB takes at least three reads.
            ULONG want = ULONG(std::min<size_t>(size, 1u << 30));
            ULONG got = 0;
            HRESULT hr = stream->Read(p, want, &got);
            if (FAILED(hr))
                return hr;
            // Success with no bytes is the end of the stream; without this test the loop would
            // never finish.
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
            // Bytes already in the vector count towards the limit, which is tested before each
            // read.
            if (at >= kLimit)
                return E_NOT_A_PICTURE;
            bytes.resize(at + 65536);
            ULONG got = 0;
            HRESULT hr = stream->Read(bytes.data() + at, 65536, &got);
            // Cuts the block back to what arrived, so after a failure the vector still holds just
            // the bytes read before it. A short read is not the end; only an empty one is.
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
