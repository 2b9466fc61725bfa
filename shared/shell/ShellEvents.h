// The events that a program's application object fires to every listener of the program.
#pragma once

#include "shared/foundation/Event.h"

/// The main window is asked to close; a sink sets `cancel` to refuse.
class ExitingEvent : public Event
{
public:
    mutable bool cancel = false;
};
