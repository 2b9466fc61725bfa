// The events that the application object fires to every listener of the program.
#pragma once

#include "shared/foundation/Event.h"

#include <QString>

/// Every idle pass; a sink sets `moreIdleTime` to ask for another pass.
class IdleTimeEvent : public Event
{
public:
    mutable bool moreIdleTime = false;
};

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
