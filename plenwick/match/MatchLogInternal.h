// The logging category of the Match mode.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(MatchLog, "plenwick.match")
