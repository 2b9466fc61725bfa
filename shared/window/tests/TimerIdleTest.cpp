// Timers on the manual clock and the idle driver's passes.
#include "shared/window/testing/WindowTest.h"

#include "shared/window/IdleDriver.h"
#include "shared/window/TimerService.h"

namespace
{
// Runs timers and idle passes on a clock that moves only when a test advances it, so due times can
// be checked to the millisecond. Window timers report through OnTimer, which logs the id and the
// time, and thread timers through a callback. The idle test then joins the two parts, since idle
// work that has run out starts again after input or when the idle timer comes due.
struct TimerLog : Wnd
{
    std::vector<std::pair<UINT_PTR, ULONGLONG>> fired;
    void OnTimer(UINT_PTR id) override { fired.emplace_back(id, GetTickCount64()); }
};

class TimerTest : public WindowTest
{
};

TEST_F(TimerTest, ATimerFiresWhenTheClockPassesItsTimeAndNotBefore)
{
    TimerLog w;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(w.SetTimer(7, 100), 7u);
    AdvanceTime(99);
    EXPECT_TRUE(w.fired.empty());
    AdvanceTime(1);
    ASSERT_EQ(w.fired.size(), 1u);
    EXPECT_EQ(w.fired[0], std::make_pair(UINT_PTR(7), start + 100));
    // Moves from 100 to 350 after the start in one step. Each due time passed on the way fires
    // separately, so 200 and 300 add two entries.
    AdvanceTime(250);
    EXPECT_EQ(w.fired.size(), 3u) << "at 200 and 300";
    EXPECT_TRUE(w.KillTimer(7));
    // The first call removed the timer, so a second one finds nothing to stop.
    EXPECT_FALSE(w.KillTimer(7));
    AdvanceTime(1000);
    EXPECT_EQ(w.fired.size(), 3u);
}

TEST_F(TimerTest, TimersAreKeptPerIdAndReArmingRestartsTheWait)
{
    TimerLog w;
    w.SetTimer(1, 150);
    w.SetTimer(2, 100);
    AdvanceTime(120);
    w.SetTimer(2, 100); // re-armed: next due 100 ms from now
    // The clock goes from 120 to 220. Timer 2 fired at 100 before it was re-armed, timer 1 fires
    // at 150, and timer 2 again at 220, which gives 2, 1, 2.
    AdvanceTime(100);
    std::vector<UINT_PTR> ids;
    for (auto& f : w.fired)
        ids.push_back(f.first);
    EXPECT_EQ(ids, (std::vector<UINT_PTR>{2, 1, 2}));
}

TEST_F(TimerTest, ADestroyedWindowsTimersStop)
{
    auto w = std::make_unique<TimerLog>();
    w->SetTimer(1, 10);
    // Destroys the window without KillTimer. NextDue then has to report no timer at all, so a
    // leftover from any window would fail the test too.
    w.reset();
    AdvanceTime(100);
    ULONGLONG due = 0;
    EXPECT_FALSE(TimerService::Instance().NextDue(due));
}

TEST_F(TimerTest, ThreadTimersCallBackWithTheirId)
{
    std::vector<UINT_PTR> calls;
    // With no window and an id of 0, the service picks a nonzero id, which the callback receives.
    UINT_PTR id = SetTimer(nullptr, 0, 150, [&](UINT_PTR timer) { calls.push_back(timer); });
    EXPECT_NE(id, 0u);
    AdvanceTime(149);
    EXPECT_TRUE(calls.empty());
    AdvanceTime(1);
    EXPECT_EQ(calls, std::vector<UINT_PTR>{id});
    // Passing the id of a live timer keeps that id but replaces its callback. The added 1000 tells
    // calls of the new callback from those of the old.
    EXPECT_EQ(SetTimer(nullptr, id, 150, [&](UINT_PTR timer) { calls.push_back(timer + 1000); }), id);
    AdvanceTime(150);
    EXPECT_EQ(calls.back(), id + 1000);
    EXPECT_TRUE(KillTimer(nullptr, id));
}

class IdleTest : public WindowTest
{
};

TEST_F(IdleTest, IdlePassesCountFromZeroWhileMoreIsWantedAndStartAgainAfterInput)
{
    std::vector<LONG> counts;
    IdleDriver& idle = IdleDriver::Instance();
    idle.SetHandler(
        [&](LONG count)
        {
            counts.push_back(count);
            // TRUE asks for another pass. Counts 0 and 1 ask for more and 2 ends the run, so
            // RunIdle reports 3 passes, then 0 until something restarts it.
            return count < 2 ? TRUE : FALSE;
        });
    EXPECT_EQ(RunIdle(), 3);
    EXPECT_EQ(counts, (std::vector<LONG>{0, 1, 2}));
    EXPECT_EQ(RunIdle(), 0) << "nothing until new input";

    Wnd w;
    w.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 20, 20}, Host(), 1);
    // A key press counts as input, so the next run begins again at count 0.
    SendKey(&w, Qt::Key_A);
    counts.clear();
    RunIdle();
    EXPECT_EQ(counts, (std::vector<LONG>{0, 1, 2}));

    // The idle timer restarts idle processing when it fires, even without input.
    counts.clear();
    idle.RearmIdleTimer(250);
    // One millisecond short of the 250, idle processing must still be at rest.
    AdvanceTime(249);
    EXPECT_EQ(RunIdle(), 0);
    AdvanceTime(1);
    RunIdle();
    EXPECT_EQ(counts, (std::vector<LONG>{0, 1, 2}));
}
} // namespace
