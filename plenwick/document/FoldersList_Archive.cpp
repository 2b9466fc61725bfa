// FoldersList: the archive form of a folder record and of the folders list.
#include "plenwick/document/FoldersList.h"

#include "plenwick/document/JobRecordListArchive.h"

void FoldersList::ReadFolder(Archive& ar, FolderRecord& record)
{
    const int version = record_archive::ReadVersion(ar, 2, "FoldersList", 323);
    record_archive::ReadHead(ar, record, version);
    // The record does not contain the mask, so it is reset here; otherwise a record object used
    // again would keep its old one.
    record.excludeOnline = 0;
}

void FoldersList::WriteFolder(Archive& ar, const FolderRecord& record)
{
    // The version is chosen for each folder, so one list can hold both forms and ReadFolder has to
    // read the version every time.
    record_archive::WriteHead(ar, record, record_archive::HeadNeedsVersion2(record) ? 0x0200 : 0x0100);
}

void FoldersList::Read(Archive& ar)
{
    // The reading is passed down as nested callbacks: ReadList calls the inner one, which has
    // AppendRead fill a new record through ReadFolder. The last callback is empty because folders
    // need no further work per item.
    ReadRecords(
        [&]
        {
            record_archive::ReadList(ar, *this, "FoldersList", 352,
                                     [&]
                                     { AppendRead([&](FolderRecord& record) { ReadFolder(ar, record); }); });
        },
        151, [](Item) {});
}

void FoldersList::Write(Archive& ar) const
{
    record_archive::WriteList(ar, m_records, &WriteFolder);
}
