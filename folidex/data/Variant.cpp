/*
 * Stores, compares, formats and parses tagged values. Each setter clears the value before storing,
 * so a number or text of an earlier type cannot linger. ValueText picks the display text by type;
 * ValueFromText goes the other way through a table of parsers, starting from vt_error, which stays
 * when a parser rejects the text. Both depend on one shared ViewerLocale: dates are shown through
 * its short date function, and ParseDate learns the field order by formatting a sample date with
 * that same function. Dates are held as Modified Julian Days, computed by ModifiedJulianDay.
 */
#include "folidex/data/Variant.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// Built on first use, so it is ready even for a caller that runs during static initialisation.
ViewerLocale& Locale()
{
    static ViewerLocale locale;
    return locale;
}

std::string DefaultShortDate(const std::tm& tm)
{
    char buffer[64];
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so the
    // length must come from n.
    const size_t n = std::strftime(buffer, sizeof buffer, "%x", &tm);
    return std::string(buffer, n);
}

std::string ShortDate(const std::tm& tm)
{
    const ViewerLocale& locale = Locale();
    std::string text = locale.shortDate ? locale.shortDate(tm) : DefaultShortDate(tm);
    // The same limit as the 64-byte buffer of the default, so an installed function cannot yield a
    // longer text. The empty result makes LocaleDateOrder return 0 and ParseDate reject its input.
    if (text.size() > 63)
        return std::string();
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only ASCII letters are folded; the bytes of multi-byte UTF-8 characters must match
        // exactly.
        const auto lx = (x >= 'A' && x <= 'Z') ? x + 32 : x, ly = (y >= 'A' && y <= 'Z') ? y + 32 : y;
        if (lx != ly)
            return false;
    }
    return true;
}

std::string_view SkipBlanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return text.substr(i);
}

// `month` must be 1 to 12, since it indexes the table unchecked. By the Gregorian rule 2000 is a
// leap year and 1900 is not.
int DaysInMonth(int64_t year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2)
    {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return days[month - 1];
}

// The order of day, month and year in the locale's short date format: 1 month-day-year, 2
// day-month-year, 3 year-month-day, 0 unknown.
int LocaleDateOrder()
{
    std::tm tm{};
    // In 2 January 3333 month, day and year start with different digits, so the first digit that
    // is not a padding zero names the leading field: "01/02/3333" gives 1, "02.01.3333" gives 2,
    // "3333-01-02" gives 3. A format that starts with anything else gives 0.
    tm.tm_year = 3333 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 2;
    const std::string text = ShortDate(tm);
    size_t i = 0;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i == text.size())
        return 0;
    switch (text[i])
    {
    case '1':
        return 1;
    case '2':
        return 2;
    case '3':
        return 3;
    default:
        return 0;
    }
}
} // namespace

ViewerLocale SetViewerLocale(ViewerLocale locale)
{
    // The old functions are moved out before the new ones go in, so a caller can install the
    // returned value again to restore them.
    ViewerLocale previous = std::move(Locale());
    Locale() = std::move(locale);
    return previous;
}

std::string Translate(const char* text)
{
    const ViewerLocale& locale = Locale();
    return locale.translate ? locale.translate(text) : std::string(text);
}

void variant::setType(variant_type type)
{
    clear();
    m_type = type;
}

void variant::setNumber(variant_type type, int64_t whole, double real)
{
    setType(type);
    m_int = whole;
    m_double = real;
}

void variant::setCy(double value)
{
    // Truncated towards zero; out of range holds at the ends of the 64-bit range.
    int64_t n = 0;
    // NaN compares false with both bounds and would reach the cast, which is undefined for it. The
    // upper bound rounds to 2^63 as a double, so `>=` leaves only values that fit.
    if (std::isnan(value))
        n = 0;
    else if (value >= 9223372036854775807.0)
        n = INT64_MAX;
    else if (value <= -9223372036854775808.0)
        n = INT64_MIN;
    else
        n = int64_t(value);
    setCyInt(n);
}

