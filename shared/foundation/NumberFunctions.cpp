// ParseDouble and FormatDouble. Conversions run in the C locale so that the result never
// depends on the machine's locale; the locale only decides which separator is accepted.
#include "shared/foundation/NumberFunctions.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace
{
locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

QChar CurrentDecimalSeparator()
{
    const lconv* conv = std::localeconv();
    return conv && conv->decimal_point && conv->decimal_point[0] ? QChar::fromLatin1(conv->decimal_point[0])
                                                                 : QLatin1Char('.');
}

bool IsNumberChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('-') || c == QLatin1Char('d') || c == QLatin1Char('D') || c == QLatin1Char('e') ||
           c == QLatin1Char('E');
}

double Fail()
{
    errno = ERANGE;
    return 0.0;
}
} // namespace

double ParseDouble(const QString& text, QChar decimalSeparator)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Fail();
    int i = 0;
    const int n = trimmed.size();
    while (i < n && IsNumberChar(trimmed[i]))
        ++i;
    int point = -1;
    if (i < n && (trimmed[i] == QLatin1Char('.') || trimmed[i] == decimalSeparator))
    {
        point = i++;
        while (i < n && IsNumberChar(trimmed[i]))
            ++i;
    }
    if (i < n)
        return Fail();
    // Every character is now ASCII; the decimal point becomes the C locale's.
    std::string ascii = trimmed.toStdString();
    if (point >= 0)
        ascii[static_cast<size_t>(point)] = '.';
    errno = 0;
    char* end = nullptr;
    double value = strtod_l(ascii.c_str(), &end, CLocale());
    if (errno == ERANGE)
        return 0.0;
    if (end != ascii.c_str() + ascii.size())
        return Fail();
    return value;
}

double ParseDouble(const QString& text)
{
    return ParseDouble(text, CurrentDecimalSeparator());
}

double ParseDoubleA(const QByteArray& text)
{
    return ParseDouble(QString::fromLatin1(text));
}

QByteArray FormatDouble(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QByteArray("nan") : QByteArray(value < 0 ? "-inf" : "inf");
    // %.6e gives the 7 significant digits and the decimal exponent after rounding.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6e", value);
    std::string text = buffer;
    const size_t e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string mantissa = text.substr(0, e);
    std::string result;
    if (exponent < -4 || exponent >= 7)
    {
        // Exponent form: trailing zeros of the mantissa cut, the point kept, 3 exponent digits.
        while (!mantissa.empty() && mantissa.back() == '0')
            mantissa.pop_back();
        std::snprintf(buffer, sizeof buffer, "e%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
        result = mantissa + buffer;
    }
    else
    {
        std::snprintf(buffer, sizeof buffer, "%.*f", 6 - exponent, value);
        result = buffer;
        if (result.find('.') == std::string::npos)
            result += '.';
        while (result.back() == '0')
            result.pop_back();
    }
    if (!result.empty() && (result.back() < '0' || result.back() > '9'))
        result += '0';
    return QByteArray::fromStdString(result);
}
