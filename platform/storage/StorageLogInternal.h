// The debug area of the compound files, for pw::DebugLine (platform/win/DebugLog.h).
#pragma once

#include "platform/win/DebugLog.h"

PW_DEBUG_AREA(kStorageLog, "platform.storage");
