// Lock bytes over a caller's byte array.
#include "shared/foundation/Bytes_ILockBytes.h"

#include "shared/foundation/Bytes_IStream.h"

#include <climits>
#include <cstring>
#include <new>

// Presents a byte array through the ILockBytes interface, with each read and write naming its own
// offset, so no position is kept between calls. The array is held by reference: writes and SetSize
// change the caller's object directly, which is why Flush has nothing to do. Growth on writing is
// left to WriteIntoByteArray, shared with the memory stream.
CBytes_ILockBytes::CBytes_ILockBytes(QByteArray& bytes) : m_bytes(bytes) {}

HRESULT CBytes_ILockBytes::ReadAt(ULARGE_INTEGER ulOffset, void* pv, ULONG cb, ULONG* pcbRead)
{
    uint64_t size = static_cast<uint64_t>(m_bytes.size());
    uint64_t offset = ulOffset.QuadPart;
    // The comparison comes first because the unsigned size - offset would wrap for an offset past
    // the end. With 10 bytes, offset 8 and cb 5, count is 2.
    ULONG count = offset < size ? static_cast<ULONG>(std::min<uint64_t>(cb, size - offset)) : 0;
    if (count > 0)
    {
        if (!pv)
            return STG_E_INVALIDPOINTER;
        std::memcpy(pv, m_bytes.constData() + offset, count);
    }
    if (pcbRead)
        *pcbRead = count;
    return S_OK;
}

HRESULT CBytes_ILockBytes::WriteAt(ULARGE_INTEGER ulOffset, const void* pv, ULONG cb, ULONG* pcbWritten)
{
    if (pcbWritten)
        *pcbWritten = 0;
    if (cb > 0 && !pv)
        return STG_E_INVALIDPOINTER;
    if (!WriteIntoByteArray(m_bytes, ulOffset.QuadPart, pv, cb))
        return E_OUTOFMEMORY;
    if (pcbWritten)
        *pcbWritten = cb;
    return S_OK;
}

HRESULT CBytes_ILockBytes::Flush()
{
    return S_OK;
}

HRESULT CBytes_ILockBytes::SetSize(ULARGE_INTEGER cb)
{
    // The array's size is an int, so a larger request must be refused before the cast below.
    if (cb.QuadPart > static_cast<uint64_t>(INT_MAX))
        return E_OUTOFMEMORY;
    try
    {
        int oldSize = m_bytes.size();
        int newSize = static_cast<int>(cb.QuadPart);
        m_bytes.resize(newSize);
        // resize leaves added bytes uninitialised; clearing them keeps stale memory out of the
        // stored data.
        if (newSize > oldSize)
            std::memset(m_bytes.data() + oldSize, 0, static_cast<size_t>(newSize - oldSize));
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CBytes_ILockBytes::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return S_OK;
}

HRESULT CBytes_ILockBytes::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return S_OK;
}

HRESULT CBytes_ILockBytes::Stat(STATSTG* pstatstg, DWORD)
{
    if (!pstatstg)
        return STG_E_INVALIDPOINTER;
    *pstatstg = STATSTG{};
    pstatstg->type = STGTY_LOCKBYTES;
    pstatstg->cbSize.QuadPart = static_cast<uint64_t>(m_bytes.size());
    return S_OK;
}
