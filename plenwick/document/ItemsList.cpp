// ItemsList: the subjects of a job file and their lookup indexes.
#include "plenwick/document/ItemsList.h"

void ItemsList::Add(const SubjectRecord& record)
{
    const auto item = AddRecord(record, 150);
    if (item->marked)
        m_marked.insert(item->id);
}

void ItemsList::Remove(const ObjectID& id)
{
    const auto item = Find(id, 417);
    m_marked.erase(item->id);
    RemoveRecord(item);
}

const SubjectRecord& ItemsList::GetItem(const ObjectID& id) const { return *Find(id, 150); }

void ItemsList::SetKey(const ObjectID& id, const QString& key) { StoreKey(Find(id, 176), key); }

void ItemsList::SetLabel(const ObjectID& id, const QString& label)
{
    StoreLabel(Find(id, 198), label);
}

void ItemsList::SetFlag(const ObjectID& id, int value)
{
    Find(id, 150)->flag = value;
    SetChanged(true);
}

void ItemsList::SetDetail(const ObjectID& id, const QString& fieldKey, const VARIANT& value)
{
    const auto item = Find(id, 150);
    if (value.vt == VT_EMPTY)
        item->details.RemoveValue(fieldKey);
    else
        item->details.SetValue(fieldKey, value);
    SetChanged(true);
}

void ItemsList::SetDetails(const ObjectID& id, const DetailsValues& values)
{
    Find(id, 150)->details = values;
    SetChanged(true);
}

ObjectIDList ItemsList::GetMarked() const
{
    ObjectIDList ids;
    for (const ObjectID& id : m_marked)
        ids.append(id);
    return ids;
}

void ItemsList::Clear()
{
    m_marked.clear();
    JobRecordList::Clear();
}
