// FILETIME and SYSTEMTIME conversions on the proleptic Gregorian calendar.
#include "platform/win/Time.h"

#include <time.h>

namespace
{
constexpr int64_t kTicksPerSecond = 10'000'000;
// 864,000,000,000 ticks. The epoch offset below divides by it without remainder to 134774 days, so
// whole days can be moved between the two epochs exactly.
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 116444736000000000;

uint64_t Ticks(const FILETIME& t)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

FILETIME FromTicks(uint64_t ticks)
{
    return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

void SystemTimeOfTicks(uint64_t ticks, SYSTEMTIME& st)
{
    int64_t days = int64_t(ticks / kTicksPerDay);
    int64_t rest = int64_t(ticks % kTicksPerDay);
    int64_t year;
    int month, day;
    // CivilFromDays counts from 1970, so the 134774 days since 1601 come off first.
    CivilFromDays(days - kUnixEpochTicks / kTicksPerDay, year, month, day);
    st.wYear = WORD(year);
    st.wMonth = WORD(month);
    st.wDay = WORD(day);
    st.wDayOfWeek = WORD((days + 1) % 7); // 1601-01-01 was a Monday
    st.wHour = WORD(rest / (kTicksPerSecond * 3600));
    st.wMinute = WORD(rest / (kTicksPerSecond * 60) % 60);
    st.wSecond = WORD(rest / kTicksPerSecond % 60);
    st.wMilliseconds = WORD(rest / 10000 % 1000);
}
} // namespace

// Counts years from March, so that the leap day falls at the end of a year and the month lengths
// follow one linear formula. For 1970-01-01 the year becomes 1969, era 4, year of era 369 and day
// of year 306. That makes 584388 + 135080 = 719468 days, and the final subtraction gives 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    // Integer division rounds toward zero; the offset makes it round down for negative years,
    // which keeps `yoe` within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. On the last day of an era, 146096, this
    // leaves 145999 and year 399; a plain division would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    // `mp` counts from March as 0, so 10 and 11 are January and February. They belong to the next
    // calendar year, which the line below adds.
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2);
}

int DaysInMonth(int64_t year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    uint64_t x = Ticks(*a), y = Ticks(*b);
    return x < y ? -1 : x > y ? 1 : 0;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime)
{
    if (!fileTime || !systemTime)
        return FALSE;
    uint64_t ticks = Ticks(*fileTime);
    // Rejects values with the top bit set, before anything is written to `systemTime`.
    if (ticks > uint64_t(INT64_MAX))
        return FALSE;
    SystemTimeOfTicks(ticks, *systemTime);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* fileTime)
{
    if (!st || !fileTime)
        return FALSE;
    // The day of week is neither checked nor used, so a wrong one does not make the call fail.
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999)
        return FALSE;
    int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kUnixEpochTicks / kTicksPerDay;
    // The milliseconds of a day stay below 86,400,000 and fit an int; the 64-bit factor widens
    // them before they become ticks.
    int64_t ticks =
        days * kTicksPerDay +
        ((st->wHour * 3600 + st->wMinute * 60 + st->wSecond) * 1000 + st->wMilliseconds) * int64_t(10000);
    *fileTime = FromTicks(uint64_t(ticks));
    return TRUE;
}

FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds)
{
    // A tick is 100 ns, so the last two digits of the nanoseconds are dropped.
    return FromTicks(uint64_t(kUnixEpochTicks + seconds * kTicksPerSecond + nanoseconds / 100));
}

void GetSystemTimeAsFileTime(FILETIME* fileTime)
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    *fileTime = FileTimeFromUnix(ts.tv_sec, ts.tv_nsec);
}

void GetSystemTime(SYSTEMTIME* systemTime)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // Works from a single clock reading, so the date and the time of day cannot come from
    // different moments.
    SystemTimeOfTicks(Ticks(now), *systemTime);
}

void GetLocalTime(SYSTEMTIME* systemTime)
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    systemTime->wYear = WORD(local.tm_year + 1900);
    systemTime->wMonth = WORD(local.tm_mon + 1);
    systemTime->wDay = WORD(local.tm_mday);
    systemTime->wDayOfWeek = WORD(local.tm_wday);
    systemTime->wHour = WORD(local.tm_hour);
    systemTime->wMinute = WORD(local.tm_min);
    // A tm may hold second 60 for a leap second, which SYSTEMTIME has no room for, so it is held
    // at 59.
    systemTime->wSecond = WORD(local.tm_sec > 59 ? 59 : local.tm_sec);
    systemTime->wMilliseconds = WORD(ts.tv_nsec / 1000000);
}