void variant::setStr(const char* text)
{
    setStr(text ? std::string_view(text) : std::string_view());
}

void variant::setStr(std::string_view text)
{
    // Frees the old text before the copy, so `text` must not view this value's own string. The
    // type becomes vt_str only after the copy succeeds; when memory runs out the value is an empty
    // vt_nomem and nothing is thrown.
    clear();
    try
    {
        m_text.assign(text);
        m_type = vt_str;
    }
    catch (const std::bad_alloc&)
    {
        m_text.clear();
        m_type = vt_nomem;
    }
}

void variant::clear() noexcept
{
    m_type = vt_empty;
    m_int = 0;
    m_double = 0;
    // Swapping with a temporary gives the buffer back, whereas std::string::clear usually keeps
    // its capacity.
    std::string().swap(m_text);
}

void variant::swap(variant& other) noexcept
{
    std::swap(m_type, other.m_type);
    std::swap(m_int, other.m_int);
    std::swap(m_double, other.m_double);
    m_text.swap(other.m_text);
}

// Types are not converted: a vt_int 1 differs from a vt_double 1. Types without a payload, such as
// vt_null, equal themselves, while a NaN number does not.
bool variant::operator==(const variant& other) const noexcept
{
    if (m_type != other.m_type)
        return false;
    switch (m_type)
    {
    case vt_bool:
    case vt_int:
    case vt_cy:
        return m_int == other.m_int;
    case vt_float:
    case vt_double:
    case vt_date:
        return m_double == other.m_double;
    case vt_str:
        return m_text == other.m_text;
    default:
        return true;
    }
}

std::string FormatSignificant4(double value)
{
    char buffer[80];
    // Infinity and NaN print without an exponent, so the search for 'e' below would find nothing.
    if (!std::isfinite(value))
    {
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }
    // Handled apart to keep the sign of negative zero, which the `value < 0` test further down
    // would lose.
    if (value == 0)
        return std::signbit(value) ? "-0." : "0.";
    // The leading digits of the exact value (the printf family rounds a tie such as 1234.5 to
    // even): the fifth decides, half away from zero.
    std::snprintf(buffer, sizeof buffer, "%.40e", std::fabs(value));
    // buffer[1] is the decimal point, so the first four digits sit at 0, 2, 3 and 4 and the
    // deciding fifth at 5.
    char digits[5] = {buffer[0], buffer[2], buffer[3], buffer[4], 0};
    int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    if (buffer[5] >= '5')
    {
        // The carry runs left through nines. For 9999.5 all four digits become 0, so they turn
        // into 1000 with exponent 4, giving "1.e+004".
        int i = 3;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0)
            ++digits[i];
        else
        {
            digits[0] = '1';
            ++exponent;
        }
    }
    const std::string point = std::localeconv()->decimal_point;
    std::string text = value < 0 ? "-" : "";
    // Trailing zeros of the fraction go, the decimal point stays.
    auto fraction = [](std::string rest)
    {
        while (!rest.empty() && rest.back() == '0')
            rest.pop_back();
        return rest;
    };
    // The exponent tells how many digits stand before the point: 12 has digits 1200 and exponent
    // 1, giving "12."; 1234.5 rounds to 1235 with exponent 3, giving "1235.".
    if (exponent >= 0 && exponent <= 3)
        return text + std::string(digits, size_t(exponent) + 1) + point + fraction(digits + exponent + 1);
    if (exponent == -1)
        return text + "0" + point + fraction(digits);
    // The buffer can be reused because its digits and exponent were already taken out. 12345 ends
    // here as "1.235e+004".
    std::snprintf(buffer, sizeof buffer, "e%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + digits[0] + point + fraction(digits + 1) + buffer;
}

