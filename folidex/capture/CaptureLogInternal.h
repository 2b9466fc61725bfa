// The debug area of the viewer's picture capture, for pw::DebugLine (platform/win/DebugLog.h).
#pragma once

#include "platform/win/DebugLog.h"

PW_DEBUG_AREA(kCaptureLog, "folidex.capture");
