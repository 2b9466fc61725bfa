// The school database of an export folder as the viewer opens it at start-up: the Access-format
// "school.mdb" of older exports when the folder holds one (read-only; it wins over "school.db"
// when both are there), else the SQLite "school.db".
#pragma once

#include "folidex/data/Db.h"
#include "folidex/data/ExportFolder.h"

#include <memory>

/// Connects the export's database (`ExportFolder::accessDatabasePath` when that file exists,
/// else `ExportFolder::databasePath`); throws the errors of `Mdb::connect` or
/// `SqliteDb::connect`.
std::shared_ptr<Db> OpenSchoolDatabase(const ExportFolder& folder);
std::shared_ptr<Db> OpenSchoolDatabase(const std::string& databaseFolder);
