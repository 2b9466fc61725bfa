// The logging category of the export's element rendering.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(RenderBitmapLog, "plenwick.imaging.render")
