// The debug area of the text editing core, for pw::DebugLine (platform/win/DebugLog.h).
#pragma once

#include "platform/win/DebugLog.h"

PW_DEBUG_AREA(kTextEditLog, "shared.textedit");
