// LinkCache: per-key links with their reverse index.
#include "plenwick/database/backend/LinkCache.h"

const LinkCache::Links* LinkCache::Find(const ObjectID& key) const
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : &found->second;
}

void LinkCache::Create(const ObjectID& key)
{
    m_entries.try_emplace(key);
}

// Keeps both maps in step: a key stands in m_holders[linked] exactly when its entry holds that id.
// Repeating a link only replaces its text, as the holder set takes a key once.
void LinkCache::Put(const ObjectID& key, const ObjectID& linked, const QString& text)
{
    m_entries[key][linked] = text;
    m_holders[linked].insert(key);
}

void LinkCache::PutIfCached(const ObjectID& key, const ObjectID& linked, const QString& text)
{
    if (Has(key))
        Put(key, linked, text);
}

// The entry stays even when its last link goes, since an empty entry means known to have no links.
// An emptied holder set is erased, so m_holders keeps no empty sets.
void LinkCache::Remove(const ObjectID& key, const ObjectID& linked)
{
    const auto entry = m_entries.find(key);
    if (entry != m_entries.end())
        entry->second.erase(linked);
    const auto holders = m_holders.find(linked);
    if (holders != m_holders.end())
    {
        holders->second.erase(key);
        if (holders->second.empty())
            m_holders.erase(holders);
    }
}

void LinkCache::RemoveEverywhere(const ObjectID& linked)
{
    const auto holders = m_holders.find(linked);
    if (holders == m_holders.end())
        return;
    // Only m_entries changes in this loop, so the holder set can be walked in place and erased
    // whole afterwards.
    for (const ObjectID& key : holders->second)
    {
        const auto entry = m_entries.find(key);
        if (entry != m_entries.end())
            entry->second.erase(linked);
    }
    m_holders.erase(holders);
}

void LinkCache::Drop(const ObjectID& key)
{
    const auto entry = m_entries.find(key);
    if (entry == m_entries.end())
        return;
    // The entry's links name the holder sets to clean, so this runs before the entry is erased.
    // With A linked to X and Y and B to X, dropping A leaves X held by B and removes Y's set.
    for (const auto& link : entry->second)
    {
        const auto holders = m_holders.find(link.first);
        if (holders == m_holders.end())
            continue;
        holders->second.erase(key);
        if (holders->second.empty())
            m_holders.erase(holders);
    }
    m_entries.erase(entry);
}

void LinkCache::DropHolding(const ObjectID& linked)
{
    const auto holders = m_holders.find(linked);
    if (holders == m_holders.end())
        return;
    // A copy is needed: Drop takes each key out of this same holder set and erases the set with
    // its last key, which would invalidate a walk over the original.
    const std::set<ObjectID, ObjectIDLess> keys = holders->second;
    for (const ObjectID& key : keys)
        Drop(key);
}

ObjectIDList LinkCache::List(const ObjectID& key) const
{
    ObjectIDList ids;
    if (const Links* links = Find(key))
        for (const auto& link : *links)
            ids.append(link.first);
    return ids;
}

void LinkCache::Clear()
{
    m_entries.clear();
    m_holders.clear();
}
