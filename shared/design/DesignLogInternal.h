// The logging category of the design library.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(DesignLog, "shared.design")
