// GraphicsCache lookups, least-recently-used eviction and removal.
#include "shared/design/GraphicsCache.h"

#include <algorithm>

// Raising a negative capacity to 0 also keeps the cast to size_t in Put from turning it into a
// huge limit.
GraphicsCache::GraphicsCache(int capacity) : m_capacity(std::max(capacity, 0)) {}

bool GraphicsCache::Contains(const QString& name) const
{
    return m_entries.find(name) != m_entries.end();
}

const NamedGraphicValue& GraphicsCache::Find(const QString& name)
{
    static const NamedGraphicValue empty;
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        return empty;
    it->second.lastUse = NextUse();
    return it->second.value;
}

FILETIME GraphicsCache::GetExtra(const QString& name) const
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? FILETIME{} : it->second.sourceTime;
}

void GraphicsCache::Put(const QString& name, const NamedGraphicValue& value, FILETIME sourceTime)
{
    const auto it = m_entries.find(name);
    if (it != m_entries.end())
    {
        // The new Entry is complete before the old one is overwritten, so `value` may refer to
        // this entry's own value. Nothing is evicted, as the size stays the same.
        it->second = Entry{value, sourceTime, NextUse()};
        return;
    }
    if (m_capacity == 0)
        return;
    // Copied first: `value` may be the value of the entry about to be evicted.
    Entry entry{value, sourceTime, 0};
    if (m_entries.size() >= static_cast<std::size_t>(m_capacity))
    {
        // The map is ordered by name, so the oldest stamp takes a full scan. With capacity 2, Put
        // A (1), Put B (2) and Find A (3), a Put of C evicts B and stamps C with 4.
        const auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                             [](const auto& a, const auto& b)
                                             { return a.second.lastUse < b.second.lastUse; });
        m_entries.erase(oldest);
    }
    entry.lastUse = NextUse();
    m_entries.emplace(name, std::move(entry));
}

void GraphicsCache::Remove(const QString& name)
{
    m_entries.erase(name);
}

void GraphicsCache::Clear()
{
    m_entries.clear();
}
