/*
 * Converts cell content between the text the grid shows and the typed VARIANT behind it.
 * TextToValue picks a parser by cell type; ValueToText goes the other way, first coercing the
 * value with VariantChangeType and then formatting it. Decimal numbers use a point whatever the
 * locale, while dates and currency amounts go through the locale functions. A date or amount that
 * cannot be read gives VT_EMPTY and a failed coercion gives an empty text, so callers get no
 * separate error. No call depends on an earlier one.
 */
#include "shared/controls/GridCellValues.h"

#include "platform/com/Date.h"
#include "shared/foundation/LocaleFunctions.h"

#include <QRegularExpression>

#include <charconv>
#include <climits>
#include <cmath>
#include <optional>

namespace grid
{
namespace
{

// Counts the leading blanks: the space and the codes 9 to 13. Other Unicode spaces, such as the
// no-break space, are not skipped, so a number behind one reads as 0.
int SkipBlanks(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || (text[i] >= QChar(9) && text[i] <= QChar(13))))
        ++i;
    return i;
}

// The leading decimal integer of the text, as the C library's strtol reads it into a 32-bit
// long: blanks, an optional sign, digits; 0 without digits; clamped on overflow.
LONG LeadingInteger(const QString& text)
{
    int i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
    {
        value = value * 10 + (text[i].unicode() - '0');
        // Holding the sum at 2147483648, one past INT32_MAX, keeps a long run of digits from
        // overflowing and still lets a minus sign reach INT32_MIN: 9999999999 ends as 2147483647
        // and -9999999999 as -2147483648.
        if (value > LONG(INT32_MAX) + 1LL)
            value = LONG(INT32_MAX) + 1LL;
    }
    if (negative)
        value = -value;
    return LONG(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// The leading floating-point number of the text, with "." as decimal point whatever the
// C library's locale; 0 without a number.
double LeadingDouble(const QString& text)
{
    const QByteArray bytes = text.mid(SkipBlanks(text)).toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-'))
        negative = *begin++ == '-';
    double value = 0;
    // from_chars accepts a minus sign but no plus, so the sign is taken off above. A second sign
    // has to be refused here, or "--5" would come out as 5.
    if (begin == end || *begin == '+' || *begin == '-')
        return 0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0;
    return negative ? -value : value;
}

// "h:mm[:ss]" with an optional AM/PM marker, as the time part of a typed date-time.
bool ParseTimeOfDay(const QString& text, int& hour, int& minute, int& second)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,2})[:.](\\d{1,2})(?:[:.](\\d{1,2}))?\\s*([AaPp][Mm]?)?$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    hour = match.captured(1).toInt();
    minute = match.captured(2).toInt();
    second = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    const QString marker = match.captured(4).toLower();
    if (!marker.isEmpty())
    {
        if (hour < 1 || hour > 12)
            return false;
        // The remainder turns 12 into 0 before the afternoon's 12 hours are added: 12:30 am gives
        // hour 0, 12:30 pm gives 12 and 1:30 pm gives 13.
        hour %= 12;
        if (marker.startsWith(QLatin1Char('p')))
            hour += 12;
    }
    // The pattern accepts any one or two digits, so a text such as "25:70" matches and is only
    // turned down here.
    return hour < 24 && minute < 60 && second < 60;
}

Variant ParseDateTime(const QString& text)
{
    // The time, when there is one, is the part from the blank before the first ':'; the date
    // before it may hold blanks of its own ("12 06 2011").
    QString datePart = text.trimmed();
    QString timePart;
    const int colon = datePart.indexOf(QLatin1Char(':'));
    // In "12 06 2011 10:30 PM" this finds the blank after 2011, which leaves "10:30 PM" as the
    // time. With no blank before the colon the whole text goes to ParseLocaleDate.
    const int space = colon > 0 ? datePart.lastIndexOf(QLatin1Char(' '), colon) : -1;
    if (space > 0)
    {
        timePart = datePart.mid(space + 1);
        datePart.truncate(space);
    }
    const DateValue date = ParseLocaleDate(datePart);
    if (date.status != StatusValid)
        return {};
    DATE result = date.date;
    if (!timePart.isEmpty())
    {
        int hour = 0, minute = 0, second = 0;
        if (!ParseTimeOfDay(timePart, hour, minute, second))
            return {};
        result += (hour * 3600 + minute * 60 + second) / 86400.0;
    }
    return Variant::FromDate(result);
}

