// Delivery order and re-entrancy of the event bus: sinks that connect, disconnect, throw, fire
// again or die while a delivery runs.
#include "shared/foundation/Events.h"

#include "shared/testsupport/EventRecorder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Drives an event source through recorders that append to one shared log, so the log's order is
// the delivery order across sinks. The fixture connects P, Q and R, and each parameter case may
// give Q an action that changes the connections, throws or notifies again in the middle of a
// delivery; the log and the remaining connections are then compared. The standalone tests look at
// lifetimes and at repeated or unknown connections, where the link has to agree on the source's
// side and the sink's.
struct Tagged : Event
{
    explicit Tagged(int n) : number(n) {}
    int number;
};

// A recorder that logs "<name><event number>" into the log it shares with the others.
struct Recorder : testsupport::EventRecorder
{
    // The log is held by address and the name is captured as a bare pointer, so both must outlive
    // the recorder; the callers here pass string literals.
    Recorder(const char* name, QStringList& log)
    {
        shared = &log;
        describe = [name](const Event& event)
        {
            // An event of another type does not fail the cast check but logs the number 0, as in
            // "P0".
            const auto* tagged = dynamic_cast<const Tagged*>(&event);
            return QString::fromLatin1(name) + QString::number(tagged ? tagged->number : 0);
        };
    }
};

struct Bus : ::testing::Test
{
    QStringList log;
    EventSource source;
    // Declared after the log and the source, so the recorders are destroyed first, while both
    // still exist. S stays unconnected in SetUp so that a case can add it during a delivery.
    Recorder p{"P", log}, q{"Q", log}, r{"R", log}, s{"S", log};
    void SetUp() override
    {
        source.Connect(&p);
        source.Connect(&q);
        source.Connect(&r);
    }
    // Turns the source's connection list back into letters by comparing addresses. Whatever is not
    // P, Q or R is reported as "S", so the result only holds while no sink outside the fixture is
    // connected.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (EventSink* sink : source.Sinks())
            names.push_back(sink == &p ? "P" : sink == &q ? "Q" : sink == &r ? "R" : "S");
        return names;
    }
};

struct DeliveryCase
{
    const char* name;
    std::function<void(Bus&)> arrange; // gives Q its action
    // The whole log after one Notify with number 1, including entries made by nested deliveries.
    QStringList delivered;
    // The connections left in the source after Notify returns, in connection order.
    std::vector<std::string> afterwards;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DeliveryCase& c, std::ostream* os)
{
    *os << '"' << c.name << '"';
}

class BusDelivery : public Bus, public ::testing::WithParamInterface<DeliveryCase>
{
};

TEST_P(BusDelivery, ServesSinksInOrderWhileTheListChanges)
{
    // SetUp has already connected P, Q and R here, so the action only takes effect once Q is
    // served.
    GetParam().arrange(*this);
    Tagged first(1);
    // A sink's exception must end inside Notify and not reach whoever fired the event.
    EXPECT_NO_THROW(source.Notify(&first));
    EXPECT_EQ(log, GetParam().delivered);
    EXPECT_EQ(Names(), GetParam().afterwards);
}

// Removing R before its turn drops "R1", removing the already served P must not make the loop skip
// R, and S, connected while Q is served, still gets event 1 in the same round.
INSTANTIATE_TEST_SUITE_P(
    Cases, BusDelivery,
    ::testing::Values(DeliveryCase{"Plain", [](Bus&) {}, {"P1", "Q1", "R1"}, {"P", "Q", "R"}},
                      DeliveryCase{"QDisconnectsR",
                                   [](Bus& b) { b.q.action = [&b](EventSource* s) { s->Disconnect(&b.r); }; },
                                   {"P1", "Q1"},
                                   {"P", "Q"}},
                      DeliveryCase{"QDisconnectsP",
                                   [](Bus& b) { b.q.action = [&b](EventSource* s) { s->Disconnect(&b.p); }; },
                                   {"P1", "Q1", "R1"},
                                   {"Q", "R"}},
                      DeliveryCase{"QConnectsS",
                                   [](Bus& b) { b.q.action = [&b](EventSource* s) { s->Connect(&b.s); }; },
                                   {"P1", "Q1", "R1", "S1"},
                                   {"P", "Q", "R", "S"}},
                      DeliveryCase{"QThrows",
                                   [](Bus& b) {
                                       // "Q1" is expected although Q throws, so the entry is
                                       // logged before the action runs, and "R1" shows that the
                                       // delivery goes on.
                                       b.q.action = [](EventSource*)
                                       { throw std::runtime_error("sink failed"); };
                                   },
                                   {"P1", "Q1", "R1"},
                                   {"P", "Q", "R"}},
                      DeliveryCase{"QFiresAgain",
                                   [](Bus& b)
                                   {
                                       // The nested round runs to its end before the outer one
                                       // resumes: P2, Q2 and R2 come between Q1 and R1. The log
                                       // holds no third round, so the action must not run again
                                       // when Q receives event 2.
                                       b.q.action = [](EventSource* s)
                                       {
                                           Tagged second(2);
                                           s->Notify(&second);
                                       };
                                   },
                                   {"P1", "Q1", "P2", "Q2", "R2", "R1"},
                                   {"P", "Q", "R"}},
                      DeliveryCase{"QDisconnectsRInNestedDelivery",
                                   [](Bus& b)
                                   {
                                       b.q.action = [&b](EventSource* s)
                                       {
                                           // Q swaps its action before firing again, so R is
                                           // removed while Q handles event 2. Both rounds are then
                                           // still open and neither may reach R, which is why "R2"
                                           // and "R1" are both absent.
                                           b.q.action = [&b](EventSource* s2) { s2->Disconnect(&b.r); };
                                           Tagged second(2);
                                           s->Notify(&second);
                                       };
                                   },
                                   {"P1", "Q1", "P2", "Q2"},
                                   {"P", "Q"}}),
    [](const ::testing::TestParamInfo<DeliveryCase>& c) { return std::string(c.param.name); });

