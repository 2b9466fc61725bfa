// FamiliesList: the families of a job file and their lookup indexes.
#include "plenwick/document/FamiliesList.h"

void FamiliesList::Add(const FamilyRecord& record)
{
    AddRecord(record, 299);
}

void FamiliesList::Remove(const ObjectID& id)
{
    RemoveRecord(Find(id, 530));
}

const FamilyRecord& FamiliesList::GetRecord(const ObjectID& id) const
{
    return *Find(id, 299);
}

void FamiliesList::SetKey(const ObjectID& id, const QString& key)
{
    StoreKey(Find(id, 318), key);
}

void FamiliesList::SetLabel(const ObjectID& id, const QString& label)
{
    StoreLabel(Find(id, 340), label);
}
