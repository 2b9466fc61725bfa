// The logging category of the controls (see shared/foundation/Logging.h).
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(ControlsLog, "shared.controls")
