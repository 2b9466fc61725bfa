// The logging category of the job document.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(DocumentLog, "plenwick.document")
