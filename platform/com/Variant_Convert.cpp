// VariantChangeType(Ex): conversions between the scalar VARIANT types and text, with the
// invariant number and date conventions.
#include "platform/com/Date.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
__extension__ typedef __int128 Int128;

constexpr Int128 kInt128Limit = Int128(1) << 126; // values beyond this count as overflow
const Int128 kDecimalLimit = Int128(1) << 96;     // DECIMAL mantissas are below 2^96

// An n of zero or less gives 1. 10^38 is the largest power a signed 128-bit integer holds, so
// callers must keep n at or below 38.
Int128 PowerOfTen(int n)
{
    Int128 result = 1;
    while (n-- > 0)
        result *= 10;
    return result;
}

// A number written in text: value = (negative ? -1 : 1) * digits * 10^exponent, where digits
// has no leading zeros (empty for zero).
struct DecimalText
{
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Invariant number syntax: [sign] digits [. digits] [e|E [sign] digits], at least one digit in
// the mantissa, blanks allowed around it.
bool ParseDecimalText(std::u16string_view input, DecimalText& out)
{
    // For example "-012.50e1" gives negative, digits "1250" and exponent -1: two places after the
    // point make -2, and the written exponent adds 1.
    std::u16string_view text = Trimmed(input);
    size_t i = 0;
    out = DecimalText();
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        out.negative = text[i++] == u'-';
    bool anyDigit = false;
    bool point = false;
    long long exponent = 0;
    for (; i < text.size(); ++i)
    {
        char16_t c = text[i];
        if (c >= u'0' && c <= u'9')
        {
            anyDigit = true;
            // Leading zeros are not stored, but those after the point still lower the exponent:
            // "0.05" gives digits "5" and exponent -2.
            if (!out.digits.empty() || c != u'0')
            {
                if (out.digits.size() < 60)
                    out.digits.push_back(char(c));
                else if (!point)
                    ++exponent; // digits beyond 60 only scale the value
            }
            if (point && out.digits.size() < 60)
                --exponent;
        }
        else if (c == u'.' && !point)
            point = true;
        else
            break;
    }
    if (!anyDigit)
        return false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E'))
    {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            negativeExponent = text[i++] == u'-';
        if (i >= text.size() || text[i] < u'0' || text[i] > u'9')
            return false;
        long long value = 0;
        // The cap keeps a long exponent from overflowing while the loop still consumes its digits,
        // so the end-of-text check below works.
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            value = std::min(value * 10 + (text[i] - u'0'), 100000LL);
        exponent += negativeExponent ? -value : value;
    }
    if (i != text.size())
        return false;
    // Zero carries no sign, so "-0" reads the same as "0".
    if (out.digits.empty())
        out.negative = false;
    // Keeps the cast to int in range even when a very long run of digits has added to the
    // exponent.
    out.exponent = int(std::clamp(exponent, -200000LL, 200000LL));
    return true;
}

// round(value * 10^scale) to an integer, halves to even; false on overflow.
bool RoundText(const DecimalText& number, int scale, Int128& out)
{
    out = 0;
    if (number.digits.empty())
        return true;
    // intDigits counts the digits left of the point after scaling. 12.345 (digits "12345",
    // exponent -3) at scale 2 has shift -1 and intDigits 4: whole becomes 1234, the dropped 5 is
    // an exact tie, and the even 1234 stays. The limit of 38 digits keeps whole within 128 bits.
    long long shift = (long long)number.exponent + scale;
    long long intDigits = (long long)number.digits.size() + shift;
    if (intDigits > 38)
        return false;
    Int128 whole = 0;
    // When the scaled number has more places than stored digits, zeros fill the rest.
    for (long long k = 0; k < intDigits; ++k)
        whole = whole * 10 + (k < (long long)number.digits.size() ? number.digits[size_t(k)] - '0' : 0);
    // The first dropped digit decides, and the rest break a tie.
    if (intDigits >= 0 && intDigits < (long long)number.digits.size())
    {
        // With intDigits 0 the first stored digit is the one dropped, so 0.5 gives 0 and 0.51
        // gives 1. A negative intDigits means less than a tenth of a unit, which skips this block
        // and stays 0.
        int first = number.digits[size_t(intDigits)] - '0';
        bool rest = number.digits.find_first_not_of('0', size_t(intDigits) + 1) != std::string::npos;
        if (first > 5 || (first == 5 && (rest || (whole & 1))))
            ++whole;
    }
    out = number.negative ? -whole : whole;
    return true;
}

// A scalar taken out of a VARIANT: an integer, a double, a scaled integer (CY, DECIMAL) or text.
struct Number
{
    enum Kind
    {
        Integer,
        Real,
        Scaled,
        Text
    } kind = Integer;
    // Integer and Scaled use value, the amount being value / 10^scale, so a CY of 1.5 is value
    // 15000 with scale 4. Real uses only real; Text uses text and textIsNumber.
    Int128 value = 0;
    int scale = 0;
    double real = 0;
    DecimalText text;
    bool textIsNumber = false;
};

// round(value / 10^drop), halves to even.
Int128 DivideRounded(Int128 value, int drop)
{
    if (drop <= 0)
        return value;
    // Rounding works on the magnitude so that both signs behave alike: with drop 1, 25 gives 2, 35
    // gives 4 and -25 gives -2.
    bool negative = value < 0;
    Int128 magnitude = negative ? -value : value;
    Int128 divisor = PowerOfTen(std::min(drop, 38));
    Int128 quotient = magnitude / divisor;
    Int128 remainder = magnitude % divisor;
    Int128 twice = remainder * 2;
    if (twice > divisor || (twice == divisor && (quotient & 1)))
        ++quotient;
    return negative ? -quotient : quotient;
}

// Gives n * 10^scale as an integer, halves to even. Callers pass 0 for integer targets and 4 for
// currency, and must check the target's own range themselves.
HRESULT ToScaled(const Number& n, int scale, Int128& out)
{
    switch (n.kind)
    {
    case Number::Integer:
        out = n.value * PowerOfTen(scale); // integers come from 64-bit values, scale <= 4
        return S_OK;
    case Number::Real:
    {
        // NaN has to be caught here, because the magnitude tests below are false for it and would
        // let it through.
        if (!std::isfinite(n.real))
            return DISP_E_OVERFLOW;
        if (scale > 0)
        {
            // Scaled by its 15 significant digits, so that 0.00015 becomes 2 ten-thousandths and
            // large amounts do not pick up binary noise.
            if (std::fabs(n.real) >= 1e37)
                return DISP_E_OVERFLOW;
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.14e", n.real);
            std::u16string text(buffer, buffer + std::char_traits<char>::length(buffer));
            // 0.00015 prints as 1.50000000000000e-04, which parses to 15 digits with exponent -18.
            // At scale 4 one digit remains, and the dropped 5 is a tie that takes the odd 1 up to
            // 2.
            DecimalText decimal;
            ParseDecimalText(text, decimal);
            return RoundText(decimal, scale, out) ? S_OK : DISP_E_OVERFLOW;
        }
        double x = n.real;
        if (std::fabs(x) >= 1e37)
            return DISP_E_OVERFLOW;
        // In the default rounding mode nearbyint sends halves to even, so 2.5 gives 2. The limit
        // above keeps the cast within 128 bits.
        out = Int128(std::nearbyint(x));
        return S_OK;
    }
    // DECIMAL 1.25 (value 125, scale 2) going to currency is multiplied by 100 to give 12500. CY
    // 2.5 (value 25000, scale 4) going to an integer is divided by 10^4 instead and gives 2.
    case Number::Scaled:
        if (scale >= n.scale)
        {
            Int128 factor = PowerOfTen(scale - n.scale);
            // Dividing the limit by the factor tests the product before it is formed, since a
            // signed overflow would be undefined.
            if (n.value > kInt128Limit / factor || n.value < -kInt128Limit / factor)
                return DISP_E_OVERFLOW;
            out = n.value * factor;
        }
        else
            out = DivideRounded(n.value, n.scale - scale);
        return S_OK;
    case Number::Text:
        if (!n.textIsNumber)
            return DISP_E_TYPEMISMATCH;
        return RoundText(n.text, scale, out) ? S_OK : DISP_E_OVERFLOW;
    }
    return DISP_E_TYPEMISMATCH;
}

// Prints the exact decimal value with no rounding: 15000 at scale 4 gives "1.5", and -5 at scale 4
// gives "-0.0005".
std::string ScaledToString(Int128 value, int scale)
{
    bool negative = value < 0;
    Int128 magnitude = negative ? -value : value;
    std::string digits;
    // The body runs at least once, so zero yields "0" and not an empty string.
    do
    {
        digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    if (scale > 0)
    {
        // Pads to at least one digit before the point: "5" at scale 4 becomes "00005" and then
        // "0.0005".
        if (digits.size() <= size_t(scale))
            digits.insert(0, size_t(scale) + 1 - digits.size(), '0');
        digits.insert(digits.size() - size_t(scale), ".");
        // Runs only when a point has been inserted, so it stops there at the latest and the zeros
        // of a whole number such as 100 survive.
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
    }
    if (negative && digits != "0")
        digits.insert(0, "-");
    return digits;
}

HRESULT ToDouble(const Number& n, double& out)
{
    switch (n.kind)
    {
    case Number::Integer:
        out = double(n.value);
        return S_OK;
    case Number::Real:
        out = n.real;
        return S_OK;
    case Number::Scaled:
    case Number::Text:
    {
        // Scaled and text values go through decimal text so that from_chars rounds once, where
        // dividing by a power of ten could round twice. Tiny text such as 1e-400 is written as
        // zero beforehand, because from_chars reports too small and too large alike as out of
        // range, and that becomes DISP_E_OVERFLOW below.
        std::string text;
        if (n.kind == Number::Scaled)
            text = ScaledToString(n.value, n.scale);
        else if (!n.textIsNumber)
            return DISP_E_TYPEMISMATCH;
        else if (n.text.digits.empty())
            text = "0";
        else if ((long long)n.text.digits.size() + n.text.exponent < -340)
            text = n.text.negative ? "-0" : "0";
        else
            text = (n.text.negative ? "-" : "") + n.text.digits + "e" + std::to_string(n.text.exponent);
        auto result = std::from_chars(text.data(), text.data() + text.size(), out);
        if (result.ec == std::errc::result_out_of_range)
            return DISP_E_OVERFLOW;
        return result.ec == std::errc() ? S_OK : DISP_E_TYPEMISMATCH;
    }
    }
    return DISP_E_TYPEMISMATCH;
}

// Folds only A to Z, so the result does not depend on a locale.
bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view word)
{
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char16_t a = text[i] >= u'A' && text[i] <= u'Z' ? char16_t(text[i] + 32) : text[i];
        char16_t b = word[i] >= u'A' && word[i] <= u'Z' ? char16_t(word[i] + 32) : word[i];
        if (a != b)
            return false;
    }
    return true;
}

