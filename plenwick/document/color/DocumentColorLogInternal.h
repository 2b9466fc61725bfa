// The logging category of the job's colour cache.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(DocumentColorLog, "plenwick.document.color")
