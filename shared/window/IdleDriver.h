// The idle driver: when the event queue is empty it calls the handler with a count from 0,
// again and again while the handler answers "more" and nothing arrives, then waits until the
// next input or timer message, after which the count starts at 0 again. The idle timer that
// keeps idle passes coming while nothing happens is a thread timer the handler re-arms.
#pragma once

#include "shared/window/WinDefs.h"

#include <functional>

class IdleDriver
{
public:
    using Handler = std::function<BOOL(LONG count)>;

    static IdleDriver& Instance();

    /// Installs the handler (the application's OnIdle); null removes it.
    void SetHandler(Handler handler);
    /// Hooks the driver into the Qt event loop: it runs whenever the loop is about to wait.
    void Attach();
    /// Runs idle passes until the handler answers FALSE; returns the number of passes made (0
    /// when idle was already exhausted since the last input). Tests call it where the program's
    /// event loop would run the passes one by one.
    int RunIdle();
    /// One idle pass; true when the handler wants more.
    bool RunPass();
    /// Input or a timer message arrived: the next RunIdle starts again at count 0.
    void Restart();
    /// (Re-)arms the one-shot idle timer of `elapse` ms (250 by default): when it fires, idle
    /// processing starts again even if nothing else arrived.
    void RearmIdleTimer(UINT elapse = 250);
    bool IsExhausted() const { return m_exhausted; }

private:
    IdleDriver() = default;

    Handler m_handler;
    LONG m_count = 0;
    bool m_exhausted = false;
    bool m_running = false;
    bool m_attached = false;
    UINT_PTR m_idleTimer = 0;
};
