// FoldersList: the archive form of a folder record and of the folders list.
#include "plenwick/document/FoldersList.h"

#include "plenwick/document/DocumentArchive.h"

void FoldersList::ReadFolder(Archive& ar, FolderRecord& record)
{
    const int version = doc_archive::ReadSchema(ar) >> 8;
    if (version < 1 || version > 2)
        doc_archive::ThrowBadSchema("FoldersList", 323);
    ObjectID::Read(ar, record.id);
    record.name = doc_archive::ReadString(ar);
    record.details.Read(ar);
    ReadDetails(ar, record.extraDetails);
    record.key.clear();
    record.tags.clear();
    record.excludeOnline = 0;
    if (version >= 2)
    {
        record.key = doc_archive::ReadString(ar);
        record.tags = doc_archive::ReadString(ar);
    }
}

void FoldersList::WriteFolder(Archive& ar, const FolderRecord& record)
{
    const bool version2 = !record.key.isEmpty() || !record.tags.isEmpty();
    doc_archive::WriteSchema(ar, version2 ? 0x0200 : 0x0100);
    ObjectID::Write(ar, record.id);
    doc_archive::WriteString(ar, record.name);
    record.details.Write(ar);
    WriteDetails(ar, record.extraDetails);
    if (version2)
    {
        doc_archive::WriteString(ar, record.key);
        doc_archive::WriteString(ar, record.tags);
    }
}

void FoldersList::Read(Archive& ar)
{
    if ((doc_archive::ReadSchema(ar) >> 8) != 1)
        doc_archive::ThrowBadSchema("FoldersList", 352);
    Clear();
    const int32_t count = doc_archive::ReadInt32(ar);
    for (int32_t i = 0; i < count; ++i)
    {
        FolderRecord record;
        ReadFolder(ar, record);
        Add(record);
    }
}

void FoldersList::Write(Archive& ar) const
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, GetCount());
    for (const FolderRecord& record : m_records)
        WriteFolder(ar, record);
}
