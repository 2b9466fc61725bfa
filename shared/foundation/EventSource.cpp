// Connection bookkeeping and re-entrant delivery of the event bus.
#include "shared/foundation/EventSource.h"

#include "shared/foundation/Event.h"
#include "shared/foundation/EventSink.h"
#include "shared/foundation/FoundationLog.h"

#include <algorithm>

EventSource::~EventSource()
{
    DisconnectAll();
}

void EventSource::Connect(EventSink* sink)
{
    if (!sink)
        return;
    m_sinks.push_back(sink);
    try
    {
        sink->m_sources.push_back(this);
    }
    catch (...)
    {
        m_sinks.pop_back();
        throw;
    }
    sink->OnConnect(this);
}

bool EventSource::Disconnect(EventSink* sink)
{
    if (!sink)
        return false;
    auto it = std::find(m_sinks.begin(), m_sinks.end(), sink);
    if (it == m_sinks.end())
        return false;
    sink->RemoveSource(this);
    // The sink's OnDisconnect may have changed the list: look the entry up again.
    it = std::find(m_sinks.begin(), m_sinks.end(), sink);
    if (it == m_sinks.end())
        return true;
    if (m_depth > 0)
    {
        // A delivery is walking the list by index: never shift entries under it.
        *it = nullptr;
        ++m_nulled;
    }
    else
    {
        m_sinks.erase(it);
    }
    return true;
}

void EventSource::Notify(const Event* event)
{
    ++m_depth;
    // The length is read again at every step, so sinks connected during the delivery are
    // reached in this same delivery.
    for (std::size_t i = 0; i < m_sinks.size(); ++i)
    {
        EventSink* sink = m_sinks[i];
        if (!sink)
            continue;
        try
        {
            sink->OnEvent(this, event);
        }
        catch (...)
        {
            // A failing listener must not keep the others from hearing the event.
            LogSwallowedException(FoundationLog(), "an event sink threw while hearing an event");
        }
    }
    --m_depth;
    if (m_depth == 0 && m_nulled != 0)
    {
        m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), nullptr), m_sinks.end());
        m_nulled = 0;
    }
}

void EventSource::DisconnectAll()
{
    for (std::size_t i = 0; i < m_sinks.size(); ++i)
    {
        EventSink* sink = m_sinks[i];
        if (!sink)
            continue;
        auto& sources = sink->m_sources;
        if (std::find(sources.begin(), sources.end(), this) != sources.end())
        {
            sink->OnDisconnect(this);
            auto again = std::find(sources.begin(), sources.end(), this);
            if (again != sources.end())
                sources.erase(again);
        }
        m_sinks[i] = nullptr;
        ++m_nulled;
    }
    if (m_depth == 0)
    {
        m_sinks.clear();
        m_nulled = 0;
    }
}

std::size_t EventSource::SinkCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_sinks.begin(), m_sinks.end(), [](EventSink* s) { return s != nullptr; }));
}

std::vector<EventSink*> EventSource::Sinks() const
{
    std::vector<EventSink*> result;
    for (EventSink* sink : m_sinks)
        if (sink)
            result.push_back(sink);
    return result;
}
