// CBytes_ILockBytes: lock bytes over a caller's Qt byte array, so a compound file can live in
// memory.
#pragma once

#include "platform/storage/Interfaces.h"

#include <QByteArray>

/// Lock bytes over `bytes`, which the caller owns and keeps alive. Reads past the end are
/// short; growth that a byte array cannot hold gives E_OUTOFMEMORY (also for SetSize).
class CBytes_ILockBytes : public ComObject<ILockBytes>
{
public:
    explicit CBytes_ILockBytes(QByteArray& bytes);

    HRESULT ReadAt(ULARGE_INTEGER ulOffset, void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT WriteAt(ULARGE_INTEGER ulOffset, const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Flush() override;
    HRESULT SetSize(ULARGE_INTEGER cb) override;
    HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
    /// A zeroed record with type STGTY_LOCKBYTES and the array's size; no name.
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;

protected:
    QByteArray& m_bytes;
};
