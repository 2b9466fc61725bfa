// The archive form that the families and folders lists share: the list record (schema 0x0100,
// the count, the records) and the head of their records (id, name, values, extra details,
// then key and tags from version 2).
#pragma once

#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ObjectID.h"

namespace record_archive
{
/// Reads a record's schema word and returns its major; one outside [1, highest] throws
/// Archive::BadSchema naming `source` and `line`.
inline int ReadVersion(Archive& ar, int highest, const char* source, int line)
{
    return doc_archive::ReadKnownSchema(ar, source, line, highest) >> 8;
}

/// Reads the head of a record of major `version`; key and tags are empty before version 2.
template <class Record> void ReadHead(Archive& ar, Record& record, int version)
{
    ObjectID::Read(ar, record.id);
    record.name = doc_archive::ReadString(ar);
    record.details.Read(ar);
    ReadDetails(ar, record.extraDetails);
    record.key.clear();
    record.tags.clear();
    if (version >= 2)
    {
        record.key = doc_archive::ReadString(ar);
        record.tags = doc_archive::ReadString(ar);
    }
}

/// True when the record needs version 2 or more for its head.
template <class Record> bool HeadNeedsVersion2(const Record& record)
{
    return !record.key.isEmpty() || !record.tags.isEmpty();
}

/// Writes the schema word `schema` and the head of a record of that version.
template <class Record> void WriteHead(Archive& ar, const Record& record, uint16_t schema)
{
    doc_archive::WriteSchema(ar, schema);
    ObjectID::Write(ar, record.id);
    doc_archive::WriteString(ar, record.name);
    record.details.Write(ar);
    WriteDetails(ar, record.extraDetails);
    if (schema >= 0x0200)
    {
        doc_archive::WriteString(ar, record.key);
        doc_archive::WriteString(ar, record.tags);
    }
}

/// Reads the list record into `list`: an unknown schema throws Archive::BadSchema (naming
/// `source` and `line`) and leaves the list as it was; otherwise the list is emptied and
/// `addRead()` reads and adds each record, so a failure keeps the records read before it.
template <class List, class AddRead>
void ReadList(Archive& ar, List& list, const char* source, int line, AddRead addRead)
{
    doc_archive::ReadKnownSchema(ar, source, line);
    list.Clear();
    const int32_t count = doc_archive::ReadInt32(ar);
    for (int32_t i = 0; i < count; ++i)
        addRead();
}

/// Writes the list record: schema 0x0100, the count and each record as `writeRecord` writes it.
template <class Records, class WriteRecord>
void WriteList(Archive& ar, const Records& records, WriteRecord writeRecord)
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, static_cast<int32_t>(records.size()));
    for (const auto& record : records)
        writeRecord(ar, record);
}
} // namespace record_archive
