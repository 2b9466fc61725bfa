// EventSource: keeps the connected sinks and delivers events to them in connection order.
#pragma once

#include <cstddef>
#include <vector>

class Event;
class EventSink;

/// Base of every class that fires events. Delivery is synchronous on the caller's thread and
/// survives sinks that connect, disconnect, throw or are destroyed while it runs.
class EventSource
{
public:
    EventSource() = default;
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;
    /// Takes every connection down (each sink's OnDisconnect is called once per connection).
    virtual ~EventSource();

    /// Appends `sink` to this source's list and this source to the sink's list, then calls
    /// the sink's OnConnect. Connecting a pair twice makes two connections. On lack of memory
    /// throws std::bad_alloc and leaves both lists as they were.
    void Connect(EventSink* sink);
    /// Takes down one connection of `sink`; false (and nothing changed) for a null sink or one
    /// that is not connected.
    bool Disconnect(EventSink* sink);
    /// Delivers `event` to every connected sink; exceptions thrown by sinks are dropped.
    void Notify(const Event* event);
    /// Takes every connection of this source down.
    void DisconnectAll();

    /// The number of live connections (entries nulled during a delivery do not count).
    std::size_t SinkCount() const;
    /// The connected sinks in connection order (null entries skipped).
    std::vector<EventSink*> Sinks() const;

private:
    std::vector<EventSink*> m_sinks; // may hold null entries while a delivery runs
    int m_depth = 0;                 // deliveries of this source now running
    int m_nulled = 0;                // entries set to null that wait to be removed
};
