// Date texts of detail values: the foundation's locale date functions.
#include "plenwick/details/values/DetailDatesInternal.h"

#include "shared/foundation/LocaleFunctions.h"

namespace details_internal
{
QString DateText(DATE date)
{
    return FormatLocaleDate(DateValue{date, StatusValid});
}

bool ParseDateText(const QString& text, DATE& date)
{
    const DateValue value = ParseLocaleDate(text);
    if (value.status != StatusValid)
        return false;
    date = value.date;
    return true;
}
} // namespace details_internal
