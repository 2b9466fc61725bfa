// FamiliesList: the families of a job file and their lookup indexes.
#include "plenwick/document/FamiliesList.h"

// Edits family records found by id through the base list's Find, which throws for an unknown id
// before anything is changed. Key and label go through the base's store functions because they are
// indexed; name, tags and details are written straight into the record, so those setters must call
// SetChanged(true) themselves.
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
    return WithGid(*Find(id, 299));
}

void FamiliesList::SetKey(const ObjectID& id, const QString& key)
{
    StoreKey(Find(id, 318), key);
}

void FamiliesList::SetLabel(const ObjectID& id, const QString& label)
{
    StoreLabel(Find(id, 340), label);
}

void FamiliesList::SetName(const ObjectID& id, const QString& name)
{
    Find(id, 299)->name = name;
    SetChanged(true);
}

void FamiliesList::SetTags(const ObjectID& id, const QString& tags)
{
    Find(id, 299)->tags = tags;
    SetChanged(true);
}

void FamiliesList::SetDetails(const ObjectID& id, const DetailsValues& values)
{
    Find(id, 299)->details = values;
    SetChanged(true);
}

void FamiliesList::SetDetail(const ObjectID& id, const QString& fieldKey, const VARIANT& value)
{
    Find(id, 299)->details.SetValue(fieldKey, value);
    SetChanged(true);
}

QByteArray FamiliesList::GetGID(const ObjectID& id)
{
    // Returned by value, so the caller's bytes outlast a later removal of the record.
    return WithGid(*Find(id, 299)).gid;
}
