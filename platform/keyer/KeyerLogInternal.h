// The debug area of the chroma keyer, for pw::DebugLine (platform/win/DebugLog.h).
#pragma once

#include "platform/win/DebugLog.h"

PW_DEBUG_AREA(kKeyerLog, "platform.keyer");
