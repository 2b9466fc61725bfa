// FamiliesList: the archive form of a family record and of the families list.
#include "plenwick/document/FamiliesList.h"

#include "plenwick/document/JobRecordListArchive.h"

// Reads and writes family records in three schema versions, each adding to the one before, and the
// list around them. WriteFamily picks the lowest version that holds the record, and ReadFamily
// must take the fields in the same order.
void FamiliesList::ReadFamily(Archive& ar, FamilyRecord& record)
{
    const int version = record_archive::ReadVersion(ar, 3, "FamiliesList", 612);
    record_archive::ReadHead(ar, record, version);
    // Versions 1 and 2 carry neither field, so a reused record would otherwise keep old values.
    record.label.clear();
    record.flag = 0;
    if (version >= 3)
    {
        record.label = doc_archive::ReadString(ar);
        record.flag = doc_archive::ReadByte(ar);
    }
}

void FamiliesList::WriteFamily(Archive& ar, const FamilyRecord& record)
{
    // A flag of 1 with an empty label still gives 0x0300, and both fields are written.
    const bool version3 = !record.label.isEmpty() || record.flag != 0;
    const bool version2 = version3 || record_archive::HeadNeedsVersion2(record);
    record_archive::WriteHead(ar, record, version3 ? 0x0300 : version2 ? 0x0200 : 0x0100);
    if (version3)
    {
        doc_archive::WriteString(ar, record.label);
        doc_archive::WriteByte(ar, record.flag);
    }
}

void FamiliesList::Read(Archive& ar)
{
    ReadRecords(
        [&]
        {
            record_archive::ReadList(ar, *this, "FamiliesList", 648,
                                     [&]
                                     { AppendRead([&](FamilyRecord& record) { ReadFamily(ar, record); }); });
        },
        299, [](Item) {});
}

void FamiliesList::Write(Archive& ar) const
{
    record_archive::WriteList(ar, m_records, &WriteFamily);
}
