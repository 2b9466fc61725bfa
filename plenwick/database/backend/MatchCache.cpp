// MatchCache: the rows and object indexes of a database job's matches.
#include "plenwick/database/backend/MatchCache.h"

std::map<ObjectID, ObjectIDSet, ObjectIDLess>* MatchCache::IndexOf(int kind)
{
    switch (kind)
    {
    case 1:
        return &folders;
    case 2:
        return &subjects;
    case 4:
        return &families;
    default:
        return nullptr;
    }
}

const std::map<ObjectID, ObjectIDSet, ObjectIDLess>* MatchCache::IndexOf(int kind) const
{
    // Shares the switch of the other overload; nothing is modified, and the result is const again
    // for the caller.
    return const_cast<MatchCache*>(this)->IndexOf(kind);
}

const MatchRow& MatchCache::Find(const ObjectID& image) const
{
    // Static, so the returned reference stays valid after the call when the image has no row.
    static const MatchRow empty;
    const auto found = rows.find(image);
    return found == rows.end() ? empty : found->second;
}

void MatchCache::Index(const ObjectID& image, const MatchRow& row)
{
    if (auto* index = IndexOf(row.kind))
        (*index)[row.objectId].insert(image);
}

// Needs the row as it was indexed. Once its kind or objectId has changed, the lookup goes to
// another set and the image stays listed under the old object.
void MatchCache::Unindex(const ObjectID& image, const MatchRow& row)
{
    auto* index = IndexOf(row.kind);
    if (!index)
        return;
    const auto entry = index->find(row.objectId);
    if (entry == index->end())
        return;
    entry->second.erase(image);
    // An object whose last image leaves loses its entry, so a key in an index means at least one
    // matched image.
    if (entry->second.empty())
        index->erase(entry);
}

void MatchCache::Clear()
{
    rows.clear();
    subjects.clear();
    families.clear();
    folders.clear();
}

std::map<ObjectID, ObjectIDList, ObjectIDLess>* MatchState::ListsOf(int kind)
{
    switch (kind)
    {
    case 1:
        return &folderLists;
    case 2:
        return &subjectLists;
    case 4:
        return &familyLists;
    default:
        return nullptr;
    }
}

void MatchState::Reset()
{
    cache.Clear();
    // Clear leaves this flag alone, so it is set here; otherwise the emptied cache would pass for
    // a loaded one.
    cache.reload = true;
    subjectLists.clear();
    familyLists.clear();
    folderLists.clear();
    pending.clear();
    batch = false;
}
