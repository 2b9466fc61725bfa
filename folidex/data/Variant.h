// The viewer's one value type: every folder, subject and file value read from or written to the
// school database, shown, edited and printed, with its text form and the parsing of typed text.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

enum variant_type : int
{
    vt_empty = 0,
    vt_null = 1,
    vt_bool = 2,
    vt_int = 3,
    vt_float = 4,
    vt_double = 5,
    vt_cy = 6,
    vt_date = 7,
    vt_str = 8,
    vt_error = 100,
    vt_nomem = 101,
};

/// Day numbers: the database's OLE automation dates plus this are the variant's days since
/// 17 November 1858; day 40587 is 1 January 1970.
inline constexpr int kOleToViewerDays = 15018;
inline constexpr int kUnixEpochDay = 40587;

/// A type code and one value; texts are UTF-8 and owned by the value.
class variant
{
public:
    variant() noexcept = default;
    variant(const variant& other) = default;
    variant(variant&& other) noexcept = default;
    variant& operator=(const variant& other) = default;
    variant& operator=(variant&& other) noexcept = default;

    static variant Bool(bool value) { return made(&variant::setBool, value); }
    static variant Int(int32_t value) { return made(&variant::setInt, value); }
    static variant Float(float value) { return made(&variant::setFloat, value); }
    static variant Double(double value) { return made(&variant::setDouble, value); }
    /// Currency given as a number, kept as the 64-bit integer it truncates to.
    static variant Cy(double value) { return made(&variant::setCy, value); }
    static variant CyInt(int64_t value) { return made(&variant::setCyInt, value); }
    static variant Date(double day) { return made(&variant::setDate, day); }
    static variant Str(std::string_view text) { return made<std::string_view>(&variant::setStr, text); }
    static variant Null() { return made(&variant::setType, vt_null); }
    static variant Error() { return made(&variant::setType, vt_error); }

    void setBool(bool value) { setNumber(vt_bool, value ? 1 : 0, 0); }
    void setInt(int32_t value) { setNumber(vt_int, value, 0); }
    void setFloat(float value) { setNumber(vt_float, 0, value); }
    void setDouble(double value) { setNumber(vt_double, 0, value); }
    void setCy(double value);
    void setCyInt(int64_t value) { setNumber(vt_cy, value, 0); }
    void setDate(double day) { setNumber(vt_date, 0, day); }
    /// Copies the text; a null pointer makes a vt_str that reads as the empty text.
    void setStr(const char* text);
    void setStr(std::string_view text);
    void setType(variant_type type);
    void clear() noexcept;
    void swap(variant& other) noexcept;

    variant_type type() const noexcept { return m_type; }
    bool isEmptyOrNull() const noexcept { return m_type == vt_empty || m_type == vt_null; }
    bool boolValue() const noexcept { return m_int != 0; }
    int32_t intValue() const noexcept { return int32_t(m_int); }
    int64_t cyValue() const noexcept { return m_int; }
    float floatValue() const noexcept { return float(m_double); }
    double doubleValue() const noexcept { return m_double; }
    double dateValue() const noexcept { return m_double; }
    const std::string& str() const noexcept { return m_text; }

    bool operator==(const variant& other) const noexcept;

private:
    /// A new value given by one of the setters.
    template <class T> static variant made(void (variant::*set)(T), T value)
    {
        variant v;
        (v.*set)(value);
        return v;
    }
    /// The type with its number, the other number zero.
    void setNumber(variant_type type, int64_t whole, double real);

    variant_type m_type = vt_empty;
    int64_t m_int = 0;
    double m_double = 0;
    std::string m_text;
};

/// What the value's texts depend on: the translation of "Yes" and "No" and the user locale's
/// short date format ("%x"). Tests and the window install their own.
struct ViewerLocale
{
    std::function<std::string(const char*)> translate;
    /// The date (UTC calendar fields) in the short date format; empty when formatting fails.
    std::function<std::string(const std::tm&)> shortDate;
};
/// Installs `locale` (fields left empty keep the default: no translation, strftime "%x") and
/// returns the previous one.
ViewerLocale SetViewerLocale(ViewerLocale locale);
std::string Translate(const char* text);

/// The text of a value as the details grid, the lists, printing and the phone upload show it.
std::string ValueText(const variant& value);
/// A value of `type` from typed text (null `text` counts as the empty text); vt_error when the
/// text does not parse.
variant ValueFromText(variant_type type, const char* text);
variant ValueFromText(variant_type type, std::string_view text);
/// The number as the standard gcvt conversion gives it with 4 significant digits, rounded half
/// away from zero: fixed notation for decimal exponents -1 to 3 ("12.", "0.5"), else
/// "1.235e+004".
std::string FormatSignificant4(double value);
/// A currency value (ten-thousandths, as the database keeps it) as an amount: "12.50", "-0.0625".
std::string CurrencyText(int64_t tenThousandths);
/// The Modified Julian Day of a date typed in the locale's order; false when it is rejected.
bool ParseDate(std::string_view text, double& day);
/// The Modified Julian Day number of a Gregorian calendar date (no checks).
int64_t ModifiedJulianDay(int64_t year, int month, int day);
