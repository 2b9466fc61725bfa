// The logging category of the match table.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(MatchTableLog, "plenwick.match.table")
