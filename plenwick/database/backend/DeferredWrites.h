// The deferred writes of the database back end: documents with pending image changes or match
// rows are written out a unit at a time from a timer on the main thread.
#pragma once

#include <functional>

class CTheDocumentSQL;

/// The one-shot timer the deferred writer runs on. The program's is a Qt timer of the main
/// thread; tests install a manual one.
class DeferredWriteTimer
{
public:
    virtual ~DeferredWriteTimer();
    /// (Re)starts the timer: `tick` runs once, `milliseconds` from now.
    virtual void Start(unsigned milliseconds, std::function<void()> tick) = 0;
    virtual void Stop() = 0;
};

/// Installs the timer (null: the Qt timer); answers the previous one (null for the Qt timer).
DeferredWriteTimer* SetDeferredWriteTimer(DeferredWriteTimer* timer);

namespace deferred_writes
{
/// 100 ms after the last change, then 10 ms while work remains.
constexpr unsigned kFirstDelay = 100;
constexpr unsigned kNextDelay = 10;
/// After a failed write the delay doubles from kFirstDelay up to this.
constexpr unsigned kLongestRetryDelay = 10000;

/// One tick: each waiting document writes one batch of match rows, or else one image's
/// changes; a document with nothing left leaves the set. Re-arms while any remain. A database
/// error is reported once (until a tick succeeds again), the work stays queued and the timer
/// is re-armed with a growing delay.
void Tick();
/// Whether the document waits for the timer.
bool IsWaiting(const CTheDocumentSQL* document);
/// How many documents wait.
int WaitingCount();
} // namespace deferred_writes
