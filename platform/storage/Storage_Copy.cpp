// Copying and moving elements between storages, of this file or any other IStorage: CopyTo
// writes only live data, so copying a root into a new file compacts it.
#include "platform/storage/StorageObjectsInternal.h"

#include <vector>

namespace pw::storage
{
namespace
{
// Copies a storage or a single element through the IStorage and IStream interfaces of the
// destination, which may therefore be any implementation. CopyTo and MoveElementTo check the
// request; CopyContents then walks the children of a source storage and hands them to CopyElement,
// which comes back to CopyContents for a substorage. A source is known by id and serial: a call on
// a destination in the same file can replace elements, so Alive is asked again once the target has
// been created. Exclusion lists act on the first level alone.
bool Excluded(SNB snb, const std::u16string& name)
{
    if (!snb)
        return false;
    for (OLECHAR** p = snb; *p; ++p)
        if (CompareElementNames(NameFromPointer(*p), name) == 0)
            return true;
    return false;
}

bool ExcludesIid(DWORD count, const IID* iids, const IID& iid)
{
    for (DWORD i = 0; iids && i < count; ++i)
        if (iids[i] == iid)
            return true;
    return false;
}
} // namespace

// Copies element `source` of this file into `dest` as `newName`. A storage of that name in
// `dest` is merged into when `merge`, replaced otherwise; a stream of that name is replaced.
HRESULT Storage::CopyElement(uint32_t source, IStorage* dest, const std::u16string& newName)
{
    Element& e = m_file->At(source);
    // Kept before the destination is touched: creating the target with STGM_CREATE may destroy an
    // element of this same file, even the source.
    const uint64_t serial = e.serial;
    if (e.type == kTypeStream)
    {
        ComPtr<IStream> target;
        HRESULT hr = dest->CreateStream(newName.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                        0, 0, target.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            return hr;
        if (!m_file->Alive(source, serial))
            return STG_E_REVERTED;
        std::vector<uint8_t> buffer(1 << 20);
        // Looked up again by id, because creating the target may have changed the elements that
        // `e` refers into.
        uint64_t size = m_file->At(source).size;
        for (uint64_t pos = 0; pos < size;)
        {
            size_t got = m_file->Read(source, pos, buffer.data(), buffer.size());
            ULONG put = 0;
            hr = target->Write(buffer.data(), ULONG(got), &put);
            if (FAILED(hr))
                return hr;
            // A target may report success and still take fewer bytes. Going on would leave a gap,
            // so this counts as a full medium.
            if (put != got)
                return STG_E_MEDIUMFULL;
            pos += got;
        }
        return S_OK;
    }
    ComPtr<IStorage> target;
    // An existing storage is opened and added to, keeping children the source does not have.
    // Creation is tried only when the name is not found; other errors go back to the caller.
    HRESULT hr = dest->OpenStorage(newName.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr,
                                   0, target.ReleaseAndGetAddressOf());
    if (hr == STG_E_FILENOTFOUND)
        hr = dest->CreateStorage(newName.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                 target.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    if (!m_file->Alive(source, serial))
        return STG_E_REVERTED;
    // No exclusions are passed on: with "A" excluded in CopyTo, the child "A" is skipped but
    // "Sub/A" is copied.
    return CopyContents(source, target.Get(), 0, nullptr, nullptr);
}

HRESULT Storage::CopyContents(uint32_t source, IStorage* dest, DWORD ciidExclude, const IID* rgiidExclude,
                              SNB snbExclude)
{
    const bool skipStorages = ExcludesIid(ciidExclude, rgiidExclude, IID_IStorage);
    const bool skipStreams = ExcludesIid(ciidExclude, rgiidExclude, IID_IStream);
    Element& e = m_file->At(source);
    CLSID clsid = e.clsid;
    DWORD bits = e.stateBits;
    FILETIME ctime = e.ctime, mtime = e.mtime;
    uint8_t type = e.type;
    // Names and ids are gathered before the first copy. Copying into the same file may add or
    // replace elements, which could disturb `e.children` during the walk; class, state bits and
    // times are taken by value above for the same reason.
    std::vector<std::pair<std::u16string, uint32_t>> children;
    children.reserve(e.children.size());
    for (uint32_t child : e.children)
        children.emplace_back(m_file->At(child).name, child);
    for (const auto& [name, id] : children)
    {
        uint8_t childType = m_file->At(id).type;
        if (Excluded(snbExclude, name) || (childType == kTypeStorage && skipStorages) ||
            (childType == kTypeStream && skipStreams))
            continue;
        // The first failure ends the copy, and children copied before it stay in the destination.
        if (HRESULT hr = CopyElement(id, dest, name); FAILED(hr))
            return hr;
    }
    if (HRESULT hr = dest->SetClass(clsid); FAILED(hr))
        return hr;
    // The full mask makes the destination take cleared bits as well as set ones.
    if (HRESULT hr = dest->SetStateBits(bits, 0xFFFFFFFF); FAILED(hr))
        return hr;
    // A null name means the destination storage itself. This comes last so that the times replace
    // whatever the calls above left there. The result is not checked, so a destination that takes
    // no times still gets its data.
    if (type == kTypeStorage)
        dest->SetElementTimes(nullptr, &ctime, nullptr, &mtime);
    return S_OK;
}

HRESULT Storage::CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* pstgDest)
{
    if (!pstgDest)
        return STG_E_INVALIDPOINTER;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       if (HRESULT hr = Check(false); FAILED(hr))
                           return hr;
                       // Null for another implementation of IStorage; the overlap test and the
                       // final commit then do not apply.
                       auto* ours = dynamic_cast<Storage*>(pstgDest);
                       if (ours && ours->m_file == m_file && m_file->IsWithin(ours->m_id, m_id))
                           return STG_E_ACCESSDENIED; // into itself or below itself
                       if (HRESULT hr = CopyContents(m_id, pstgDest, ciidExclude, rgiidExclude, snbExclude);
                           FAILED(hr))
                           return hr;
                       // A direct root would write its directory only when released, where a failure has no
                       // one to go to: write it now, so a full disk shows here (Save As, Copy, Close &
                       // Compact).
                       if (ours && ours->m_isRoot && !ours->m_file->Transacted())
                           return ours->Commit(STGC_DEFAULT);
                       // A transacted root is left uncommitted here, so its owner still decides
                       // between Commit and Revert.
                       return S_OK;
                   });
}

