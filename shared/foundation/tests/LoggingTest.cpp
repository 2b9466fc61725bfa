// Debug lines: an exception swallowed on purpose leaves one in its library's category, and the
// lines of the libraries without Qt reach Qt's categories once the platform sink is installed.
#include "shared/foundation/Logging.h"
#include "shared/foundation/Events.h"
#include "shared/foundation/MyException.h"

#include "platform/win/DebugLog.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

namespace
{
// Turns debug output into strings that a test can compare. Enable empties this list, applies the
// filter rules and installs Capture as Qt's message handler, and TearDown undoes the handler, the
// rules and the platform sink. A test therefore calls Enable before the code that logs and reads
// the list afterwards.
QStringList g_messages;

// Qt takes a plain function as handler, so the lines go to a global list. Each is stored as
// "category: text", and messages above debug level are dropped.
void Capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg)
        g_messages << QString::fromLatin1(context.category) + QStringLiteral(": ") + text;
}

// Captures the debug lines of the categories that `rules` turns on, for one test.
class LoggingTest : public ::testing::Test
{
protected:
    void Enable(const QString& rules)
    {
        g_messages.clear();
        QLoggingCategory::setFilterRules(rules);
        // Call Enable once per test: a second call would save Capture itself as the handler to
        // restore.
        m_previous = qInstallMessageHandler(&Capture);
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        // The sink is global, so it is removed here or later tests would still send platform lines
        // to Qt.
        pw::SetDebugSink(nullptr);
    }

private:
    QtMessageHandler m_previous = nullptr;
};

struct Ping : Event
{
};

class Thrower : public EventSink
{
public:
    int OnEvent(EventSource*, const Event*) override
    {
        throw CMyException(E_FAIL, QStringLiteral("sink broke"));
    }
};

class Counter : public EventSink
{
public:
    int heard = 0;
    int OnEvent(EventSource*, const Event*) override { return ++heard; }
};
} // namespace

TEST_F(LoggingTest, AThrowingEventSinkLeavesADebugLineAndTheOthersStillHear)
{
    Enable(QStringLiteral("shared.foundation.debug=true"));
    EventSource source;
    Thrower thrower;
    Counter counter;
    // The throwing sink is connected first, so the counter is only reached if the delivery goes on
    // after the exception.
    source.Connect(&thrower);
    source.Connect(&counter);
    Ping ping;
    source.Notify(&ping);
    EXPECT_EQ(counter.heard, 1);
    ASSERT_EQ(g_messages.size(), 1) << g_messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g_messages[0].startsWith(QStringLiteral("shared.foundation: an event sink threw")))
        << g_messages[0].toStdString();
    EXPECT_TRUE(g_messages[0].contains(QStringLiteral("sink broke"))) << g_messages[0].toStdString();
    source.DisconnectAll();
}

TEST_F(LoggingTest, PlatformLinesReachTheirQtCategoryOnlyWhenItIsOn)
{
    Enable(QStringLiteral("platform.storage.debug=true"));
    InstallPlatformDebugSink();
    // Only this category is enabled, so the engine line below must be filtered out.
    pw::DebugLine("platform.storage", "error 0x%08x", 0x80030102u);
    pw::DebugLine("platform.engine", "not heard");
    EXPECT_EQ(g_messages, QStringList{QStringLiteral("platform.storage: error 0x80030102")});
}