TEST(EventBus, SinkDestroyedWhileConnectedToTwoSourcesIsRemovedFromBoth)
{
    QStringList log;
    EventSource a, b;
    auto sink = std::make_unique<Recorder>("X", log);
    a.Connect(sink.get());
    b.Connect(sink.get());
    // Only the sink is destroyed; neither source is told by the test. The Notify calls below would
    // reach a dead object if the sink did not take itself out of both lists.
    sink.reset();
    Tagged event(1);
    a.Notify(&event);
    b.Notify(&event);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a.SinkCount(), 0u);
    EXPECT_EQ(b.SinkCount(), 0u);
}

TEST(EventBus, SinkDestroyedDuringDeliveryBeforeItsTurnIsNotCalled)
{
    QStringList log;
    EventSource source;
    Recorder first("A", log);
    auto second = std::make_unique<Recorder>("B", log);
    // Captured by reference, so the action destroys B while A is being served and B is next in
    // line. The delivery has to look at the current connections, not at a list of pointers taken
    // at its start.
    first.action = [&second](EventSource*) { second.reset(); };
    source.Connect(&first);
    source.Connect(second.get());
    Tagged event(1);
    source.Notify(&event);
    EXPECT_EQ(log, QStringList{"A1"});
    EXPECT_EQ(source.SinkCount(), 1u);
}

TEST(EventBus, DestroyedSourceDisconnectsEachSinkOnce)
{
    QStringList log;
    Recorder x("X", log), y("Y", log);
    {
        EventSource source;
        source.Connect(&x);
        source.Connect(&y);
    }
    // One call per sink shows that the source's destruction does not report the same link from
    // both ends.
    EXPECT_EQ(x.disconnects, 1);
    EXPECT_EQ(y.disconnects, 1);
    EXPECT_TRUE(x.Sources().empty());
    EXPECT_TRUE(y.Sources().empty());
}

TEST(EventBus, DoubleConnectionDeliversTwiceAndDisconnectsOneAtATime)
{
    QStringList log;
    EventSource source;
    Recorder x("X", log);
    source.Connect(&x);
    source.Connect(&x);
    Tagged event(1);
    source.Notify(&event);
    EXPECT_EQ(log, (QStringList{"X1", "X1"}));
    // Removes one of the two entries, so a second delivery logs "X1" once and the sink still lists
    // the source once.
    EXPECT_TRUE(source.Disconnect(&x));
    log.clear();
    source.Notify(&event);
    EXPECT_EQ(log, QStringList{"X1"});
    EXPECT_EQ(x.Sources().size(), 1u);
}

TEST(EventBus, DisconnectOfUnknownOrNullSinkChangesNothing)
{
    QStringList log;
    EventSource source;
    Recorder x("X", log), y("Y", log);
    source.Connect(&x);
    EXPECT_FALSE(source.Disconnect(nullptr));
    EXPECT_FALSE(source.Disconnect(&y));
    // The same request made from the sink's side, which must also report that there was no link.
    EXPECT_FALSE(y.RemoveSource(&source));
    EXPECT_EQ(source.SinkCount(), 1u);
    EXPECT_EQ(x.disconnects, 0);
}

TEST(EventBus, DisconnectAllDuringDeliveryStopsTheRest)
{
    QStringList log;
    EventSource source;
    Recorder x("X", log), y("Y", log);
    // Empties the list while Y is still waiting, so "Y1" is never logged, yet Y is told of its
    // disconnection once.
    x.action = [](EventSource* s) { s->DisconnectAll(); };
    source.Connect(&x);
    source.Connect(&y);
    Tagged event(1);
    source.Notify(&event);
    EXPECT_EQ(log, QStringList{"X1"});
    EXPECT_EQ(source.SinkCount(), 0u);
    EXPECT_EQ(y.disconnects, 1);
    EXPECT_TRUE(y.Sources().empty());
}
} // namespace
