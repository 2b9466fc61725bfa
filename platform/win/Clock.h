// Tick counts and the monotonic clock, behind a seam that tests replace with a clock of their own.
#pragma once

#include "platform/win/Types.h"

#include <chrono>
#include <functional>

/// The monotonic clock of the program: time since an arbitrary start, never going back.
using MonotonicSource = std::function<std::chrono::nanoseconds()>;

/// Time on the monotonic clock (CLOCK_MONOTONIC unless a test replaced it).
std::chrono::nanoseconds MonotonicNow();
/// Milliseconds since the clock's start, cut to 32 bits (wraps after about 49.7 days).
DWORD GetTickCount();
/// Milliseconds since the clock's start.
ULONGLONG GetTickCount64();
/// Suspends the calling thread for `milliseconds` (real time, whatever clock is installed).
void Sleep(DWORD milliseconds);

/// Installs `source` as the monotonic clock for as long as it lives and puts the previous one
/// back on destruction; a test keeps its own time, for example with ManualClock.
class ScopedMonotonicSource
{
public:
    explicit ScopedMonotonicSource(MonotonicSource source);
    ~ScopedMonotonicSource();
    ScopedMonotonicSource(const ScopedMonotonicSource&) = delete;
    ScopedMonotonicSource& operator=(const ScopedMonotonicSource&) = delete;

private:
    MonotonicSource m_previous;
};

/// A clock that moves only when told to, for tests.
class ManualClock
{
public:
    explicit ManualClock(std::chrono::nanoseconds start = {}) : m_now(start) {}
    std::chrono::nanoseconds Now() const { return m_now; }
    void Advance(std::chrono::nanoseconds step) { m_now += step; }
    void AdvanceMilliseconds(int64_t ms) { m_now += std::chrono::milliseconds(ms); }
    /// A source that reads this clock (which must outlive it).
    MonotonicSource Source() const
    {
        return [this] { return m_now; };
    }

private:
    std::chrono::nanoseconds m_now;
};
