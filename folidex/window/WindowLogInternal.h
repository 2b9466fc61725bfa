// The debug area of the viewer's windows, for pw::DebugLine (platform/win/DebugLog.h).
#pragma once

#include "platform/win/DebugLog.h"

PW_DEBUG_AREA(kWindowLog, "folidex.window");