HRESULT Storage::MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest, const OLECHAR* pwcsNewName,
                               DWORD grfFlags)
{
    if (!pstgDest || !pwcsName || !pwcsNewName)
        return STG_E_INVALIDPOINTER;
    if (grfFlags != STGMOVE_MOVE && grfFlags != STGMOVE_COPY)
        return STG_E_INVALIDFLAG;
    std::u16string name = NameFromPointer(pwcsName), newName = NameFromPointer(pwcsNewName);
    if (!IsValidElementName(name) || !IsValidElementName(newName))
        return STG_E_INVALIDNAME;
    return Guarded(*m_file,
                   [&]() -> HRESULT
                   {
                       // A move needs write access to this storage because it deletes the source;
                       // a copy does not.
                       if (HRESULT hr = Check(grfFlags == STGMOVE_MOVE); FAILED(hr))
                           return hr;
                       uint32_t source = m_file->Find(m_id, name);
                       if (source == kNoStream)
                           return STG_E_FILENOTFOUND;
                       const uint64_t serial = m_file->At(source).serial;
                       if (auto* same = dynamic_cast<Storage*>(pstgDest); same && same->m_file == m_file)
                       {
                           if (m_file->IsWithin(same->m_id, source))
                               return STG_E_ACCESSDENIED; // a storage into itself
                           // Replacing `clash` would destroy the source if the source is that
                           // element or lies below it. Moving "A" onto itself succeeds with
                           // nothing to do; copying "A" onto itself, or moving "A/B" to the root
                           // as "A", is refused.
                           uint32_t clash = m_file->Find(same->m_id, newName);
                           if (clash != kNoStream && m_file->IsWithin(source, clash))
                               return clash == source && grfFlags == STGMOVE_MOVE ? S_OK : STG_E_ACCESSDENIED;
                       }
                       if (m_file->At(source).type == kTypeStorage)
                       {
                           // A moved or copied storage replaces one of the same name at the destination.
                           ComPtr<IStorage> target;
                           // CopyElement would merge into an existing storage, so the target is
                           // created here and filled by CopyContents directly.
                           HRESULT hr = pstgDest->CreateStorage(
                               newName.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                               target.ReleaseAndGetAddressOf());
                           if (FAILED(hr))
                               return hr;
                           if (!m_file->Alive(source, serial))
                               return STG_E_REVERTED;
                           if (FAILED(hr = CopyContents(source, target.Get(), 0, nullptr, nullptr)))
                               return hr;
                       }
                       else if (HRESULT hr = CopyElement(source, pstgDest, newName); FAILED(hr))
                           return hr;
                       // The source goes after the whole copy has succeeded, so a failed copy
                       // leaves it in place.
                       if (grfFlags == STGMOVE_MOVE && m_file->Alive(source, serial))
                           m_file->Destroy(source);
                       return S_OK;
                   });
}
} // namespace pw::storage
