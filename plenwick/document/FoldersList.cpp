// FoldersList: the folders of a job file and their lookup indexes.
#include "plenwick/document/FoldersList.h"

void FoldersList::Add(const FolderRecord& record)
{
    AddRecord(record, 151);
}

void FoldersList::Remove(const ObjectID& id)
{
    RemoveRecord(Find(id, 262));
}

const FolderRecord& FoldersList::GetRecord(const ObjectID& id) const
{
    // Goes through WithGid, as GetGID does, so the record handed out has its GID filled in.
    return WithGid(*Find(id, 151));
}

void FoldersList::SetKey(const ObjectID& id, const QString& key)
{
    // The key is an indexed field, so it is stored through StoreKey and not assigned directly as
    // the name and tags are.
    StoreKey(Find(id, 151), key);
}

void FoldersList::SetName(const ObjectID& id, const QString& name)
{
    Find(id, 151)->name = name;
    // Reached only when Find succeeded: an unknown id throws first and does not mark the list as
    // changed.
    SetChanged(true);
}

void FoldersList::SetTags(const ObjectID& id, const QString& tags)
{
    Find(id, 151)->tags = tags;
    SetChanged(true);
}

void FoldersList::SetDetails(const ObjectID& id, const DetailsValues& values)
{
    Find(id, 151)->details = values;
    SetChanged(true);
}

void FoldersList::SetDetail(const ObjectID& id, const QString& fieldKey, const VARIANT& value)
{
    // Changes one value inside the record's details, where SetDetails replaces them all.
    Find(id, 151)->details.SetValue(fieldKey, value);
    SetChanged(true);
}

void FoldersList::SetExcludeOnline(const ObjectID& id, int32_t mask)
{
    Find(id, 151)->excludeOnline = mask;
    SetChanged(true);
}

QByteArray FoldersList::GetGID(const ObjectID& id)
{
    return WithGid(*Find(id, 151)).gid;
}
