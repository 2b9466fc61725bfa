// MaskImageCache: decoded mask bitmaps of a back end by (mask id, quarter turns).
#pragma once

#include "plenwick/document/DocumentTypes.h"

#include <QString>

#include <cstdint>
#include <map>
#include <utility>

/// Holds one reference to each bitmap. When full, a new entry replaces the least recently
/// used one. Main thread only.
class MaskImageCache
{
public:
    /// An empty cache of at most `capacity` entries (a capacity below 1 keeps nothing).
    explicit MaskImageCache(int capacity);

    int Capacity() const { return m_capacity; }
    std::size_t Size() const { return m_entries.size(); }

    /// Whether (id, rotation) has an entry; not a use.
    bool Contains(const QString& id, int rotation) const;
    /// The entry's bitmap with a reference for the caller, marked as used now; null when
    /// the key has no entry.
    BitmapPtr Get(const QString& id, int rotation);
    /// Stores the bitmap under the key, replacing the bitmap of a cached key, or adding an
    /// entry after dropping the least recently used one when the cache is full. Either way
    /// the entry counts as used now.
    void Put(const QString& id, int rotation, const BitmapPtr& bitmap);
    /// Whether the unturned entry (rotation 0) of the id is cached.
    bool ContainsName(const QString& id) const { return Contains(id, 0); }
    /// Removes the unturned entry of the id; its turned copies stay.
    void RemoveName(const QString& id);
    /// Releases every bitmap.
    void Clear() { m_entries.clear(); }

private:
    // The id compares by exact text (QString's operator<), then the rotation.
    using Key = std::pair<QString, int>;
    struct Entry
    {
        BitmapPtr bitmap;
        uint64_t lastUse;
    };

    // Uses are stamped from a counter rather than a millisecond clock: puts within one tick
    // keep their order, the cache never grows past its capacity, and no wrap of a 32-bit
    // clock can make an old entry look new.
    uint64_t NextUse() { return ++m_useClock; }

    std::map<Key, Entry> m_entries;
    int m_capacity;
    uint64_t m_useClock = 0;
};
