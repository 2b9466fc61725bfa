// IStorage over one storage element (or the root) of a compound file: elements, commit, revert,
// enumeration, names, class and state bits.
#include "platform/storage/StorageObjectsInternal.h"

#include "platform/storage/StorageApi.h"

#include "platform/storage/LockBytesInternal.h"

namespace pw::storage
{
namespace
{
// Carries out calls on one storage element as operations on a CompoundFile shared with the other
// objects open on it. Arguments are checked first; the work then runs inside Guarded, which holds
// the file's mutex and turns engine exceptions into HRESULTs. There Check comes before the element
// is touched, since another object may have destroyed it in the meantime. Opened or created
// children get the same CompoundFile and their own element id. Committing, reverting and closing
// the file are left to the root object.
HRESULT TakeName(const OLECHAR* p, std::u16string& name)
{
    if (!p)
        return STG_E_INVALIDPOINTER;
    name = NameFromPointer(p);
    return IsValidElementName(name) ? S_OK : STG_E_INVALIDNAME;
}

DWORD ChildMode(DWORD parentMode, DWORD requested)
{
    // A child never has more access than the storage it was opened from.
    DWORD access = requested & 3;
    if ((parentMode & 3) == STGM_READ)
        access = STGM_READ;
    // Only the two access bits are replaced, so sharing and other flags pass through: under a
    // read-only parent 0x12 (exclusive, read-write) becomes 0x10.
    return (requested & ~DWORD(3)) | access;
}
} // namespace

// Remembers the serial the slot has now, which Check compares later. The initializer reads it
// through m_file because the parameter has already been moved from, so m_file must stay declared
// before m_serial.
Storage::Storage(std::shared_ptr<CompoundFile> file, uint32_t id, DWORD mode, bool isRoot)
    : m_file(std::move(file)), m_id(id), m_serial(m_file->At(id).serial), m_mode(mode), m_isRoot(isRoot)
{
}

Storage::~Storage()
{
    // Children share the CompoundFile and may outlive the root, so releasing a child must not
    // close the file for the others.
    if (m_isRoot)
    {
        // The mutex belongs to the file object. This guard ends with the block, before the m_file
        // member is released, so the mutex is never destroyed while locked.
        std::lock_guard lock(m_file->Mutex());
        m_file->Close();
    }
}

// Call with the file's mutex held, and again in each operation, as the answer can change between
// calls.
HRESULT Storage::Check(bool forWrite) const
{
    // A slot number alone is no proof of identity. The serial tells this object's element from
    // whatever the slot holds now, and it is tested first so that a dead element reports
    // STG_E_REVERTED whatever the access mode.
    if (!m_file->Alive(m_id, m_serial))
        return STG_E_REVERTED;
    // Writing needs both this object's mode and the file itself to allow it.
    if (forWrite && ((m_mode & 3) == STGM_READ || !m_file->Writable()))
        return STG_E_ACCESSDENIED;
    return S_OK;
}

HRESULT Storage::CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD, DWORD, IStream** ppstm)
{
    if (!ppstm)
        return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    std::u16string name;
    if (HRESULT hr = TakeName(pwcsName, name); FAILED(hr))
        return hr;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       // Creating changes this storage, so write access is needed here even if the
                       // new stream is asked for read-only.
                       if (HRESULT hr = Check(true); FAILED(hr))
                           return hr;
                       uint32_t id = m_file->Find(m_id, name);
                       if (id != kNoStream)
                       {
                           if (!(grfMode & STGM_CREATE))
                               return STG_E_FILEALREADYEXISTS;
                           // With STGM_CREATE an existing stream keeps its slot and is only
                           // emptied. A storage of that name is destroyed instead, and the id is
                           // reset so that the step below adds a new stream.
                           if (m_file->At(id).type == kTypeStream)
                               m_file->SetSize(id, 0);
                           else
                           {
                               m_file->Destroy(id);
                               id = kNoStream;
                           }
                       }
                       if (id == kNoStream)
                           id = m_file->Add(m_id, name, kTypeStream);
                       // The ComPtr owns the new object until Detach, and the caller's pointer,
                       // nulled at the start, is set only once everything has succeeded.
                       ComPtr<IStream> stream(new Stream(m_file, id, ChildMode(m_mode, grfMode)));
                       *ppstm = stream.Detach();
                       return S_OK;
                   });
}

