// Locale-dependent formatting and the typed-date parser. The three locale caches are filled on
// first use, as the program reads regional settings once per run.
#include "shared/foundation/LocaleFunctions.h"

#include "platform/com/Date.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <optional>

namespace
{
// Formats dates, times and currency amounts by the default QLocale and reads typed amounts and
// dates back. The short date format, the time format and the day-month-year order are kept in one
// shared cache, each filled when first asked for and held until ResetLocaleCaches. The order is
// derived from the cached short date format, so formatting and parsing agree. Values whose status
// is not valid format as empty text.
struct LocaleCache
{
    std::optional<QString> shortDate;
    std::optional<QString> timeFormat;
    std::optional<int> dateOrder;
};

LocaleCache& Cache()
{
    static LocaleCache cache;
    return cache;
}

// Qt's long time format without the time-zone field, which the platform's time format lacks.
QString TimeFormatOf(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (QChar c : format)
    {
        // Letters between quotes are literal text, so a "t" there stays. "h:mm:ss AP t" becomes
        // "h:mm:ss AP" once the trailing space is trimmed.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.trimmed();
}

const QString& ShortDateFormat()
{
    auto& cache = Cache();
    if (!cache.shortDate)
        cache.shortDate = QLocale().dateFormat(QLocale::ShortFormat);
    return *cache.shortDate;
}

const QString& TimeFormat()
{
    auto& cache = Cache();
    if (!cache.timeFormat)
        cache.timeFormat = TimeFormatOf(QLocale());
    return *cache.timeFormat;
}

bool ToParts(const DateValue& value, SYSTEMTIME& time)
{
    if (value.status != StatusValid)
        return false;
    return VariantTimeToSystemTime(value.date, &time) != FALSE;
}

bool IsNumberText(const QString& text)
{
    int i = 0;
    const int n = text.size();
    if (i < n && text[i] == QLatin1Char('-'))
        ++i;
    int digits = 0;
    // isDigit also accepts the digits of other scripts; the bound of 0x80 leaves just 0 to 9.
    while (i < n && text[i].isDigit() && text[i].unicode() < 0x80)
        ++i, ++digits;
    if (i < n && text[i] == QLatin1Char('.'))
    {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 0x80)
            ++i, ++digits;
    }
    // The whole text must be used up and hold a digit: "-12.5", ".5" and "5." pass, while "-",
    // "1e3" and "1,000" do not.
    return i == n && digits > 0;
}
} // namespace

void ResetLocaleCaches()
{
    // All three entries go together, because a date order kept from the old format would no longer
    // match the new one.
    Cache() = LocaleCache{};
}

QString FormatCurrencyText(const QString& number)
{
    if (!IsNumberText(number))
        return QString();
    bool ok = false;
    double amount = QLocale::c().toDouble(number, &ok);
    if (!ok)
        return QString();
    return QLocale().toCurrencyString(amount);
}

QString CurrencyAmountText(const CY& value)
{
    const long long v = value.int64;
    const bool negative = v < 0;
    // The negation is done unsigned, since the lowest 64-bit value has no positive counterpart: it
    // gives "-922337203685477.5808" without signed overflow.
    const unsigned long long magnitude =
        negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 10000);
    // The value counts ten-thousandths. 125000 gives "12.5000", 10005 gives "1.0005" through the
    // zero padding, and 10000 gives plain "1".
    if (const unsigned long long rest = magnitude % 10000)
        text += QLatin1Char('.') + QString::number(rest).rightJustified(4, QLatin1Char('0'));
    return text;
}

QString FormatCurrencyValue(const CurrencyValue& value)
{
    if (value.status != StatusValid)
        return QString();
    return FormatCurrencyText(CurrencyAmountText(value.value));
}

std::optional<CY> ReadCurrencyAmount(const QString& text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale locale;
    trimmed.remove(locale.currencySymbol(QLocale::CurrencySymbol));
    trimmed.remove(locale.currencySymbol(QLocale::CurrencyIsoCode));
    trimmed = trimmed.trimmed();
    bool negative = false;
    // Parentheses are the accounting form of a negative amount: "(12.50)" is read as -12.50. They
    // are looked for after the currency symbol is gone, so "$(12.50)" works where "$" is the
    // symbol.
    if (trimmed.startsWith(QLatin1Char('(')) && trimmed.endsWith(QLatin1Char(')')))
    {
        negative = true;
        trimmed = trimmed.mid(1, trimmed.size() - 2).trimmed();
    }
    bool ok = false;
    double amount = locale.toDouble(trimmed, &ok);
    // Text that the user's locale cannot read gets a second try with the point as decimal mark.
    if (!ok)
        amount = QLocale::c().toDouble(trimmed, &ok);
    // The currency type holds up to about 922 trillion.
    if (!ok || !std::isfinite(amount) || std::fabs(amount) >= 922337203685477.0)
        return std::nullopt;
    CY value;
    // Rounds to the nearest ten-thousandth, so 1.23456 is stored as 12346. The limit checked above
    // keeps the product within 64 bits.
    value.int64 = static_cast<long long>(std::llround((negative ? -amount : amount) * 10000.0));
    return value;
}

CurrencyValue ParseCurrency(const QString& text)
{
    CurrencyValue result;
    if (text.trimmed().isEmpty())
    {
        // Blank text means no amount, which callers can tell from a typed 0 by the status.
        result.status = StatusNull;
        return result;
    }
    // Unreadable text is the amount 0, still valid.
    if (const std::optional<CY> amount = ReadCurrencyAmount(text))
        result.value = *amount;
    return result;
}