// Turns each byte into one UTF-16 unit, which is right only for ASCII, such as the number and date
// text formatted here.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// %G drops trailing zeros and turns to exponent form for large or small values: with 15 digits,
// 1e20 gives "1E+20". Zero is handled first so that negative zero does not print as "-0".
std::string FormatReal(double value, int digits)
{
    if (value == 0)
        return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
    return buffer;
}

// An empty string means DateToParts refused the date; ToText reports that as DISP_E_OVERFLOW.
std::string FormatDate(DATE date)
{
    int year, month, day, hour, minute, second;
    if (!DateToParts(date, year, month, day, hour, minute, second))
        return {};
    char buffer[40];
    // Midnight is left out, and so is day 0 when there is a time: 1.5 gives "1899-12-31 12:00:00",
    // 0.5 gives "12:00:00" and 0 gives "1899-12-30".
    bool hasTime = hour != 0 || minute != 0 || second != 0;
    if (std::trunc(date) == 0 && hasTime)
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hour, minute, second);
    else if (!hasTime)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                      second);
    return buffer;
}

// Reads a run of 1 to `maxDigits` digits at `i`.
bool ReadField(std::u16string_view text, size_t& i, size_t maxDigits, int& value)
{
    size_t start = i;
    value = 0;
    // Stops after maxDigits even if more digits follow. The caller's separator check then rejects
    // them: in "2024-123-01" the month reads 12 and the next character is "3", not "-".
    while (i < text.size() && i - start < maxDigits && text[i] >= u'0' && text[i] <= u'9')
        value = value * 10 + (text[i++] - u'0');
    return i > start;
}

