// The OLE date (DATE: days since 1899-12-30 00:00, the fraction the time of day; before that day
// the fraction still counts forward from midnight) and its conversions to calendar dates.
#pragma once

#include "platform/com/Variant.h"
#include "platform/win/Time.h"

/// The earliest and latest whole days a DATE may hold: 100-01-01 and 9999-12-31.
constexpr double kMinDate = -657434.0;
constexpr double kMaxDate = 2958465.0;

/// The DATE of a calendar date and time (milliseconds and day of week ignored). A day beyond the
/// end of its month runs on into the next month, as the platform does. FALSE for a year outside
/// 100-9999, a month outside 1-12, a day outside 1-31, an hour above 23 or a minute or second
/// above 59.
INT SystemTimeToVariantTime(const SYSTEMTIME* time, DATE* date);
/// The calendar date and time of a DATE, rounded to the nearest second (milliseconds 0, day of
/// week filled). FALSE for a DATE outside 100-01-01 to 9999-12-31 23:59:59, or NaN.
INT VariantTimeToSystemTime(DATE date, SYSTEMTIME* time);

/// The DATE of year/month/day hour:minute:second; false under the rules of
/// SystemTimeToVariantTime, and also when the day does not exist in its month.
bool DateFromParts(int year, int month, int day, int hour, int minute, int second, DATE& date);
/// A DATE split into its parts (rounded to the second); false as VariantTimeToSystemTime.
bool DateToParts(DATE date, int& year, int& month, int& day, int& hour, int& minute, int& second);
