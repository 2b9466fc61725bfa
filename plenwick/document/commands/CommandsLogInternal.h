// The logging category of the job commands.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(CommandsLog, "plenwick.document.commands")
