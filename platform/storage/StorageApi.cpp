// The create, open and test functions of compound files, the task allocator and the check.
#include "platform/storage/StorageApi.h"

#include "platform/storage/LockBytesInternal.h"
#include "platform/storage/StorageObjectsInternal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace pw::storage;

// Creates, opens and tests compound files in two layers. The path functions open and lock a file
// as lock bytes and pass it to the functions that work on any medium; these build a CompoundFile
// and wrap its root in a Storage through MakeRoot. CheckMode runs before a file is opened or a
// medium handed to the engine. The two StgIs functions compare just the first eight bytes, while
// ValidateCompoundFile has the engine walk the structure and gathers what it finds.
void* CoTaskMemAlloc(size_t cb)
{
    // malloc(0) may return null, which a caller would take for lack of memory, so at least one
    // byte is asked for.
    return std::malloc(cb ? cb : 1);
}
void CoTaskMemFree(void* pv)
{
    std::free(pv);
}

namespace
{
// A mode with one of these flags is refused, so a caller never gets a storage that quietly lacks
// the behaviour it asked for.
constexpr DWORD kUnsupportedModes =
    STGM_CONVERT | STGM_PRIORITY | STGM_SIMPLE | STGM_DELETEONRELEASE | STGM_DIRECT_SWMR;

HRESULT CheckMode(DWORD mode, bool create)
{
    // The low two bits hold read, write or read-write as 0, 1 or 2; the value 3 is no access mode.
    if ((mode & 3) == 3 || (mode & kUnsupportedModes))
        return STG_E_INVALIDFLAG;
    // The share mode is a number in this field, not a set of flags, so it must equal one of the
    // four values or be absent: 0x20 passes, 0x50 does not.
    DWORD share = mode & 0x70;
    if (share != 0 && share != STGM_SHARE_DENY_NONE && share != STGM_SHARE_DENY_READ &&
        share != STGM_SHARE_DENY_WRITE && share != STGM_SHARE_EXCLUSIVE)
        return STG_E_INVALIDFLAG;
    // A new file has to be written, so read-only access makes no sense for it.
    if (create && (mode & 3) == STGM_READ)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

// Does for opening what Guarded does for later calls, which cannot be used before there is a file
// with a mutex. The caller has already nulled the out pointer, so it stays null on failure.
template <class Make> HRESULT MakeRoot(DWORD mode, IStorage** out, Make&& make)
{
    try
    {
        std::shared_ptr<CompoundFile> file = make();
        // The root is element 0, and the true makes this object the one that commits, reverts and
        // closes the file.
        ComPtr<IStorage> root(new Storage(std::move(file), 0, mode, true));
        *out = root.Detach();
        return S_OK;
    }
    catch (const StorageError& error)
    {
        LogStorageError(error);
        return error.hr;
    }
    catch (const std::bad_alloc&)
    {
        pw::DebugLine(kStorageLog, "out of memory");
        return STG_E_INSUFFICIENTMEMORY;
    }
}
} // namespace

HRESULT StgCreateDocfileOnILockBytes(ILockBytes* plkbyt, DWORD grfMode, DWORD, IStorage** ppstgOpen)
{
    if (!ppstgOpen || !plkbyt)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (HRESULT hr = CheckMode(grfMode, true); FAILED(hr))
        return hr;
    return MakeRoot(grfMode, ppstgOpen,
                    [&] { return CompoundFile::Create(plkbyt, (grfMode & STGM_TRANSACTED) != 0); });
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes* plkbyt, IStorage*, DWORD grfMode, SNB snbExclude, DWORD,
                                   IStorage** ppstgOpen)
{
    if (!ppstgOpen || !plkbyt)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (snbExclude)
        return STG_E_INVALIDFUNCTION;
    if (HRESULT hr = CheckMode(grfMode, false); FAILED(hr))
        return hr;
    // Write and read-write access both open the engine as writable.
    return MakeRoot(
        grfMode, ppstgOpen,
        [&]
        { return CompoundFile::Open(plkbyt, (grfMode & 3) != STGM_READ, (grfMode & STGM_TRANSACTED) != 0); });
}

HRESULT StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen)
{
    if (!ppstgOpen)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    // The same check runs again in the call at the end, but it must also come here: opening with
    // STGM_CREATE empties an existing file, which a bad mode must not cause.
    if (HRESULT hr = CheckMode(grfMode, true); FAILED(hr))
        return hr;
    ComPtr<ILockBytes> bytes;
    HRESULT hr = OpenFileLockBytes(
        pwcsName, grfMode, (grfMode & STGM_CREATE) ? FileOpenKind::CreateAlways : FileOpenKind::CreateNew,
        bytes);
    if (FAILED(hr))
        return hr;
    // The storage keeps its own reference to the medium, so the local one can go on return.
    return StgCreateDocfileOnILockBytes(bytes.Get(), grfMode, reserved, ppstgOpen);
}

HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                       DWORD reserved, IStorage** ppstgOpen)
{
    if (!ppstgOpen)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (HRESULT hr = CheckMode(grfMode, false); FAILED(hr))
        return hr;
    // Opening never creates, so the flag is an error rather than ignored.
    if (grfMode & STGM_CREATE)
        return STG_E_INVALIDFLAG;
    ComPtr<ILockBytes> bytes;
    HRESULT hr = OpenFileLockBytes(pwcsName, grfMode, FileOpenKind::OpenExisting, bytes);
    if (FAILED(hr))
        return hr;
    return StgOpenStorageOnILockBytes(bytes.Get(), pstgPriority, grfMode, snbExclude, reserved, ppstgOpen);
}

HRESULT StgIsStorageFile(const OLECHAR* pwcsName)
{
    if (!pwcsName || !*pwcsName)
        return STG_E_INVALIDNAME;
    // The open goes through the replaceable function but takes no share-mode lock.
    int fd = StorageOpen(PathToUtf8(pwcsName).c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return HResultFromErrno(errno, STG_E_ACCESSDENIED);
    uint8_t start[8] = {};
    ssize_t n;
    do
        n = ::pread(fd, start, sizeof start, 0);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0)
        return STG_E_READFAULT;
    // A file shorter than eight bytes is simply not a compound file: S_FALSE, no error.
    return n == 8 && std::memcmp(start, kSignature.data(), 8) == 0 ? S_OK : S_FALSE;
}

HRESULT StgIsStorageILockBytes(ILockBytes* plkbyt)
{
    if (!plkbyt)
        return STG_E_INVALIDPOINTER;
    uint8_t start[8] = {};
    ULONG got = 0;
    ULARGE_INTEGER zero;
    zero.QuadPart = 0;
    HRESULT hr = plkbyt->ReadAt(zero, start, sizeof start, &got);
    if (FAILED(hr))
        return hr;
    return got == 8 && std::memcmp(start, kSignature.data(), 8) == 0 ? S_OK : S_FALSE;
}

HRESULT CreateILockBytesOnFile(const OLECHAR* pwcsName, DWORD grfMode, ILockBytes** pplkbyt)
{
    if (!pplkbyt)
        return STG_E_INVALIDPOINTER;
    *pplkbyt = nullptr;
    // Passing false accepts read-only access, which the create functions refuse.
    if (HRESULT hr = CheckMode(grfMode & ~DWORD(STGM_CREATE | STGM_TRANSACTED), false); FAILED(hr))
        return hr;
    ComPtr<ILockBytes> bytes;
    // Without STGM_CREATE the file must already exist, whereas StgCreateDocfile would then insist
    // on a new one.
    HRESULT hr = OpenFileLockBytes(
        pwcsName, grfMode, (grfMode & STGM_CREATE) ? FileOpenKind::CreateAlways : FileOpenKind::OpenExisting,
        bytes);
    if (FAILED(hr))
        return hr;
    *pplkbyt = bytes.Detach();
    return S_OK;
}

HRESULT ValidateCompoundFile(ILockBytes* plkbyt, std::string* problems)
{
    if (!plkbyt)
        return STG_E_INVALIDPOINTER;
    std::string found;
    HRESULT hr = S_OK;
    try
    {
        CompoundFile::Check(plkbyt, found);
        if (!found.empty())
            hr = STG_E_DOCFILECORRUPT;
    }
    catch (const StorageError& error)
    {
        // The error is appended, so problems noted before the walk had to stop are kept.
        found += error.what + " (line " + std::to_string(error.line) + ")\n";
        hr = error.hr;
    }
    catch (const std::bad_alloc&)
    {
        hr = STG_E_INSUFFICIENTMEMORY;
    }
    // Filled on success and failure alike; a sound file clears the caller's string.
    if (problems)
        *problems = found;
    return hr;
}
