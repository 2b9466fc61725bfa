// Lock bytes over a file descriptor, with whole-file locks of the open file description for sharing.
#include "platform/storage/LockBytesInternal.h"

#include "platform/storage/FormatInternal.h"
#include "platform/win/Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::storage
{
namespace
{
// Opens files as ILockBytes objects and maps errno values to storage results. OpenFileLockBytes
// turns the storage mode into open flags, calls the replaceable g_open, takes a non-blocking
// flock, truncates if asked, and hands the descriptor to a FileLockBytes, which closes it when
// destroyed. The lock is held through that descriptor, so the sharing claim lasts as long as the
// object. When g_wrap is set, the caller gets what it returns for the new object instead.
int SystemOpen(const char* path, int flags, unsigned mode)
{
    return ::open(path, flags, mode_t(mode));
}
// Not null after a call to SetStorageOpenFunction either, which swaps a null for SystemOpen, so
// callers use it unchecked.
StorageOpenFunction g_open = &SystemOpen;
FileLockBytesWrapper g_wrap;

class FileLockBytes final : public ComObject<ILockBytes>
{
public:
    FileLockBytes(int fd, std::u16string name, bool writable)
        : m_fd(fd), m_name(std::move(name)), m_writable(writable)
    {
    }
    ~FileLockBytes() override { ::close(m_fd); }

    HRESULT ReadAt(ULARGE_INTEGER offset, void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (pcbRead)
            *pcbRead = 0;
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        // off_t is signed, so the end of the range must not pass INT64_MAX. cb has 32 bits, so the
        // subtraction cannot wrap.
        if (offset.QuadPart > uint64_t(INT64_MAX) - cb)
            return STG_E_READFAULT;
        ULONG done = 0;
        while (done < cb)
        {
            // pread may return less than asked, so the loop goes on from done until cb bytes or
            // the end of the file.
            ssize_t n =
                ::pread(m_fd, static_cast<uint8_t*>(pv) + done, cb - done, off_t(offset.QuadPart + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return STG_E_READFAULT;
            // End of file is no error: reading 100 bytes at offset 4000 of a 4050-byte file gives
            // S_OK with *pcbRead at 50.
            if (n == 0)
                break;
            done += ULONG(n);
        }
        if (pcbRead)
            *pcbRead = done;
        return S_OK;
    }

    HRESULT WriteAt(ULARGE_INTEGER offset, const void* pv, ULONG cb, ULONG* pcbWritten) override
    {
        if (pcbWritten)
            *pcbWritten = 0;
        if (!m_writable)
            return STG_E_ACCESSDENIED;
        if (!pv && cb)
            return STG_E_INVALIDPOINTER;
        if (offset.QuadPart > uint64_t(INT64_MAX) - cb)
            return STG_E_MEDIUMFULL;
        ULONG done = 0;
        while (done < cb)
        {
            ssize_t n = ::pwrite(m_fd, static_cast<const uint8_t*>(pv) + done, cb - done,
                                 off_t(offset.QuadPart + done));
            if (n < 0 && errno == EINTR)
                continue;
            // A zero return sets no errno, so it is reported as a full disk; retrying it could
            // loop forever.
            if (n <= 0)
                return HResultFromErrno(n < 0 ? errno : ENOSPC, STG_E_WRITEFAULT);
            done += ULONG(n);
        }
        if (pcbWritten)
            *pcbWritten = done;
        return S_OK;
    }

    HRESULT Flush() override
    {
        // A read-only object has written nothing, so there is nothing to sync.
        if (!m_writable)
            return S_OK;
        return ::fdatasync(m_fd) == 0 ? S_OK : HResultFromErrno(errno, STG_E_WRITEFAULT);
    }

    HRESULT SetSize(ULARGE_INTEGER cb) override
    {
        if (!m_writable)
            return STG_E_ACCESSDENIED;
        if (cb.QuadPart > uint64_t(INT64_MAX))
            return STG_E_MEDIUMFULL;
        return ::ftruncate(m_fd, off_t(cb.QuadPart)) == 0 ? S_OK : HResultFromErrno(errno, STG_E_WRITEFAULT);
    }

    // Region locks are refused. Sharing rests on the flock taken at open, and Stat leaves
    // grfLocksSupported at 0.
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG* st, DWORD flag) override
    {
        if (!st)
            return STG_E_INVALIDPOINTER;
        struct stat info
        {
        };
        if (::fstat(m_fd, &info) != 0)
            return STG_E_READFAULT;
        *st = STATSTG{};
        st->type = STGTY_LOCKBYTES;
        st->cbSize.QuadPart = uint64_t(info.st_size);
        st->grfMode = m_writable ? STGM_READWRITE : STGM_READ;
        if (!(flag & STATFLAG_NONAME))
        {
            auto* name = static_cast<OLECHAR*>(CoTaskMemAlloc((m_name.size() + 1) * sizeof(OLECHAR)));
            if (!name)
                return STG_E_INSUFFICIENTMEMORY;
            std::memcpy(name, m_name.c_str(), (m_name.size() + 1) * sizeof(OLECHAR));
            st->pwcsName = name;
        }
        return S_OK;
    }

private:
    int m_fd;
    std::u16string m_name;
    bool m_writable;
};

// Writers, and readers that shut out other readers, need the exclusive lock. STGM_READ with
// STGM_SHARE_DENY_WRITE gives share 0x20 and so a shared lock, which still keeps writers out
// because they ask for LOCK_EX.
bool NeedsExclusiveLock(DWORD mode)
{
    DWORD access = mode & 3;
    DWORD share = mode & 0x70;
    return access != STGM_READ || share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_READ;
}

} // namespace

// Each caller passes the fallback that suits its operation; it is used for errors not listed, such
// as EIO.
HRESULT HResultFromErrno(int error, HRESULT fallback)
{
    switch (error)
    {
    case ENOENT:
        return STG_E_FILENOTFOUND;
    case ENOTDIR:
        return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return STG_E_ACCESSDENIED;
    case EMFILE:
    case ENFILE:
        return STG_E_TOOMANYOPENFILES;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return STG_E_MEDIUMFULL;
    case EEXIST:
        return STG_E_FILEALREADYEXISTS;
    case ENAMETOOLONG:
        return STG_E_PATHNOTFOUND;
    case ENOMEM:
        return STG_E_INSUFFICIENTMEMORY;
    default:
        return fallback;
    }
}

std::string PathToUtf8(const OLECHAR* path)
{
    return path ? Utf16ToUtf8(path) : std::string();
}

HRESULT OpenFileLockBytes(const OLECHAR* widePath, DWORD grfMode, FileOpenKind kind, ComPtr<ILockBytes>& out)
{
    if (!widePath || !*widePath)
        return STG_E_INVALIDNAME;
    std::string path = PathToUtf8(widePath);
    // Creating opens the file for writing even when the caller asks for STGM_READ, so the object
    // then accepts writes too.
    bool writable = (grfMode & 3) != STGM_READ || kind != FileOpenKind::OpenExisting;
    int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (kind == FileOpenKind::CreateNew)
        flags |= O_CREAT | O_EXCL;
    else if (kind == FileOpenKind::CreateAlways)
        flags |= O_CREAT;
    // A replacement behind g_open must set errno on failure, as open does, because the result is
    // chosen from it.
    int fd = g_open(path.c_str(), flags, 0666);
    if (fd < 0)
        return HResultFromErrno(errno, STG_E_ACCESSDENIED);
    // flock locks belong to the open file description, so two opens conflict even inside one
    // process, and an exclusive lock needs no write access (a deny-write reader may hold it).
    int rc;
    do
        rc = ::flock(fd, (NeedsExclusiveLock(grfMode) || writable ? LOCK_EX : LOCK_SH) | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
    {
        // close may change errno, so the value is kept first.
        int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? STG_E_LOCKVIOLATION : HResultFromErrno(error, STG_E_LOCKVIOLATION);
    }
    // Truncation waits until the lock is held. With O_TRUNC among the open flags, an open refused
    // by the lock would already have emptied a file in use elsewhere.
    if (kind == FileOpenKind::CreateAlways && ::ftruncate(fd, 0) != 0)
    {
        int error = errno;
        ::close(fd);
        return HResultFromErrno(error, STG_E_WRITEFAULT);
    }
    out = ComPtr<ILockBytes>(new FileLockBytes(fd, std::u16string(widePath), writable));
    if (g_wrap)
        out = g_wrap(std::move(out));
    return S_OK;
}

HRESULT LockBytesSize(ILockBytes* bytes, uint64_t& size)
{
    STATSTG st{};
    HRESULT hr = bytes->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    // With STATFLAG_NONAME this is normally null, which CoTaskMemFree accepts; the call matters
    // for an implementation that fills in a name anyway.
    CoTaskMemFree(st.pwcsName);
    size = st.cbSize.QuadPart;
    return S_OK;
}
} // namespace pw::storage

// Returns the previous function so that a caller can put it back later; null restores SystemOpen.
StorageOpenFunction SetStorageOpenFunction(StorageOpenFunction open)
{
    StorageOpenFunction previous = pw::storage::g_open;
    pw::storage::g_open = open ? open : &pw::storage::SystemOpen;
    return previous;
}

// The wrapper is consulted only at open, so existing objects keep the form they have. An empty one
// turns wrapping off.
FileLockBytesWrapper SetFileLockBytesWrapper(FileLockBytesWrapper wrap)
{
    FileLockBytesWrapper previous = std::move(pw::storage::g_wrap);
    pw::storage::g_wrap = std::move(wrap);
    return previous;
}

int pw::storage::StorageOpen(const char* path, int flags, unsigned mode)
{
    return g_open(path, flags, mode);
}
