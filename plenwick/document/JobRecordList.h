// JobRecordList: the shared core of the job file's object lists (subjects, families, folders):
// records in the order they were added, with id, GID, key and, where the list has one, label
// indexes.
#pragma once

#include "plenwick/document/CaseInsensitiveLess.h"
#include "plenwick/document/DocumentErrorsInternal.h"
#include "plenwick/document/ObjectID.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <utility>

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
/// until that record is removed.
template <typename T, bool kLabels, int kHandleLine, int kOrderLine> class JobRecordList
{
protected:
    using Records = std::list<T>;
    using IdIndex = std::map<ObjectID, typename Records::iterator, ObjectIDLess>;
    using GidIndex = std::map<QByteArray, typename Records::iterator, GidLess>;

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
                return *m_item;
            case 1:
                return *m_id->second;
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

    explicit JobRecordList(const char* source) : m_source(source) {}

    bool Contains(const ObjectID& id) const { return m_byId.count(id) != 0; }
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
        const auto it = key.isEmpty() ? m_byKey.end() : m_byKey.find(FoldedText(key));
        return it == m_byKey.end() ? ObjectID() : it->second->id;
    }
    /// Exact; empty id when none.
    ObjectID FindByGID(const QByteArray& gid) const
    {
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
        m_changed = true;
    }

protected:
    typename Records::iterator Find(const ObjectID& id, int line) const
    {
        const auto it = m_byId.find(id);
        if (it == m_byId.end())
            doc_errors::ThrowInvalidArg(m_source, line);
        return it->second;
    }

    /// Appends a copy and indexes it; an id already in the list throws E_INVALIDARG `line` and
    /// nothing changes (the id index is unique).
    typename Records::iterator AddRecord(T record, int line)
    {
        // One search of the id index: the slot is taken first and refused if it is held.
        const auto slot = m_byId.lower_bound(record.id);
        if (slot != m_byId.end() && !ObjectIDLess()(record.id, slot->first))
            doc_errors::ThrowInvalidArg(m_source, line);
        const auto item = m_records.insert(m_records.end(), std::move(record));
        m_byId.emplace_hint(slot, item->id, item);
        if (item->gid.isEmpty() && !item->id.IsEmpty())
            item->gid = GidToText(item->id);
        if (!item->gid.isEmpty())
            m_byGid.emplace(item->gid, item);
        IndexKey(item);
        if constexpr (kLabels)
            IndexLabel(item);
        m_changed = true;
        return item;
    }

    void RemoveRecord(typename Records::iterator item)
    {
        UnindexKey(item);
        if constexpr (kLabels)
            UnindexLabel(item);
        if (const auto gid = m_byGid.find(item->gid); gid != m_byGid.end() && gid->second == item)
            m_byGid.erase(gid);
        m_byId.erase(item->id);
        m_records.erase(item);
        m_changed = true;
    }

    void StoreKey(typename Records::iterator item, const QString& key)
    {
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

    void StoreLabel(typename Records::iterator item, const QString& label)
    {
        UnindexLabel(item);
        item->label = label;
        IndexLabel(item);
        m_changed = true;
    }

    ObjectIDList LabelMatches(const QString& label) const
    {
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
            next.m_valid = ++next.m_gid != m_byGid.end();
        return next;
    }

    const char* m_source;
    Records m_records;

private:
    void IndexKey(typename Records::iterator item)
    {
        if (!item->key.isEmpty())
            m_byKey.emplace(item->key, item); // keeps the entry of an equal key indexed before
    }

    // Drops this record's own key entry only; the next record in list order with an equal key
    // then takes the place, so no other record leaves the key index.
    void UnindexKey(typename Records::iterator item)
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

    void IndexLabel(typename Records::iterator item)
    {
        if (!item->label.isEmpty())
            m_byLabel.emplace(item->label, item);
    }

    void UnindexLabel(typename Records::iterator item)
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

    IdIndex m_byId;
    GidIndex m_byGid;
    std::map<FoldedText, typename Records::iterator, FoldedTextLess> m_byKey;
    std::multimap<FoldedText, typename Records::iterator, FoldedTextLess> m_byLabel;
    bool m_changed = false;
};