std::string CurrencyText(int64_t tenThousandths)
{
    // Whole units, then at least two places of the fraction and up to all four.
    const uint64_t magnitude = tenThousandths < 0 ? 0 - uint64_t(tenThousandths) : uint64_t(tenThousandths);
    std::string fraction = std::to_string(magnitude % 10000);
    // Restores the leading zeros that to_string drops: -625 has the remainder 625, which becomes
    // "0625" and gives "-0.0625". For 125000 the fraction "5000" is trimmed to "50", giving
    // "12.50".
    fraction.insert(0, 4 - fraction.size(), '0');
    while (fraction.size() > 2 && fraction.back() == '0')
        fraction.pop_back();
    return (tenThousandths < 0 ? "-" : "") + std::to_string(magnitude / 10000) +
           std::localeconv()->decimal_point + fraction;
}

int64_t ModifiedJulianDay(int64_t year, int month, int day)
{
    // Counts years from March, so that the leap day falls at the end: January and February become
    // months 10 and 11 of the year before. For 1 January 1970, a is 1, y is 6769 and m is 10; jdn
    // is 2440588 and the result 40587, which is kUnixEpochDay.
    const int64_t a = (14 - month) / 12;
    const int64_t y = year + 4800 - a;
    const int64_t m = month + 12 * a - 3;
    const int64_t jdn = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    return jdn - 2400001;
}

std::string ValueText(const variant& value)
{
    switch (value.type())
    {
    case vt_bool:
        return Translate(value.boolValue() ? "Yes" : "No");
    case vt_int:
        return std::to_string(value.intValue());
    case vt_float:
    case vt_double:
        return FormatSignificant4(value.doubleValue());
    case vt_cy:
        return CurrencyText(value.cyValue());
    case vt_date:
    {
        static const int64_t lastDay = ModifiedJulianDay(3001, 1, 1);
        const double day = value.dateValue();
        // Written as a negation so that NaN is refused too. Days before 1970 or from 1 January
        // 3001 on have no text.
        if (!(day >= kUnixEpochDay) || day >= double(lastDay))
            return std::string();
        const auto seconds = static_cast<time_t>((day - kUnixEpochDay) * 86400.0);
        std::tm tm{};
        if (!gmtime_r(&seconds, &tm))
            return std::string();
        return ShortDate(tm);
    }
    case vt_str:
        return value.str();
    default:
        return std::string();
    }
}

bool ParseDate(std::string_view text, double& day)
{
    int order = LocaleDateOrder();
    if (order == 0)
        return false;
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
    {
        // The '\0' test is needed because strchr also matches the terminator of its list. Each
        // separator ends a piece, so two in a row leave an empty one and the date is rejected.
        if (i == text.size() || (text[i] != '\0' && std::strchr(".,/- \t\r\n", text[i]) != nullptr))
        {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (pieces.size() != 3)
        return false;
    int64_t numbers[3];
    for (int i = 0; i < 3; ++i)
    {
        const std::string_view piece = pieces[size_t(i)];
        // Nine digits at most keep the sums here and in ModifiedJulianDay far from overflow.
        if (piece.empty() || piece.size() > 9)
            return false;
        int64_t n = 0;
        for (char c : piece)
        {
            if (c < '0' || c > '9')
                return false;
            n = n * 10 + (c - '0');
        }
        numbers[i] = n;
    }
    // A first number above 100 can only be a year, so "2020-01-02" is read year first in any
    // locale whose order is known.
    if (numbers[0] > 100)
        order = 3;
    int64_t d = 0, m = 0, y = 0;
    size_t yearPiece = 0;
    switch (order)
    {
    case 1:
        m = numbers[0], d = numbers[1], y = numbers[2], yearPiece = 2;
        break;
    case 2:
        d = numbers[0], m = numbers[1], y = numbers[2], yearPiece = 2;
        break;
    default:
        y = numbers[0], m = numbers[1], d = numbers[2], yearPiece = 0;
        break;
    }
    // Short years fall in 1930 to 2029: "29" gives 2029 and "30" gives 1930. A year piece that
    // starts with 0 is kept as written.
    if (y < 100 && pieces[yearPiece][0] != '0')
        y += y < 30 ? 2000 : 1900;
    // The month is checked first because DaysInMonth indexes its table with it.
    if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, int(m)))
        return false;
    day = double(ModifiedJulianDay(y, int(m), int(d)));
    return true;
}

