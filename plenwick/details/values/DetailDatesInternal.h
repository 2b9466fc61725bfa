// The date text functions that the detail value helpers use, in one place.
#pragma once

#include "platform/com/Variant.h"

#include <QString>

namespace details_internal
{
/// The user's short date of `date` without time; "" for an invalid date.
QString DateText(DATE date);
/// A date typed in the user's date order; false for an invalid text.
bool ParseDateText(const QString& text, DATE& date);
} // namespace details_internal
