// The debug area of the viewer's printing model, for pw::DebugLine (platform/win/DebugLog.h).
#pragma once

#include "platform/win/DebugLog.h"

PW_DEBUG_AREA(kPrintingLog, "folidex.printing");
