// ItemsList: the job file's subjects in file order, with their id, GID, key, label and marked
// indexes.
#pragma once

#include "plenwick/document/CaseInsensitiveLess.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ObjectID.h"

#include <QByteArray>
#include <QString>

#include <list>
#include <map>
#include <set>

/// Lookups of an unknown id throw CMyException E_INVALIDARG naming "ItemsList". Records are
/// copied in and handed out by reference; a reference stays valid until that record is removed.
class ItemsList
{
    using Records = std::list<SubjectRecord>;
    using IdIndex = std::map<ObjectID, Records::iterator, ObjectIDLess>;

public:
    /// A walking position: order 0 is the list order, 1 the id order.
    class Position
    {
    public:
        bool IsValid() const { return m_valid; }
        int Order() const { return m_order; }
        /// The current record; an invalid position throws E_HANDLE, an unknown order
        /// E_UNEXPECTED.
        const SubjectRecord& Record() const;

    private:
        friend class ItemsList;
        bool m_valid = false;
        int m_order = 0;
        Records::const_iterator m_item;
        IdIndex::const_iterator m_id;
    };

    /// Appends a copy and indexes it: the id, the GID (made from a non-empty id when the record
    /// has none), a non-empty key unless an equal key (ignoring case) is indexed already, a
    /// non-empty label and the marked flag. A record whose id is already in the list throws
    /// E_INVALIDARG and nothing changes.
    void Add(const SubjectRecord& record);
    /// Removes the record from every index and from the list. When its key was the indexed one,
    /// the next subject in list order with an equal key takes its place, so no other subject
    /// drops out of the key index. Unknown id: E_INVALIDARG.
    void Remove(const ObjectID& id);
    const SubjectRecord& GetItem(const ObjectID& id) const;
    bool Contains(const ObjectID& id) const;
    int GetCount() const { return static_cast<int>(m_records.size()); }

    /// Changes the key and the key index the way Remove and Add do. Unknown id: E_INVALIDARG.
    void SetKey(const ObjectID& id, const QString& key);
    void SetLabel(const ObjectID& id, const QString& label);
    void SetFlag(const ObjectID& id, int value);
    /// An empty (VT_EMPTY) value removes the field's value; any other value sets it.
    void SetDetail(const ObjectID& id, const QString& fieldKey, const VARIANT& value);
    /// Replaces the detail values (shared with `values`).
    void SetDetails(const ObjectID& id, const DetailsValues& values);

    /// Empty id when none.
    ObjectID FindByGID(const QByteArray& gid) const;
    /// Compared ignoring case; empty id when none.
    ObjectID FindByKey(const QString& key) const;
    /// The subjects whose label equals `label` ignoring case, in the order they were indexed.
    ObjectIDList FindByLabel(const QString& label) const;
    /// The ids of the marked subjects, in id order.
    ObjectIDList GetMarked() const;

    /// Order 0 (list) or 1 (id); any other order throws E_INVALIDARG. Invalid when empty.
    Position Begin(int order) const;
    /// The following position in the same order (invalid past the end); an invalid position is
    /// returned unchanged, a position of an unknown order throws E_INVALIDARG.
    Position Next(const Position& position) const;

    void Clear();

private:
    Records::iterator Find(const ObjectID& id, int line);
    void IndexKey(Records::iterator item);
    void UnindexKey(Records::iterator item);
    void UnindexLabel(Records::iterator item);

    Records m_records;
    IdIndex m_byId;
    std::map<QByteArray, Records::iterator> m_byGid;
    std::map<QString, Records::iterator, CaseInsensitiveLess> m_byKey;
    std::multimap<QString, Records::iterator, CaseInsensitiveLess> m_byLabel;
    std::set<ObjectID, ObjectIDLess> m_marked;
};