HRESULT Storage::OpenStream(const OLECHAR* pwcsName, void*, DWORD grfMode, DWORD, IStream** ppstm)
{
    if (!ppstm)
        return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    std::u16string name;
    if (HRESULT hr = TakeName(pwcsName, name); FAILED(hr))
        return hr;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       // A request for write access on a read-only storage fails here with
                       // STG_E_ACCESSDENIED instead of giving a read-only stream.
                       if (HRESULT hr = Check((grfMode & 3) != STGM_READ); FAILED(hr))
                           return hr;
                       uint32_t id = m_file->Find(m_id, name);
                       // A storage under this name counts as not found. The kNoStream test must
                       // come first, because At may only be asked for a real element.
                       if (id == kNoStream || m_file->At(id).type != kTypeStream)
                           return STG_E_FILENOTFOUND;
                       ComPtr<IStream> stream(new Stream(m_file, id, ChildMode(m_mode, grfMode)));
                       *ppstm = stream.Detach();
                       return S_OK;
                   });
}

HRESULT Storage::CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD, DWORD, IStorage** ppstg)
{
    if (!ppstg)
        return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    std::u16string name;
    if (HRESULT hr = TakeName(pwcsName, name); FAILED(hr))
        return hr;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(true); FAILED(hr))
                           return hr;
                       uint32_t id = m_file->Find(m_id, name);
                       if (id != kNoStream)
                       {
                           if (!(grfMode & STGM_CREATE))
                               return STG_E_FILEALREADYEXISTS;
                           // Unlike CreateStream, nothing is reused: the old element goes, stream
                           // or storage alike, and a new empty storage takes the name. Objects
                           // still open on the old one then fail their Check.
                           m_file->Destroy(id);
                       }
                       id = m_file->Add(m_id, name, kTypeStorage);
                       // The final false marks a sub-storage, whose Commit and Revert leave the
                       // file alone and whose release does not close it.
                       ComPtr<IStorage> storage(new Storage(m_file, id, ChildMode(m_mode, grfMode), false));
                       *ppstg = storage.Detach();
                       return S_OK;
                   });
}

HRESULT Storage::OpenStorage(const OLECHAR* pwcsName, IStorage*, DWORD grfMode, SNB snbExclude, DWORD,
                             IStorage** ppstg)
{
    if (!ppstg)
        return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    // Leaving elements out on opening is not supported, so a list is refused rather than silently
    // ignored.
    if (snbExclude)
        return STG_E_INVALIDFUNCTION;
    std::u16string name;
    if (HRESULT hr = TakeName(pwcsName, name); FAILED(hr))
        return hr;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check((grfMode & 3) != STGM_READ); FAILED(hr))
                           return hr;
                       uint32_t id = m_file->Find(m_id, name);
                       // A stream under this name is reported as missing, the mirror of the test
                       // in OpenStream.
                       if (id == kNoStream || m_file->At(id).type != kTypeStorage)
                           return STG_E_FILENOTFOUND;
                       ComPtr<IStorage> storage(new Storage(m_file, id, ChildMode(m_mode, grfMode), false));
                       *ppstg = storage.Detach();
                       return S_OK;
                   });
}

HRESULT Storage::Commit(DWORD)
{
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       // Write access is not required, so a read-only storage can call Commit
                       // without an access error.
                       if (HRESULT hr = Check(false); FAILED(hr))
                           return hr;
                       // A sub-storage's changes are part of the root's transaction.
                       if (m_isRoot)
                           m_file->Commit();
                       return S_OK;
                   });
}

HRESULT Storage::Revert()
{
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(false); FAILED(hr))
                           return hr;
                       // In direct mode, or on a sub-storage, Revert succeeds and changes nothing.
                       if (m_isRoot && m_file->Transacted())
                       {
                           m_file->Revert();
                           // The root is slot 0. Its serial is read again after the engine's
                           // revert so that this object stays usable, while other objects keep the
                           // serial they were opened with and are judged by it.
                           m_serial = m_file->At(0).serial;
                       }
                       return S_OK;
                   });
}

HRESULT Storage::EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** ppenum)
{
    if (!ppenum)
        return STG_E_INVALIDPOINTER;
    *ppenum = nullptr;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(false); FAILED(hr))
                           return hr;
                       // A snapshot: callers destroy elements while they enumerate.
                       auto elements = std::make_shared<std::vector<ElementInfo>>();
                       // InfoOf copies each child's data while the lock is held, so the enumerator
                       // needs neither the engine nor its mutex afterwards. Elements added later
                       // don't appear in it.
                       for (uint32_t child : m_file->At(m_id).children)
                           elements->push_back(InfoOf(m_file->At(child)));
                       ComPtr<IEnumSTATSTG> e(new ElementEnumerator(std::move(elements)));
                       *ppenum = e.Detach();
                       return S_OK;
                   });
}

