// Helpers shared by the sources of the database back end.
#pragma once

/// Throws CMyException E_NOTIMPL: "<operation> is not available for database jobs yet".
[[noreturn]] void NotYetInDatabase(const char* operation);

#include "plenwick/document/ObjectID.h"

namespace sql
{
class Result;
}

/// The id of the row the insert (or upsert with LAST_INSERT_ID(id)) of `result` gave, read
/// inside the unit of work that made it; throws when the server gave none.
ObjectID InsertedId(const sql::Result& result);

#include "shared/foundation/Logging.h"

/// The back end's logging category.
PW_LOGGING_CATEGORY(DatabaseBackEndLog, "plenwick.database.backend")
