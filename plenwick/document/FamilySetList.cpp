// FamilySetList: the family sets of a job file and their archive record.
#include "plenwick/document/FamilySetList.h"

#include "plenwick/document/DocumentArchive.h"

void FamilySetList::Insert(const FamilySetRecord& record)
{
    // Assigning to the map entry replaces the whole record of a known id, so inserting an id twice
    // leaves the count unchanged.
    m_sets[record.id] = record;
    // The overwritten record may have had another key, so its old index entry must not survive.
    m_byKey.clear();
}

void FamilySetList::Remove(const ObjectID& id)
{
    m_sets.erase(id);
    m_byKey.clear();
}

const FamilySetRecord& FamilySetList::Get(const ObjectID& id) const
{
    // Static, so the reference returned for an unknown id stays valid after the call.
    static const FamilySetRecord empty;
    const auto it = m_sets.find(id);
    return it == m_sets.end() ? empty : it->second;
}

bool FamilySetList::SetKey(const ObjectID& id, const QString& key)
{
    m_byKey.clear();
    const auto it = m_sets.find(id);
    if (it == m_sets.end())
        return false;
    it->second.key = key;
    return true;
}

bool FamilySetList::SetName(const ObjectID& id, const QString& name)
{
    const auto it = m_sets.find(id);
    if (it == m_sets.end())
        return false;
    // The key index holds only keys and ids, so a new name leaves it valid.
    it->second.name = name;
    return true;
}

ObjectID FamilySetList::FindByKey(const QString& key) const
{
    // An empty index means "not built yet". With at least one set, building gives at least one
    // entry, so the two states cannot be confused.
    if (!m_sets.empty() && m_byKey.empty())
    {
        // emplace keeps the first entry of a key, and the loop runs in id order. If sets A and B
        // (A before B) share a key, A is found; once A is removed the index is rebuilt and B is
        // found.
        for (const auto& [id, record] : m_sets)
            m_byKey.emplace(record.key, id);
    }
    const auto it = m_byKey.find(key);
    return it == m_byKey.end() ? ObjectID() : it->second;
}

ObjectIDList FamilySetList::GetIds() const
{
    ObjectIDList ids;
    ids.reserve(static_cast<int>(m_sets.size()));
    for (const auto& entry : m_sets)
        ids.append(entry.first);
    return ids;
}

void FamilySetList::Clear()
{
    m_sets.clear();
    m_byKey.clear();
}

void FamilySetList::Read(Archive& ar)
{
    doc_archive::ReadKnownSchema(ar, "FamilySetList", 124);
    Clear();
    const int32_t count = doc_archive::ReadInt32(ar);
    // A count of zero or below reads no sets and leaves the list empty.
    for (int32_t i = 0; i < count; ++i)
    {
        doc_archive::ReadKnownSchema(ar, "FamilySetList", 102);
        FamilySetRecord record;
        ObjectID::Read(ar, record.id);
        record.name = doc_archive::ReadString(ar);
        record.key = doc_archive::ReadString(ar);
        record.extraText = doc_archive::ReadString(ar);
        record.extraValue = doc_archive::ReadInt32(ar);
        // Entered only after its last field was read, so a set cut short never gets in. A repeated
        // id overwrites the earlier set, so the list can end up shorter than the stored count.
        Insert(record);
    }
}

void FamilySetList::Write(Archive& ar) const
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, GetCount());
    for (const auto& [id, record] : m_sets)
    {
        // Each set carries its own schema after the one of the list. The order of the fields must
        // stay that of Read.
        doc_archive::WriteSchema(ar, 0x0100);
        ObjectID::Write(ar, record.id);
        doc_archive::WriteString(ar, record.name);
        doc_archive::WriteString(ar, record.key);
        doc_archive::WriteString(ar, record.extraText);
        doc_archive::WriteInt32(ar, record.extraValue);
    }
}
