// The COM objects over the engine: storages, streams and the element enumerator. Each keeps the
// engine alive and names its element by slot and serial, so a destroyed or reverted element
// answers STG_E_REVERTED instead of touching another one.
#pragma once

#include "platform/storage/CompoundFileInternal.h"
#include "platform/storage/StorageErrorInternal.h"

#include <memory>
#include <vector>

namespace pw::storage
{
// These objects are thin handles on a shared CompoundFile, which holds the data and the mutex. A
// Storage hands out further Storage and Stream objects for its children, each with its own access
// mode, and a snapshot enumerator for listing them. Storage methods do their engine work inside
// Guarded and call Check there first, so a stale handle or missing write access is caught under
// the same lock as the change itself.
class Storage final : public ComObject<IStorage>
{
public:
    Storage(std::shared_ptr<CompoundFile> file, uint32_t id, DWORD mode, bool isRoot);
    ~Storage() override;

    HRESULT CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                         IStream** ppstm) override;
    HRESULT OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
                       IStream** ppstm) override;
    HRESULT CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                          IStorage** ppstg) override;
    HRESULT OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                        DWORD reserved, IStorage** ppstg) override;
    HRESULT CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* pstgDest) override;
    HRESULT MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest, const OLECHAR* pwcsNewName,
                          DWORD grfFlags) override;
    HRESULT Commit(DWORD grfCommitFlags) override;
    HRESULT Revert() override;
    HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** ppenum) override;
    HRESULT DestroyElement(const OLECHAR* pwcsName) override;
    HRESULT RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) override;
    HRESULT SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime, const FILETIME* patime,
                            const FILETIME* pmtime) override;
    HRESULT SetClass(REFCLSID clsid) override;
    HRESULT SetStateBits(DWORD grfStateBits, DWORD grfMask) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;

    // Neither getter looks at the serial, so the id may name a slot whose element is already gone.
    const std::shared_ptr<CompoundFile>& File() const { return m_file; }
    uint32_t Id() const { return m_id; }

private:
    // Gives STG_E_REVERTED for a dead element, then STG_E_ACCESSDENIED if writing is asked for but
    // not allowed. The caller holds the file's mutex.
    HRESULT Check(bool forWrite) const;
    HRESULT CopyElement(uint32_t source, IStorage* dest, const std::u16string& newName);
    HRESULT CopyContents(uint32_t source, IStorage* dest, DWORD ciidExclude, const IID* rgiidExclude,
                         SNB snbExclude);

    // Must stay the first of these members, as the constructor reads the serial through it.
    std::shared_ptr<CompoundFile> m_file;
    uint32_t m_id;
    // Taken when the object is made; a root's Revert takes it afresh so that the root object
    // survives.
    uint64_t m_serial;
    // The low two bits are the access that Check tests; Stat reports the whole value.
    DWORD m_mode;
    bool m_isRoot;
};

// Storage makes these in CreateStream and OpenStream, with the access mode already limited by
// ChildMode.
class Stream final : public ComObject<IStream>
{
public:
    // The storage methods leave out the position, so a newly opened stream starts at byte 0.
    Stream(std::shared_ptr<CompoundFile> file, uint32_t id, DWORD mode, uint64_t position = 0);

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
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

private:
    HRESULT Check(bool forWrite) const;

    std::shared_ptr<CompoundFile> m_file;
    uint32_t m_id;
    uint64_t m_serial;
    DWORD m_mode;
    // The position belongs to this object and not to the element, so two streams opened on one
    // element move independently.
    uint64_t m_position;
};

/// One element as the enumerator hands it out.
struct ElementInfo
{
    // An owned copy, so it stays valid after the element is renamed or destroyed.
    std::u16string name;
    DWORD type = 0;
    uint64_t size = 0;
    FILETIME ctime;
    FILETIME mtime;
    CLSID clsid;
    DWORD stateBits = 0;
};

// Walks a fixed list made by Storage::EnumElements. As the list is const and separate from the
// engine, destroying elements during the walk cannot disturb it.
class ElementEnumerator final : public ComObject<IEnumSTATSTG>
{
public:
    // Taking a shared list and a start index lets a second enumerator carry on from any place
    // without copying the elements.
    explicit ElementEnumerator(std::shared_ptr<const std::vector<ElementInfo>> elements, size_t next = 0);

    HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) override;
    HRESULT Skip(ULONG celt) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumSTATSTG** ppenum) override;

private:
    std::shared_ptr<const std::vector<ElementInfo>> m_elements;
    // Index into the list of the element to hand out next.
    size_t m_next;
};

/// Fills `st` from an element; the name is allocated with CoTaskMemAlloc unless STATFLAG_NONAME.
HRESULT FillStat(const ElementInfo& info, DWORD mode, DWORD flag, STATSTG* st);
// Reads live engine data, so call it with the file's mutex held, as EnumElements and Stat do; the
// result can be used after the lock is gone.
ElementInfo InfoOf(const Element& e);

/// Runs `body` under the file's lock and turns engine errors into HRESULTs.
template <class Body> HRESULT Guarded(CompoundFile& file, Body&& body)
{
    try
    {
        // The lock is taken inside the try block, so an exception releases it before the handlers
        // below log and return.
        std::lock_guard lock(file.Mutex());
        // The body's own HRESULT passes through unchanged, so ordinary refusals such as a missing
        // name are returned without a log line.
        return body();
    }
    catch (const StorageError& error)
    {
        LogStorageError(error);
        // Out pointers are the body's concern: the storage methods null them before the call and
        // set them last, so they are still null here.
        return error.hr;
    }
    catch (const std::bad_alloc&)
    {
        DebugLine(kStorageLog, "out of memory");
        return STG_E_INSUFFICIENTMEMORY;
    }
}
} // namespace pw::storage
