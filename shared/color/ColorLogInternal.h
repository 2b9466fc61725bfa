// The logging category of colour management.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(ColorLog, "shared.color")
