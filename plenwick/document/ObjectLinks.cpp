// Link containers: lookups locate the ObjectID-order range, then match ids by exact text.
#include "plenwick/document/ObjectLinks.h"

#include "plenwick/document/DocumentArchive.h"

namespace
{
template <class Map> auto FindPair(Map& map, const ObjectID& key, const ObjectID& value)
{
    auto [it, end] = map.equal_range(key);
    for (; it != end; ++it)
        if (it->first == key && it->second == value)
            return it;
    return map.end();
}

template <class Map> ObjectIDList ValuesOf(const Map& map, const ObjectID& key)
{
    ObjectIDList result;
    auto [it, end] = map.equal_range(key);
    for (; it != end; ++it)
        if (it->first == key)
            result.append(it->second);
    return result;
}

// Exact-text lookup in a map with unique keys (equivalent ids of other text do not match).
template <class Map> auto FindExact(Map& map, const ObjectID& key)
{
    auto it = map.find(key);
    if (it != map.end() && !(it->first == key))
        return map.end();
    return it;
}

void ReadPairHeader(Archive& ar, const char* source, int line, int32_t& count)
{
    doc_archive::ReadKnownSchema(ar, source, line);
    count = doc_archive::ReadInt32(ar);
}

// True when `key` sorts after every key of the map: stored lists come in map order, so most
// entries read go at the end without a search.
template <class Map> bool AfterLast(const Map& map, const ObjectID& key)
{
    return map.empty() || ObjectIDLess()(map.rbegin()->first, key);
}

// Inserts at the upper bound of the key's range, as emplace does, with no search when the key
// is not before the last one.
template <class Map> void InsertLast(Map& map, const ObjectID& key, const ObjectID& value)
{
    if (!map.empty() && ObjectIDLess()(key, map.rbegin()->first))
        map.emplace(key, value);
    else
        map.emplace_hint(map.end(), key, value);
}

// Every distinct key with at least one entry, in ObjectID order.
template <class Map> ObjectIDList DistinctKeys(const Map& map)
{
    ObjectIDList result;
    ObjectIDLess less;
    qsizetype rangeStart = 0; // first entry of the run of keys equivalent in the order
    for (const auto& entry : map)
    {
        if (!result.isEmpty() && result.back() == entry.first)
            continue;
        if (result.isEmpty() || less(result.back(), entry.first))
            rangeStart = result.size();
        else if (result.indexOf(entry.first, rangeStart) >= 0)
            continue; // equivalent ids of other text may interleave in the multimap
        result.append(entry.first);
    }
    return result;
}

template <class Map> void WritePairs(Archive& ar, const Map& map)
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, static_cast<int32_t>(map.size()));
    for (const auto& [first, second] : map)
    {
        ObjectID::Write(ar, first);
        ObjectID::Write(ar, second);
    }
}
} // namespace

// ---- many to many

void ObjectLinksManyMany::Link(const ObjectID& source, const ObjectID& target)
{
    if (IsLinked(source, target))
        return;
    InsertLast(m_forward, source, target);
    InsertLast(m_reverse, target, source);
}

bool ObjectLinksManyMany::IsLinked(const ObjectID& source, const ObjectID& target) const
{
    return FindPair(m_forward, source, target) != m_forward.end();
}

void ObjectLinksManyMany::Unlink(const ObjectID& source, const ObjectID& target)
{
    if (auto it = FindPair(m_forward, source, target); it != m_forward.end())
        m_forward.erase(it);
    if (auto it = FindPair(m_reverse, target, source); it != m_reverse.end())
        m_reverse.erase(it);
}

void ObjectLinksManyMany::UnlinkSource(const ObjectID& source)
{
    const ObjectIDList targets = GetLinkedObjects(source);
    for (const ObjectID& target : targets)
        Unlink(source, target);
}

void ObjectLinksManyMany::UnlinkTarget(const ObjectID& target)
{
    const ObjectIDList sources = GetSources(target);
    for (const ObjectID& source : sources)
        Unlink(source, target);
}

ObjectIDList ObjectLinksManyMany::GetLinkedObjects(const ObjectID& source) const
{
    return ValuesOf(m_forward, source);
}

ObjectIDList ObjectLinksManyMany::GetSources(const ObjectID& target) const
{
    return ValuesOf(m_reverse, target);
}

ObjectIDList ObjectLinksManyMany::GetTargets() const
{
    return DistinctKeys(m_reverse);
}

ObjectIDList ObjectLinksManyMany::GetAllSources() const
{
    ObjectIDList result;
    for (const auto& entry : m_forward)
        result.append(entry.first);
    return result;
}

void ObjectLinksManyMany::Clear()
{
    m_forward.clear();
    m_reverse.clear();
}

void ObjectLinksManyMany::Read(Archive& ar)
{
    Clear();
    int32_t count = 0;
    ReadPairHeader(ar, "ObjectLinksManyMany", 160, count);
    for (int32_t i = 0; i < count; ++i)
    {
        ObjectID source, target;
        ObjectID::Read(ar, source);
        ObjectID::Read(ar, target);
        // The record holds each pair once; a repeated pair in a damaged file is kept once.
        if (AfterLast(m_forward, source))
        {
            m_forward.emplace_hint(m_forward.end(), source, target);
            InsertLast(m_reverse, target, source);
        }
        else
            Link(source, target);
    }
}

