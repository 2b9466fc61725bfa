// BusyDelay: the delay timer of the busy indicator: whether its window is up and when it is due,
// on the 32-bit millisecond tick count. Ticks are compared through their signed difference, so
// a deadline survives the wrap-around of the counter.
#pragma once

#include "shared/window/WinDefs.h"

class BusyDelay
{
public:
    /// The first indicator: shown at once for a delay of 0, else due `delaySeconds` from now.
    void Start(DWORD now, int delaySeconds);
    /// 0 when shown; the time left when the deadline lies ahead; otherwise marks it shown and
    /// answers 0.
    DWORD Remaining(DWORD now);
    /// For a nested indicator with its own delay: 0 when shown; with a delay and the deadline
    /// ahead, the time left when the deadline comes first, else the deadline moves to
    /// now + delay and the delay is answered; otherwise marks it shown and answers 0.
    DWORD Remaining(DWORD now, int delaySeconds);

    void MarkShown() { m_shown = true; }
    bool Shown() const { return m_shown; }
    DWORD Deadline() const { return m_deadline; }

private:
    bool m_shown = false;
    DWORD m_deadline = 0;
};

/// `a` - `b` as a signed 32-bit value: negative when tick `a` comes before tick `b`.
inline int TickDifference(DWORD a, DWORD b)
{
    return static_cast<int>(static_cast<unsigned>(a - b));
}