// "yyyy-mm-dd", "yyyy-mm-dd hh:mm[:ss]" (also with "T"), or "hh:mm[:ss]" for a time on day 0.
bool ParseDateText(std::u16string_view input, DATE& date)
{
    std::u16string_view text = Trimmed(input);
    size_t i = 0;
    // These defaults are day 0 of the DATE scale, so a text with only a time becomes a bare
    // fraction of a day.
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
    bool timeOnly = text.find(u'-') == std::u16string_view::npos;
    if (!timeOnly)
    {
        // ReadField accepts shorter runs, so the test for i == 4 is what demands a four-digit
        // year. Each i++ inside the condition steps over the separator it has just compared.
        if (!ReadField(text, i, 4, year) || i != 4 || i >= text.size() || text[i++] != u'-' ||
            !ReadField(text, i, 2, month) || i >= text.size() || text[i++] != u'-' ||
            !ReadField(text, i, 2, day))
            return false;
        if (i < text.size())
        {
            if (text[i] != u' ' && text[i] != u'T')
                return false;
            ++i;
            while (i < text.size() && text[i] == u' ')
                ++i;
        }
    }
    // A time-only text must enter this block even when it is empty, so that ReadField fails and
    // blank text is not taken for day 0.
    if (i < text.size() || timeOnly)
    {
        if (!ReadField(text, i, 2, hour) || i >= text.size() || text[i++] != u':' ||
            !ReadField(text, i, 2, minute))
            return false;
        if (i < text.size() && text[i] == u':')
        {
            ++i;
            if (!ReadField(text, i, 2, second))
                return false;
        }
    }
    if (i != text.size())
        return false;
    // The fields have only been limited in length; whether they form a real date and time is left
    // to DateFromParts.
    return DateFromParts(year, month, day, hour, minute, second, date);
}

