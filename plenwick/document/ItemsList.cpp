// ItemsList: the subjects of a job file and their lookup indexes.
#include "plenwick/document/ItemsList.h"

#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/JobRecordListArchive.h"

// Keeps the subjects of a job file: the base class holds the records and their id, GID, key and
// label indexes, while this class adds the set of marked ids and the archive format. Edits find
// the record by id first, so an unknown id throws before anything changes. The marked set follows
// the records: Add and Read insert an id only once its record is in the list, and Remove and Clear
// drop it. ReadItem and WriteItem must agree on the field order and the schema word.
void ItemsList::Add(SubjectRecord record)
{
    const auto item = AddRecord(std::move(record), 150);
    if (item->marked)
        m_marked.insert(item->id);
}

void ItemsList::AddRecords(std::vector<SubjectRecord>&& records)
{
    for (SubjectRecord& record : records)
        Add(std::move(record));
}

void ItemsList::Remove(const ObjectID& id)
{
    const auto item = Find(id, 417);
    // The mark goes first: RemoveRecord erases the record, and item->id cannot be read after that.
    m_marked.erase(item->id);
    RemoveRecord(item);
}

const SubjectRecord& ItemsList::GetItem(const ObjectID& id) const
{
    return WithGid(*Find(id, 150));
}

void ItemsList::SetKey(const ObjectID& id, const QString& key)
{
    StoreKey(Find(id, 176), key);
}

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
    // The set is emptied before this, as its nodes come from the pool.
    m_markedNodes.Release();
    JobRecordList::Clear();
}

void ItemsList::ReadItem(Archive& ar, SubjectRecord& record)
{
    const uint16_t schema = doc_archive::ReadKnownSchema(ar, "ItemsList", 490, 3);
    // The high byte is the version and the lowest bit the mark: 0x0201 is a marked record of
    // version 2.
    const int version = schema >> 8;
    record.marked = (schema & 1) != 0;
    ObjectID::Read(ar, record.id);
    record.label = doc_archive::ReadString(ar);
    record.details.Read(ar);
    ReadDetails(ar, record.extraDetails);
    // A version 1 record stores neither field, so values already in `record` must not survive.
    record.key.clear();
    record.flag = 0;
    if (version >= 2)
    {
        record.key = doc_archive::ReadString(ar);
        record.flag = doc_archive::ReadInt32(ar) & 1;
    }
    if (version == 3)
        doc_archive::ReadString(ar); // a text of that version that nothing uses
}

void ItemsList::WriteItem(Archive& ar, const SubjectRecord& record)
{
    // Without a key or flag, version 1 is enough, since ReadItem then sets the defaults itself.
    const bool version2 = !record.key.isEmpty() || record.flag != 0;
    doc_archive::WriteSchema(ar,
                             static_cast<uint16_t>((version2 ? 0x0200 : 0x0100) | (record.marked ? 1 : 0)));
    ObjectID::Write(ar, record.id);
    doc_archive::WriteString(ar, record.label);
    record.details.Write(ar);
    WriteDetails(ar, record.extraDetails);
    if (version2)
    {
        doc_archive::WriteString(ar, record.key);
        doc_archive::WriteInt32(ar, record.flag);
    }
}

void ItemsList::Read(Archive& ar)
{
    // Each record is read in its place in the list; the records read are indexed as Add
    // indexes each.
    ReadRecords(
        [&]
        {
            record_archive::ReadList(ar, *this, "ItemsList", 528,
                                     [&]
                                     { AppendRead([&](SubjectRecord& record) { ReadItem(ar, record); }); });
        },
        150,
        [&](Item item)
        {
            // Runs only for records that stay, so one refused for a repeated id leaves no mark.
            if (item->marked)
                m_marked.insert(item->id);
        });
}

void ItemsList::Write(Archive& ar) const
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, GetCount());
    for (const SubjectRecord& record : m_records)
        WriteItem(ar, record);
}
