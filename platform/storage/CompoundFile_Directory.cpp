// Elements of the working directory: lookup, adding, recursive destruction and renaming, and
// opening or creating the whole file.
#include "platform/storage/CompoundFileInternal.h"

#include "platform/storage/LockBytesInternal.h"
#include "platform/storage/StorageErrorInternal.h"

#include <algorithm>

namespace pw::storage
{
// Keeps the directory as a flat vector of elements whose index is the id, linked by parent ids and
// sorted child lists. Lookup, insertion and removal share one binary search by name, so a child's
// name and parent must not change while it is listed. Destroyed slots are reused, and a fresh
// serial tells old handles from new ones. Changes stay in the working state until a commit; Close
// makes that commit in direct mode and drops the changes in transacted mode.
std::shared_ptr<CompoundFile> CompoundFile::Open(ComPtr<ILockBytes> bytes, bool writable, bool transacted)
{
    std::shared_ptr<CompoundFile> file(new CompoundFile);
    file->m_bytes = std::move(bytes);
    file->m_writable = writable;
    file->m_transacted = transacted;
    file->Load(nullptr);
    return file;
}

// The root must be entry 0, where the commit expects it. The empty state is committed at once,
// even in transacted mode, so a later Revert has a valid file to load.
std::shared_ptr<CompoundFile> CompoundFile::Create(ComPtr<ILockBytes> bytes, bool transacted)
{
    std::shared_ptr<CompoundFile> file(new CompoundFile);
    file->m_bytes = std::move(bytes);
    file->m_writable = true;
    file->m_transacted = transacted;
    ULARGE_INTEGER zero;
    zero.QuadPart = 0;
    HRESULT hr = file->m_bytes->SetSize(zero);
    if (FAILED(hr))
        ThrowStorage(hr, __LINE__, "cannot empty the medium");
    Element root;
    root.type = kTypeRoot;
    root.name = u"Root Entry";
    root.serial = file->m_nextSerial++;
    file->m_entries.push_back(std::move(root));
    file->CommitInner();
    file->FlushHeader();
    return file;
}

bool CompoundFile::Alive(uint32_t id, uint64_t serial) const
{
    return m_open && id < m_entries.size() && m_entries[id].serial == serial &&
           m_entries[id].type != kTypeUnused;
}

// Binary search, so the children must be sorted by CompareElementNames. The result equals the
// number of children when all names sort before `name`.
size_t CompoundFile::ChildPosition(uint32_t parent, const std::u16string& name) const
{
    const std::vector<uint32_t>& children = m_entries[parent].children;
    return size_t(std::lower_bound(children.begin(), children.end(), name,
                                   [this](uint32_t child, const std::u16string& key)
                                   { return CompareElementNames(m_entries[child].name, key) < 0; }) -
                  children.begin());
}

// The position alone does not prove a match, hence the second comparison.
uint32_t CompoundFile::Find(uint32_t parent, const std::u16string& name) const
{
    const std::vector<uint32_t>& children = m_entries[parent].children;
    const size_t at = ChildPosition(parent, name);
    return at < children.size() && CompareElementNames(m_entries[children[at]].name, name) == 0 ? children[at]
                                                                                                : kNoStream;
}

// The name and parent must be set before the call, as they decide the position.
void CompoundFile::InsertChild(uint32_t id)
{
    const Element& e = m_entries[id];
    std::vector<uint32_t>& children = m_entries[e.parent].children;
    children.insert(children.begin() + std::ptrdiff_t(ChildPosition(e.parent, e.name)), id);
}

// Erases whatever stands at the position found, so the element must still be listed under its
// current name. Not for the root, which has no parent.
void CompoundFile::RemoveChild(uint32_t id)
{
    const Element& e = m_entries[id];
    std::vector<uint32_t>& children = m_entries[e.parent].children;
    children.erase(children.begin() + std::ptrdiff_t(ChildPosition(e.parent, e.name)));
}

uint32_t CompoundFile::Add(uint32_t parent, const std::u16string& name, uint8_t type)
{
    if (!m_writable)
        ThrowStorage(STG_E_ACCESSDENIED, __LINE__, "read-only file");
    uint32_t id;
    if (!m_freeEntries.empty())
    {
        id = m_freeEntries.back();
        m_freeEntries.pop_back();
    }
    else
    {
        if (m_entries.size() >= kMaxRegSect)
            ThrowStorage(STG_E_MEDIUMFULL, __LINE__, "directory full");
        id = uint32_t(m_entries.size());
        m_entries.emplace_back();
    }
    // Taken only after the vector has grown, since growth can move the elements and leave earlier
    // references dangling.
    Element& e = m_entries[id];
    e = Element{};
    e.type = type;
    e.name = name;
    e.parent = parent;
    e.serial = m_nextSerial++;
    if (type == kTypeStorage)
        e.ctime = e.mtime = CurrentFileTime();
    InsertChild(id);
    return id;
}

void CompoundFile::Destroy(uint32_t id)
{
    if (!m_writable)
        ThrowStorage(STG_E_ACCESSDENIED, __LINE__, "read-only file");
    // Collect the subtree first, then free it, so no recursion depth depends on the file.
    std::vector<uint32_t> order{id};
    // The list grows while it is walked, hence the index. If storage 3 holds 4 and 5, and 4 holds
    // 6, the order becomes 3, 4, 5, 6.
    for (size_t i = 0; i < order.size(); ++i)
        for (uint32_t child : m_entries[order[i]].children)
            order.push_back(child);
    // Needs the name and parent that the loop below clears. Only the top element is unlinked,
    // because the other child lists vanish with their storages.
    RemoveChild(id);
    for (uint32_t victim : order)
    {
        Element& e = m_entries[victim];
        // The size decides which allocator owns the sectors, so they are freed before the element
        // is reset.
        if (e.InMini())
            for (uint32_t m : e.chain)
                FreeMini(m);
        else if (e.type == kTypeStream)
            ResizeBigChain(e, 0);
        e = Element{};
        e.serial = m_nextSerial++;
        m_freeEntries.push_back(victim);
    }
}

void CompoundFile::Rename(uint32_t id, const std::u16string& newName)
{
    if (!m_writable)
        ThrowStorage(STG_E_ACCESSDENIED, __LINE__, "read-only file");
    // The old position is found by the old name, so the element leaves the list before the name
    // changes. The caller makes sure the new name is free.
    RemoveChild(id);
    m_entries[id].name = newName;
    InsertChild(id);
}

// Climbs the parent links; the root's kNoStream ends the walk.
bool CompoundFile::IsWithin(uint32_t id, uint32_t ancestor) const
{
    for (uint32_t at = id; at != kNoStream && at < m_entries.size(); at = m_entries[at].parent)
        if (at == ancestor)
            return true;
    return false;
}

void CompoundFile::Revert()
{
    if (!m_writable)
        return;
    Load(nullptr);
}

void CompoundFile::Close()
{
    if (!m_open)
        return;
    if (m_writable)
    {
        try
        {
            if (!m_transacted)
                Commit();
            else
            {
                // Drop what the discarded changes added past the committed end.
                uint64_t size = 0;
                LockBytesSize(m_bytes.Get(), size);
                ULARGE_INTEGER keep;
                // The extra sector is the header: 10 committed sectors of 512 bytes keep 5632
                // bytes.
                keep.QuadPart = (m_committedSectors + 1) * SectorSize();
                if (size > keep.QuadPart)
                    m_bytes->SetSize(keep);
            }
        }
        catch (const StorageError& error)
        {
            // Nothing to report to: the last committed state stays as it was.
            LogStorageError(error);
        }
        catch (const std::bad_alloc&)
        {
            DebugLine(kStorageLog, "out of memory while closing");
        }
    }
    // Cleared only now, because Commit does nothing on a closed file. From here Alive is false for
    // every handle.
    m_open = false;
    m_entries.clear();
    m_bytes = nullptr;
}
} // namespace pw::storage
