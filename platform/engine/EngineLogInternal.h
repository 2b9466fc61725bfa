// The debug area of the imaging engine, for pw::DebugLine (platform/win/DebugLog.h).
#pragma once

#include "platform/win/DebugLog.h"

PW_DEBUG_AREA(kEngineLog, "platform.engine");
