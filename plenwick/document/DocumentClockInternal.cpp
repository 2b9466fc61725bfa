// The document layer's clock.
#include "plenwick/document/DocumentClockInternal.h"

namespace
{
// Keeps one process-wide replaceable time source; Now falls back to the system's local time while
// that function is empty.
std::function<QDateTime()>& Clock()
{
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QDateTime doc_clock::Now()
{
    return Clock() ? Clock()() : QDateTime::currentDateTime();
}

void doc_clock::SetClock(std::function<QDateTime()> clock)
{
    Clock() = std::move(clock);
}
