// The memory stream over a byte array and its digest-taking variant.
#include "shared/foundation/Bytes_IStream.h"

#include "shared/foundation/MD5_IStream.h"
#include "shared/foundation/Md5.h"

#include <climits>
#include <cstring>
#include <new>

// Implements a seekable stream on a byte array, plus the growing write that the lock bytes use
// too. Read and Write work at m_position and advance it by the bytes moved; Seek is the only other
// method that changes it. Everything goes through m_bytes, which points at either the caller's
// array or m_own, so the methods need not know which one they serve.
bool WriteIntoByteArray(QByteArray& bytes, uint64_t offset, const void* data, ULONG count)
{
    uint64_t end = offset + count;
    if (end > static_cast<uint64_t>(INT_MAX))
        return false;
    try
    {
        int oldSize = bytes.size();
        if (end > static_cast<uint64_t>(oldSize))
        {
            bytes.resize(static_cast<int>(end));
            // A write beyond the old end leaves a hole that resize does not initialise. With 4 old
            // bytes, offset 10 and count 2, the size becomes 12 and bytes 4 to 9 are cleared.
            if (offset > static_cast<uint64_t>(oldSize))
                std::memset(bytes.data() + oldSize, 0,
                            static_cast<size_t>(offset) - static_cast<size_t>(oldSize));
        }
        if (count > 0)
            std::memcpy(bytes.data() + offset, data, count); // data() detaches a shared array
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return static_cast<uint64_t>(bytes.size()) >= end;
}

CBytes_IStream::CBytes_IStream() : m_bytes(&m_own) {}

// The position starts at 0 even when the array already has content, so a first Write overwrites
// rather than appends. A null pointer falls back to m_own.
CBytes_IStream::CBytes_IStream(QByteArray* bytes) : m_bytes(bytes ? bytes : &m_own) {}

HRESULT CBytes_IStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    ULONG size = static_cast<ULONG>(m_bytes->size());
    // The array can shrink behind the stream's back, so the position is compared before the
    // unsigned subtraction.
    ULONG count = m_position < size ? std::min(cb, size - m_position) : 0;
    if (count > 0)
    {
        if (!pv)
            return STG_E_INVALIDPOINTER;
        std::memcpy(pv, m_bytes->constData() + m_position, count);
        m_position += count;
    }
    if (pcbRead)
        *pcbRead = count;
    return S_OK;
}

HRESULT CBytes_IStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    if (pcbWritten)
        *pcbWritten = 0;
    if (cb > 0 && !pv)
        return STG_E_INVALIDPOINTER;
    if (!WriteIntoByteArray(*m_bytes, m_position, pv, cb))
        return E_OUTOFMEMORY;
    // Moves only after the write succeeded; a failed one leaves the position where it was.
    m_position += cb;
    if (pcbWritten)
        *pcbWritten = cb;
    return S_OK;
}

HRESULT CBytes_IStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition)
{
    // The low half is read as signed, so 0xFFFFFFFF means one byte back; the high half is ignored.
    int64_t offset = static_cast<int32_t>(dlibMove.u.LowPart);
    int64_t base;
    switch (dwOrigin)
    {
    case STREAM_SEEK_SET:
        base = 0;
        break;
    case STREAM_SEEK_CUR:
        base = m_position;
        break;
    case STREAM_SEEK_END:
        base = m_bytes->size();
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    int64_t target = base + offset;
    if (target < 0)
        return STG_E_INVALIDFUNCTION;
    // A target equal to the size is allowed: that is where appending starts.
    if (target > m_bytes->size())
        return STG_E_INVALIDPOINTER;
    m_position = static_cast<ULONG>(target);
    if (plibNewPosition)
        plibNewPosition->QuadPart = m_position;
    return S_OK;
}

HRESULT CBytes_IStream::SetSize(ULARGE_INTEGER)
{
    return S_OK;
}

HRESULT CBytes_IStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::Commit(DWORD)
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::Revert()
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::Stat(STATSTG*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT CBytes_IStream::Clone(IStream**)
{
    return E_NOTIMPL;
}

void CMD5_IStream::GetDigest(uint8_t (&digest)[16]) const
{
    // Hashes the whole array from its first byte, wherever the stream position stands.
    MD5Digest(m_bytes->constData(), static_cast<size_t>(m_bytes->size()), digest);
}
