// The document layer's clock (local date and time), replaceable by tests.
#pragma once

#include <QDateTime>

#include <functional>

namespace doc_clock
{
/// The local date and time now, or what the installed clock answers.
QDateTime Now();
/// Installs a clock for tests; an empty function restores the system clock.
void SetClock(std::function<QDateTime()> clock);
} // namespace doc_clock
