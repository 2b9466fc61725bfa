// Lock bytes over a growable block of memory.
#include "platform/storage/LockBytesInternal.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace pw::storage
{
namespace
{
// Writes past this offset are refused rather than attempted: a memory medium is for templates and
// tests, far below it, and a wild offset must not become a huge allocation.
constexpr uint64_t kMaxMemorySize = uint64_t(1) << 36;

// Keeps a whole medium in one vector, whose size is the medium's size. Reads stop at the end,
// while writes and SetSize grow the block up to kMaxMemorySize. The mutex covers each access to
// the vector, because a resize can move the bytes while another thread copies them.
class MemoryLockBytes final : public ComObject<ILockBytes>
{
public:
    explicit MemoryLockBytes(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    HRESULT ReadAt(ULARGE_INTEGER offset, void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (pcbRead)
            *pcbRead = 0;
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(m_mutex);
        // Reading at or past the end is a success with zero bytes, not an error. This test also
        // keeps the subtraction below from wrapping.
        if (offset.QuadPart >= m_bytes.size())
            return S_OK;
        // A read across the end is cut short: with 10 bytes held, 4 bytes asked for at offset 8
        // give 2.
        size_t n = std::min<uint64_t>(cb, m_bytes.size() - offset.QuadPart);
        std::memcpy(pv, m_bytes.data() + offset.QuadPart, n);
        if (pcbRead)
            *pcbRead = ULONG(n);
        return S_OK;
    }

    HRESULT WriteAt(ULARGE_INTEGER offset, const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (pcbWritten)
            *pcbWritten = 0;
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        // The offset is tested first so that the subtraction cannot wrap, and passing both tests
        // means offset plus cb cannot overflow below.
        if (offset.QuadPart > kMaxMemorySize || cb > kMaxMemorySize - offset.QuadPart)
            return STG_E_MEDIUMFULL;
        std::lock_guard lock(m_mutex);
        try
        {
            // The block only grows here. Writing 4 bytes at offset 20 of a 10-byte block makes it
            // 24 long, with bytes 10 to 19 zero.
            if (offset.QuadPart + cb > m_bytes.size())
                m_bytes.resize(offset.QuadPart + cb);
        }
        catch (const std::bad_alloc&)
        {
            return STG_E_INSUFFICIENTMEMORY;
        }
        if (cb)
            std::memcpy(m_bytes.data() + offset.QuadPart, pv, cb);
        if (pcbWritten)
            *pcbWritten = cb;
        return S_OK;
    }

    HRESULT Flush() override { return S_OK; }

    HRESULT SetSize(ULARGE_INTEGER cb) override
    {
        if (cb.QuadPart > kMaxMemorySize)
            return STG_E_MEDIUMFULL;
        std::lock_guard lock(m_mutex);
        try
        {
            // Growing appends zero bytes; shrinking drops the tail for good.
            m_bytes.resize(cb.QuadPart);
        }
        catch (const std::bad_alloc&)
        {
            return STG_E_INSUFFICIENTMEMORY;
        }
        return S_OK;
    }

    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }

    HRESULT Stat(STATSTG* st, DWORD) override
    {
        if (!st)
            return STG_E_INVALIDPOINTER;
        std::lock_guard lock(m_mutex);
        *st = STATSTG{};
        // The cleared structure leaves the name null, so a root storage on this medium finds no
        // file name to report.
        st->type = STGTY_LOCKBYTES;
        st->cbSize.QuadPart = m_bytes.size();
        st->grfMode = STGM_READWRITE;
        return S_OK;
    }

private:
    std::mutex m_mutex;
    std::vector<uint8_t> m_bytes;
};
} // namespace
} // namespace pw::storage

HRESULT CreateILockBytesOnMemory(const void* data, size_t size, ILockBytes** pplkbyt)
{
    if (!pplkbyt)
        return STG_E_INVALIDPOINTER;
    *pplkbyt = nullptr;
    if (!data && size)
        return STG_E_INVALIDPOINTER;
    try
    {
        const auto* p = static_cast<const uint8_t*>(data);
        // The bytes are copied, so the caller may free its buffer afterwards. Null with size 0
        // gives an empty range and thus an empty medium.
        ComPtr<ILockBytes> bytes(new pw::storage::MemoryLockBytes(std::vector<uint8_t>(p, p + size)));
        *pplkbyt = bytes.Detach();
        return S_OK;
    }
    catch (const std::bad_alloc&)
    {
        return STG_E_INSUFFICIENTMEMORY;
    }
}
