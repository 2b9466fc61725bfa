// The monotonic clock and the tick counts on top of it.
#include "platform/win/Clock.h"

#include <mutex>
#include <thread>
#include <time.h>
#include <utility>

namespace
{
std::chrono::nanoseconds SystemMonotonic()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// Built on first use, like the source below, so that static initialisers of other files can
// already use the clock.
std::mutex& SourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

MonotonicSource& Source()
{
    static MonotonicSource source;
    return source;
}
} // namespace

std::chrono::nanoseconds MonotonicNow()
{
    // Copied under the lock but called outside it: a source that itself takes the lock, by reading
    // MonotonicNow or installing another source, would otherwise deadlock.
    MonotonicSource source;
    {
        std::lock_guard lock(SourceMutex());
        source = Source();
    }
    return source ? source() : SystemMonotonic();
}

DWORD GetTickCount()
{
    // Keeps the low 32 bits: 4294967301 ms gives 5.
    return DWORD(GetTickCount64());
}

ULONGLONG GetTickCount64()
{
    return ULONGLONG(std::chrono::duration_cast<std::chrono::milliseconds>(MonotonicNow()).count());
}

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ScopedMonotonicSource::ScopedMonotonicSource(MonotonicSource source)
{
    std::lock_guard lock(SourceMutex());
    // Each scope restores what it found, so nested scopes must end in reverse order.
    m_previous = std::exchange(Source(), std::move(source));
}

ScopedMonotonicSource::~ScopedMonotonicSource()
{
    std::lock_guard lock(SourceMutex());
    Source() = std::move(m_previous);
}
