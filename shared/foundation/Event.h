// Event: the polymorphic base of every notification the event bus delivers.
#pragma once

/// Each kind of notification derives from Event and adds its payload. The code that fires an
/// event owns it; sinks must not keep the pointer after OnEvent returns.
class Event
{
public:
    Event() = default;
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
    virtual ~Event() = default;
};
