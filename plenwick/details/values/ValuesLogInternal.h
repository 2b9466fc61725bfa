// The logging category of the detail value helpers.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(ValuesLog, "plenwick.details.values")
