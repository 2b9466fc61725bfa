// The events that the application object fires to every listener of the program. The idle event
// is the one the owner-drawn controls listen for (IdleTimeEvent, shared/controls).
#pragma once

#include "shared/controls/OwnerCtlEvents.h"
#include "shared/foundation/Event.h"

#include <QString>

/// The main window is asked to close; a sink sets `cancel` to refuse.
class ExitingEvent : public Event
{
public:
    mutable bool cancel = false;
};

/// One switch of the command line, without its leading "/" or "-".
class CmdLineParamEvent : public Event
{
public:
    explicit CmdLineParamEvent(QString param) : param(std::move(param)) {}
    QString param;
};