bool IsIntegerType(VARTYPE vt)
{
    switch (vt)
    {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
        return true;
    default:
        return false;
    }
}

// The source types ConvertScalar accepts. VT_EMPTY is among them and reads as 0, while VT_NULL,
// VT_ERROR, objects and arrays are not.
bool IsScalarType(VARTYPE vt)
{
    return IsIntegerType(vt) || vt == VT_EMPTY || vt == VT_R4 || vt == VT_R8 || vt == VT_DATE ||
           vt == VT_CY || vt == VT_BOOL || vt == VT_DECIMAL || vt == VT_BSTR;
}

// Expects a freshly constructed n: the integer cases set only value and rely on kind being Integer
// and scale 0.
HRESULT ReadNumber(const VARIANT& v, Number& n)
{
    switch (v.vt)
    {
    case VT_EMPTY:
        n.value = 0;
        return S_OK;
    case VT_BOOL:
        n.value = v.boolVal;
        return S_OK;
    case VT_I1:
        // Whether plain char is signed depends on the platform; the cast makes the byte 0xFF read
        // as -1 everywhere.
        n.value = static_cast<signed char>(v.cVal);
        return S_OK;
    case VT_UI1:
        n.value = v.bVal;
        return S_OK;
    case VT_I2:
        n.value = v.iVal;
        return S_OK;
    case VT_UI2:
        n.value = v.uiVal;
        return S_OK;
    case VT_I4:
        n.value = v.lVal;
        return S_OK;
    case VT_UI4:
        n.value = v.ulVal;
        return S_OK;
    case VT_INT:
        n.value = v.intVal;
        return S_OK;
    case VT_UINT:
        n.value = v.uintVal;
        return S_OK;
    case VT_I8:
        n.value = v.llVal;
        return S_OK;
    case VT_UI8:
        n.value = v.ullVal;
        return S_OK;
    case VT_R4:
        n.kind = Number::Real;
        n.real = v.fltVal;
        return S_OK;
    case VT_R8:
        n.kind = Number::Real;
        n.real = v.dblVal;
        return S_OK;
    case VT_DATE:
        n.kind = Number::Real;
        n.real = v.date;
        return S_OK;
    case VT_CY:
        n.kind = Number::Scaled;
        n.value = v.cyVal.int64;
        n.scale = 4;
        return S_OK;
    case VT_DECIMAL:
    {
        const DECIMAL& d = v.decVal;
        // Bounding the scale here also keeps later PowerOfTen calls within 128 bits.
        if (d.scale > 28 || (d.sign & ~DECIMAL_NEG))
            return E_INVALIDARG;
        n.kind = Number::Scaled;
        // Hi32 holds bits 64 to 95, so Hi32 = 1 with Lo64 = 0 is 2^64.
        n.value = (Int128(d.Hi32) << 64) | Int128(d.Lo64);
        if (d.sign & DECIMAL_NEG)
            n.value = -n.value;
        n.scale = d.scale;
        return S_OK;
    }
    case VT_BSTR:
        n.kind = Number::Text;
        // Text that is not a number is no error yet, since "True" or a date may still suit the
        // target. Numeric targets report the mismatch later from textIsNumber.
        n.textIsNumber = ParseDecimalText({v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)}, n.text);
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// The range is tested after rounding, with both bounds included: for VT_UI1, 255.4 gives 255, but
// 255.5 rounds to 256 and overflows.
HRESULT ToInteger(const Number& n, Int128 low, Int128 high, Int128& out)
{
    HRESULT hr = ToScaled(n, 0, out);
    if (FAILED(hr))
        return hr;
    return out < low || out > high ? DISP_E_OVERFLOW : S_OK;
}

HRESULT ToDecimal(const Number& source, DECIMAL& out)
{
    Number n = source;
    if (n.kind == Number::Real)
    {
        // As the platform does, a double becomes the decimal of its 15 significant digits.
        if (!std::isfinite(n.real))
            return DISP_E_OVERFLOW;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.14e", n.real);
        std::u16string text = Widen(buffer);
        n.kind = Number::Text;
        n.textIsNumber = ParseDecimalText(text, n.text);
        // Dropping the padding zeros keeps the scale small: 0.5 prints as 15 digits with exponent
        // -15 and shrinks to "5" with exponent -1, hence scale 1. Text from the caller is not
        // trimmed, so "1.50" keeps scale 2.
        while (!n.text.digits.empty() && n.text.digits.back() == '0')
        {
            n.text.digits.pop_back();
            ++n.text.exponent;
        }
    }
    int scale = 0;
    Int128 mantissa = 0;
    if (n.kind == Number::Scaled)
    {
        scale = n.scale;
        mantissa = n.value;
    }
    else if (n.kind == Number::Text)
    {
        if (!n.textIsNumber)
            return DISP_E_TYPEMISMATCH;
        scale = std::clamp(-n.text.exponent, 0, 28);
        // Starts from the scale that keeps as many decimals as allowed and lowers it until the
        // mantissa fits 96 bits. An 8 followed by 28 decimals would need about 8 * 10^28, above
        // 2^96 (about 7.9 * 10^28), so it ends at scale 27. Each pass rounds the original digits
        // again, which avoids rounding twice.
        for (;; --scale)
        {
            if (RoundText(n.text, scale, mantissa) && mantissa < kDecimalLimit && mantissa > -kDecimalLimit)
                break;
            if (scale == 0)
                return DISP_E_OVERFLOW;
        }
    }
    else
        mantissa = n.value;
    if (mantissa >= kDecimalLimit || mantissa <= -kDecimalLimit)
        return DISP_E_OVERFLOW;
    out = DECIMAL{};
    out.scale = BYTE(scale);
    // DECIMAL keeps sign and magnitude apart, so the mantissa is made positive before it is split
    // into Hi32 and Lo64. Zero gets no sign bit.
    out.sign = mantissa < 0 ? DECIMAL_NEG : 0;
    Int128 magnitude = mantissa < 0 ? -mantissa : mantissa;
    out.Hi32 = ULONG(magnitude >> 64);
    out.Lo64 = ULONGLONG(magnitude);
    return S_OK;
}

// On success the caller owns the new BSTR in out; on failure nothing is allocated.
HRESULT ToText(const VARIANT& v, USHORT flags, BSTR& out)
{
    std::string text;
    switch (v.vt)
    {
    case VT_EMPTY:
        break;
    case VT_BOOL:
        if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
            text = v.boolVal ? "True" : "False";
        else
            text = std::to_string(v.boolVal);
        break;
    case VT_R4:
        // Seven digits hide the noise of widening a float to double: 0.1f prints as "0.1", where
        // 15 digits would show 0.100000001490116.
        text = FormatReal(v.fltVal, 7);
        break;
    case VT_R8:
        text = FormatReal(v.dblVal, 15);
        break;
    case VT_DATE:
        text = FormatDate(v.date);
        if (text.empty())
            return DISP_E_OVERFLOW;
        break;
    default:
    {
        // Integers, CY and DECIMAL arrive here and print exactly. A VT_BSTR source does not,
        // because Convert has already copied it as a same-type value.
        Number n;
        HRESULT hr = ReadNumber(v, n);
        if (FAILED(hr))
            return hr;
        text = ScaledToString(n.value, n.kind == Number::Scaled ? n.scale : 0);
        break;
    }
    }
    std::u16string wide = Widen(text);
    out = SysAllocStringLen(wide.data(), UINT(wide.size()));
    return out ? S_OK : E_OUTOFMEMORY;
}

// Converts a scalar `src` (not VT_BYREF, not an array, not the target type) into `result`.
HRESULT ConvertScalar(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& result)
{
    if (vt == VT_BSTR)
    {
        if (!IsScalarType(src.vt))
            return DISP_E_TYPEMISMATCH;
        BSTR text = nullptr;
        HRESULT hr = ToText(src, flags, text);
        if (FAILED(hr))
            return hr;
        result.vt = VT_BSTR;
        result.bstrVal = text;
        return S_OK;
    }
    if (!IsScalarType(src.vt))
        return DISP_E_TYPEMISMATCH;

    Number n;
    HRESULT hr = ReadNumber(src, n);
    if (FAILED(hr))
        return hr;
    // Date and boolean targets read the text themselves, so it is kept beside the parsed number.
    // The view points into src and owns nothing.
    std::u16string_view sourceText;
    if (src.vt == VT_BSTR)
        sourceText = {src.bstrVal ? src.bstrVal : u"", SysStringLen(src.bstrVal)};

    // Starts at 0 because the cases below cast it before hr is checked, and ToInteger can fail
    // without setting it.
    Int128 integer = 0;
    // A boolean becomes an unsigned integer as its bits, as the platform converts it (true is
    // 0xFF, 0xFFFF, ...), where a negative number would overflow.
    if (src.vt == VT_BOOL && (vt == VT_UI1 || vt == VT_UI2 || vt == VT_UI4 || vt == VT_UINT || vt == VT_UI8))
    {
        // Sign extension comes first, so that true (-1) fills all 64 bits and each narrower cast
        // yields all ones.
        uint64_t bits = uint64_t(int64_t(src.boolVal));
        n.value = vt == VT_UI1   ? Int128(uint8_t(bits))
                  : vt == VT_UI2 ? Int128(uint16_t(bits))
                  : vt == VT_UI8 ? Int128(bits)
                                 : Int128(uint32_t(bits));
    }
    switch (vt)
    {
    case VT_I1:
        hr = ToInteger(n, INT8_MIN, INT8_MAX, integer);
        result.cVal = char(integer);
        break;
    case VT_UI1:
        hr = ToInteger(n, 0, UINT8_MAX, integer);
        result.bVal = BYTE(integer);
        break;
    case VT_I2:
        hr = ToInteger(n, INT16_MIN, INT16_MAX, integer);
        result.iVal = SHORT(integer);
        break;
    case VT_UI2:
        hr = ToInteger(n, 0, UINT16_MAX, integer);
        result.uiVal = USHORT(integer);
        break;
    // VT_INT is written through lVal here but read through intVal in ReadNumber, which needs LONG
    // and INT to have the same width.
    case VT_I4:
    case VT_INT:
        hr = ToInteger(n, INT32_MIN, INT32_MAX, integer);
        result.lVal = LONG(integer);
        break;
    case VT_UI4:
    case VT_UINT:
        hr = ToInteger(n, 0, UINT32_MAX, integer);
        result.ulVal = ULONG(integer);
        break;
    case VT_I8:
        hr = ToInteger(n, INT64_MIN, INT64_MAX, integer);
        result.llVal = LONGLONG(integer);
        break;
    case VT_UI8:
        hr = ToInteger(n, 0, UINT64_MAX, integer);
        result.ullVal = ULONGLONG(integer);
        break;
    case VT_R4:
    {
        double value = 0;
        hr = ToDouble(n, value);
        // Only finite values can overflow; infinity and NaN pass into the float as they are.
        if (SUCCEEDED(hr) && std::isfinite(value) && std::fabs(value) > FLT_MAX)
            hr = DISP_E_OVERFLOW;
        result.fltVal = float(value);
        break;
    }
    case VT_R8:
        hr = ToDouble(n, result.dblVal);
        break;
    case VT_DATE:
        // Text must follow the date syntax; a plain number such as "1.5" is a type mismatch here,
        // although the double 1.5 converts.
        if (src.vt == VT_BSTR)
            hr = ParseDateText(sourceText, result.date) ? S_OK : DISP_E_TYPEMISMATCH;
        else
        {
            hr = ToDouble(n, result.date);
            // The negated test also rejects NaN, for which both comparisons are false. The open
            // bounds one day further out leave room for a time of day, so kMaxDate + 0.5 passes.
            if (SUCCEEDED(hr) && !(result.date > kMinDate - 1.0 && result.date < kMaxDate + 1.0))
                hr = DISP_E_OVERFLOW;
        }
        break;
    case VT_CY:
        hr = ToScaled(n, 4, integer);
        // ToScaled guards only the 128-bit range, so the 64-bit limit of CY, about
        // 922,337,203,685,477.58, is applied here.
        if (SUCCEEDED(hr) && (integer < INT64_MIN || integer > INT64_MAX))
            hr = DISP_E_OVERFLOW;
        result.cyVal.int64 = LONGLONG(integer);
        break;
    case VT_DECIMAL:
        hr = ToDecimal(n, result.decVal);
        break;
    case VT_BOOL:
        // The words are tried before the number, since neither of them parses as one.
        if (src.vt == VT_BSTR && EqualsIgnoringCase(Trimmed(sourceText), u"true"))
            result.boolVal = VARIANT_TRUE;
        else if (src.vt == VT_BSTR && EqualsIgnoringCase(Trimmed(sourceText), u"false"))
            result.boolVal = VARIANT_FALSE;
        else if (n.kind == Number::Real)
            result.boolVal = n.real != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        else if (n.kind == Number::Text)
        {
            if (!n.textIsNumber)
                hr = DISP_E_TYPEMISMATCH;
            // Parsed text has no digits exactly when it is zero, so "0.00" is false and "0.001" is
            // true without any conversion.
            result.boolVal = n.text.digits.empty() ? VARIANT_FALSE : VARIANT_TRUE;
        }
        else
            result.boolVal = n.value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    if (FAILED(hr))
        return hr;
    // The type is set last. Until then result stays VT_EMPTY, so the caller's cleanup after a
    // failure does not touch a half-written union.
    result.vt = vt;
    return S_OK;
}

HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& result)
{
    // Any source converts to VT_EMPTY; result is already empty and needs no change.
    if (vt == VT_EMPTY)
        return S_OK;
    // Comes before the refusals below so that arrays, VT_ERROR and VT_NULL can still convert to
    // their own type.
    if (src.vt == vt)
        return VariantCopy(&result, &src);
    if ((src.vt & VT_ARRAY) || (vt & VT_ARRAY) || src.vt == VT_ERROR || vt == VT_ERROR)
        return DISP_E_TYPEMISMATCH;
    if (vt == VT_NULL)
        return src.vt == VT_EMPTY ? (result.vt = VT_NULL, S_OK) : DISP_E_TYPEMISMATCH;
    if (src.vt == VT_NULL)
        return DISP_E_TYPEMISMATCH;
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH)
    {
        // An empty source leaves object null and so converts to a null interface pointer.
        IUnknown* object = src.vt == VT_UNKNOWN    ? src.punkVal
                           : src.vt == VT_DISPATCH ? src.pdispVal
                                                   : nullptr;
        if (src.vt != VT_EMPTY && src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH)
            return DISP_E_TYPEMISMATCH;
        if (vt == VT_UNKNOWN)
        {
            // result owns a reference of its own, because the source is cleared separately. The
            // VT_DISPATCH branch needs no AddRef, as QueryInterface already returns a counted
            // pointer.
            if (object)
                object->AddRef();
            result.punkVal = object;
        }
        else
        {
            result.pdispVal = nullptr;
            if (object)
            {
                HRESULT hr =
                    object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&result.pdispVal));
                if (FAILED(hr))
                    return hr;
            }
        }
        result.vt = vt;
        return S_OK;
    }
    // Objects have no value property here, so they convert to nothing else.
    return ConvertScalar(src, flags, vt, result);
}
} // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt)
{
    return VariantChangeTypeEx(dest, src, LOCALE_USER_DEFAULT, flags, vt);
}

HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID, USHORT flags, VARTYPE vt)
{
    if (!dest || !src)
        return E_INVALIDARG;
    // VT_BYREF is accepted on the source only; a conversion cannot produce a reference.
    if (!IsValidVariantType(src->vt) || (vt & VT_BYREF) || !(IsValidVariantType(vt) || vt == VT_EMPTY))
        return DISP_E_BADVARTYPE;
    VARIANT source;
    VariantInit(&source);
    const VARIANT* from = src;
    if (src->vt & VT_BYREF)
    {
        // Convert expects a plain value, so a reference is resolved into source first. Otherwise
        // source stays VT_EMPTY and clearing it later does nothing.
        HRESULT hr = VariantCopyInd(&source, src);
        if (FAILED(hr))
            return hr;
        from = &source;
    }
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = Convert(*from, flags, vt, result);
    VariantClear(&source);
    if (FAILED(hr))
    {
        VariantClear(&result);
        return hr;
    }
    // dest is cleared only now because it may be the same object as src, which must not be read
    // after this point. Clearing can itself fail, for instance on a locked array, and then the new
    // value is freed.
    hr = VariantClear(dest);
    if (FAILED(hr))
    {
        VariantClear(&result);
        return hr;
    }
    *dest = result;
    // The plain assignment has handed the BSTR, array or reference in result over to dest, so
    // result must not be cleared here.
    return S_OK;
}
