// The timer service: window timers (WM_TIMER to a layer window) and thread timers (a callback,
// no window), timed by the program's tick clock. In the program a Qt timer wakes the service
// when the next timer is due; tests put in a manual clock and call Advance, so timers fire
// when the clock passes their time and never before.
#pragma once

#include "shared/window/WinDefs.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class Wnd;

class TimerService
{
public:
    using Callback = std::function<void(UINT_PTR id)>;

    static TimerService& Instance();

    /// Arms (or re-arms, keeping the id) the timer `id` of `window`: WM_TIMER every `elapse`
    /// milliseconds. Returns the id.
    UINT_PTR SetTimer(Wnd* window, UINT_PTR id, UINT elapse);
    BOOL KillTimer(Wnd* window, UINT_PTR id);
    /// Removes every timer of the window (when it is destroyed).
    void KillTimers(Wnd* window);
    /// A thread timer: `callback` every `elapse` ms. `id` 0 makes a new id; an id given re-arms
    /// that timer. Returns the id.
    UINT_PTR SetThreadTimer(UINT_PTR id, UINT elapse, Callback callback);
    BOOL KillThreadTimer(UINT_PTR id);

    /// Delivers every timer that is due on the tick clock, each once, earliest first; a periodic
    /// timer is then due `elapse` after now. Returns how many fired.
    int RunDue();
    /// The tick count at which the next timer is due; false when none is armed.
    bool NextDue(ULONGLONG& due) const;
    /// Whether a Qt timer drives the service (true by default); tests turn it off and advance
    /// a manual clock themselves.
    void SetAutomatic(bool automatic);
    /// Called after each delivery: the idle driver hears that a message arrived.
    void SetDeliveryHook(std::function<void()> hook) { m_deliveryHook = std::move(hook); }
    /// Removes every timer (tests).
    void Clear();

private:
    struct Entry
    {
        QPointer<Wnd> window; // null for a thread timer
        bool isThread = false;
        UINT_PTR id = 0;
        UINT elapse = 0;
        ULONGLONG due = 0;
        Callback callback;
        unsigned long long generation = 0;
    };

    TimerService();
    void Reschedule();
    std::vector<Entry>::iterator Find(Wnd* window, bool isThread, UINT_PTR id);

    std::vector<Entry> m_entries;
    UINT_PTR m_nextThreadId = 1;
    unsigned long long m_generation = 0;
    bool m_automatic = true;
    std::unique_ptr<QTimer> m_timer;
    std::function<void()> m_deliveryHook;
};

/// Thread timers in the window system's words.
UINT_PTR SetTimer(std::nullptr_t, UINT_PTR id, UINT elapse, TimerService::Callback callback);
BOOL KillTimer(std::nullptr_t, UINT_PTR id);
