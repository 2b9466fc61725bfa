#include "plenwick/database/SqlValue.h"

#include "platform/com/Date.h"
#include "platform/com/VarConversions.h"
#include "shared/foundation/NumberFunctions.h"
#include "shared/foundation/TextFunctions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace sql
{

namespace
{

QString BstrToQString(BSTR text)
{
    // The length comes from the BSTR's own prefix, so zero characters inside the text are kept. A
    // null BSTR counts as empty, since SysStringLen gives 0 for it.
    return QString::fromUtf16(text, static_cast<int>(SysStringLen(text)));
}

// The text up to its first zero byte.
QByteArray UpToZero(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

// The value must already have the type the format expects, so callers widen to int, unsigned or
// double first. The longest result of the formats used here is 13 characters, such as
// -1.79769e+308, so the buffer holds it and n is its full length.
QByteArray FormatA(const char* format, auto value)
{
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    return QByteArray(buffer, n);
}

// Truncation toward zero; out of range (and NaN) gives the lowest 32-bit value, as the
// conversion of the original platform does.
int32_t TruncateToInt(double value)
{
    // The test is written as a negated range so that NaN, which fails every comparison, lands here
    // too. The lower bound lies one below the smallest int because -2147483648.5 still truncates
    // to a valid result.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace

QByteArray Text::ToCodePage(uint32_t target) const
{
    if (bytes.isEmpty() && codePage == target)
        return bytes;
    std::u16string wide;
    MultiByteToWide(codePage, std::string_view(bytes.constData(), bytes.size()), wide);
    std::string out;
    WideToMultiByte(target, wide, out);
    return QByteArray(out.data(), static_cast<int>(out.size()));
}

QString Text::ToWide() const
{
    return FromMultiByte(UpToZero(bytes), codePage);
}

Value::Value(int16_t value) : m_type(Int16)
{
    m_scalar.i2 = value;
}

Value::Value(int32_t value) : m_type(Int32)
{
    m_scalar.i4 = value;
}

Value::Value(uint32_t value) : m_type(UInt32)
{
    m_scalar.ui4 = value;
}

Value::Value(float value) : m_type(Float)
{
    m_scalar.r4 = value;
}

Value::Value(double value) : m_type(Double)
{
    m_scalar.r8 = value;
}

Value::Value(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
    : m_type(Date), m_dateTime{year, month, day, hour, minute, second}
{
}

Value::Value(const DECIMAL& value) : m_type(Decimal), m_decimal(value) {}

Value::Value(const char16_t* text)
{
    // Returning before the type is set leaves the value null; a pointer to an empty string goes on
    // and becomes empty text.
    if (!text)
        return;
    m_type = String;
    m_text.codePage = CP_UTF8;
    m_text.bytes = ToUtf8(QString::fromUtf16(text));
}

Value::Value(const QString& text)
{
    if (text.isEmpty())
        return;
    m_type = String;
    m_text.codePage = CP_UTF8;
    m_text.bytes = ToUtf8(text);
}

Value::Value(const QByteArray& text) : m_type(String)
{
    m_text.bytes = text;
    // Stored text is kept distinct from a null byte array. A null char pointer given to the
    // header's constructor also ends up here as empty text, unlike a null char16_t pointer.
    if (m_text.bytes.isNull())
        m_text.bytes = QByteArray("");
}

Value::Value(const std::string& text) : Value(QByteArray(text.data(), static_cast<int>(text.size()))) {}

Value::Value(const VARIANT& value)
{
    // The whole type word is compared, so a VARIANT with the by-reference or array flag matches no
    // case and throws, as do 64-bit integers.
    switch (value.vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        break;
    case VT_I1:
        m_type = Int8;
        m_scalar.i1 = static_cast<int8_t>(value.cVal);
        break;
    case VT_UI1:
        m_type = UInt8;
        m_scalar.ui1 = value.bVal;
        break;
    case VT_I2:
        m_type = Int16;
        m_scalar.i2 = value.iVal;
        break;
    case VT_UI2:
        m_type = UInt16;
        m_scalar.ui2 = value.uiVal;
        break;
    case VT_I4:
        m_type = Int32;
        m_scalar.i4 = value.lVal;
        break;
    case VT_UI4:
        m_type = UInt32;
        m_scalar.ui4 = value.ulVal;
        break;
    case VT_R4:
        m_type = Float;
        m_scalar.r4 = value.fltVal;
        break;
    case VT_R8:
        m_type = Double;
        m_scalar.r8 = value.dblVal;
        break;
    case VT_BOOL:
        m_type = Bool;
        // Any nonzero value counts as true, which accepts both VARIANT_TRUE (-1) and the 1 that
        // ToVariant writes.
        m_scalar.b = value.boolVal != 0 ? 1 : 0;
        break;
    case VT_BSTR:
        m_type = String;
        m_text.codePage = CP_UTF8;
        // An empty or null BSTR still gives a text value, not null as the QString constructor
        // would.
        m_text.bytes = ToUtf8(BstrToQString(value.bstrVal));
        break;
    case VT_DATE:
        m_type = Date;
        // A date out of range does not throw; it gives a Date value whose fields are all -1.
        m_dateTime = DateTimeFromDate(value.date);
        break;
    case VT_DECIMAL:
        m_type = Decimal;
        m_decimal = value.decVal;
        break;
    case VT_CY:
        m_type = Currency;
        m_currency = value.cyVal;
        break;
    default:
        throw static_cast<int32_t>(E_INVALIDARG);
    }
}

Value Value::KeepEmpty(const QString& text)
{
    Value value;
    value.m_type = String;
    value.m_text.codePage = CP_UTF8;
    value.m_text.bytes = ToUtf8(text);
    if (value.m_text.bytes.isNull())
        value.m_text.bytes = QByteArray("");
    return value;
}

Value Value::FromText(const QByteArray& text)
{
    return text.isEmpty() ? Value() : Value(text);
}

void Value::SetText(uint32_t codePage, const char* bytes, int count)
{
    m_type = String;
    m_text.codePage = codePage;
    // A null pointer gives empty text whatever the count says, so the value is still text and not
    // null.
    m_text.bytes = QByteArray(bytes ? bytes : "", bytes ? count : 0);
}

void Value::SetBytes(const void* bytes, int count)
{
    m_type = Binary;
    m_bytes = QByteArray(static_cast<const char*>(bytes), bytes ? count : 0);
}

void Value::SetBytes(const QByteArray& bytes)
{
    m_type = Binary;
    // QByteArray shares its data until one side writes, so a later change to the caller's array
    // does not reach this value.
    m_bytes = bytes;
}

void Value::SetDateTime(const DateTime& value)
{
    m_type = Date;
    m_dateTime = value;
}

void Value::Swap(Value& other) noexcept
{
    // Every member is exchanged, not just the one in use, because the two values can be of
    // different kinds.
    std::swap(m_type, other.m_type);
    std::swap(m_scalar, other.m_scalar);
    std::swap(m_decimal, other.m_decimal);
    std::swap(m_currency, other.m_currency);
    std::swap(m_dateTime, other.m_dateTime);
    std::swap(m_text, other.m_text);
    m_bytes.swap(other.m_bytes);
}

QByteArray Value::ToStringA() const
{
    switch (m_type)
    {
    case Int8:
        return FormatA("%i", static_cast<int>(m_scalar.i1));
    case Int16:
        return FormatA("%i", static_cast<int>(m_scalar.i2));
    case Int32:
        return FormatA("%i", static_cast<int>(m_scalar.i4));
    case UInt8:
        return FormatA("%u", static_cast<unsigned>(m_scalar.ui1));
    case UInt16:
        return FormatA("%u", static_cast<unsigned>(m_scalar.ui2));
    case UInt32:
        return FormatA("%u", static_cast<unsigned>(m_scalar.ui4));
    case Float:
        // %g keeps six significant digits, so 1234567 comes out as 1.23457e+06. Code that needs
        // the exact number must read it as a number, not through text.
        return FormatA("%g", static_cast<double>(m_scalar.r4));
    case Double:
        return FormatA("%g", m_scalar.r8);
    case Bool:
        return m_scalar.b ? QByteArray("1") : QByteArray("0");
    case String:
        return m_text.ToCodePage(CP_ACP);
    case Date:
    {
        char buffer[96];
        // The result looks like 2024.03.05.14:07:09, with a dot between date and time. A field of
        // -1 prints as 4294967295, and six of those with five separators take 65 characters, which
        // is why this buffer is larger than the one in FormatA.
        const int n =
            std::snprintf(buffer, sizeof buffer, "%04u.%02u.%02u.%02u:%02u:%02u",
                          static_cast<unsigned>(m_dateTime.year), static_cast<unsigned>(m_dateTime.month),
                          static_cast<unsigned>(m_dateTime.day), static_cast<unsigned>(m_dateTime.hour),
                          static_cast<unsigned>(m_dateTime.minute), static_cast<unsigned>(m_dateTime.second));
        return QByteArray(buffer, n);
    }
    case Decimal:
    {
        BSTR text = nullptr;
        // The user's locale decides the decimal separator. On failure there is no string to free;
        // on success the BSTR belongs to this method and is freed once its bytes are copied.
        if (FAILED(VarBstrFromDec(&m_decimal, LOCALE_USER_DEFAULT, 0, &text)))
            return QByteArray();
        const QByteArray result = ToAnsi(BstrToQString(text));
        SysFreeString(text);
        return result;
    }
    case Binary:
        return m_bytes;
    default:
        // Null, currency (left to the binders, which format amounts themselves) and unknown codes.
        return QByteArray();
    }
}

QString Value::ToString() const
{
    // Text is converted straight from its own code page, because going through ToStringA would
    // lose characters that the ANSI page lacks.
    if (m_type == String)
        return m_text.ToWide();
    return FromAnsi(ToStringA());
}

std::string Value::ToStdString() const
{
    if (m_type == Binary)
        return std::string(m_bytes.constData(), static_cast<size_t>(m_bytes.size()));
    const QByteArray text = UpToZero(ToStringA());
    return std::string(text.constData(), static_cast<size_t>(text.size()));
}

int32_t Value::ToInt() const
{
    switch (m_type)
    {
    case Int8:
        return m_scalar.i1;
    case Int16:
        return m_scalar.i2;
    case UInt8:
        return m_scalar.ui1;
    case UInt16:
        return m_scalar.ui2;
    case Bool:
        return m_scalar.b;
    case Int32:
        return m_scalar.i4;
    case UInt32:
        return static_cast<int32_t>(m_scalar.ui4);
    case Float:
        return TruncateToInt(m_scalar.r4);
    case Double:
        // The fraction is cut, not rounded: 3.9 gives 3 and -3.9 gives -3.
        return TruncateToInt(m_scalar.r8);
    case Decimal:
    {
        VARIANT in, out;
        VariantInit(&in);
        VariantInit(&out);
        in.vt = VT_DECIMAL;
        in.decVal = m_decimal;
        return SUCCEEDED(VariantChangeType(&out, &in, 0, VT_I4)) ? out.lVal : 0;
    }
    case Currency:
    {
        VARIANT in, out;
        VariantInit(&in);
        VariantInit(&out);
        in.vt = VT_CY;
        in.cyVal = m_currency;
        // This conversion rounds, so an amount of 2.7 gives 3 where a double gives 2. An amount
        // beyond 32 bits fails and gives the lowest int, as TruncateToInt does.
        return SUCCEEDED(VariantChangeType(&out, &in, 0, VT_I4)) ? out.lVal
                                                                 : std::numeric_limits<int32_t>::min();
    }
    default:
        // Null, text, dates and binary data are read as leading digits: null gives 0, "12abc"
        // gives 12, and a date in 2024 gives 2024 because its text starts with the year.
        return static_cast<int32_t>(std::atol(UpToZero(ToStringA()).constData()));
    }
}

double Value::ToDouble() const
{
    switch (m_type)
    {
    case Null:
        return 0.0;
    case Int8:
    case Int16:
    case Int32:
    case UInt8:
    case UInt16:
    case Bool:
        return ToInt();
    case UInt32:
        return m_scalar.ui4;
    case Float:
        return m_scalar.r4;
    case Double:
        return m_scalar.r8;
    case Decimal:
    {
        double out = 0;
        // NaN marks a failed conversion, so it cannot be mistaken for a real 0.
        return SUCCEEDED(VarR8FromDec(&m_decimal, &out)) ? out : std::numeric_limits<double>::quiet_NaN();
    }
    case Currency:
    {
        double out = 0;
        return SUCCEEDED(VarR8FromCy(m_currency, &out)) ? out : std::numeric_limits<double>::quiet_NaN();
    }
    default:
        return ParseDouble(ToString());
    }
}

bool Value::IsBool(bool b) const
{
    // A null value answers false for both arguments, so IsBool(false) is not the opposite of
    // IsBool(true). The test uses ToInt, so a double of 0.5 truncates to 0 and counts as false.
    return m_type != Null && (ToInt() != 0) == b;
}

void Value::ToVariant(VARIANT* out) const
{
    // Initialising does not free earlier content, and it leaves the output empty if the default
    // case throws. A null value keeps this state and so becomes VT_EMPTY, not VT_NULL.
    VariantInit(out);
    switch (m_type)
    {
    case Null:
        break;
    case Int8:
        out->vt = VT_I1;
        out->cVal = static_cast<char>(m_scalar.i1);
        break;
    case UInt8:
        out->vt = VT_UI1;
        out->bVal = m_scalar.ui1;
        break;
    case Int16:
        out->vt = VT_I2;
        out->iVal = m_scalar.i2;
        break;
    case UInt16:
        out->vt = VT_UI2;
        out->uiVal = m_scalar.ui2;
        break;
    case Int32:
        out->vt = VT_I4;
        out->lVal = m_scalar.i4;
        break;
    case UInt32:
        out->vt = VT_UI4;
        out->ulVal = m_scalar.ui4;
        break;
    case Float:
        out->vt = VT_R4;
        out->fltVal = m_scalar.r4;
        break;
    case Double:
        out->vt = VT_R8;
        out->dblVal = m_scalar.r8;
        break;
    case Bool:
        // 1 for true, as the values have always been handed out (not VARIANT_TRUE).
        out->vt = VT_BOOL;
        out->boolVal = m_scalar.b ? 1 : 0;
        break;
    case String:
    {
        // The whole text is converted, including anything after a zero byte, whereas ToString
        // stops there. The new BSTR belongs to the receiver of the VARIANT, who must clear it.
        const QString text = FromMultiByte(m_text.bytes, m_text.codePage);
        out->bstrVal =
            SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
        out->vt = VT_BSTR;
        break;
    }
    case Date:
    {
        DATE date = 0;
        // The result is not checked: fields that form no valid date leave 0, which as an OLE date
        // is midnight on 30 December 1899.
        DateTimeToDate(m_dateTime, date);
        out->vt = VT_DATE;
        out->date = date;
        break;
    }
    case Decimal:
        // The DECIMAL overlaps the whole VARIANT including its type word, so the type must be set
        // after the copy or it would be overwritten.
        out->decVal = m_decimal;
        out->vt = VT_DECIMAL;
        break;
    case Currency:
        out->vt = VT_CY;
        out->cyVal = m_currency;
        break;
    default:
        throw static_cast<int32_t>(E_INVALIDARG);
    }
}

Variant Value::ToVariant() const
{
    Variant result;
    ToVariant(result.GetAddress());
    return result;
}

DateTime DateTimeFromDate(DATE date)
{
    SYSTEMTIME time;
    if (!VariantTimeToSystemTime(date, &time))
        return DateTime{-1, -1, -1, -1, -1, -1};
    return DateTime{time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
}

bool DateTimeToDate(const DateTime& value, DATE& date)
{
    date = 0;
    // SYSTEMTIME fields are unsigned 16-bit words. Without this check a month of 65537 would wrap
    // to 1 and pass as January, and a -1 would turn into 65535.
    const auto inWord = [](int32_t field) { return field >= 0 && field <= 0xFFFF; };
    if (!inWord(value.year) || !inWord(value.month) || !inWord(value.day) || !inWord(value.hour) ||
        !inWord(value.minute) || !inWord(value.second))
        return false;
    SYSTEMTIME time;
    time.wYear = static_cast<WORD>(value.year);
    time.wMonth = static_cast<WORD>(value.month);
    time.wDay = static_cast<WORD>(value.day);
    time.wHour = static_cast<WORD>(value.hour);
    time.wMinute = static_cast<WORD>(value.minute);
    time.wSecond = static_cast<WORD>(value.second);
    // Converting into a local keeps the caller's date at 0 when the conversion fails.
    DATE converted = 0;
    if (!SystemTimeToVariantTime(&time, &converted))
        return false;
    date = converted;
    return true;
}

} // namespace sql
