// MaskImageCache lookups, least-recently-used eviction and removal.
#include "plenwick/document/MaskImageCache.h"

#include <algorithm>

// A negative capacity becomes 0, so the cast to std::size_t in Put cannot turn it into a huge
// limit.
MaskImageCache::MaskImageCache(int capacity) : m_capacity(std::max(capacity, 0)) {}

bool MaskImageCache::Contains(const QString& id, int rotation) const
{
    return m_entries.count(Key(id, rotation)) != 0;
}

BitmapPtr MaskImageCache::Get(const QString& id, int rotation)
{
    const auto it = m_entries.find(Key(id, rotation));
    if (it == m_entries.end())
        return {};
    it->second.lastUse = NextUse();
    return it->second.bitmap;
}

void MaskImageCache::Put(const QString& id, int rotation, const BitmapPtr& bitmap)
{
    const Key key(id, rotation);
    const auto it = m_entries.find(key);
    // Handled before the capacity tests, so replacing a bitmap in a full cache evicts nothing.
    if (it != m_entries.end())
    {
        it->second.bitmap = bitmap;
        it->second.lastUse = NextUse();
        return;
    }
    // Without this return, an empty map would count as full and its end iterator would be erased.
    if (m_capacity == 0)
        return;
    if (m_entries.size() >= static_cast<std::size_t>(m_capacity))
    {
        // Linear scan for the smallest stamp. With capacity 2, A stamped 1 and B stamped 2, Get(A)
        // restamps A as 3, so the next new key drops B.
        const auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                             [](const auto& a, const auto& b)
                                             { return a.second.lastUse < b.second.lastUse; });
        m_entries.erase(oldest);
    }
    m_entries.emplace(key, Entry{bitmap, NextUse()});
}

void MaskImageCache::RemoveName(const QString& id)
{
    m_entries.erase(Key(id, 0));
}
