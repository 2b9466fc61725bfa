// The logging category of the design dialogs.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(DesignDialogsLog, "shared.design.dialogs")
