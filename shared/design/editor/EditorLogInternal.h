// The logging category of the design editor.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(EditorLog, "shared.design.editor")
