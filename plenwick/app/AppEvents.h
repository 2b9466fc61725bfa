// The events that the application object fires to every listener of the program. The idle event
// is the one the owner-drawn controls listen for (IdleTimeEvent, shared/controls).
#pragma once

#include "shared/controls/OwnerCtlEvents.h"
#include "shared/foundation/Event.h"
#include "shared/shell/CommandLineEvents.h"
#include "shared/shell/ShellEvents.h"

#include <QString>
