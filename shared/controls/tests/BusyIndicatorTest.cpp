// The busy indicator: the delay before its window shows, nesting, Cancel, and the main window
// grayed from the first indicator to the end of the last one; the delay's tick arithmetic
// across the wrap of the 32-bit counter.
#include "shared/controls/BusyIndicator.h"
#include "shared/controls/BusyDelay.h"

#include "shared/window/testing/WindowTest.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <memory>

namespace
{
// The constructor hooks the main window's callback and the destructor unhooks it, so every true or
// false the indicators send ends up in `grayed`, in order. The static helpers look the busy window
// up afresh on each call, because it comes and goes with the indicators.
class BusyIndicatorTest : public WindowTest
{
protected:
    BusyIndicatorTest()
    {
        main = Host();
        // The callback captures this fixture, so it must be taken back before `grayed` is
        // destroyed; the destructor does that by passing a null window and an empty function.
        SetBusyMainWindow(main, [this](bool busy) { grayed.push_back(busy); });
    }
    ~BusyIndicatorTest() override { SetBusyMainWindow(nullptr, {}); }

    // The busy window of the main thread, if it exists.
    static CBusyDlg* Window(bool ownThread = false)
    {
        // Both kinds of busy window are CBusyDlg, and the parent tells them apart: the one with
        // its own thread has no parent widget, the main thread's has one. A window that exists but
        // is still hidden is found too, which is why Shown also asks isVisible.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* dlg = dynamic_cast<CBusyDlg*>(w); dlg && (dlg->parentWidget() == nullptr) == ownThread)
                return dlg;
        return nullptr;
    }
    static bool Shown(bool ownThread = false)
    {
        CBusyDlg* w = Window(ownThread);
        return w && w->isVisible();
    }
    static QString Message(bool ownThread = false)
    {
        CBusyDlg* w = Window(ownThread);
        return w ? w->Message()->text() : QString();
    }

