// The logging category of the imaging records.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(ImagingLog, "shared.imaging")