namespace
{
void SetTypeOnly(std::string_view, variant_type type, variant& result)
{
    result.setType(type);
}

void ParseBool(std::string_view text, variant_type, variant& result)
{
    for (const char* yes : {"Yes", "Y", "1"})
        if (EqualsIgnoringCase(text, yes))
            result.setBool(true);
    // The empty text counts as false. Text on neither list leaves `result` at vt_error.
    for (const char* no : {"No", "N", "0", ""})
        if (EqualsIgnoringCase(text, no))
            result.setBool(false);
}

void ParseInt(std::string_view text, variant_type, variant& result)
{
    const std::string rest(text);
    // strtoll would skip leading white space such as a line break; this check refuses it.
    if (!(rest[0] == '-' || rest[0] == '+' || (rest[0] >= '0' && rest[0] <= '9')))
        return;
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(rest.c_str(), &end, 10);
    // The end must be that of the whole text, which refuses "12x" and embedded null characters.
    // The range check refuses 2147483648, which a long long holds but vt_int does not.
    if (errno == 0 && end == rest.c_str() + rest.size() && n >= INT32_MIN && n <= INT32_MAX)
        result.setInt(int32_t(n));
}

void ParseReal(std::string_view text, variant_type type, variant& result)
{
    const std::string rest(text);
    if (std::strchr(" \t\r\n\v\f", rest[0]) != nullptr && rest[0] != '\0')
        return;
    errno = 0;
    char* end = nullptr;
    if (type == vt_float)
    {
        // Parsed directly as float, so the text is rounded once and not first to double.
        const float f = std::strtof(rest.c_str(), &end);
        // "nan" and "inf" are no numbers a column can hold.
        if (errno != ERANGE && end == rest.c_str() + rest.size() && std::isfinite(f))
            result.setFloat(f);
    }
    else
    {
        const double d = std::strtod(rest.c_str(), &end);
        if (errno != ERANGE && end == rest.c_str() + rest.size() && std::isfinite(d))
            result.setDouble(d);
    }
}

void ParseDay(std::string_view text, variant_type, variant& result)
{
    double day = 0;
    if (ParseDate(text, day))
        result.setDate(day);
}

void ParseStr(std::string_view text, variant_type, variant& result)
{
    result.setStr(text);
}

// How typed text becomes a value of each type: whether a blank text (spaces and tabs) is null,
// and the parse of the text (with the blanks in front skipped when it is not); a type that is
// not here gets vt_error.
struct TextParse
{
    variant_type type;
    bool blankIsNull;
    // Called with `result` at vt_error, which it leaves alone when the text does not parse.
    void (*parse)(std::string_view text, variant_type type, variant& result);
};

// Each type has at most one row. vt_bool and vt_str take blank text themselves: "" is false for
// the one and an empty text for the other.
constexpr TextParse kTextParses[] = {
    {vt_empty, false, SetTypeOnly}, {vt_null, false, SetTypeOnly}, {vt_bool, false, ParseBool},
    {vt_int, true, ParseInt},       {vt_float, true, ParseReal},   {vt_double, true, ParseReal},
    {vt_date, true, ParseDay},      {vt_str, false, ParseStr},
};
} // namespace

variant ValueFromText(variant_type type, const char* text)
{
    // A string_view must not be built from a null pointer, hence the test.
    return ValueFromText(type, text ? std::string_view(text) : std::string_view());
}

variant ValueFromText(variant_type type, std::string_view text)
{
    variant result = variant::Error();
    for (const TextParse& parse : kTextParses)
    {
        if (parse.type != type)
            continue;
        const std::string_view rest = parse.blankIsNull ? SkipBlanks(text) : text;
        if (parse.blankIsNull && rest.empty())
            result.setType(vt_null);
        else
            parse.parse(rest, type, result);
    }
    return result;
}