void ObjectLinksManyMany::Write(Archive& ar) const
{
    WritePairs(ar, m_forward);
}

// ---- one to many

void ObjectLinksOneMany::Link(const ObjectID& many, const ObjectID& one)
{
    auto it = FindExact(m_owners, many);
    if (it != m_owners.end())
    {
        if (it->second == one)
            return;
        Unlink(many);
    }
    else if (auto equivalent = m_owners.find(many); equivalent != m_owners.end())
    {
        // An id of other text but equal in the order holds the slot; the map keeps one.
        Unlink(equivalent->first);
    }
    m_owners.emplace(many, one);
    InsertLast(m_members, one, many);
}

void ObjectLinksOneMany::Unlink(const ObjectID& many)
{
    auto it = FindExact(m_owners, many);
    if (it == m_owners.end())
        return;
    if (auto member = FindPair(m_members, it->second, many); member != m_members.end())
        m_members.erase(member);
    m_owners.erase(it);
}

void ObjectLinksOneMany::UnlinkOne(const ObjectID& one)
{
    for (;;)
    {
        const ObjectIDList members = ValuesOf(m_members, one);
        if (members.isEmpty())
            return;
        const ObjectID many = members.front();
        if (auto owner = FindExact(m_owners, many); owner != m_owners.end())
            m_owners.erase(owner);
        if (auto member = FindPair(m_members, one, many); member != m_members.end())
            m_members.erase(member);
    }
}

ObjectID ObjectLinksOneMany::GetOne(const ObjectID& many) const
{
    auto it = FindExact(m_owners, many);
    return it == m_owners.end() ? ObjectID() : it->second;
}

bool ObjectLinksOneMany::IsLinked(const ObjectID& many) const
{
    return FindExact(m_owners, many) != m_owners.end();
}

ObjectIDList ObjectLinksOneMany::GetLinkedObjects(const ObjectID& one) const
{
    return ValuesOf(m_members, one);
}

ObjectIDList ObjectLinksOneMany::GetOnes() const
{
    return DistinctKeys(m_members);
}

void ObjectLinksOneMany::Clear()
{
    m_owners.clear();
    m_members.clear();
}

void ObjectLinksOneMany::Read(Archive& ar)
{
    Clear();
    int32_t count = 0;
    ReadPairHeader(ar, "ObjectLinksOneMany", 167, count);
    for (int32_t i = 0; i < count; ++i)
    {
        ObjectID many, one;
        ObjectID::Read(ar, many);
        ObjectID::Read(ar, one);
        // Link keeps both maps consistent when a damaged record names a member twice.
        if (AfterLast(m_owners, many))
        {
            m_owners.emplace_hint(m_owners.end(), many, one);
            InsertLast(m_members, one, many);
        }
        else
            Link(many, one);
    }
}

void ObjectLinksOneMany::Write(Archive& ar) const
{
    WritePairs(ar, m_owners);
}

// ---- one to one

void ObjectLinksOneOne::Link(const ObjectID& first, const ObjectID& second)
{
    m_byFirst[first] = second;
    m_bySecond[second] = first;
}

ObjectID ObjectLinksOneOne::GetSecond(const ObjectID& first) const
{
    auto it = FindExact(m_byFirst, first);
    return it == m_byFirst.end() ? ObjectID() : it->second;
}

ObjectID ObjectLinksOneOne::GetFirst(const ObjectID& second) const
{
    auto it = FindExact(m_bySecond, second);
    return it == m_bySecond.end() ? ObjectID() : it->second;
}

void ObjectLinksOneOne::RemoveFirst(const ObjectID& first)
{
    auto it = FindExact(m_byFirst, first);
    if (it == m_byFirst.end())
        return;
    if (auto back = FindExact(m_bySecond, it->second); back != m_bySecond.end())
        m_bySecond.erase(back);
    m_byFirst.erase(it);
}

void ObjectLinksOneOne::RemoveSecond(const ObjectID& second)
{
    auto it = FindExact(m_bySecond, second);
    if (it == m_bySecond.end())
        return;
    if (auto back = FindExact(m_byFirst, it->second); back != m_byFirst.end())
        m_byFirst.erase(back);
    m_bySecond.erase(it);
}

void ObjectLinksOneOne::Clear()
{
    m_byFirst.clear();
    m_bySecond.clear();
}

void ObjectLinksOneOne::Read(Archive& ar)
{
    Clear();
    int32_t count = 0;
    ReadPairHeader(ar, "ObjectLinksOneOne", 111, count);
    for (int32_t i = 0; i < count; ++i)
    {
        ObjectID first, second;
        ObjectID::Read(ar, first);
        ObjectID::Read(ar, second);
        Link(first, second);
    }
}

void ObjectLinksOneOne::Write(Archive& ar) const
{
    WritePairs(ar, m_byFirst);
}
