// CObjectsSort: reset of the four sort keys; the numbering of a sort's text cache.
#include "plenwick/document/SortTextCache.h"

// Resets the sort keys and gives each distinct id text of a sort a number, its index in the
// cache's parallel lists; Item returns a known text's number and calls Add for a new one.
CObjectsSort::~CObjectsSort() = default;

void CObjectsSort::Reset()
{
    keys = {};
}

std::vector<SortItem> SortTextCache::Number(const ObjectIDSet& ids)
{
    std::vector<SortItem> items;
    items.reserve(ids.size());
    m_index.reserve(static_cast<int>(ids.size()));
    for (auto& slot : m_keys)
        slot.reserve(ids.size());
    for (auto& slot : m_texts)
        slot.reserve(ids.size());
    m_exists.reserve(ids.size());
    m_homes.reserve(ids.size());
    for (const ObjectID& id : ids)
        items.push_back(Item(id));
    return items;
}

SortItem SortTextCache::Item(const ObjectID& id)
{
    auto it = m_index.constFind(id.Text());
    if (it == m_index.constEnd())
        it = m_index.insert(id.Text(), Add());
    return {id, *it};
}

int SortTextCache::Add()
{
    // Taken before Item inserts the text: with two texts held, the new one gets 2, the index of
    // the entries appended below.
    const int index = m_index.size();
    for (auto& slot : m_keys)
        slot.emplace_back();
    for (auto& slot : m_texts)
        slot.emplace_back();
    m_exists.push_back(-1);
    m_homes.emplace_back();
    return index;
}
