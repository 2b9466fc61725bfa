// Calendar arithmetic of the OLE date on the proleptic Gregorian calendar.
#include "platform/com/Date.h"

#include <cmath>

namespace
{
// 1899-12-30, day 0 of the OLE date, counted from 1970-01-01.
constexpr int64_t kOleEpoch = -25569;
} // namespace

// Counts whole days from the OLE epoch and adds the time of day as a fraction. The date is written
// only when all checks pass.
INT SystemTimeToVariantTime(const SYSTEMTIME* time, DATE* date)
{
    if (!time || !date)
        return FALSE;
    if (time->wYear < 100 || time->wYear > 9999 || time->wMonth < 1 || time->wMonth > 12 || time->wDay < 1 ||
        time->wDay > 31 || time->wHour > 23 || time->wMinute > 59 || time->wSecond > 59)
        return FALSE;
    int64_t days = DaysFromCivil(time->wYear, time->wMonth, time->wDay) - kOleEpoch;
    // 18:00:00 is 64800 / 86400 = 0.75. On 1899-12-29, day -1, the result is therefore -1.75, not
    // -0.25.
    double fraction = (time->wHour * 3600.0 + time->wMinute * 60.0 + time->wSecond) / 86400.0;
    // Before day 0 the whole days count backwards while the time of day still counts forwards.
    *date = days >= 0 ? double(days) + fraction : double(days) - fraction;
    return TRUE;
}

INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* time)
{
    // NaN needs its own test because every comparison with it is false. The lower limit lies a day
    // below kMinDate since -657434.75 is still 18:00 on the first day.
    if (!time || std::isnan(date) || date <= kMinDate - 1.0 || date >= kMaxDate + 1.0)
        return FALSE;
    // Truncation towards zero undoes the sign rule: -1.75 splits into day -1 and 0.75, which is
    // 18:00.
    double whole = std::trunc(date);
    int64_t days = int64_t(whole);
    int64_t seconds = int64_t(std::llround(std::fabs(date - whole) * 86400.0));
    // Rounding can reach a full day: 1.999999 gives 86400 seconds and becomes day 2 at 00:00.
    if (seconds >= 86400)
    {
        seconds -= 86400;
        ++days;
    }
    int64_t year;
    int month, day;
    CivilFromDays(days + kOleEpoch, year, month, day);
    // That carry can push the last moments of 9999 into year 10000.
    if (year < 100 || year > 9999)
        return FALSE;
    time->wYear = WORD(year);
    time->wMonth = WORD(month);
    time->wDay = WORD(day);
    time->wHour = WORD(seconds / 3600);
    time->wMinute = WORD(seconds / 60 % 60);
    time->wSecond = WORD(seconds % 60);
    time->wMilliseconds = 0;
    // 1970-01-01 was a Thursday (4).
    int64_t weekday = (days + kOleEpoch + 4) % 7;
    // The remainder is negative for many days before 1970: 1899-12-30 gives -1, which becomes 6, a
    // Saturday.
    time->wDayOfWeek = WORD(weekday < 0 ? weekday + 7 : weekday);
    return TRUE;
}

bool DateFromParts(int year, int month, int day, int hour, int minute, int second, DATE& date)
{
    // Checked as int, before the casts to WORD could wrap a value such as hour 65537 to 1.
    if (year < 100 || year > 9999 || day < 1 || day > DaysInMonth(year, month) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    SYSTEMTIME time;
    time.wYear = WORD(year);
    time.wMonth = WORD(month);
    time.wDay = WORD(day);
    time.wHour = WORD(hour);
    time.wMinute = WORD(minute);
    time.wSecond = WORD(second);
    return SystemTimeToVariantTime(&time, &date) != FALSE;
}

bool DateToParts(DATE date, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    SYSTEMTIME time;
    if (!VariantTimeToSystemTime(date, &time))
        return false;
    year = time.wYear;
    month = time.wMonth;
    day = time.wDay;
    hour = time.wHour;
    minute = time.wMinute;
    second = time.wSecond;
    return true;
}
