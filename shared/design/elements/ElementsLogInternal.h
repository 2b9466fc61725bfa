// The logging category of the design elements' drawing.
#pragma once

#include "shared/foundation/Logging.h"

PW_LOGGING_CATEGORY(ElementsLog, "shared.design.elements")
