// The logging category of the programs' shell.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(ShellLog, "shared.shell")
