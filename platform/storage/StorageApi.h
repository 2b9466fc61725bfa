// Functions that create and open compound files on a path or on lock bytes, lock bytes over a
// file and over a memory block, the task allocator for STATSTG names, and the structural check.
#pragma once

#include "platform/storage/Interfaces.h"

#include <cstddef>
#include <functional>
#include <string>

/// Allocates `cb` bytes for memory handed to the caller (STATSTG names); null when out of memory.
void* CoTaskMemAlloc(size_t cb);
/// Frees memory from CoTaskMemAlloc; null is allowed.
void CoTaskMemFree(void* pv);

/// Creates a compound file at `pwcsName` (UTF-16 path). Without STGM_CREATE an existing file gives
/// STG_E_FILEALREADYEXISTS. STGM_TRANSACTED keeps every change out of the file until the root's
/// Commit, which is atomic. A file another process holds gives STG_E_LOCKVIOLATION.
HRESULT StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);

/// Opens a compound file. A missing file gives STG_E_FILENOTFOUND, one that cannot be opened with
/// the access asked for STG_E_ACCESSDENIED, one held by another process against this mode
/// STG_E_LOCKVIOLATION, a file that is not a compound file (or is shorter than a header)
/// STG_E_INVALIDHEADER, a damaged one STG_E_DOCFILECORRUPT or STG_E_READFAULT. Sub-storages
/// belong to the root's transaction: their Commit and Revert do nothing of their own.
HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                       DWORD reserved, IStorage** ppstgOpen);

/// S_OK when the file starts with a compound-file header, S_FALSE when not, STG_E_FILENOTFOUND
/// when it is missing.
HRESULT StgIsStorageFile(const OLECHAR* pwcsName);

/// As StgCreateDocfile on the given medium (which the storage holds a reference to).
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* plkbyt, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);
/// As StgOpenStorage on the given medium.
HRESULT StgOpenStorageOnILockBytes(ILockBytes* plkbyt, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                                   DWORD reserved, IStorage** ppstgOpen);
/// S_OK when the medium starts with a compound-file header, else S_FALSE.
HRESULT StgIsStorageILockBytes(ILockBytes* plkbyt);

/// Lock bytes over a growable memory block holding a copy of `data` (may be null with size 0).
/// Flush and region locks succeed without effect.
HRESULT CreateILockBytesOnMemory(const void* data, size_t size, ILockBytes** pplkbyt);

/// Lock bytes over a file, opened and locked as `grfMode` says (STGM_CREATE makes or empties it).
HRESULT CreateILockBytesOnFile(const OLECHAR* pwcsName, DWORD grfMode, ILockBytes** pplkbyt);

/// Walks the whole structure of the compound file on `plkbyt`: header, every FAT, mini-FAT and
/// DIFAT chain, the directory tree and the stream sizes. S_OK when sound; otherwise
/// STG_E_DOCFILECORRUPT (or STG_E_INVALIDHEADER) with what was found in `problems`: loops,
/// sectors used twice, sectors allocated but unreferenced, bad links, sizes past the chains.
HRESULT ValidateCompoundFile(ILockBytes* plkbyt, std::string* problems = nullptr);

/// The open(2) the file layer calls; tests replace it to simulate denied access (the suite runs
/// as root, whom file modes deny nothing). Returns the previous function.
using StorageOpenFunction = int (*)(const char* path, int flags, unsigned mode);
StorageOpenFunction SetStorageOpenFunction(StorageOpenFunction open);

/// Passes every medium the file layer opens (StgCreateDocfile, StgOpenStorage,
/// CreateILockBytesOnFile) through `wrap`, which returns the medium to use instead; tests put a
/// recording or failing medium between the engine and the file. An empty function removes it.
/// Returns the previous one.
using FileLockBytesWrapper = std::function<ComPtr<ILockBytes>(ComPtr<ILockBytes> file)>;
FileLockBytesWrapper SetFileLockBytesWrapper(FileLockBytesWrapper wrap);
