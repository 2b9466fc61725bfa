// The logging category of the barcode decoder (see shared/foundation/Logging.h).
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(BarcodeLog, "plenwick.app.barcode")
