// The logging category of the Poses mode.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(PosesLog, "plenwick.match.poses")
