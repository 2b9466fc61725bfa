// The lock-bytes objects of this layer: over a file (with the share-mode locks) and over a
// growable memory block.
#pragma once

#include "platform/storage/StorageApi.h"

#include <string>

namespace pw::storage
{
/// UTF-16 path to the UTF-8 bytes the system calls take; unpaired surrogates become U+FFFD.
std::string PathToUtf8(const OLECHAR* path);

enum class FileOpenKind
{
    OpenExisting, // StgOpenStorage
    CreateNew,    // StgCreateDocfile without STGM_CREATE: fails when the file exists
    CreateAlways, // StgCreateDocfile with STGM_CREATE: makes or empties the file
};

/// Opens the file with the access of `grfMode` and takes the lock its share mode asks for: an
/// exclusive lock for write access or exclusive/deny-read sharing, a shared lock otherwise. A lock
/// held by another process gives STG_E_LOCKVIOLATION; the file is emptied only after the lock
/// is held.
HRESULT OpenFileLockBytes(const OLECHAR* path, DWORD grfMode, FileOpenKind kind, ComPtr<ILockBytes>& out);

/// The HRESULT for an errno value of a file call.
HRESULT HResultFromErrno(int error, HRESULT fallback);

/// Size of a medium through its Stat.
HRESULT LockBytesSize(ILockBytes* bytes, uint64_t& size);
} // namespace pw::storage

namespace pw::storage
{
/// open(2) through the function SetStorageOpenFunction installed.
int StorageOpen(const char* path, int flags, unsigned mode);
} // namespace pw::storage
