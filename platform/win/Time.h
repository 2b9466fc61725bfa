// SYSTEMTIME, the broken-down calendar time of the platform's time functions.
#pragma once

#include "platform/win/Types.h"

/// A calendar date and time of day: year 1601-30827 (the OLE date functions take 100-9999),
/// month 1-12, day of week 0 (Sunday) to 6, day 1-31, hour 0-23, minute and second 0-59,
/// milliseconds 0-999.
struct SYSTEMTIME
{
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};
