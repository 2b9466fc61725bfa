// The debug area of the phone upload, for pw::DebugLine (platform/win/DebugLog.h).
#pragma once

#include "platform/win/DebugLog.h"

PW_DEBUG_AREA(kMobileLog, "folidex.mobile");
