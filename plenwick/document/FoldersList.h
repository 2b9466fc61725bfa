// FoldersList: the job file's folders in file order, with their id, GID and key indexes.
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/JobRecordList.h"

/// Lookups of an unknown id throw CMyException E_INVALIDARG naming "FoldersList".
class FoldersList : public JobRecordList<FolderRecord, false, 74, 82>
{
public:
    FoldersList() : JobRecordList("FoldersList") {}

    /// Appends a copy and indexes it (id; GID, made from a non-empty id when missing; a
    /// non-empty key unless an equal key ignoring case is indexed already). An id already in the
    /// list throws E_INVALIDARG and nothing changes.
    void Add(const FolderRecord& record);
    /// Removes the folder from every index and the list; another folder with an equal key takes
    /// over its key-index place. Unknown id: E_INVALIDARG.
    void Remove(const ObjectID& id);
    const FolderRecord& GetRecord(const ObjectID& id) const;
    void SetKey(const ObjectID& id, const QString& key);

    /// Order 0 list order, 1 id order; any other order throws E_INVALIDARG.
    Position Begin(int order) const { return BeginAt(order, 1, 109); }
    Position Next(const Position& position) const { return NextOf(position, 1, 125); }
    /// The id at a position: invalid position E_HANDLE, unknown order E_UNEXPECTED.
    ObjectID CurrentId(const Position& position) const { return position.Record().id; }
};
