// EventSink: the base of every class that listens to event sources.
#pragma once

#include <vector>

class Event;
class EventSource;

/// Base of listeners. The destructor disconnects the sink from every source; because that runs
/// in the base destructor, only the base OnDisconnect is called then.
class EventSink
{
public:
    EventSink() = default;
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;
    virtual ~EventSink();

    /// Called after a connection to `source` is made.
    virtual void OnConnect(EventSource* source);
    /// Called when the connection to `source` is taken down, while it is still listed.
    virtual void OnDisconnect(EventSource* source);
    /// The delivery of `event` from `source`; the result is not used.
    virtual int OnEvent(EventSource* source, const Event* event);

    /// Calls OnDisconnect and removes the first entry of `source`; false when not connected.
    bool RemoveSource(EventSource* source);

    /// The sources this sink is connected to, in connection order.
    const std::vector<EventSource*>& Sources() const { return m_sources; }

private:
    friend class EventSource;
    std::vector<EventSource*> m_sources;
};
