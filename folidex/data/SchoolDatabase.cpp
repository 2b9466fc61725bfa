/*
 * Picks the back end by whether the Access file can be found on disk, and returns it connected.
 */
#include "folidex/data/SchoolDatabase.h"

#include "folidex/data/Mdb.h"
#include "folidex/data/SqliteDb.h"

#include <sys/stat.h>

std::shared_ptr<Db> OpenSchoolDatabase(const ExportFolder& folder)
{
    struct stat st;
    // Any failure of stat, not just a missing file, leads on to the SQLite file.
    if (!folder.accessDatabasePath.empty() && ::stat(folder.accessDatabasePath.c_str(), &st) == 0)
    {
        auto db = std::make_shared<Mdb>();
        db->connect(folder.accessDatabasePath.c_str(), true);
        return db;
    }
    auto db = std::make_shared<SqliteDb>();
    db->connect(folder.databasePath);
    return db;
}

std::shared_ptr<Db> OpenSchoolDatabase(const std::string& databaseFolder)
{
    return OpenSchoolDatabase(FindExportFolder(databaseFolder));
}
