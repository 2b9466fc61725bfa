/*
 * Chooses the reader for an export folder: the Access opener kept in one process-wide slot, or
 * SQLite when that slot is empty or no regular "school.mdb" is found.
 */
#include "folidex/window/SchoolDatabase.h"

#include "folidex/data/ExportFolder.h"
#include "folidex/data/SqliteDb.h"
#include "folidex/data/TempFile.h"

#include <filesystem>

namespace
{
AccessDbOpener& AccessOpener()
{
    static AccessDbOpener opener;
    return opener;
}
} // namespace

AccessDbOpener SetAccessDbOpener(AccessDbOpener opener)
{
    // The swap leaves the former opener in the parameter, ready to be returned.
    std::swap(AccessOpener(), opener);
    return opener;
}

std::shared_ptr<Db> OpenSchoolDatabase(const std::string& databaseFolder)
{
    const ExportFolder folder = FindExportFolder(databaseFolder);
    const std::string mdb = ResolveIgnoringCase(folder.databaseFolder, "school.mdb");
    std::error_code error;
    if (AccessOpener() && std::filesystem::is_regular_file(mdb, error))
        return AccessOpener()(mdb);
    auto db = std::make_shared<SqliteDb>();
    db->connect(folder.databasePath);
    return db;
}
