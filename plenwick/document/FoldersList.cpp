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
    return *Find(id, 151);
}

void FoldersList::SetKey(const ObjectID& id, const QString& key)
{
    StoreKey(Find(id, 151), key);
}
