// Fuzz target: a layout's stream form of arbitrary bytes (elements, frames, nested layouts and
// effects) reads or is refused as not a picture; what reads writes back to the same bytes.
#include "platform/engine/Composite.h"
#include "platform/engine/Engine.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
class Bytes final : public ComObject<IStream>
{
public:
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    HRESULT Read(void* pv, ULONG cb, ULONG* read) override
    {
        const size_t n = pos < bytes.size() ? std::min<size_t>(cb, bytes.size() - pos) : 0;
        if (n)
            std::memcpy(pv, bytes.data() + pos, n);
        pos += n;
        if (read)
            *read = ULONG(n);
        return S_OK;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* written) override
    {
        if (pos + cb > bytes.size())
            bytes.resize(pos + cb);
        if (cb)
            std::memcpy(bytes.data() + pos, pv, cb);
        pos += cb;
        if (written)
            *written = cb;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override
    {
        const int64_t base = origin == STREAM_SEEK_SET   ? 0
                             : origin == STREAM_SEEK_CUR ? int64_t(pos)
                                                         : int64_t(bytes.size());
        if (base + move.QuadPart < 0)
            return STG_E_INVALIDFUNCTION;
        pos = size_t(base + move.QuadPart);
        if (newPos)
            newPos->QuadPart = pos;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        *stat = STATSTG{};
        stat->cbSize.QuadPart = bytes.size();
        return S_OK;
    }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    jvxImage::RegisterEngineClasses();
    ComPtr<Bytes> in = MakeCom<Bytes>();
    in->bytes.assign(data, data + size);
    ComPtr<jvxImage::Composite> layout = MakeCom<jvxImage::Composite>();
    if (FAILED(layout->LoadFromStream(in.Get())))
        return 0;
    ComPtr<Bytes> out = MakeCom<Bytes>();
    if (FAILED(layout->SaveToStream(out.Get())))
        std::abort();
    out->pos = 0;
    ComPtr<jvxImage::Composite> again = MakeCom<jvxImage::Composite>();
    ComPtr<Bytes> second = MakeCom<Bytes>();
    if (FAILED(again->LoadFromStream(out.Get())) || FAILED(again->SaveToStream(second.Get())) ||
        second->bytes != out->bytes)
        std::abort();
    return 0;
}
