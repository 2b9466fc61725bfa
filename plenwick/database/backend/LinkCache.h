// LinkCache: links read from the job database (subjects to folders, folders to subjects) held
// per key, with a reverse index so that one linked id can be taken out of every entry at once.
#pragma once

#include "plenwick/document/ObjectID.h"

#include <QString>

#include <map>
#include <set>

/// For each key whose entry was read, the ids linked to it, each with a text (empty for plain
/// links). An entry, once present, is complete for its key; keys without an entry are unknown,
/// not empty. Main thread only.
class LinkCache
{
public:
    using Links = std::map<ObjectID, QString, ObjectIDLess>;

    bool Has(const ObjectID& key) const { return m_entries.count(key) != 0; }
    /// The entry of `key`, or null when it was not read.
    const Links* Find(const ObjectID& key) const;
    /// Creates the entry of `key` empty when it is missing.
    void Create(const ObjectID& key);
    /// Links `linked` to `key` with `text`, creating the entry when it is missing.
    void Put(const ObjectID& key, const ObjectID& linked, const QString& text = {});
    /// As Put, but only into an entry that exists.
    void PutIfCached(const ObjectID& key, const ObjectID& linked, const QString& text = {});
    /// Takes `linked` out of the entry of `key` (nothing when either is missing).
    void Remove(const ObjectID& key, const ObjectID& linked);
    /// Takes `linked` out of every entry that holds it.
    void RemoveEverywhere(const ObjectID& linked);
    /// Forgets the entry of `key`.
    void Drop(const ObjectID& key);
    /// Forgets every entry that holds `linked`.
    void DropHolding(const ObjectID& linked);
    /// The linked ids of `key` in ObjectID order; empty when the entry is missing.
    ObjectIDList List(const ObjectID& key) const;
    void Clear();

private:
    std::map<ObjectID, Links, ObjectIDLess> m_entries;
    std::map<ObjectID, std::set<ObjectID, ObjectIDLess>, ObjectIDLess> m_holders;
};
