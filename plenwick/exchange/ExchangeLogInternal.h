// The logging category of the subjects text import and export.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(ExchangeLog, "plenwick.exchange")
