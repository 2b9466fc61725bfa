// The logging category of the window layer (see shared/foundation/Logging.h).
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(WindowLog, "shared.window")
