// The logging category of the Details mode.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(DetailsPagesLog, "plenwick.details.pages")
