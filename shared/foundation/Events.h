// The event bus: events, their sources and their sinks.
#pragma once

#include "shared/foundation/Event.h"
#include "shared/foundation/EventSink.h"
#include "shared/foundation/EventSource.h"
