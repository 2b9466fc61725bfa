// The debug area of the Win32 basics, for pw::DebugLine (platform/win/DebugLog.h).
#pragma once

#include "platform/win/DebugLog.h"

PW_DEBUG_AREA(kWinLog, "platform.win");
