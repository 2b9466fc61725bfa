// GraphicsCache: the named cache of decoded graphics a document back end keeps, dropping the
// least recently used entry when full.
#pragma once

#include "platform/win/Types.h"
#include "shared/design/NamedGraphicValue.h"

#include <QString>

#include <cstdint>
#include <map>

/// Names are compared case-sensitively; a null name is the empty name.
class GraphicsCache
{
public:
    /// An empty cache of at most `capacity` entries (a capacity below 1 keeps nothing).
    explicit GraphicsCache(int capacity);

    int Capacity() const { return m_capacity; }
    std::size_t Size() const { return m_entries.size(); }

    /// Whether the name has an entry; not a use.
    bool Contains(const QString& name) const;
    /// The entry's value, marked as used now. The reference stays valid until the entry is
    /// overwritten, removed or evicted, so callers copy it. An absent name gives a shared empty
    /// value and creates no entry.
    const NamedGraphicValue& Find(const QString& name);
    /// The source time stored with the entry; zero for an absent name. Not a use.
    FILETIME GetExtra(const QString& name) const;
    /// Overwrites the name's entry, or adds one after dropping the least recently used entry
    /// when the cache is full. Either way the entry counts as used now.
    void Put(const QString& name, const NamedGraphicValue& value, FILETIME sourceTime = {});
    /// Removes the name's entry if there is one.
    void Remove(const QString& name);
    /// Removes every entry.
    void Clear();

private:
    struct Entry
    {
        NamedGraphicValue value;
        FILETIME sourceTime;
        uint64_t lastUse;
    };

    // Uses are stamped from a counter rather than a millisecond clock: two uses within one
    // tick keep their order, and no wrap of the clock can make an old entry look new.
    uint64_t NextUse() { return ++m_useClock; }

    std::map<QString, Entry> m_entries;
    int m_capacity;
    uint64_t m_useClock = 0;
};
