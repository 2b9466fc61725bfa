// The logging category of the render devices.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(RenderLog, "shared.imaging.render")
