// Idle processing between the event loop's waits.
#include "shared/window/IdleDriver.h"

#include "shared/window/TimerService.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

// Gives the handler its turns while the event loop has nothing else to do. The loop's signal
// before waiting leads to RunPass, which makes one call; an answer of more wakes the loop for
// another round, otherwise idle counts as exhausted until Restart. Attach has to come after the
// event dispatcher exists.
IdleDriver& IdleDriver::Instance()
{
    static IdleDriver driver;
    return driver;
}

void IdleDriver::SetHandler(Handler handler)
{
    m_handler = std::move(handler);
    Restart();
}

void IdleDriver::Attach()
{
    if (m_attached)
        return;
    auto* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    // Leaves m_attached false, so a later call can still connect.
    if (!dispatcher)
        return;
    m_attached = true;
    // One pass each time the loop is about to wait; when more is wanted the loop is woken, so
    // that pending events are handled between two passes.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                     [this, dispatcher]
                     {
                         if (RunPass())
                             dispatcher->wakeUp();
                     });
    TimerService::Instance().SetDeliveryHook([this] { Restart(); });
}

bool IdleDriver::RunPass()
{
    // m_running turns away a nested pass, as when the handler runs an event loop of its own.
    if (m_running || m_exhausted || !m_handler)
        return false;
    m_running = true;
    bool more = false;
    try
    {
        more = m_handler(m_count++) != FALSE;
    }
    catch (...)
    {
        m_running = false;
        // A handler that threw is not called again until Restart; without clearing m_running as
        // well, idle would stay blocked.
        m_exhausted = true;
        throw;
    }
    m_running = false;
    if (!more)
        m_exhausted = true;
    return more;
}

int IdleDriver::RunIdle()
{
    int passes = 0;
    while (!m_exhausted && m_handler && !m_running)
    {
        // Counted before the call, so answers TRUE, TRUE, FALSE give 3.
        ++passes;
        if (!RunPass())
            break;
    }
    return passes;
}

void IdleDriver::Restart()
{
    m_count = 0;
    m_exhausted = false;
}

void IdleDriver::RearmIdleTimer(UINT elapse)
{
    m_idleTimer = TimerService::Instance().SetThreadTimer(m_idleTimer, elapse,
                                                          [this](UINT_PTR id)
                                                          {
                                                              // Killing the timer on its first firing makes it
                                                              // one-shot.
                                                              TimerService::Instance().KillThreadTimer(id);
                                                              Restart();
                                                          });
}