QString DoubleText(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 30);
    QString text = QString::number(std::fabs(value), 'f', decimals);
    // Without decimals the text still ends in a point: 7 becomes "7.", and "7.00" with two
    // decimals. LeadingDouble reads both back as 7.
    if (decimals == 0)
        text += QLatin1Char('.');
    if (value < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString DateTimeText(DATE date)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!DateToParts(date, year, month, day, hour, minute, second))
        return {};
    const DateValue value{date, StatusValid};
    // Month names become numbers, so that the text reads back (TextToValue, sorting).
    QString text = FormatLocaleDate(value);
    // Midnight is left out, so a value that is only a date shows only a date.
    if (hour != 0 || minute != 0 || second != 0)
        text += QLatin1Char(' ') + FormatLocaleTime(value);
    return text;
}

} // namespace

QString BstrText(const VARIANT& value)
{
    if (value.vt != VT_BSTR || !value.bstrVal)
        return {};
    // The length comes from the BSTR itself, so a null character inside the text does not cut it
    // short.
    return QString::fromUtf16(value.bstrVal, int(SysStringLen(value.bstrVal)));
}

Variant TextVariant(const QString& text)
{
    return Variant(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

QString CarriageReturnsToPilcrows(QString text)
{
    return text.replace(QChar(13), QChar(Pilcrow));
}

QString PilcrowsToCarriageReturns(QString text)
{
    // Most texts hold none: they are given back shared, without a copy.
    if (!text.contains(QChar(Pilcrow)))
        return text;
    return text.replace(QChar(Pilcrow), QChar(13));
}

// A text without a number, such as "abc", gives 0 in an integer or decimal cell, not VT_EMPTY.
// Types without a case of their own get VT_EMPTY, so CGridCore::SetItemText must not call this for
// types whose value is kept apart from the text, or it would wipe that value.
Variant TextToValue(const QString& text, int type)
{
    if (text.isEmpty())
        return {};
    switch (type)
    {
    case TypeString:
        return TextVariant(text);
    case TypeInteger:
        return Variant(LeadingInteger(text));
    case TypeDouble:
        return Variant(LeadingDouble(text));
    case TypeDate:
        return ParseDateTime(text);
    case TypeCurrency:
    {
        const std::optional<CY> amount = ReadCurrencyAmount(text);
        if (!amount)
            return {};
        return Variant(*amount);
    }
    default:
        return {};
    }
}

QString ValueToText(const VARIANT& value, int type, int parameter)
{
    if (value.vt == VT_EMPTY)
        return {};
    Variant converted;
    // The coerced value lands in `converted`, so the caller's value stays as it was; a negative
    // HRESULT means that the coercion failed.
    auto convert = [&](VARTYPE vt) { return VariantChangeType(&converted, &value, 0, vt) >= 0; };
    switch (type)
    {
    case TypeString:
        return convert(VT_BSTR) ? BstrText(converted) : QString();
    case TypeInteger:
        return convert(VT_I4) ? QString::number(converted.lVal) : QString();
    case TypeDouble:
        return convert(VT_R8) ? DoubleText(converted.dblVal, parameter) : QString();
    case TypeDate:
        return convert(VT_DATE) ? DateTimeText(converted.date) : QString();
    case TypeCurrency:
        return convert(VT_CY) ? FormatCurrencyValue(CurrencyValue{converted.cyVal, StatusValid}) : QString();
    default:
        return {};
    }
}

QString ChoiceText(const VARIANT& value, const ChoiceList& choices)
{
    // An empty result can mean either that no choice matched or that the matching choice has an
    // empty text.
    for (const CHOICE& choice : choices)
        if (SameVariantValue(choice.value, value))
            return choice.text;
    return {};
}

} // namespace grid
