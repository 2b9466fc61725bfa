// Helpers shared by the sources of the database back end.
#pragma once

/// Throws CMyException E_NOTIMPL: "<operation> is not available for database jobs yet".
[[noreturn]] void NotYetInDatabase(const char* operation);

#include "shared/foundation/Logging.h"

/// The back end's logging category.
PW_LOGGING_CATEGORY(DatabaseBackEndLog, "plenwick.database.backend")
