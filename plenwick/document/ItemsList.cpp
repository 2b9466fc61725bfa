// ItemsList: the subjects of a job file and their lookup indexes.
#include "plenwick/document/ItemsList.h"

#include "plenwick/document/DocumentArchive.h"

#include <cstring>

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
    JobRecordList::Clear();
}

void ItemsList::ReadItem(Archive& ar, SubjectRecord& record)
{
    const uint16_t schema = doc_archive::ReadKnownSchema(ar, "ItemsList", 490, 3);
    const int version = schema >> 8;
    record.marked = (schema & 1) != 0;
    ObjectID::Read(ar, record.id);
    record.label = doc_archive::ReadString(ar);
    record.details.Read(ar);
    ReadDetails(ar, record.extraDetails);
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

namespace
{
// A walk over the bytes of a record as the archive's encodings lay them out; every step checks
// the bytes it takes are there.
class RecordSkim
{
public:
    RecordSkim(const uint8_t* bytes, size_t size, size_t at) : m_bytes(bytes), m_size(size), m_at(at) {}

    size_t At() const { return m_at; }

    bool Take(uint64_t count)
    {
        if (count > m_size - m_at)
            return false;
        m_at += static_cast<size_t>(count);
        return true;
    }
    bool Word(uint16_t& value) { return Fixed(&value, 2); }
    bool Dword(uint32_t& value) { return Fixed(&value, 4); }
    /// A schema word of a major from 1 to `highest`; its major in `major`.
    bool Schema(int highest, int& major)
    {
        uint16_t schema = 0;
        if (!Word(schema))
            return false;
        major = schema >> 8;
        return major >= 1 && major <= highest;
    }
    bool Schema()
    {
        int major = 0;
        return Schema(1, major);
    }
    /// A length prefix: 1, 3 or 7 bytes, or the UTF-16 marker FF FE FF (`unicode`).
    bool Length(uint64_t& length, bool& unicode)
    {
        uint8_t first = 0;
        if (!Fixed(&first, 1))
            return false;
        unicode = false;
        length = first;
        if (first != 0xFF)
            return true;
        uint16_t second = 0;
        if (!Word(second))
            return false;
        length = second;
        if (second == 0xFFFE)
            unicode = true;
        else if (second == 0xFFFF)
        {
            uint32_t longer = 0;
            if (!Dword(longer))
                return false;
            length = longer;
        }
        return true;
    }
    bool String()
    {
        uint64_t length = 0;
        bool unicode = false;
        if (!Length(length, unicode))
            return false;
        if (!unicode)
            return Take(length);
        bool again = false;
        return Length(length, again) && !again && Take(2 * length);
    }
    bool Id() { return Schema() && String(); }
    /// A VARIANT of a type whose stored form is its type word and a fixed width, or a text.
    bool Variant()
    {
        uint16_t vt = 0;
        if (!Word(vt))
            return false;
        switch (vt)
        {
        case VT_EMPTY:
        case VT_NULL:
            return true;
        case VT_UI1:
            return Take(1);
        case VT_I2:
        case VT_BOOL:
            return Take(2);
        case VT_I4:
        case VT_R4:
        case VT_ERROR:
            return Take(4);
        case VT_R8:
        case VT_DATE:
        case VT_CY:
            return Take(8);
        case VT_BSTR:
        {
            uint32_t bytes = 0;
            return Dword(bytes) && Take(bytes);
        }
        default:
            return false;
        }
    }
    /// A DetailsValues record.
    bool Values()
    {
        uint32_t count = 0;
        if (!Schema() || !Dword(count))
            return false;
        for (int32_t i = 0; i < static_cast<int32_t>(count); ++i)
        {
            if (!Id() || !Variant())
                return false;
        }
        return true;
    }
    /// A Details record without fields.
    bool ExtraDetails()
    {
        uint32_t fields = 0;
        return Schema() && Schema() && Dword(fields) && static_cast<int32_t>(fields) <= 0 && Values();
    }

private:
    bool Fixed(void* value, size_t count)
    {
        if (count > m_size - m_at)
            return false;
        std::memcpy(value, m_bytes + m_at, count);
        m_at += count;
        return true;
    }

    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at;
};
} // namespace

bool ItemsList::SkimItem(const uint8_t* bytes, size_t size, size_t& at)
{
    if (at > size)
        return false;
    RecordSkim skim(bytes, size, at);
    int version = 0;
    if (!skim.Schema(3, version) || !skim.Id() || !skim.String() || !skim.Values() || !skim.ExtraDetails())
        return false;
    if (version >= 2 && (!skim.String() || !skim.Take(4)))
        return false;
    if (version == 3 && !skim.String())
        return false;
    at = skim.At();
    return true;
}

void ItemsList::WriteItem(Archive& ar, const SubjectRecord& record)
{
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
    doc_archive::ReadKnownSchema(ar, "ItemsList", 528);
    Clear();
    const int32_t count = doc_archive::ReadInt32(ar);
    for (int32_t i = 0; i < count; ++i)
    {
        SubjectRecord record;
        ReadItem(ar, record);
        Add(std::move(record));
    }
}

void ItemsList::Write(Archive& ar) const
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, GetCount());
    for (const SubjectRecord& record : m_records)
        WriteItem(ar, record);
}