    QWidget* main = nullptr;
    std::vector<bool> grayed;
};

// The delay is in seconds and the clock in milliseconds, so 999 is the last moment before a delay
// of 1 runs out. The main window is grayed without waiting for the delay, and the nesting count
// includes an indicator whose window never appeared.
TEST_F(BusyIndicatorTest, AnOperationEndingWithinItsDelayShowsNothingButGraysTheMainWindow)
{
    {
        CBusyIndicator busy(QStringLiteral("Saving file ... please wait."), 1);
        AdvanceTime(999);
        EXPECT_FALSE(Shown());
        EXPECT_EQ(CBusyIndicator::NestingCount(), 1);
    }
    EXPECT_EQ(grayed, (std::vector<bool>{true, false}));
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(CBusyIndicator::NestingCount(), 0);
}

TEST_F(BusyIndicatorTest, TheWindowShowsWhenTheDelayHasPassedOrAtOnceWithoutDelay)
{
    {
        CBusyIndicator busy(QStringLiteral("Importing file ... please wait."), 1);
        AdvanceTime(999);
        EXPECT_FALSE(Shown());
        AdvanceTime(1);
        EXPECT_TRUE(Shown());
        EXPECT_EQ(Message(), QStringLiteral("Importing file ... please wait."));
        // isVisibleTo asks whether the button would show if its window did, so this checks the
        // button's own state: Cancel is not offered unless the fourth argument asks for it.
        EXPECT_FALSE(Window()->CancelButton()->isVisibleTo(Window()));
    }
    {
        CBusyIndicator busy(QStringLiteral("Working"), 0, false, true);
        EXPECT_TRUE(Shown());
        EXPECT_TRUE(Window()->CancelButton()->isVisible());
        EXPECT_TRUE(Window()->CancelButton()->isEnabled());
    }
    EXPECT_EQ(Window(), nullptr);
}

TEST_F(BusyIndicatorTest, ANestedIndicatorWithoutTextKeepsTheOuterMessage)
{
    CBusyIndicator outer(QStringLiteral("Merging"), 0);
    {
        CBusyIndicator inner;
        // Depth is 0 for the newest indicator although two are open, so it is not a level counted
        // from the outermost one.
        EXPECT_EQ(inner.Depth(), 0);
        EXPECT_EQ(Message(), QStringLiteral("Merging"));
        EXPECT_EQ(CBusyIndicator::NestingCount(), 2);
    }
    EXPECT_EQ(Message(), QStringLiteral("Merging"));
    // Two reports of true and none of false: an end that leaves another indicator open must not
    // enable the main window again.
    EXPECT_EQ(grayed, (std::vector<bool>{true, true}));
    EXPECT_EQ(CBusyIndicator::NestingCount(), 1);
}

TEST_F(BusyIndicatorTest, ACancelClickSurvivesANestedIndicator)
{
    CBusyIndicator outer(QStringLiteral("Face detection"), 0, true, true);
    ASSERT_TRUE(Shown(true));
    EXPECT_FALSE(outer.IsCancelled());
    Click(Window(true)->CancelButton(), POINT{5, 5});
    EXPECT_TRUE(outer.IsCancelled());
    EXPECT_FALSE(Window(true)->CancelButton()->isEnabled());
    {
        // The delay of 1 does not hold this text back, because the outer window is already up. The
        // inner indicator has no Cancel and does not take over the outer one's flag; when it ends,
        // both the outer message and the outer flag must still be there.
        CBusyIndicator inner(QStringLiteral("Reading image"), 1, true, false);
        EXPECT_EQ(Message(true), QStringLiteral("Reading image"));
        EXPECT_FALSE(inner.IsCancelled());
    }
    EXPECT_EQ(Message(true), QStringLiteral("Face detection"));
    EXPECT_TRUE(outer.IsCancelled());
}

// Escape is the dialog's Cancel: it sets the flag and the window stays up; without Cancel it
// neither cancels nor hides the message.
TEST_F(BusyIndicatorTest, EscapeDoesWhatCancelDoes)
{
    {
        CBusyIndicator busy(QStringLiteral("Face detection"), 0, false, true);
        ASSERT_TRUE(Shown());
        SendKey(Window(), Qt::Key_Escape);
        EXPECT_TRUE(busy.IsCancelled());
        EXPECT_TRUE(Shown());
        EXPECT_FALSE(Window()->CancelButton()->isEnabled());
    }
    CBusyIndicator plain(QStringLiteral("Saving file ... please wait."), 0);
    ASSERT_TRUE(Shown());
    SendKey(Window(), Qt::Key_Escape);
    EXPECT_FALSE(plain.IsCancelled());
    EXPECT_TRUE(Shown());
}

// The operation does not return to the event loop: its calls to IsCancelled let the queued
// click reach the Cancel button, while a click queued for the grayed main window is dropped.
TEST_F(BusyIndicatorTest, ALongOperationSeesAQueuedCancelClickWhenItAsks)
{
    auto* other = new QPushButton(QStringLiteral("Other"), main);
    other->show();
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    CBusyIndicator busy(QStringLiteral("Face detection"), 0, true, true);
    QPushButton* cancel = Window(true)->CancelButton();
    const QPoint at(5, 5);
    // The other button's click is queued first, so it would be delivered before the Cancel click
    // and be counted if it were not dropped. Both a press and a release are needed, since
    // QPushButton emits clicked on the release. postEvent takes ownership of the events, so
    // nothing deletes them here.
    for (QWidget* target : {static_cast<QWidget*>(other), static_cast<QWidget*>(cancel)})
    {
        QCoreApplication::postEvent(target,
                                    new QMouseEvent(QEvent::MouseButtonPress, at, target->mapToGlobal(at),
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(target,
                                    new QMouseEvent(QEvent::MouseButtonRelease, at, target->mapToGlobal(at),
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }
    clock.AdvanceMilliseconds(20);
    EXPECT_TRUE(busy.IsCancelled());
    EXPECT_EQ(otherClicks, 0);
}

TEST_F(BusyIndicatorTest, AnInnerIndicatorOutlivingTheOuterKeepsItsMessage)
{
    // Held by pointers so that the outer one can end first; as local variables they would be
    // destroyed in reverse order, inner before outer.
    auto outer = std::make_unique<CBusyIndicator>(QStringLiteral("Outer"), 0);
    auto inner = std::make_unique<CBusyIndicator>(QStringLiteral("Inner"), 0);
    outer.reset();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Message(), QStringLiteral("Inner"));
    EXPECT_EQ(grayed, (std::vector<bool>{true, true}));
    inner.reset();
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(grayed, (std::vector<bool>{true, true, false}));
}

TEST_F(BusyIndicatorTest, ANestedIndicatorShowsAtOnceOverAWindowAlreadyUpAndSetTextReplacesTheMessage)
{
    CBusyIndicator outer(QStringLiteral("Outer"), 1);
    AdvanceTime(1000);
    ASSERT_TRUE(Shown());
    // The 5 second delay does not apply, because the window is already up for the outer indicator
    // and takes the new text at once.
    CBusyIndicator inner(QStringLiteral("Inner"), 5);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Message(), QStringLiteral("Inner"));
    inner.SetText(QStringLiteral("Inner, step 2"));
    EXPECT_EQ(Message(), QStringLiteral("Inner, step 2"));
    // A null text leaves the message as it was, just as an indicator built without text does.
    inner.SetText(QString());
    EXPECT_EQ(Message(), QStringLiteral("Inner, step 2"));
}

// The outer window shows at once, then the inner indicator asks for one on its own thread: the
// main thread's window has to give way, or two messages would stand on the screen.
TEST_F(BusyIndicatorTest, OnlyOneKindOfBusyWindowIsVisible)
{
    CBusyIndicator outer(QStringLiteral("Main thread"), 0, false);
    CBusyIndicator inner(QStringLiteral("Own window"), 0, true);
    EXPECT_TRUE(Shown(true));
    EXPECT_FALSE(Shown(false));
}

// Times are 32-bit millisecond ticks and delays are whole seconds. Shown is expected to be true
// exactly when the remaining time is 0.
struct DelayCase
{
    const char* name;
    DWORD start;
    int firstDelay;
    DWORD now;
    int nestedDelay; // -1: the remaining time without a delay
    DWORD remaining;
    bool shown;
};

// The differences must be taken modulo 2^32. From 0xFFFFFE00 (512 before the wrap) to 0x100 (256
// after it) 768 ms have passed, so 232 of the 1000 remain; comparing the raw values would put now
// far before the start. With a nested delay the earlier end counts: start 1000 with 2 s ends at
// 3000, a 5 s delay nested at 2000 would end at 7000, so 1000 ms remain.
TEST(BusyDelayTest, RemainingTimeSurvivesTheWrapOfTheTickCount)
{
    const DelayCase cases[] = {
        {"ahead", 1000, 1, 1400, -1, 600, false},
        {"passed", 1000, 1, 2000, -1, 0, true},
        {"ahead across the wrap", 0xFFFFFE00u, 1, 0xFFFFFF00u, -1, 1000 - 256, false},
        {"now past the wrap", 0xFFFFFE00u, 1, 0x00000100u, -1, 1000 - 768, false},
        {"passed after the wrap", 0xFFFFFE00u, 1, 0x00000400u, -1, 0, true},
        {"no delay", 5000, 0, 5000, -1, 0, true},
        {"nested: the deadline comes first", 1000, 2, 2000, 5, 1000, false},
        {"nested: the nested delay ends first", 1000, 5, 2000, 1, 1000, false},
        {"nested across the wrap", 0xFFFFFF00u, 2, 0x00000100u, 5, 2000 - 512, false},
        {"nested without delay", 1000, 5, 2000, 0, 0, true},
        {"nested after the deadline", 1000, 1, 3000, 5, 0, true},
    };
    for (const DelayCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        BusyDelay delay;
        delay.Start(c.start, c.firstDelay);
        const DWORD remaining =
            c.nestedDelay < 0 ? delay.Remaining(c.now) : delay.Remaining(c.now, c.nestedDelay);
        EXPECT_EQ(remaining, c.remaining);
        EXPECT_EQ(delay.Shown(), c.shown);
    }
}

// The first deadline lies at 4744 after the wrap (5000 - 256). A 1 s delay nested at 256 ends at
// 1256, which is earlier and replaces it. The last call passes no delay, so its answer of 1 ms at
// tick 1255 proves that the new deadline was stored and not just returned.
TEST(BusyDelayTest, ANestedDelayThatEndsFirstMovesTheDeadline)
{
    BusyDelay delay;
    delay.Start(0xFFFFFF00u, 5);
    EXPECT_EQ(delay.Remaining(0x00000100u, 1), 1000u);
    EXPECT_EQ(delay.Deadline(), 0x00000100u + 1000u);
    EXPECT_EQ(delay.Remaining(0x00000100u + 999u), 1u);
}
} // namespace
