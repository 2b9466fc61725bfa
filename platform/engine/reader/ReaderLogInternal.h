// The debug area of the image-file reader, for pw::DebugLine (platform/win/DebugLog.h).
#pragma once

#include "platform/win/DebugLog.h"

PW_DEBUG_AREA(kReaderLog, "platform.engine.reader");
