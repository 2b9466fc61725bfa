// The application's event source as the owner-drawn controls see it: the program installs its
// source here at start-up (so the controls do not link against the program), and fires the
// idle event through it on every idle pass.
#pragma once

#include "shared/foundation/Events.h"

/// Fired through the application's event source on every idle pass. A listener that still has
/// work sets the flag that asks for more idle time; the idle loop then runs the next pass at
/// once instead of waiting for input or the idle timer.
class IdleTimeEvent : public Event
{
public:
    explicit IdleTimeEvent(long count = 0) : m_count(count) {}

    long Count() const { return m_count; }
    /// Asks for another idle pass (listeners receive the event as const).
    void RequestMoreIdle() const { m_more = true; }
    bool MoreIdleRequested() const { return m_more; }

private:
    long m_count;
    mutable bool m_more = false;
};

/// The event source every owner-drawn control connects to when it is constructed.
class OwnerCtlEventSource
{
public:
    /// Installs the application's source (null: controls made from now on connect to none).
    static void Install(EventSource* source);
    static EventSource* Get();
};
