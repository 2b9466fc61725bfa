/*
 * Tests the condition once, then sleeps in a local event loop that a repeating timer leaves when
 * the condition holds; there is no time limit.
 */
#include "shared/testsupport/EventWait.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace testsupport
{
void RunEventsUntil(const std::function<bool()>& done, int pollMs)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(pollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop,
                     [&]
                     {
                         if (done())
                             loop.quit();
                     });
    poll.start();
    loop.exec();
}
} // namespace testsupport
