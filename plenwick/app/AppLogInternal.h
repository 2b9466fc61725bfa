// The logging category of the main program (see shared/foundation/Logging.h).
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(AppLog, "plenwick.app")
