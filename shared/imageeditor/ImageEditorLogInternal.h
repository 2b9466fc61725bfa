// The logging category of the external image editor launcher (see shared/foundation/Logging.h).
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(ImageEditorLog, "shared.imageeditor")
