// The logging category of the foundation.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(FoundationLog, "shared.foundation")
