// CBytes_IStream: an IStream over a Qt byte array, the caller's or its own.
#pragma once

#include "platform/storage/Interfaces.h"

#include <QByteArray>

/// A stream over a byte array. Over a caller's array the caller keeps the array alive as long
/// as the stream lives. Reads past the end are short reads; only growth can fail
/// (E_OUTOFMEMORY). SetSize succeeds without effect; CopyTo, Commit, Revert, the region locks,
/// Stat and Clone give E_NOTIMPL.
class CBytes_IStream : public ComObject<IStream>
{
public:
    /// A stream over its own, empty array.
    CBytes_IStream();
    /// A stream over `bytes`, which it reads and writes in place.
    explicit CBytes_IStream(QByteArray* bytes);

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    /// Uses the low 32 bits of the offset; a target beyond the end gives STG_E_INVALIDPOINTER,
    /// one before the start STG_E_INVALIDFUNCTION, an unknown origin STG_E_INVALIDFUNCTION.
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT SetSize(ULARGE_INTEGER libNewSize) override;
    HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                   ULARGE_INTEGER* pcbWritten) override;
    HRESULT Commit(DWORD grfCommitFlags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    HRESULT Clone(IStream** ppstm) override;

    /// The bytes the stream reads and writes.
    const QByteArray& Bytes() const { return *m_bytes; }

protected:
    QByteArray* m_bytes; // the caller's array or m_own
    QByteArray m_own;
    ULONG m_position = 0;
};

/// Grows `bytes` so that `count` bytes fit at `offset` and copies them in. The gap between an
/// old end and the offset is zeroed. False when the size would pass what a byte array holds or
/// memory runs out.
bool WriteIntoByteArray(QByteArray& bytes, uint64_t offset, const void* data, ULONG count);
