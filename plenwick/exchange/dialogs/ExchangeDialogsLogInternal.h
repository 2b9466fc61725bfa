// The logging category of the import and export dialogs and commands.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(ExchangeDialogsLog, "plenwick.exchange.dialogs")
