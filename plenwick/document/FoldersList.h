// FoldersList: the job file's folders in file order, with their id, GID and key indexes.
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/JobRecordList.h"

class Archive;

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

    /// Stores the name; unknown id: E_INVALIDARG.
    void SetName(const ObjectID& id, const QString& name);
    /// Stores the tab-joined tags text; unknown id: E_INVALIDARG.
    void SetTags(const ObjectID& id, const QString& tags);
    /// Replaces the detail values (shared); unknown id: E_INVALIDARG.
    void SetDetails(const ObjectID& id, const DetailsValues& values);
    /// Sets one value (an empty value removes it); unknown id: E_INVALIDARG.
    void SetDetail(const ObjectID& id, const QString& fieldKey, const VARIANT& value);
    /// Stores the exclude-online mask (not kept in the file); unknown id: E_INVALIDARG.
    void SetExcludeOnline(const ObjectID& id, int32_t mask);
    /// Derives and keeps the GID of a record that has none; unknown id: E_INVALIDARG.
    QByteArray GetGID(const ObjectID& id);

    /// One folder record: schema 0x0100 or 0x0200 (another major throws Archive::BadSchema),
    /// id, name, values, extra details, then key and tags (0x0200).
    static void ReadFolder(Archive& ar, FolderRecord& record);
    /// Writes 0x0200 when the key or the tags are not empty, else 0x0100; the GID and the
    /// exclude-online mask are not stored.
    static void WriteFolder(Archive& ar, const FolderRecord& record);
    /// As FamiliesList::Read.
    void Read(Archive& ar);
    void Write(Archive& ar) const;
};
