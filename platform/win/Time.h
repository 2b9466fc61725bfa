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

/// Days from 1970-01-01 to a date of the proleptic Gregorian calendar; a month or day beyond its
/// range carries on linearly (day 32 of January is 1 February).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
/// The date `days` days after 1970-01-01 (before it for negative `days`).
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day);
/// Number of days in a month of a year (0 for a month outside 1-12).
int DaysInMonth(int64_t year, int month);

/// -1, 0 or 1 as `a` is earlier than, equal to or later than `b`.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
/// The calendar time of a FILETIME (UTC stays UTC); FALSE for a time beyond year 30827.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
/// The FILETIME of a calendar time; FALSE for fields out of range (year 1601-30827, month 1-12,
/// a day that the month has, hour 0-23, minute and second 0-59, milliseconds 0-999).
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
/// The current time as a FILETIME (UTC).
void GetSystemTimeAsFileTime(FILETIME* fileTime);
/// The current UTC time.
void GetSystemTime(SYSTEMTIME* systemTime);
/// The current time in the local time zone.
void GetLocalTime(SYSTEMTIME* systemTime);
/// FILETIME of a POSIX time in seconds and nanoseconds.
FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds = 0);
