// The logging category of the application shell's windows (see shared/foundation/Logging.h).
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(AppDialogsLog, "plenwick.app.dialogs")
