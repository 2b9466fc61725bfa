// sql::Value: the tagged value that carries statement parameters and column values between the
// program and its databases, with its text (sql::Text) and date-time (sql::DateTime) parts and
// the conversions to and from VARIANTs, texts and numbers.
#pragma once

#include "platform/com/Variant.h"
#include "platform/win/Text.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

namespace sql
{

/// Date and time without fraction or time zone. A field that could not be converted holds -1; a
/// date-only value has a time of 0, a time-only value a date of 0.
struct DateTime
{
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;

    bool operator==(const DateTime&) const = default;
};

/// 8-bit text with the code page its bytes are in: 0 the 8-bit "ANSI" page (Windows-1252 here),
/// 65001 UTF-8. Never UTF-16: wide input is stored as UTF-8.
struct Text
{
    uint32_t codePage = 0;
    QByteArray bytes;

    /// The text in code page `codePage` (through UTF-16); an empty text already in that page is
    /// copied as it is. All bytes are converted, zero bytes included.
    QByteArray ToCodePage(uint32_t codePage) const;
    /// The text as UTF-16, up to its first zero byte.
    QString ToWide() const;
};

class Value
{
public:
    /// The type codes.
    enum Type : int32_t
    {
        Null = 0,
        Int8 = 1,
        UInt8 = 2,
        Int16 = 3,
        UInt16 = 4,
        Int32 = 5,
        UInt32 = 6,
        Float = 7,
        Double = 8,
        Bool = 9,
        String = 10,
        Date = 11,
        Decimal = 12,
        Currency = 13,
        Binary = 14,
    };

    Value() = default;
    Value(int16_t value);
    Value(int32_t value);
    Value(uint32_t value);
    Value(float value);
    Value(double value);
    Value(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
    Value(const DECIMAL& value);
    /// Text in UTF-8 (code page 65001); an empty string gives empty text, a null pointer null.
    Value(const char16_t* text);
    /// Null for an empty string, else text in UTF-8 (code page 65001).
    Value(const QString& text);
    /// Text in code page 0, the bytes as they are (empty stays empty text).
    Value(const QByteArray& text);
    Value(const std::string& text);
    Value(const char* text) : Value(QByteArray(text)) {}
    /// By the VARIANT's type; any type outside the value's kinds throws the HRESULT
    /// E_INVALIDARG as an integer exception.
    Value(const VARIANT& value);

    /// Null for an empty text, else text in code page 0.
    static Value FromText(const QByteArray& text);
    /// A text value of the whole of `text`, zero characters included; an empty text stays an
    /// empty text (Value(QString) makes it NULL).
    static Value KeepEmpty(const QString& text);

    int32_t GetType() const noexcept { return m_type; }
    bool IsNull() const noexcept { return m_type == Null; }

    /// Text of `count` bytes (zero bytes kept) in `codePage`.
    void SetText(uint32_t codePage, const char* bytes, int count);
    /// Binary: a new byte array holding a copy of the bytes.
    void SetBytes(const void* bytes, int count);
    /// Binary sharing `bytes` (no copy).
    void SetBytes(const QByteArray& bytes);
    void SetDateTime(const DateTime& value);
    /// Makes the value null; the storage keeps what it held.
    void SetNull() noexcept { m_type = Null; }
    void Swap(Value& other) noexcept;

    /// The 8-bit text in the ANSI code page (see the type table of each kind).
    QByteArray ToStringA() const;
    /// The wide text: text values from their own code page up to the first zero byte, every
    /// other kind through ToStringA.
    QString ToString() const;
    operator QString() const { return ToString(); }
    /// Binary: all bytes; every other kind: ToStringA up to its first zero byte.
    std::string ToStdString() const;
    int32_t ToInt() const;
    double ToDouble() const;
    /// True when the value is not null and (ToInt() != 0) == b.
    bool IsBool(bool b) const;
    /// Fills `out` (which must hold nothing that needs freeing). A binary value throws the
    /// HRESULT E_INVALIDARG as an integer exception.
    void ToVariant(VARIANT* out) const;
    Variant ToVariant() const;

    // The storage of each kind, for the connections' binders.
    const void* ScalarData() const noexcept { return &m_scalar; }
    int8_t GetInt8() const noexcept { return m_scalar.i1; }
    uint8_t GetUInt8() const noexcept { return m_scalar.ui1; }
    int16_t GetInt16() const noexcept { return m_scalar.i2; }
    uint16_t GetUInt16() const noexcept { return m_scalar.ui2; }
    int32_t GetInt32() const noexcept { return m_scalar.i4; }
    uint32_t GetUInt32() const noexcept { return m_scalar.ui4; }
    float GetFloat() const noexcept { return m_scalar.r4; }
    double GetDouble() const noexcept { return m_scalar.r8; }
    bool GetBool() const noexcept { return m_scalar.b != 0; }
    const Text& GetText() const noexcept { return m_text; }
    const DateTime& GetDateTime() const noexcept { return m_dateTime; }
    const DECIMAL& GetDecimal() const noexcept { return m_decimal; }
    const CY& GetCurrency() const noexcept { return m_currency; }
    const QByteArray& GetBytes() const noexcept { return m_bytes; }

private:
    union Scalar
    {
        int8_t i1;
        uint8_t ui1;
        int16_t i2;
        uint16_t ui2;
        int32_t i4;
        uint32_t ui4;
        float r4;
        double r8;
        uint8_t b;
        uint64_t raw;
    };

    int32_t m_type = Null;
    Scalar m_scalar{.raw = 0};
    DECIMAL m_decimal{};
    CY m_currency{0};
    DateTime m_dateTime;
    Text m_text;
    QByteArray m_bytes;
};

/// The six fields of an OLE date (rounded to the second); all -1 when the date is out of range.
DateTime DateTimeFromDate(DATE date);
/// The OLE date of the six fields; false (and `date` 0) when they are no valid date and time.
bool DateTimeToDate(const DateTime& value, DATE& date);

} // namespace sql
