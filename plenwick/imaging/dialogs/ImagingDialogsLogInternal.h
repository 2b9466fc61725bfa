// The logging category of the colour and image-adjustment dialogs.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(ImagingDialogsLog, "plenwick.imaging.dialogs")
