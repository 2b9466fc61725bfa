// Opening the school database of an export folder: the Access-format "school.mdb" when it is
// there and this build has a reader for it, else the SQLite "school.db".
#pragma once

#include <functional>
#include <memory>
#include <string>

class Db;

/// Opens an Access-format school database read-only (the Access reader installs one).
using AccessDbOpener = std::function<std::shared_ptr<Db>(const std::string& path)>;
/// Installs the Access reader's opener and returns the previous one (none at start).
AccessDbOpener SetAccessDbOpener(AccessDbOpener opener);

/// The database of `databaseFolder`: "school.mdb" (any spelling) through the Access opener
/// when both exist, else "school.db" (any spelling) through SQLite. Throws the Db errors.
std::shared_ptr<Db> OpenSchoolDatabase(const std::string& databaseFolder);
