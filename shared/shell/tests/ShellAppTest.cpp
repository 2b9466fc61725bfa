// The application object's shared part: the exit question goes to every listener and any of
// them refuses, and the run loop's result falls back on the program's shut-down code.
#include "shared/shell/ShellApp.h"
#include "shared/shell/CommandLineEvents.h"
#include "shared/shell/ShellEvents.h"

#include "shared/foundation/EventSink.h"
#include "shared/window/testing/WindowTest.h"

#include <QCoreApplication>
#include <QTimer>

#include <stdexcept>
#include <vector>

namespace
{
// Counts the calls of ExitInstance and returns a chosen code, so a test can tell the shut-down
// code from the loop's own.
class TestApp : public CShellApp
{
public:
    int ExitInstance() override
    {
        ++exits;
        return exitCode;
    }
    int exits = 0;
    int exitCode = 0;
};

/// Answers the exit question as told, or throws.
struct ExitSink : EventSink
{
    enum Answer
    {
        Allow,
        Refuse,
        Throw
    } answer = Allow;
    int asked = 0;
    int OnEvent(EventSource*, const Event* event) override
    {
        if (const auto* exiting = dynamic_cast<const ExitingEvent*>(event))
        {
            // Counted before the throw, so a listener that fails still shows up as asked.
            ++asked;
            if (answer == Throw)
                throw std::runtime_error("listener failed");
            if (answer == Refuse)
                exiting->cancel = true;
        }
        return 0;
    }
};

class ShellAppTest : public WindowTest
{
};

TEST_F(ShellAppTest, AnyListenerRefusesTheExitAndEveryOneIsAsked)
{
    struct Case
    {
        ExitSink::Answer first, second;
        bool exits;
    };
    // The exit is allowed only if neither listener sets cancel. A throw counts as no objection:
    // Throw with Allow still exits, Throw with Refuse does not.
    for (const Case& c :
         {Case{ExitSink::Allow, ExitSink::Allow, true}, Case{ExitSink::Refuse, ExitSink::Allow, false},
          Case{ExitSink::Allow, ExitSink::Refuse, false},
          // A listener that fails does not stop the others being asked.
          Case{ExitSink::Throw, ExitSink::Refuse, false}, Case{ExitSink::Throw, ExitSink::Allow, true}})
    {
        TestApp app;
        ExitSink first, second;
        first.answer = c.first;
        second.answer = c.second;
        app.Connect(&first);
        app.Connect(&second);
        EXPECT_EQ(app.CanExit(), c.exits) << int(c.first) << " " << int(c.second);
        // Checked in every case, so a refusal by the first listener must not cut the round short.
        EXPECT_EQ(first.asked, 1);
        EXPECT_EQ(second.asked, 1);
        // The sinks are declared after the app and so are destroyed before it; they are taken off
        // while both still exist.
        app.Disconnect(&first);
        app.Disconnect(&second);
    }
    // With no listener there is nobody to refuse.
    TestApp alone;
    EXPECT_TRUE(alone.CanExit());
}

TEST_F(ShellAppTest, RunEndsWithTheShutDownAndItsCodeWhenTheLoopAnswersNone)
{
    struct Case
    {
        int loopCode, exitCode, expected;
    };
    // A loop code other than 0 wins, as 5 does over 3; a loop code of 0 gives way to the shut-down
    // code, so 0 and 3 end in 3.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 3, 3}, Case{5, 3, 5}})
    {
        TestApp app;
        app.exitCode = c.exitCode;
        // The timer fires only once Run dispatches events; a direct call to exit before the loop
        // starts would have no effect.
        QTimer::singleShot(0, [&] { QCoreApplication::exit(c.loopCode); });
        EXPECT_EQ(app.Run(), c.expected);
        // The shut-down runs once even where its code is not used, as in the case that ends in 5.
        EXPECT_EQ(app.exits, 1);
    }
}
TEST_F(ShellAppTest, EachSwitchFiresAfterWhatIsQueuedAndPathsAreNone)
{
    TestApp app;
    struct Recorder : EventSink
    {
        std::vector<QString> seen;
        int OnEvent(EventSource*, const Event* event) override
        {
            if (const auto* param = dynamic_cast<const CmdLineParamEvent*>(event))
                seen.push_back(param->param);
            return 0;
        }
    } recorder;
    app.Connect(&recorder);
    QObject receiver;
    // The test dispatches no events itself, so "queued" can be recorded only if
    // FireCommandLineSwitches lets waiting events run, and it has to come before the first switch.
    QMetaObject::invokeMethod(
        &receiver, [&] { recorder.seen.push_back(QStringLiteral("queued")); }, Qt::QueuedConnection);
    // The first argument is the program; "-" and "/" alone, a file name and a Linux path are no
    // switches.
    app.FireCommandLineSwitches({QStringLiteral("/usr/bin/designer"), QStringLiteral("-a"),
                                 QStringLiteral("/home/ann/job.zqb"), QStringLiteral("/FIN7"),
                                 QStringLiteral("job.zqb"), QStringLiteral("-"), QStringLiteral("/"),
                                 QStringLiteral("-x=1")});
    // Comparing the whole list checks the order too, and that the leading "-" or "/" is dropped
    // while "=1" stays part of the text.
    EXPECT_EQ(recorder.seen, (std::vector<QString>{QStringLiteral("queued"), QStringLiteral("a"),
                                                   QStringLiteral("FIN7"), QStringLiteral("x=1")}));
    app.Disconnect(&recorder);
}
} // namespace
