// FamiliesList: the job file's families in file order, with their id, GID, key and label
// indexes.
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/JobRecordList.h"

class Archive;

/// Lookups of an unknown id throw CMyException E_INVALIDARG naming "FamiliesList".
class FamiliesList : public JobRecordList<FamilyRecord, true, 212, 222>
{
public:
    FamiliesList() : JobRecordList("FamiliesList") {}

    /// Appends a copy and indexes it (id; GID, made from a non-empty id when missing; a
    /// non-empty key unless an equal key ignoring case is indexed already; a non-empty label).
    /// An id already in the list throws E_INVALIDARG and nothing changes.
    void Add(const FamilyRecord& record);
    /// Removes the family from every index and the list; another family with an equal key takes
    /// over its key-index place. Unknown id: E_INVALIDARG.
    void Remove(const ObjectID& id);
    const FamilyRecord& GetRecord(const ObjectID& id) const;
    void SetKey(const ObjectID& id, const QString& key);
    void SetLabel(const ObjectID& id, const QString& label);
    /// The families indexed under the label (ignoring case), in index order.
    ObjectIDList FindByLabel(const QString& label) const { return LabelMatches(label); }

    /// Order 0 list order, 1 id order, 2 GID order; any other order throws E_INVALIDARG.
    Position Begin(int order) const { return BeginAt(order, 2, 253); }
    Position Next(const Position& position) const { return NextOf(position, 2, 273); }
    /// The id at a position: invalid position E_HANDLE, unknown order E_UNEXPECTED.
    ObjectID CurrentId(const Position& position) const { return position.Record().id; }

    /// Stores the name; unknown id: E_INVALIDARG.
    void SetName(const ObjectID& id, const QString& name);
    /// Stores the tab-joined tags text; unknown id: E_INVALIDARG.
    void SetTags(const ObjectID& id, const QString& tags);
    /// Replaces the detail values (shared); unknown id: E_INVALIDARG.
    void SetDetails(const ObjectID& id, const DetailsValues& values);
    /// Sets one value (an empty value removes it); unknown id: E_INVALIDARG.
    void SetDetail(const ObjectID& id, const QString& fieldKey, const VARIANT& value);
    /// Derives and keeps the GID of a record that has none; unknown id: E_INVALIDARG.
    QByteArray GetGID(const ObjectID& id);

    /// One family record: schema 0x0100 to 0x0300 (another major throws Archive::BadSchema),
    /// id, name, values, extra details, then key and tags (0x0200 on), label and flag (0x0300).
    static void ReadFamily(Archive& ar, FamilyRecord& record);
    /// Writes the lowest schema that holds the record; the GID is not stored.
    static void WriteFamily(Archive& ar, const FamilyRecord& record);
    /// Reads the list record: an unknown schema throws Archive::BadSchema and leaves the list as
    /// it was; otherwise the list is emptied and each record read is added, so a failure keeps
    /// the records read before it.
    void Read(Archive& ar);
    void Write(Archive& ar) const;
};
