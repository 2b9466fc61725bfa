/*
 * Tracks when the busy window is due: Start sets the deadline, and the Remaining calls answer the
 * wait and mark the window shown once it has passed.
 */
#include "shared/controls/BusyDelay.h"

void BusyDelay::Start(DWORD now, int delaySeconds)
{
    m_shown = delaySeconds <= 0;
    m_deadline = now + DWORD(delaySeconds > 0 ? delaySeconds : 0) * 1000u;
}

DWORD BusyDelay::Remaining(DWORD now)
{
    if (m_shown)
        return 0;
    const int left = TickDifference(m_deadline, now);
    if (left > 0)
        return DWORD(left);
    m_shown = true;
    return 0;
}

DWORD BusyDelay::Remaining(DWORD now, int delaySeconds)
{
    if (m_shown)
        return 0;
    const int left = TickDifference(m_deadline, now);
    if (delaySeconds > 0 && left > 0)
    {
        const DWORD delay = DWORD(delaySeconds) * 1000u;
        if (DWORD(left) < delay)
            return DWORD(left);
        // With 5000 ms left, a 2 s delay pulls the deadline in to now + 2000.
        m_deadline = now + delay;
        return delay;
    }
    m_shown = true;
    return 0;
}
