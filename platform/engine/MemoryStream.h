// MemoryStream: a growable IStream over a byte vector, for copies through the stream form and
// for tests and fuzz targets that read and write streams in memory.
#pragma once

#include "platform/storage/Interfaces.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace jvxImage
{
// Serves stream calls from one byte vector and one position, both public, so a caller can fill or
// inspect them directly. Reading, writing and seeking share the position, so data just written is
// read back only after a seek to its start. The position may lie beyond the end.
class MemoryStream : public ComObject<IStream>
{
public:
    std::vector<uint8_t> bytes;
    size_t pos = 0;

    HRESULT Read(void* pv, ULONG cb, ULONG* read) override
    {
        // At or past the end nothing is copied. The result is S_OK even for a short read, so
        // callers must look at the count.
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
        // Writing past the end fills the gap with zeros: with 10 bytes and position 15, writing 5
        // gives 20 bytes, of which 10 to 14 are zero.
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
        const int64_t target = base + move.QuadPart;
        // The position is still unchanged here, so a refused seek has no effect.
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        pos = size_t(target);
        if (newPos)
            newPos->QuadPart = pos;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        // Growth adds zeros; the position stays put even when the stream shrinks below it.
        bytes.resize(size_t(size.QuadPart));
        return S_OK;
    }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        if (!stat)
            return E_POINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = bytes.size();
        return S_OK;
    }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }
};
} // namespace jvxImage
