// CShellApp: what the application objects of the programs share: the program-wide event source,
// the Qt event loop with its idle processing (IdleTimeEvent, then the 250 ms idle timer re-armed)
// and the exit question (ExitingEvent). Each program derives its own start-up and shut-down.
#pragma once

#include "shared/foundation/EventSource.h"
#include "shared/window/WinDefs.h"

#include <QString>
#include <QStringList>

class Event;

class CShellApp : public EventSource
{
public:
    ~CShellApp() override = default;

    /// Runs the event loop, then ExitInstance; the loop's exit code, or ExitInstance's when the
    /// loop answered 0.
    int Run();
    /// Lets the event loop process what is pending once; TRUE.
    BOOL PumpMessage();
    /// One idle pass: fires IdleTimeEvent and re-arms the 250 ms idle timer; true when a sink
    /// asked for more idle time.
    bool OnIdle(long count);
    /// Shut-down after the event loop; the program's exit code.
    virtual int ExitInstance() = 0;

    /// Delivers `event` to every sink connected to the application.
    void FireEvent(const Event& event);
    /// Fires ExitingEvent; true when no sink refused.
    bool CanExit();

    /// For each switch among the program's arguments (after the program name), in order: the
    /// messages already queued are dispatched, then CmdLineParamEvent fires with the switch
    /// without its "-" or "/".
    void FireCommandLineSwitches(const QStringList& arguments);
    /// "-x" and "/x" are switches; on Linux an argument that starts with "/" and holds another
    /// "/" is an absolute path, not a switch.
    static bool IsSwitch(const QString& argument);
};
