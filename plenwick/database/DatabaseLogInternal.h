// The logging category of the sql layer (see shared/foundation/Logging.h).
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(DatabaseLog, "plenwick.database")
