// A sink for the tests that records the events delivered to it, in delivery order.
#pragma once

#include "shared/foundation/Event.h"
#include "shared/foundation/EventSink.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <typeinfo>
#include <utility>

namespace testsupport
{
/// The class name of a type as the tests write it: "ImageAddedEvent".
QString TypeName(const std::type_info& type);

/// The class name of the event's own type.
inline QString EventName(const Event& event)
{
    return TypeName(typeid(event));
}

/// The class name of the event type E.
template <class E> QString EventName()
{
    return TypeName(typeid(E));
}

/// What a recorder writes of an event; no text leaves the event out.
using EventDescriber = std::function<std::optional<QString>(const Event&)>;

/// A describer that writes `describe(event)` for the events of kind E and leaves out the others.
template <class E, class F> EventDescriber EventsOf(F describe)
{
    return [describe](const Event& event) -> std::optional<QString>
    {
        if (const auto* wanted = dynamic_cast<const E*>(&event))
            return describe(*wanted);
        return std::nullopt;
    };
}

/// Records what `describe` writes of every event delivered to it (by default the event's class
/// name) into `names`, or into the list `shared` points at, which several recorders write in
/// turn. `action` runs once, at the next delivery, after its record. `Sink` is EventSink or a
/// class derived from it, whose constructors the recorder takes over.
template <class Sink> class BasicEventRecorder : public Sink
{
public:
    using Sink::Sink;

    QStringList names;
    EventDescriber describe;
    QStringList* shared = nullptr;
    std::function<void(EventSource*)> action;
    int disconnects = 0;

    int OnEvent(EventSource* source, const Event* event) override
    {
        const std::optional<QString> text = describe ? describe(*event) : EventName(*event);
        if (text)
            (shared ? *shared : names) << *text;
        if (action)
        {
            auto run = std::move(action); // once
            action = nullptr;
            run(source);
        }
        return 0;
    }
    void OnDisconnect(EventSource* source) override
    {
        ++disconnects;
        Sink::OnDisconnect(source);
    }

    /// How many of the records so far are the class name of E.
    template <class E> int Count() const { return static_cast<int>(names.count(EventName<E>())); }

    /// The records so far; the recorder starts again empty.
    QStringList Take() { return std::exchange(names, {}); }
};

/// The recorder of events from any source.
using EventRecorder = BasicEventRecorder<EventSink>;
} // namespace testsupport
