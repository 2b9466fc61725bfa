// JobRecordList: the shared core of the job file's object lists (subjects, families, folders):
// records in the order they were added, with id, GID, key and, where the list has one, label
// indexes. The id index follows every change (the records of a list record read go in at its
// end, sorted, in one go); the GID, key and label indexes take in the records added since they
// were last used when they are next needed, in bulk, and a record's GID made from its id is
// worked out when it is first asked for. The nodes of the records and of the
// indexes come from pools that the list owns.
#pragma once

#include "plenwick/document/CaseInsensitiveLess.h"
#include "plenwick/document/DocumentErrorsInternal.h"
#include "plenwick/document/NodePool.h"
#include "plenwick/document/ObjectID.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <utility>
#include <vector>

/// QByteArray's byte order, compared inline (GIDs are short texts compared many times at load).
struct GidLess
{
    bool operator()(const QByteArray& a, const QByteArray& b) const
    {
        const int c =
            std::memcmp(a.constData(), b.constData(), static_cast<size_t>(std::min(a.size(), b.size())));
        return c != 0 ? c < 0 : a.size() < b.size();
    }
};

/// `T` has `id`, `gid` and `key` members, and `label` when `kLabels` is true. Errors are
/// CMyException naming `source` with the line the caller gives. A record reference stays valid
/// until that record is removed. The indexes brought up to date by const lookups make even
/// const use single-threaded. A list is neither copied nor moved: its indexes point into its
/// own records.
template <typename T, bool kLabels, int kHandleLine, int kOrderLine> class JobRecordList
{
protected:
    using Records = std::list<T, NodeAllocator<T>>;
    using Item = typename Records::iterator;
    template <class Key, class Less>
    using PooledMap = std::map<Key, Item, Less, NodeAllocator<std::pair<const Key, Item>>>;
    using IdIndex = PooledMap<ObjectID, ObjectIDLess>;
    using GidIndex = PooledMap<QByteArray, GidLess>;
    using KeyIndex = PooledMap<FoldedText, FoldedTextLess>;
    using LabelIndex =
        std::multimap<FoldedText, Item, FoldedTextLess, NodeAllocator<std::pair<const FoldedText, Item>>>;

public:
    /// A walking position: order 0 the list order, 1 the id order, 2 the GID order.
    class Position
    {
    public:
        bool IsValid() const { return m_valid; }
        int Order() const { return m_order; }
        /// The current record: an invalid position throws E_HANDLE, an unknown order
        /// E_UNEXPECTED.
        const T& Record() const
        {
            if (!m_valid)
                doc_errors::ThrowHandle(m_source, kHandleLine);
            switch (m_order)
            {
            case 0:
                return WithGid(*m_item);
            case 1:
                return WithGid(*m_id->second);
            case 2:
                return *m_gid->second;
            default:
                doc_errors::ThrowUnexpected(m_source, kOrderLine);
            }
        }

    private:
        friend class JobRecordList;
        const char* m_source = "";
        bool m_valid = false;
        int m_order = 0;
        typename Records::const_iterator m_item;
        typename IdIndex::const_iterator m_id;
        typename GidIndex::const_iterator m_gid;
    };

    /// Answers Contains for ids asked mostly in ascending ObjectID order (the order the link
    /// tables visit their links in): each is found by stepping on from the one asked before,
    /// any other by a search. Valid while the list is unchanged.
    class IdWalk
    {
    public:
        bool Contains(const ObjectID& id)
        {
            const ObjectIDLess less;
            const auto end = m_index->end();
            if (m_at == end || !less(m_at->first, id))
            {
                // Not after the id ahead: its place unless the id is not after the one before.
                if (m_before != end && !less(m_before->first, id))
                    Seek(id);
            }
            else
            {
                for (int steps = 0;; ++steps)
                {
                    if (steps == 8)
                    {
                        Seek(id);
                        break;
                    }
                    m_before = m_at++;
                    if (m_at == end || !less(m_at->first, id))
                        break;
                }
            }
            return m_at != end && !less(id, m_at->first);
        }

    private:
        friend class JobRecordList;
        explicit IdWalk(const IdIndex& index) : m_index(&index), m_at(index.begin()), m_before(index.end()) {}
        void Seek(const ObjectID& id)
        {
            m_at = m_index->lower_bound(id);
            m_before = m_at == m_index->begin() ? m_index->end() : std::prev(m_at);
        }
        const IdIndex* m_index;
        // The first id not less than the one asked before, and the id before it (the end when
        // there is none).
        typename IdIndex::const_iterator m_at;
        typename IdIndex::const_iterator m_before;
    };

    explicit JobRecordList(const char* source) : m_source(source) {}
    JobRecordList(const JobRecordList&) = delete;
    JobRecordList& operator=(const JobRecordList&) = delete;

    bool Contains(const ObjectID& id) const { return m_byId.count(id) != 0; }
    IdWalk WalkIds() const { return IdWalk(m_byId); }
    int GetCount() const { return static_cast<int>(m_records.size()); }
    /// The ids in list order.
    ObjectIDList GetIds() const
    {
        ObjectIDList ids;
        ids.reserve(GetCount());
        for (const T& record : m_records)
            ids.append(record.id);
        return ids;
    }
    /// Set by every change of the list.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

    /// Compared ignoring case; empty id when none (or for an empty key).
    ObjectID FindByKey(const QString& key) const
    {
        CatchUpKeys();
        const auto it = key.isEmpty() ? m_byKey.end() : m_byKey.find(FoldedText(key));
        return it == m_byKey.end() ? ObjectID() : it->second->id;
    }
    /// Exact; empty id when none.
    ObjectID FindByGID(const QByteArray& gid) const
    {
        CatchUpGids();
        const auto it = m_byGid.find(gid);
        return it == m_byGid.end() ? ObjectID() : it->second->id;
    }

    void Clear()
    {
        m_byLabel.clear();
        m_byKey.clear();
        m_byGid.clear();
        m_byId.clear();
        m_records.clear();
        m_labelNodes.Release();
        m_keyNodes.Release();
        m_gidNodes.Release();
        m_idNodes.Release();
        m_recordNodes.Release();
        m_gidsFrom = m_keysFrom = m_labelsFrom = m_appended = End();
        m_changed = true;
    }

protected:
    /// The record of `id`; an unknown id throws E_INVALIDARG `line`.
    Item Find(const ObjectID& id, int line) const
    {
        const auto it = m_byId.find(id);
        if (it == m_byId.end())
            doc_errors::ThrowInvalidArg(m_source, line);
        return it->second;
    }

    /// Appends a copy and indexes its id; an id already in the list throws E_INVALIDARG `line`
    /// and nothing changes (the id index is unique). The other indexes take the record in when
    /// they are next used.
    Item AddRecord(T record, int line)
    {
        return IndexAdded(m_records.insert(m_records.end(), std::move(record)), line);
    }

    /// Reads the records of a list: `readAll()` appends each record with AppendRead, and the
    /// ids of the records appended are indexed then, in bulk, also when `readAll` throws. The
    /// outcome is the one of AddRecord for each record in turn: at the first record whose id
    /// the list holds already, that record and the records after it are taken away and
    /// E_INVALIDARG `line` is thrown (in place of what `readAll` threw). `kept(item)` is called
    /// for each appended record that stays, in list order.
    template <class ReadAll, class Kept> void ReadRecords(ReadAll readAll, int line, Kept kept)
    {
        try
        {
            readAll();
        }
        catch (...)
        {
            IndexAppended(line, kept);
            throw;
        }
        IndexAppended(line, kept);
    }

    /// Within ReadRecords, on a list emptied by Clear: appends the record that `fill` fills in,
    /// in its place at the end of the list, unindexed; when `fill` throws, the record is taken
    /// away again.
    template <class Fill> void AppendRead(Fill fill)
    {
        const auto item = m_records.emplace(m_records.end());
        try
        {
            fill(*item);
        }
        catch (...)
        {
            m_records.erase(item);
            throw;
        }
        if (m_appended == End())
            m_appended = item;
    }

    /// The record with its GID: one that has none is given the GID made from its id.
    static const T& WithGid(const T& record)
    {
        if (record.gid.isEmpty() && !record.id.IsEmpty())
            const_cast<T&>(record).gid = GidToText(record.id); // records are never const objects
        return record;
    }

    void RemoveRecord(Item item)
    {
        CatchUpGids();
        CatchUpKeys();
        CatchUpLabels();
        UnindexKey(item);
        if constexpr (kLabels)
            UnindexLabel(item);
        if (const auto gid = m_byGid.find(item->gid); gid != m_byGid.end() && gid->second == item)
            m_byGid.erase(gid);
        m_byId.erase(item->id);
        m_records.erase(item); // every index is up to date: no catching up starts at `item`
        m_changed = true;
    }

    void StoreKey(Item item, const QString& key)
    {
        CatchUpKeys();
        m_changed = true;
        if (!item->key.isEmpty() && item->key.compare(key, Qt::CaseInsensitive) == 0)
        {
            item->key = key; // only the case changes: the record keeps its place in the index
            return;
        }
        UnindexKey(item);
        item->key = key;
        IndexKey(item);
        m_changed = true;
    }

    void StoreLabel(Item item, const QString& label)
    {
        CatchUpLabels();
        UnindexLabel(item);
        item->label = label;
        IndexLabel(item);
        m_changed = true;
    }

    ObjectIDList LabelMatches(const QString& label) const
    {
        CatchUpLabels();
        ObjectIDList ids;
        const auto [first, last] = m_byLabel.equal_range(FoldedText(label));
        for (auto it = first; it != last; ++it)
            ids.append(it->second->id);
        return ids;
    }

    Position BeginAt(int order, int lastOrder, int line) const
    {
        if (order < 0 || order > lastOrder)
            doc_errors::ThrowInvalidArg(m_source, line);
        if (order == 2)
            CatchUpGids();
        Position position;
        position.m_source = m_source;
        position.m_order = order;
        position.m_item = m_records.begin();
        position.m_id = m_byId.begin();
        position.m_gid = m_byGid.begin();
        position.m_valid = order == 2 ? !m_byGid.empty() : !m_records.empty();
        return position;
    }

    Position NextOf(const Position& position, int lastOrder, int line) const
    {
        if (position.m_order < 0 || position.m_order > lastOrder)
            doc_errors::ThrowInvalidArg(m_source, line);
        Position next = position;
        if (!next.m_valid)
            return next;
        if (next.m_order == 0)
            next.m_valid = ++next.m_item != m_records.end();
        else if (next.m_order == 1)
            next.m_valid = ++next.m_id != m_byId.end();
        else
        {
            CatchUpGids(); // a record added since keeps its place in the walk
            next.m_valid = ++next.m_gid != m_byGid.end();
        }
        return next;
    }

    const char* m_source;
    NodePool m_recordNodes;
    Records m_records{typename Records::allocator_type(m_recordNodes)};

private:
    // The end of the list as a position the catching up can start from.
    Item End() const { return const_cast<Records&>(m_records).end(); }

    // Indexes the id of the record just appended, which is taken away again when its id is held
    // already (E_INVALIDARG `line`) or the index cannot take it.
    Item IndexAdded(Item item, int line)
    {
        // Ids mostly come in ascending order: one comparison with the last then places the
        // entry, and any other id takes one search for its slot, refused if it is held.
        const ObjectID& id = item->id;
        auto slot = m_byId.end();
        if (!m_byId.empty() && !ObjectIDLess()(std::prev(slot)->first, id))
        {
            slot = m_byId.lower_bound(id);
            if (slot != m_byId.end() && !ObjectIDLess()(id, slot->first))
            {
                m_records.erase(item);
                doc_errors::ThrowInvalidArg(m_source, line);
            }
        }
        try
        {
            m_byId.emplace_hint(slot, id, item);
        }
        catch (...)
        {
            m_records.erase(item);
            throw;
        }
        NoteAdded(item);
        return item;
    }

    // Records from `first` on were added: the lazy indexes take them in from there when they
    // next catch up, unless they already start earlier.
    void NoteAdded(Item first)
    {
        if (m_gidsFrom == End())
            m_gidsFrom = first;
        if (m_keysFrom == End())
            m_keysFrom = first;
        if constexpr (kLabels)
        {
            if (m_labelsFrom == End())
                m_labelsFrom = first;
        }
        m_changed = true;
    }

    // The ids of the records from m_appended on go into the id index, which is empty, as
    // IndexAdded takes them in one after another (see ReadRecords).
    template <class Kept> void IndexAppended(int line, Kept& kept)
    {
        const Item first = m_appended;
        m_appended = End();
        if (first == End())
            return;
        Item end;
        try
        {
            end = IndexInBulk(first);
        }
        catch (...)
        {
            // The index cannot take them: none of the records stays.
            m_byId.clear();
            m_records.erase(first, End());
            throw;
        }
        const bool repeated = end != End();
        m_records.erase(end, End()); // the first record is never a repeat
        NoteAdded(first);
        for (Item item = first; item != End(); ++item)
            kept(item);
        if (repeated)
            doc_errors::ThrowInvalidArg(m_source, line);
    }

    // A record of IndexInBulk: its id's order key (different keys order as the ids do) and its
    // place in list order.
    struct Appended
    {
        uint64_t order;
        uint64_t position;
    };

    // Sorts by order key, stably: a least significant digit first radix sort over the bytes in
    // which the keys differ (the keys of texts differ in few of them), free of the mispredicted
    // branches of a comparison sort.
    static void SortByOrderKey(std::vector<Appended>& entries)
    {
        const size_t count = entries.size();
        if (count < 2)
            return;
        uint64_t differ = 0;
        for (const Appended& entry : entries)
            differ |= entry.order ^ entries[0].order;
        std::vector<Appended> scratch;
        for (int shift = 0; shift < 64; shift += 8)
        {
            if (((differ >> shift) & 0xFF) == 0)
                continue;
            if (scratch.empty())
                scratch.resize(count);
            size_t starts[256] = {};
            for (const Appended& entry : entries)
                ++starts[(entry.order >> shift) & 0xFF];
            size_t at = 0;
            for (size_t& start : starts)
                at += std::exchange(start, at);
            for (const Appended& entry : entries)
                scratch[starts[(entry.order >> shift) & 0xFF]++] = entry;
            entries.swap(scratch);
        }
    }

    // Puts the ids of the records from `first` to the end into the empty id index, up to the
    // first record whose id repeats one before it, which it returns (the end when none does):
    // sorted in an array, then appended to the index in their order.
    Item IndexInBulk(Item first)
    {
        std::vector<Item> items; // in list order
        std::vector<Appended> sorted;
        items.reserve(m_records.size());
        sorted.reserve(m_records.size());
        for (Item item = first; item != End(); ++item)
        {
            sorted.push_back({ObjectIDLess::OrderKey(item->id), items.size()});
            items.push_back(item);
        }
        const ObjectIDLess less;
        const auto idOf = [&](const Appended& entry) -> const ObjectID& { return items[entry.position]->id; };
        // By order key first, keeping list order among equal keys; then each run of equal keys
        // (rare among texts, which differ in their first units) goes by the ids themselves.
        SortByOrderKey(sorted);
        for (size_t i = 0; i < sorted.size();)
        {
            size_t end = i + 1;
            while (end < sorted.size() && sorted[end].order == sorted[i].order)
                ++end;
            if (end - i > 1)
                std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(i),
                          sorted.begin() + static_cast<std::ptrdiff_t>(end),
                          [&](const Appended& a, const Appended& b)
                          {
                              if (less(idOf(a), idOf(b)))
                                  return true;
                              return !less(idOf(b), idOf(a)) && a.position < b.position;
                          });
            i = end;
        }
        // Equivalent ids follow each other, the first of them in list order first.
        size_t repeated = items.size(); // the position of the first record whose id repeats
        for (size_t i = 1; i < sorted.size(); ++i)
            if (sorted[i].position < repeated && sorted[i - 1].order == sorted[i].order &&
                !less(idOf(sorted[i - 1]), idOf(sorted[i])))
                repeated = sorted[i].position;
        for (const Appended& entry : sorted)
            if (entry.position < repeated)
                m_byId.emplace_hint(m_byId.end(), idOf(entry), items[entry.position]);
        return repeated < items.size() ? items[repeated] : End();
    }

    // Brings an index up to date: the records from `from` to the end of the list are indexed
    // as AddRecord indexed each in turn before. An empty index is built in bulk from the
    // records sorted by their index key (stable, so list order among equal keys).
    template <typename Index, typename KeyOf>
    void CatchUp(Index& index, Item& from, bool unique, KeyOf keyOf) const
    {
        if (from == End())
            return;
        if (!index.empty())
        {
            for (auto item = from; item != m_records.end(); ++item)
                if (const auto* key = keyOf(*item))
                    index.emplace(*key, item);
        }
        else
        {
            using Key = typename Index::key_type;
            std::vector<std::pair<Key, Item>> entries;
            for (auto item = from; item != m_records.end(); ++item)
                if (const auto* key = keyOf(*item))
                    entries.emplace_back(*key, item);
            const auto less = index.key_comp();
            std::stable_sort(entries.begin(), entries.end(),
                             [&](const auto& a, const auto& b) { return less(a.first, b.first); });
            for (size_t i = 0; i < entries.size(); ++i)
            {
                // A unique index keeps the first of equal keys, as emplace does.
                if (unique && i > 0 && !less(entries[i - 1].first, entries[i].first))
                    continue;
                index.emplace_hint(index.end(), std::move(entries[i].first), entries[i].second);
            }
        }
        from = End();
    }

    void CatchUpGids() const
    {
        CatchUp(m_byGid, m_gidsFrom, true,
                [](const T& record) -> const QByteArray*
                {
                    const QByteArray& gid = WithGid(record).gid;
                    return gid.isEmpty() ? nullptr : &gid;
                });
    }

    void CatchUpKeys() const
    {
        CatchUp(m_byKey, m_keysFrom, true,
                [](const T& record) { return record.key.isEmpty() ? nullptr : &record.key; });
    }

    void CatchUpLabels() const
    {
        if constexpr (kLabels)
            CatchUp(m_byLabel, m_labelsFrom, false,
                    [](const T& record) { return record.label.isEmpty() ? nullptr : &record.label; });
    }

    void IndexKey(Item item)
    {
        if (!item->key.isEmpty())
            m_byKey.emplace(item->key, item); // keeps the entry of an equal key indexed before
    }

    // Drops this record's own key entry only; the next record in list order with an equal key
    // then takes the place, so no other record leaves the key index.
    void UnindexKey(Item item)
    {
        if (item->key.isEmpty())
            return;
        const auto entry = m_byKey.find(FoldedText(item->key));
        if (entry == m_byKey.end() || entry->second != item)
            return;
        m_byKey.erase(entry);
        for (auto other = m_records.begin(); other != m_records.end(); ++other)
        {
            if (other != item && !other->key.isEmpty() &&
                other->key.compare(item->key, Qt::CaseInsensitive) == 0)
            {
                m_byKey.emplace(other->key, other);
                return;
            }
        }
    }

    void IndexLabel(Item item)
    {
        if (!item->label.isEmpty())
            m_byLabel.emplace(item->label, item);
    }

    void UnindexLabel(Item item)
    {
        if (item->label.isEmpty())
            return;
        const auto [first, last] = m_byLabel.equal_range(FoldedText(item->label));
        for (auto it = first; it != last; ++it)
        {
            if (it->second == item)
            {
                m_byLabel.erase(it);
                return;
            }
        }
    }

    NodePool m_idNodes;
    IdIndex m_byId{typename IdIndex::allocator_type(m_idNodes)};
    // The GID, key and label indexes hold the records before their `...From` record (the end
    // of the list when they hold every record).
    mutable NodePool m_gidNodes;
    mutable GidIndex m_byGid{typename GidIndex::allocator_type(m_gidNodes)};
    mutable NodePool m_keyNodes;
    mutable KeyIndex m_byKey{typename KeyIndex::allocator_type(m_keyNodes)};
    mutable NodePool m_labelNodes;
    mutable LabelIndex m_byLabel{typename LabelIndex::allocator_type(m_labelNodes)};
    mutable Item m_gidsFrom = End();
    mutable Item m_keysFrom = End();
    mutable Item m_labelsFrom = End();
    Item m_appended = End(); // the first record appended by AppendRead and not indexed yet
    bool m_changed = false;
};
