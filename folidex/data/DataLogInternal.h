// The debug area of the viewer's data layer, for pw::DebugLine (platform/win/DebugLog.h).
#pragma once

#include "platform/win/DebugLog.h"

PW_DEBUG_AREA(kDataLog, "folidex.data");
