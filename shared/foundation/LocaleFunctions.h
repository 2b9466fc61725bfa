// Currency amounts, dates and times in the user's locale: formatting, the short date format and
// date order, and the parsing of dates as users type them. The locale is Qt's default locale
// (QLocale()), which the program sets from the user's settings and tests pin.
#pragma once

#include "platform/com/Variant.h"
#include "platform/win/Time.h"

#include <QString>

#include <optional>

/// Status of a date or currency value.
enum ValueStatus : int
{
    StatusValid = 0,
    StatusInvalid = 1,
    StatusNull = 2,
};

/// An OLE DATE with its status.
struct DateValue
{
    DATE date = 0;
    int status = StatusValid;
};

/// An OLE currency amount (times 10,000) with its status.
struct CurrencyValue
{
    CY value{0};
    int status = StatusValid;
};

// Locale settings that GetLocaleString answers, with the platform's numbers.
constexpr unsigned LOCALE_SDECIMAL = 0x0000000E;
constexpr unsigned LOCALE_STHOUSAND = 0x0000000F;
constexpr unsigned LOCALE_SCURRENCY = 0x00000014;
constexpr unsigned LOCALE_SSHORTDATE = 0x0000001F;
constexpr unsigned LOCALE_SLONGDATE = 0x00000020;
constexpr unsigned LOCALE_STIMEFORMAT = 0x00001003;

/// `number` (digits, an optional "." and decimals, an optional leading "-") in the locale's
/// currency format; empty when the text is not such a number.
QString FormatCurrencyText(const QString& number);
/// The amount as the number text FormatCurrencyText takes: the integer part with a "-" for
/// negative amounts (also when it is 0), and "." with exactly four decimals unless they are 0.
QString CurrencyAmountText(const CY& value);
/// A currency value in the locale's currency format; empty when its status is not valid.
QString FormatCurrencyValue(const CurrencyValue& value);
/// The amount of a text in the locale's currency form (the currency symbol, digit grouping and
/// parentheses for a negative amount allowed); none when the text is empty or not an amount
/// that the currency type holds.
std::optional<CY> ReadCurrencyAmount(const QString& text);
/// Text to a currency value: an empty text gives status null; text that is not an amount gives
/// 0 with status valid (what a caller gets when the currency parser refuses the text).
CurrencyValue ParseCurrency(const QString& text);

/// A locale setting of the user; `defaultText` when the locale has none.
QString GetLocaleString(unsigned setting, const QString& defaultText = QString());
/// `time`'s date with a date format (Qt's date format syntax, which the locale formats use);
/// empty when the date does not exist.
QString FormatSystemDate(const SYSTEMTIME& time, const QString& format);
/// `time`'s time of day with a time format; empty when the time is not valid.
QString FormatSystemTime(const SYSTEMTIME& time, const QString& format);
/// A date value in the user's short date format; empty when not valid.
QString FormatShortDate(const DateValue& value);
/// The short date format with a month name turned into the month number ("MMMM", else "MMM",
/// becomes "MM"); empty when not valid.
QString FormatLocaleDate(const DateValue& value);
/// The time of a date value in the user's time format; empty when not valid.
QString FormatLocaleTime(const DateValue& value);
/// The order of day, month and year in the short date format: 123, 213 or 321.
int LocaleDateOrder();
/// A date as a user typed it, in the locale's date order. Two-digit years fall in the hundred
/// years that end 20 years after `currentYear` (0: this year). Invalid when the day, month and
/// year do not make a date.
DateValue ParseLocaleDate(const QString& text, int currentYear = 0);

/// Forgets the cached short date format, time format and date order, so the next call reads
/// the locale again (the program calls it after setting its locale at start-up).
void ResetLocaleCaches();
