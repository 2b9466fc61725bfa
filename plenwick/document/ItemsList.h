// ItemsList: the job file's subjects in file order, with their id, GID, key, label and marked
// indexes.
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/JobRecordList.h"

#include <set>
#include <vector>

class Archive;

/// Lookups of an unknown id throw CMyException E_INVALIDARG naming "ItemsList".
class ItemsList : public JobRecordList<SubjectRecord, true, 73, 81>
{
public:
    ItemsList() : JobRecordList("ItemsList") {}

    /// Appends a copy and indexes it: the id, the GID (made from a non-empty id when the record
    /// has none), a non-empty key unless an equal key (ignoring case) is indexed already, a
    /// non-empty label and the marked flag. A record whose id is already in the list throws
    /// E_INVALIDARG and nothing changes.
    void Add(SubjectRecord record);
    /// Adds the records in their order as Add one after another does: at a record whose id is
    /// in the list (or comes earlier in `records`) throws E_INVALIDARG, and the records before
    /// it stay added.
    void AddRecords(std::vector<SubjectRecord>&& records);
    /// Removes the record from every index and from the list. When its key was the indexed one,
    /// the next subject in list order with an equal key takes its place, so no other subject
    /// drops out of the key index. Unknown id: E_INVALIDARG.
    void Remove(const ObjectID& id);
    const SubjectRecord& GetItem(const ObjectID& id) const;

    /// Changes the key and the key index the way Remove and Add do. Unknown id: E_INVALIDARG.
    void SetKey(const ObjectID& id, const QString& key);
    void SetLabel(const ObjectID& id, const QString& label);
    void SetFlag(const ObjectID& id, int value);
    /// An empty (VT_EMPTY) value removes the field's value; any other value sets it.
    void SetDetail(const ObjectID& id, const QString& fieldKey, const VARIANT& value);
    /// Replaces the detail values (shared with `values`).
    void SetDetails(const ObjectID& id, const DetailsValues& values);

    /// The subjects whose label equals `label` ignoring case, in the order they were indexed.
    ObjectIDList FindByLabel(const QString& label) const { return LabelMatches(label); }
    /// The ids of the marked subjects, in id order.
    ObjectIDList GetMarked() const;

    /// Order 0 (list) or 1 (id); any other order throws E_INVALIDARG. Invalid when empty.
    Position Begin(int order) const { return BeginAt(order, 1, 108); }
    /// The following position in the same order (invalid past the end); an invalid position is
    /// returned unchanged, a position of an unknown order throws E_INVALIDARG.
    Position Next(const Position& position) const { return NextOf(position, 1, 124); }

    void Clear();

    /// Reads one subject record into `record`: an unknown schema throws Archive::BadSchema, a
    /// short record Archive::EndOfFile.
    static void ReadItem(Archive& ar, SubjectRecord& record);
    static void WriteItem(Archive& ar, const SubjectRecord& record);
    /// Reads the list record: an unknown schema throws Archive::BadSchema and leaves the list as
    /// it was; otherwise the list is emptied and each record read is added, so a failure keeps
    /// the records read before it. A repeated id throws E_INVALIDARG.
    void Read(Archive& ar);
    void Write(Archive& ar) const;

private:
    using MarkedSet = std::set<ObjectID, ObjectIDLess, NodeAllocator<ObjectID>>;

    NodePool m_markedNodes;
    MarkedSet m_marked{MarkedSet::allocator_type(m_markedNodes)};
};
