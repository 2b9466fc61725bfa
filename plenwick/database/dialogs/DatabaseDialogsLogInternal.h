// The logging category of the database dialogs (see shared/foundation/Logging.h).
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(DatabaseDialogsLog, "plenwick.database.dialogs")
