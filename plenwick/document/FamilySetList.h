// FamilySetList: the family sets of a job file by id, with a key index built on demand.
#pragma once

#include "plenwick/document/DocumentTypes.h"

#include <map>

class Archive;

/// Sets in ObjectID order of their ids. Unknown ids never throw: reads give an empty record.
class FamilySetList
{
public:
    /// Adds the record or overwrites the entry of its id; empties the key index.
    void Insert(const FamilySetRecord& record);
    /// Nothing when absent; empties the key index.
    void Remove(const ObjectID& id);
    bool Contains(const ObjectID& id) const { return m_sets.count(id) != 0; }
    /// The record, or a shared empty record for an unknown id.
    const FamilySetRecord& Get(const ObjectID& id) const;
    /// Stores a new key in the set's record and empties the key index; false (nothing stored)
    /// for an unknown set.
    bool SetKey(const ObjectID& id, const QString& key);
    /// Stores a new name; false for an unknown set.
    bool SetName(const ObjectID& id, const QString& name);
    /// The set stored under exactly this key (case-sensitive); empty when none. The index is
    /// built from every set when it is empty.
    ObjectID FindByKey(const QString& key) const;
    ObjectIDList GetIds() const;
    int GetCount() const { return static_cast<int>(m_sets.size()); }
    bool IsEmpty() const { return m_sets.empty(); }
    void Clear();

    /// Reads the list record: an unknown schema throws Archive::BadSchema and leaves the list as
    /// it was; otherwise the sets are emptied and each set read is entered, so a short record
    /// (Archive::EndOfFile) keeps the sets read before it.
    void Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    std::map<ObjectID, FamilySetRecord, ObjectIDLess> m_sets;
    mutable std::map<QString, ObjectID> m_byKey;
};
