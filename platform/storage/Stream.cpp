// IStream over one stream element of a compound file.
#include "platform/storage/StorageObjectsInternal.h"

#include <algorithm>
#include <vector>

namespace pw::storage
{
// Gives a caller a seekable view of one stream element whose data stays in the shared
// CompoundFile. An object holds the element's id, an access mode, its own position and the serial
// the element had at construction, so the id must be alive at that time. Methods that touch the
// element go through Check first, which compares the serial and answers STG_E_REVERTED once the
// element is gone. Read, Write and Seek move the position, and CopyTo is built on Read.
Stream::Stream(std::shared_ptr<CompoundFile> file, uint32_t id, DWORD mode, uint64_t position)
    : m_file(std::move(file)), m_id(id), m_serial(m_file->At(id).serial), m_mode(mode), m_position(position)
{
}

HRESULT Stream::Check(bool forWrite) const
{
    if (!m_file->Alive(m_id, m_serial))
        return STG_E_REVERTED;
    // The low two bits of an STGM mode hold the access: 0 read, 1 write, 2 both. Write-only
    // streams are not stopped by Check(false); Read turns them away itself.
    if (forWrite && ((m_mode & 3) == STGM_READ || !m_file->Writable()))
        return STG_E_ACCESSDENIED;
    return S_OK;
}

HRESULT Stream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    if (pcbRead)
        *pcbRead = 0;
    if (!pv && cb)
        return STG_E_INVALIDPOINTER;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(false); FAILED(hr))
                           return hr;
                       if ((m_mode & 3) == STGM_WRITE)
                           return STG_E_ACCESSDENIED;
                       // Reaching the end of the stream is no error: the call succeeds with a
                       // count of 0, so a reading loop must test the count.
                       size_t got = m_file->Read(m_id, m_position, pv, cb);
                       m_position += got;
                       if (pcbRead)
                           *pcbRead = ULONG(got);
                       return S_OK;
                   });
}

HRESULT Stream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    if (pcbWritten)
        *pcbWritten = 0;
    if (!pv && cb)
        return STG_E_INVALIDPOINTER;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(true); FAILED(hr))
                           return hr;
                       // Returns no count. If it throws, the position and `pcbWritten` are not
                       // advanced; otherwise all `cb` bytes count as written.
                       m_file->Write(m_id, m_position, pv, cb);
                       m_position += cb;
                       if (pcbWritten)
                           *pcbWritten = cb;
                       return S_OK;
                   });
}

HRESULT Stream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition)
{
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(false); FAILED(hr))
                           return hr;
                       int64_t base;
                       switch (dwOrigin)
                       {
                       case STREAM_SEEK_SET:
                           base = 0;
                           break;
                       case STREAM_SEEK_CUR:
                           base = int64_t(m_position);
                           break;
                       case STREAM_SEEK_END:
                           base = int64_t(m_file->At(m_id).size);
                           break;
                       default:
                           return STG_E_INVALIDFUNCTION;
                       }
                       int64_t move = dlibMove.QuadPart;
                       // From base 10, a move of -11 would give -1 and is refused, while -10 gives
                       // 0 and passes. A forward move is compared with the room left below
                       // INT64_MAX, so the addition cannot overflow. The stream's size is no
                       // limit: a position past the end is accepted.
                       if ((move < 0 && base + move < 0) || (move > 0 && base > INT64_MAX - move))
                           return STG_E_INVALIDFUNCTION;
                       m_position = uint64_t(base + move);
                       if (plibNewPosition)
                           plibNewPosition->QuadPart = m_position;
                       return S_OK;
                   });
}

HRESULT Stream::SetSize(ULARGE_INTEGER libNewSize)
{
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(true); FAILED(hr))
                           return hr;
                       // The position is not adjusted, so after shrinking it may lie past the new
                       // end.
                       m_file->SetSize(m_id, libNewSize.QuadPart);
                       return S_OK;
                   });
}

HRESULT Stream::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten)
{
    if (pcbRead)
        pcbRead->QuadPart = 0;
    if (pcbWritten)
        pcbWritten->QuadPart = 0;
    if (!pstm)
        return STG_E_INVALIDPOINTER;
    std::vector<uint8_t> buffer(1 << 16);
    uint64_t left = cb.QuadPart, readTotal = 0, writtenTotal = 0;
    while (left > 0)
    {
        ULONG got = 0;
        // Going through Read advances this stream's position. With the 64 KiB buffer, 150,000
        // bytes go as 65,536, 65,536 and 18,928.
        HRESULT hr = Read(buffer.data(), ULONG(std::min<uint64_t>(left, buffer.size())), &got);
        if (FAILED(hr))
            return hr;
        // The source ended before `cb` bytes. That is success, and the counts tell how much was
        // copied.
        if (got == 0)
            break;
        readTotal += got;
        // Starts at 0 so that a Write that fails without setting its count adds nothing to the
        // total.
        ULONG put = 0;
        hr = pstm->Write(buffer.data(), got, &put);
        writtenTotal += put;
        // Stored before the error tests, so the counts show how far the copy got even when this
        // round fails.
        if (pcbRead)
            pcbRead->QuadPart = readTotal;
        if (pcbWritten)
            pcbWritten->QuadPart = writtenTotal;
        if (FAILED(hr))
            return hr;
        if (put != got)
            return STG_E_MEDIUMFULL;
        left -= got;
    }
    return S_OK;
}

// Streams are not transacted on their own: their changes go with the storage's.
HRESULT Stream::Commit(DWORD)
{
    // Writes nothing; it reports whether the element still exists.
    return Guarded(*m_file, [&]() { return Check(false); });
}

HRESULT Stream::Revert()
{
    // Undoes nothing, for the same reason as Commit: what was written through this stream stays
    // until the storage reverts.
    return Guarded(*m_file, [&]() { return Check(false); });
}

HRESULT Stream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}
HRESULT Stream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT Stream::Stat(STATSTG* pstatstg, DWORD grfStatFlag)
{
    if (!pstatstg)
        return STG_E_INVALIDPOINTER;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(false); FAILED(hr))
                           return hr;
                       return FillStat(InfoOf(m_file->At(m_id)), m_mode, grfStatFlag, pstatstg);
                   });
}

HRESULT Stream::Clone(IStream** ppstm)
{
    if (!ppstm)
        return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(false); FAILED(hr))
                           return hr;
                       // The clone starts at the current position and then moves on its own, but
                       // works on the same element, so the two see each other's writes. Check has
                       // to come first, because the constructor looks the element up.
                       ComPtr<IStream> clone(new Stream(m_file, m_id, m_mode, m_position));
                       *ppstm = clone.Detach();
                       return S_OK;
                   });
}
} // namespace pw::storage
