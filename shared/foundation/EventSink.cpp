// The listener side of the event bus: its list of sources and the disconnect on destruction.
#include "shared/foundation/EventSink.h"

#include "shared/foundation/EventSource.h"

#include <algorithm>

EventSink::~EventSink()
{
    while (!m_sources.empty())
    {
        EventSource* source = m_sources.front();
        if (!source->Disconnect(this))
        {
            // The source no longer lists this sink; drop the stale entry rather than loop.
            m_sources.erase(m_sources.begin());
        }
    }
}

void EventSink::OnConnect(EventSource*) {}

void EventSink::OnDisconnect(EventSource*) {}

int EventSink::OnEvent(EventSource*, const Event*)
{
    return 0;
}

bool EventSink::RemoveSource(EventSource* source)
{
    auto it = std::find(m_sources.begin(), m_sources.end(), source);
    if (it == m_sources.end())
        return false;
    OnDisconnect(source);
    it = std::find(m_sources.begin(), m_sources.end(), source);
    if (it != m_sources.end())
        m_sources.erase(it);
    return true;
}
