// The debug area of the colour-management settings, for pw::DebugLine (platform/win/DebugLog.h).
#pragma once

#include "platform/win/DebugLog.h"

PW_DEBUG_AREA(kIcmLog, "platform.icm");