QString GetLocaleString(unsigned setting, const QString& defaultText)
{
    // Reads the locale afresh on each call, so these texts can differ from the cached formats
    // after the default locale changes.
    const QLocale locale;
    QString text;
    switch (setting)
    {
    case LOCALE_SDECIMAL:
        text = locale.decimalPoint();
        break;
    case LOCALE_STHOUSAND:
        text = locale.groupSeparator();
        break;
    case LOCALE_SCURRENCY:
        text = locale.currencySymbol();
        break;
    case LOCALE_SSHORTDATE:
        text = locale.dateFormat(QLocale::ShortFormat);
        break;
    case LOCALE_SLONGDATE:
        text = locale.dateFormat(QLocale::LongFormat);
        break;
    case LOCALE_STIMEFORMAT:
        text = TimeFormatOf(locale);
        break;
    default:
        break;
    }
    return text.isEmpty() ? defaultText : text;
}

QString FormatSystemDate(const SYSTEMTIME& time, const QString& format)
{
    const QDate date(time.wYear, time.wMonth, time.wDay);
    return date.isValid() ? QLocale().toString(date, format) : QString();
}

QString FormatSystemTime(const SYSTEMTIME& time, const QString& format)
{
    const QTime clock(time.wHour, time.wMinute, time.wSecond);
    return clock.isValid() ? QLocale().toString(clock, format) : QString();
}

QString FormatShortDate(const DateValue& value)
{
    SYSTEMTIME time;
    return ToParts(value, time) ? FormatSystemDate(time, ShortDateFormat()) : QString();
}

QString FormatLocaleDate(const DateValue& value)
{
    SYSTEMTIME time;
    if (!ToParts(value, time))
        return QString();
    QString format = ShortDateFormat();
    // The longer name is looked for first: replacing "MMM" inside "MMMM" would leave "MMM", still
    // a month name. "d MMM yyyy" becomes "d MM yyyy". The change is made on a copy, so the cached
    // format stays as it was.
    if (format.contains(QLatin1String("MMMM")))
        format.replace(QLatin1String("MMMM"), QLatin1String("MM"));
    else
        format.replace(QLatin1String("MMM"), QLatin1String("MM"));
    return FormatSystemDate(time, format);
}

QString FormatLocaleTime(const DateValue& value)
{
    SYSTEMTIME time;
    return ToParts(value, time) ? FormatSystemTime(time, TimeFormat()) : QString();
}

int LocaleDateOrder()
{
    auto& cache = Cache();
    if (cache.dateOrder)
        return *cache.dateOrder;
    // Each run of the same letter adds one digit: "dd/MM/yyyy" gives 123, "M/d/yy" 213 and
    // "yyyy-MM-dd" 321.
    int order = 0;
    QChar run;
    for (QChar c : ShortDateFormat())
    {
        QChar lower = c.toLower();
        int digit = lower == QLatin1Char('d')   ? 1
                    : lower == QLatin1Char('m') ? 2
                    : lower == QLatin1Char('y') ? 3
                                                : 0;
        if (digit == 0)
        {
            run = QChar();
            continue;
        }
        if (lower != run)
        {
            // Stops the number at six digits, so a format with many fields cannot overflow it.
            if (order < 100000)
                order = order * 10 + digit;
            run = lower;
        }
    }
    // Any other sequence is treated as year first, so callers have just three orders to handle.
    if (order != 123 && order != 213)
        order = 321;
    cache.dateOrder = order;
    return order;
}

DateValue ParseLocaleDate(const QString& text, int currentYear)
{
    const int order = LocaleDateOrder();
    // Group limits in the order of the groups: day and month 2 digits, year 4 (year first:
    // 2 when the whole text is shorter than 8 characters).
    int limits[3] = {2, 2, 4};
    if (order == 321)
    {
        // "260314" is split into 26, 03, 14 and "20260314" into 2026, 03, 14.
        limits[0] = text.size() < 8 ? 2 : 4;
        limits[2] = 2;
    }
    QString groups[3];
    int g = 0;
    for (QChar c : text)
    {
        if (g >= 3)
            break;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        {
            // A digit that finds its group full starts the next one, so "14032026" is read without
            // separators as 14, 03, 2026.
            if (groups[g].size() >= limits[g] && ++g >= 3)
                break;
            groups[g] += c;
        }
        else
        {
            ++g; // a separator ends the group, so two in a row leave one empty
        }
    }
    int values[3];
    for (int i = 0; i < 3; ++i)
        values[i] = groups[i].isEmpty() ? 0 : groups[i].toInt();
    int day, month, year, yearGroup;
    switch (order)
    {
    case 123:
        day = values[0], month = values[1], year = values[2], yearGroup = 2;
        break;
    case 213:
        month = values[0], day = values[1], year = values[2], yearGroup = 2;
        break;
    default:
        year = values[0], month = values[1], day = values[2], yearGroup = 0;
        break;
    }
    // The length test lets a year typed with leading zeros, such as "0021", stand as written.
    if (year < 100 && groups[yearGroup].size() <= 2)
    {
        // A window that follows the calendar: "21" typed in 2026 is 2021, not 1921.
        if (currentYear <= 0)
            currentYear = QDate::currentDate().year();
        const int latest = currentYear + 20;
        // With 2026 as the current year the latest year is 2046: "46" becomes 2046, while "47"
        // first becomes 2047 and then 1947.
        year += latest / 100 * 100;
        if (year > latest)
            year -= 100;
    }
    DateValue result;
    result.status = StatusInvalid;
    DATE date = 0;
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    // The date is converted back and compared, so a day that does not exist, such as 31 February,
    // is not accepted as some neighbouring date.
    if (DateFromParts(year, month, day, 0, 0, 0, date) && DateToParts(date, y, m, d, hh, mm, ss) &&
        y == year && m == month && d == day)
    {
        result.date = date;
        result.status = StatusValid;
    }
    return result;
}
