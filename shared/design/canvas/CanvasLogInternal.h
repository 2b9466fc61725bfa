// The logging category of the composite canvas.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(CanvasLog, "shared.design.canvas")
