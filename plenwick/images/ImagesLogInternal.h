// The logging category of the Images mode.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(ImagesLog, "plenwick.images")
