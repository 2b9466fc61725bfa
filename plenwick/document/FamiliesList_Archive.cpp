// FamiliesList: the archive form of a family record and of the families list.
#include "plenwick/document/FamiliesList.h"

#include "plenwick/document/DocumentArchive.h"

void FamiliesList::ReadFamily(Archive& ar, FamilyRecord& record)
{
    const int version = doc_archive::ReadSchema(ar) >> 8;
    if (version < 1 || version > 3)
        doc_archive::ThrowBadSchema("FamiliesList", 612);
    ObjectID::Read(ar, record.id);
    record.name = doc_archive::ReadString(ar);
    record.details.Read(ar);
    ReadDetails(ar, record.extraDetails);
    record.key.clear();
    record.tags.clear();
    record.label.clear();
    record.flag = 0;
    if (version >= 2)
    {
        record.key = doc_archive::ReadString(ar);
        record.tags = doc_archive::ReadString(ar);
    }
    if (version >= 3)
    {
        record.label = doc_archive::ReadString(ar);
        record.flag = doc_archive::ReadByte(ar);
    }
}

void FamiliesList::WriteFamily(Archive& ar, const FamilyRecord& record)
{
    const bool version3 = !record.label.isEmpty() || record.flag != 0;
    const bool version2 = version3 || !record.key.isEmpty() || !record.tags.isEmpty();
    doc_archive::WriteSchema(ar, version3 ? 0x0300 : version2 ? 0x0200 : 0x0100);
    ObjectID::Write(ar, record.id);
    doc_archive::WriteString(ar, record.name);
    record.details.Write(ar);
    WriteDetails(ar, record.extraDetails);
    if (version2)
    {
        doc_archive::WriteString(ar, record.key);
        doc_archive::WriteString(ar, record.tags);
    }
    if (version3)
    {
        doc_archive::WriteString(ar, record.label);
        doc_archive::WriteByte(ar, record.flag);
    }
}

void FamiliesList::Read(Archive& ar)
{
    if ((doc_archive::ReadSchema(ar) >> 8) != 1)
        doc_archive::ThrowBadSchema("FamiliesList", 648);
    Clear();
    const int32_t count = doc_archive::ReadInt32(ar);
    for (int32_t i = 0; i < count; ++i)
    {
        FamilyRecord record;
        ReadFamily(ar, record);
        Add(record);
    }
}

void FamiliesList::Write(Archive& ar) const
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, GetCount());
    for (const FamilyRecord& record : m_records)
        WriteFamily(ar, record);
}
