// The command-line event that the application fires to every listener of the program, one per
// switch; the modes' views act on the switches they know ("FI..." selects images).
#pragma once

#include "shared/foundation/Event.h"

#include <QString>

/// One switch of the command line, without its leading "/" or "-".
class CmdLineParamEvent : public Event
{
public:
    explicit CmdLineParamEvent(QString param) : param(std::move(param)) {}
    QString param;
};