HRESULT Storage::DestroyElement(const OLECHAR* pwcsName)
{
    std::u16string name;
    if (HRESULT hr = TakeName(pwcsName, name); FAILED(hr))
        return hr;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(true); FAILED(hr))
                           return hr;
                       uint32_t id = m_file->Find(m_id, name);
                       if (id == kNoStream)
                           return STG_E_FILENOTFOUND;
                       // The type is not looked at, so this removes streams and storages alike.
                       m_file->Destroy(id);
                       return S_OK;
                   });
}

HRESULT Storage::RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName)
{
    std::u16string oldName, newName;
    if (HRESULT hr = TakeName(pwcsOldName, oldName); FAILED(hr))
        return hr;
    if (HRESULT hr = TakeName(pwcsNewName, newName); FAILED(hr))
        return hr;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(true); FAILED(hr))
                           return hr;
                       uint32_t id = m_file->Find(m_id, oldName);
                       if (id == kNoStream)
                           return STG_E_FILENOTFOUND;
                       uint32_t other = m_file->Find(m_id, newName);
                       // The new name may already find the element being renamed, as when both
                       // names are equal; only a different element in the way is refused.
                       if (other != kNoStream && other != id)
                           return STG_E_ACCESSDENIED;
                       m_file->Rename(id, newName);
                       return S_OK;
                   });
}

HRESULT Storage::SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime, const FILETIME*,
                                 const FILETIME* pmtime)
{
    std::u16string name;
    // A null name means this storage itself, so TakeName, which rejects null, has to be skipped.
    bool self = pwcsName == nullptr;
    if (!self)
        if (HRESULT hr = TakeName(pwcsName, name); FAILED(hr))
            return hr;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(true); FAILED(hr))
                           return hr;
                       // For the storage itself the id comes straight from m_id and no lookup is
                       // made.
                       uint32_t id = self ? m_id : m_file->Find(m_id, name);
                       if (id == kNoStream)
                           return STG_E_FILENOTFOUND;
                       Element& e = m_file->At(id);
                       // The format keeps times for storages only.
                       if (e.type != kTypeStream)
                       {
                           // The root's creation time is left as it is, though its modification
                           // time can be set. A null time pointer leaves that time unchanged.
                           if (pctime && e.type != kTypeRoot)
                               e.ctime = *pctime;
                           if (pmtime)
                               e.mtime = *pmtime;
                       }
                       // Naming a stream still succeeds, with nothing stored.
                       return S_OK;
                   });
}

HRESULT Storage::SetClass(REFCLSID clsid)
{
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(true); FAILED(hr))
                           return hr;
                       m_file->At(m_id).clsid = clsid;
                       return S_OK;
                   });
}

HRESULT Storage::SetStateBits(DWORD grfStateBits, DWORD grfMask)
{
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(true); FAILED(hr))
                           return hr;
                       Element& e = m_file->At(m_id);
                       // Only bits set in the mask change: state 1100 with mask 0110 and new bits
                       // 0011 gives 1000 | 0010 = 1010.
                       e.stateBits = (e.stateBits & ~grfMask) | (grfStateBits & grfMask);
                       return S_OK;
                   });
}

HRESULT Storage::Stat(STATSTG* pstatstg, DWORD grfStatFlag)
{
    if (!pstatstg)
        return STG_E_INVALIDPOINTER;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(false); FAILED(hr))
                           return hr;
                       ElementInfo info = InfoOf(m_file->At(m_id));
                       // STATFLAG_NONAME also saves the call to the medium, as the name would be
                       // thrown away.
                       if (m_isRoot && !(grfStatFlag & STATFLAG_NONAME))
                       {
                           // The root is named by its file, when the medium has a name.
                           STATSTG medium{};
                           // If the medium's Stat fails or gives no name, the name from the
                           // element itself stays.
                           if (SUCCEEDED(m_file->Bytes()->Stat(&medium, STATFLAG_DEFAULT)) && medium.pwcsName)
                               info.name = medium.pwcsName;
                           // The medium's name was allocated for this call and has been copied
                           // above. The structure started zeroed, so without a name this frees
                           // null, which is allowed.
                           CoTaskMemFree(medium.pwcsName);
                       }
                       return FillStat(info, m_mode, grfStatFlag, pstatstg);
                   });
}
} // namespace pw::storage
