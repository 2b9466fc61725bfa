// Window and thread timers on the tick clock.
#include "shared/window/TimerService.h"

#include "shared/window/Wnd.h"

#include "platform/win/Clock.h"

#include <QTimer>

#include <algorithm>
#include <limits>

TimerService& TimerService::Instance()
{
    static TimerService service;
    return service;
}

TimerService::TimerService() = default;

std::vector<TimerService::Entry>::iterator TimerService::Find(Wnd* window, bool isThread, UINT_PTR id)
{
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [&](const Entry& e) {
                            return e.isThread == isThread && e.id == id &&
                                   (isThread || e.window.data() == window);
                        });
}

UINT_PTR TimerService::SetTimer(Wnd* window, UINT_PTR id, UINT elapse)
{
    if (!window)
        return 0;
    auto it = Find(window, false, id);
    if (it == m_entries.end())
    {
        m_entries.push_back(Entry{});
        it = std::prev(m_entries.end());
        it->window = window;
        it->id = id;
    }
    it->elapse = std::max<UINT>(elapse, 1);
    it->due = GetTickCount64() + it->elapse;
    it->generation = ++m_generation;
    Reschedule();
    return id;
}

BOOL TimerService::KillTimer(Wnd* window, UINT_PTR id)
{
    auto it = Find(window, false, id);
    if (it == m_entries.end())
        return FALSE;
    m_entries.erase(it);
    Reschedule();
    return TRUE;
}

void TimerService::KillTimers(Wnd* window)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return !e.isThread && e.window.data() == window; }),
                    m_entries.end());
    Reschedule();
}

UINT_PTR TimerService::SetThreadTimer(UINT_PTR id, UINT elapse, Callback callback)
{
    auto it = id ? Find(nullptr, true, id) : m_entries.end();
    if (it == m_entries.end())
    {
        if (!id)
        {
            while (Find(nullptr, true, m_nextThreadId) != m_entries.end())
                ++m_nextThreadId;
            id = m_nextThreadId++;
        }
        m_entries.push_back(Entry{});
        it = std::prev(m_entries.end());
        it->isThread = true;
        it->id = id;
    }
    it->elapse = std::max<UINT>(elapse, 1);
    it->due = GetTickCount64() + it->elapse;
    it->callback = std::move(callback);
    it->generation = ++m_generation;
    Reschedule();
    return id;
}

BOOL TimerService::KillThreadTimer(UINT_PTR id)
{
    auto it = Find(nullptr, true, id);
    if (it == m_entries.end())
        return FALSE;
    m_entries.erase(it);
    Reschedule();
    return TRUE;
}

bool TimerService::NextDue(ULONGLONG& due) const
{
    bool any = false;
    for (const Entry& e : m_entries)
    {
        if (!e.isThread && !e.window)
            continue;
        if (!any || e.due < due)
            due = e.due;
        any = true;
    }
    return any;
}

int TimerService::RunDue()
{
    const ULONGLONG now = GetTickCount64();
    // Take the due timers in the order of their times; each is looked up again before it fires,
    // since an earlier one may have killed or re-armed it.
    struct Due
    {
        ULONGLONG due;
        unsigned long long generation;
    };
    std::vector<Due> due;
    for (const Entry& e : m_entries)
        if (e.due <= now && (e.isThread || e.window))
            due.push_back({e.due, e.generation});
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.due < b.due; });
    int fired = 0;
    for (const Due& d : due)
    {
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const Entry& e) { return e.generation == d.generation; });
        if (it == m_entries.end() || it->due > now)
            continue;
        it->due = now + it->elapse;
        UINT_PTR id = it->id;
        if (it->isThread)
        {
            Callback callback = it->callback;
            if (callback)
                callback(id);
        }
        else if (Wnd* window = it->window.data())
            window->SendMessage(WM_TIMER, id, 0);
        ++fired;
        if (m_deliveryHook)
            m_deliveryHook();
    }
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry& e) { return !e.isThread && !e.window; }),
                    m_entries.end());
    Reschedule();
    return fired;
}

void TimerService::SetAutomatic(bool automatic)
{
    m_automatic = automatic;
    Reschedule();
}

void TimerService::Clear()
{
    m_entries.clear();
    Reschedule();
}

void TimerService::Reschedule()
{
    if (!m_automatic)
    {
        if (m_timer)
            m_timer->stop();
        return;
    }
    ULONGLONG due = 0;
    if (!NextDue(due))
    {
        if (m_timer)
            m_timer->stop();
        return;
    }
    if (!m_timer)
    {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { RunDue(); });
    }
    ULONGLONG now = GetTickCount64();
    ULONGLONG wait = due > now ? due - now : 0;
    m_timer->start(int(std::min<ULONGLONG>(wait, ULONGLONG(std::numeric_limits<int>::max()))));
}

UINT_PTR SetTimer(std::nullptr_t, UINT_PTR id, UINT elapse, TimerService::Callback callback)
{
    return TimerService::Instance().SetThreadTimer(id, elapse, std::move(callback));
}

BOOL KillTimer(std::nullptr_t, UINT_PTR id)
{
    return TimerService::Instance().KillThreadTimer(id);
}
