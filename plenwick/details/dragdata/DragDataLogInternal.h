// The logging category of the drag data of the Details mode.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(DetailsDragDataLog, "plenwick.details.dragdata")
