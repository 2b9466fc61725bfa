// Waiting in a test or benchmark for work that ends on the main thread's event loop.
#pragma once

#include <functional>

namespace testsupport
{
/// Runs the event loop until `done` answers true, looking every `pollMs` milliseconds; the loop
/// sleeps between events (processEvents with a time limit would spin and take a processor from
/// the work waited for). Returns at once when `done` is already true.
void RunEventsUntil(const std::function<bool()>& done, int pollMs = 20);
} // namespace testsupport
