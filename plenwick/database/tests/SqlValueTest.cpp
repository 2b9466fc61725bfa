// sql::Value: construction from every source, the conversions, and VARIANTs in and out.
#include "plenwick/database/SqlValue.h"

#include "platform/com/Date.h"
#include "platform/com/VarConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

VARIANT Make(VARTYPE type)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    return v;
}

// The tag is set before `assign` runs, so the lambda fills the matching union member and leaves
// the tag alone.
sql::Value FromVariant(VARTYPE type, auto assign)
{
    VARIANT v = Make(type);
    assign(v);
    return sql::Value(v);
}

// Goes through the Automation library, so scale and digits are those it picks for the double;
// 12.345 must print as "12.345" again.
DECIMAL Decimal(double value)
{
    DECIMAL d{};
    VarDecFromR8(value, &d);
    return d;
}

// A value with the expected answer of each conversion. `type` is the plain number and not the enum
// name, so renumbering the kinds fails here.
struct Conversion
{
    const char* name;
    sql::Value value;
    int32_t type;
    int32_t toInt;
    double toDouble;
    QByteArray toStringA;
};

TEST(SqlValue, ConversionsOfEveryKind)
{
    sql::Value utf8Umlaut;
    utf8Umlaut.SetText(CP_UTF8, "\xC3\x84", 2);
    sql::Value binary;
    // Three bytes with a zero in the middle. The number conversion reads the leading 7, while
    // ToStringA returns all three bytes.
    binary.SetBytes("7\0x", 3);
    // The less obvious rows: 4000000000 does not fit an int32 and becomes 4000000000 - 4294967296
    // = -294967296, whereas a double of 3e10 gives the smallest int32. "12abc" is 12 as an integer
    // but 0 as a double, which wants the whole text to be a number. A date converts to its year.
    // Currency rounds halves to the even neighbour, 12.5 to 12 and 13.5 to 14, and has an empty
    // text.
    const Conversion cases[] = {
        {"null", sql::Value(), 0, 0, 0.0, ""},
        {"int8", FromVariant(VT_I1, [](VARIANT& v) { v.cVal = -7; }), 1, -7, -7.0, "-7"},
        {"uint8", FromVariant(VT_UI1, [](VARIANT& v) { v.bVal = 250; }), 2, 250, 250.0, "250"},
        {"int16", sql::Value(int16_t(-300)), 3, -300, -300.0, "-300"},
        {"uint16", FromVariant(VT_UI2, [](VARIANT& v) { v.uiVal = 65000; }), 4, 65000, 65000.0, "65000"},
        {"int32", sql::Value(int32_t(-70000)), 5, -70000, -70000.0, "-70000"},
        {"uint32 above int range", sql::Value(uint32_t(4000000000u)), 6, static_cast<int32_t>(4000000000u),
         4e9, "4000000000"},
        {"float", sql::Value(0.5f), 7, 0, 0.5, "0.5"},
        {"double 2.5", sql::Value(2.5), 8, 2, 2.5, "2.5"},
        {"double -2.5", sql::Value(-2.5), 8, -2, -2.5, "-2.5"},
        {"double out of range", sql::Value(3e10), 8, std::numeric_limits<int32_t>::min(), 3e10, "3e+10"},
        {"bool from VARIANT_TRUE", FromVariant(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), 9, 1,
         1.0, "1"},
        {"text with a leading number", sql::Value(QByteArray("12abc")), 10, 12, 0.0, "12abc"},
        {"text of a number", sql::Value(QByteArray("2.5")), 10, 2, 2.5, "2.5"},
        {"UTF-8 umlaut", utf8Umlaut, 10, 0, 0.0, "\xC4"},
        {"date", sql::Value(2014, 5, 6, 10, 11, 12), 11, 2014, 0.0, "2014.05.06.10:11:12"},
        {"decimal", sql::Value(Decimal(12.345)), 12, 12, 12.345, "12.345"},
        {"currency 12.5 rounds half to even", FromVariant(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 125000; }),
         13, 12, 12.5, ""},
        {"currency 13.5", FromVariant(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 135000; }), 13, 14, 13.5, ""},
        {"binary", binary, 14, 7, 0.0, QByteArray("7\0x", 3)},
    };
    for (const Conversion& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.GetType(), c.type);
        EXPECT_EQ(c.value.ToInt(), c.toInt);
        EXPECT_DOUBLE_EQ(c.value.ToDouble(), c.toDouble);
        EXPECT_EQ(c.value.ToStringA(), c.toStringA);
    }
}

TEST(SqlValue, TextsKeepTheirCodePage)
{
    // The same letter in two forms: two bytes in UTF-8, and the single byte C4 once converted to
    // 8-bit text.
    sql::Value umlaut;
    umlaut.SetText(CP_UTF8, "\xC3\x84", 2);
    EXPECT_EQ(umlaut.ToString(), QStringLiteral("Ä"));
    EXPECT_EQ(umlaut.ToStringA(), QByteArray("\xC4"));

    // Wide input is stored as UTF-8; 8-bit input as it is, in code page 0.
    const sql::Value wide(QStringLiteral("Ä😀"));
    EXPECT_EQ(wide.GetText().codePage, CP_UTF8);
    // Two bytes for Ä and four for the emoji, which is a surrogate pair in the wide input.
    EXPECT_EQ(wide.GetText().bytes, QByteArray("\xC3\x84\xF0\x9F\x98\x80"));
    const sql::Value ansi(QByteArray("\xC4"));
    EXPECT_EQ(ansi.GetText().codePage, 0u);
    EXPECT_EQ(ansi.ToString(), QStringLiteral("Ä"));

    // Zero bytes stay in the text; the wide form stops at the first one.
    sql::Value withZero;
    // The length is passed explicitly, otherwise the literal would end at "ab". All 5 bytes are
    // stored, but both string conversions below return just the part before the zero.
    withZero.SetText(CP_UTF8, "ab\0cd", 5);
    EXPECT_EQ(withZero.GetText().bytes.size(), 5);
    EXPECT_EQ(withZero.ToString(), QStringLiteral("ab"));
    EXPECT_EQ(withZero.ToStdString(), "ab");
}

// Whether empty input means NULL depends on the way in. An empty or null QString and FromText with
// no bytes give NULL; a pointer to an empty wide text and the QByteArray constructor give an empty
// String. Swapping one for the other changes what a database column receives.
TEST(SqlValue, EmptyInputsGiveNullOrEmptyText)
{
    EXPECT_TRUE(sql::Value(QString()).IsNull());
    EXPECT_TRUE(sql::Value(QStringLiteral("")).IsNull());
    const sql::Value emptyPointer(u"");
    EXPECT_EQ(emptyPointer.GetType(), sql::Value::String);
    EXPECT_TRUE(emptyPointer.GetText().bytes.isEmpty());
    EXPECT_TRUE(sql::Value::FromText(QByteArray()).IsNull());
    EXPECT_EQ(sql::Value(QByteArray()).GetType(), sql::Value::String);
    EXPECT_EQ(sql::Value::FromText("x").GetType(), sql::Value::String);
}

// A null is neither true nor false, so both questions get no. Otherwise any nonzero number counts
// as true, so 2 matches `true`.
TEST(SqlValue, IsBoolAnswersOnlyForValues)
{
    EXPECT_FALSE(sql::Value().IsBool(false));
    EXPECT_FALSE(sql::Value().IsBool(true));
    EXPECT_TRUE(sql::Value(int32_t(0)).IsBool(false));
    EXPECT_TRUE(sql::Value(int32_t(2)).IsBool(true));
    EXPECT_FALSE(sql::Value(int32_t(2)).IsBool(false));
}

// Each VARIANT goes into a value and back, and has to return with the expected tag. VT_NULL comes
// back as VT_EMPTY, because a value has a single null state.
TEST(SqlValue, VariantsRoundTrip)
{
    const struct
    {
        const char* name;
        VARIANT in;
        VARTYPE out;
    } cases[] = {
        {"VT_I1",
         []
         {
             VARIANT v = Make(VT_I1);
             v.cVal = -3;
             return v;
         }(),
         VT_I1},
        {"VT_UI1",
         []
         {
             VARIANT v = Make(VT_UI1);
             v.bVal = 3;
             return v;
         }(),
         VT_UI1},
        {"VT_I2",
         []
         {
             VARIANT v = Make(VT_I2);
             v.iVal = -3;
             return v;
         }(),
         VT_I2},
        {"VT_UI2",
         []
         {
             VARIANT v = Make(VT_UI2);
             v.uiVal = 3;
             return v;
         }(),
         VT_UI2},
        {"VT_I4",
         []
         {
             VARIANT v = Make(VT_I4);
             v.lVal = -3;
             return v;
         }(),
         VT_I4},
        {"VT_UI4",
         []
         {
             VARIANT v = Make(VT_UI4);
             v.ulVal = 3;
             return v;
         }(),
         VT_UI4},
        {"VT_R4",
         []
         {
             VARIANT v = Make(VT_R4);
             v.fltVal = 1.25f;
             return v;
         }(),
         VT_R4},
        {"VT_R8",
         []
         {
             VARIANT v = Make(VT_R8);
             v.dblVal = 2.5;
             return v;
         }(),
         VT_R8},
        {"VT_DECIMAL",
         []
         {
             VARIANT v = Make(VT_DECIMAL);
             v.decVal = Decimal(-7.125);
             return v;
         }(),
         VT_DECIMAL},
        {"VT_CY",
         []
         {
             VARIANT v = Make(VT_CY);
             v.cyVal.int64 = 125000;
             return v;
         }(),
         VT_CY},
        {"VT_EMPTY", Make(VT_EMPTY), VT_EMPTY},
        {"VT_NULL", Make(VT_NULL), VT_EMPTY},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Variant back = sql::Value(c.in).ToVariant();
        ASSERT_EQ(back.vt, c.out);
        // An empty VARIANT has no content to compare, so the tag is enough.
        if (c.out != VT_EMPTY)
        {
            EXPECT_EQ(std::memcmp(&back.llVal, &c.in.llVal, c.out == VT_DECIMAL ? sizeof(DECIMAL) : 8), 0);
        }
    }

    VARIANT boolean = Make(VT_BOOL);
    boolean.boolVal = VARIANT_TRUE;
    const Variant boolBack = sql::Value(boolean).ToVariant();
    EXPECT_EQ(boolBack.vt, VT_BOOL);
    // VARIANT_TRUE is -1, so code that compares the returned flag with VARIANT_TRUE would miss it;
    // test for nonzero.
    EXPECT_EQ(boolBack.boolVal, 1); // 1, not VARIANT_TRUE

    const Variant text(u"Grüße 😀");
    // The wide text is held as UTF-8 inside the value and widened again on the way out, so the
    // emoji must survive both steps.
    const Variant textBack = sql::Value(text).ToVariant();
    ASSERT_EQ(textBack.vt, VT_BSTR);
    EXPECT_EQ(textBack.ToText(), u"Grüße 😀");

    DATE date = 0;
    // Builds the day count from the same six parts that the value must later give back.
    ASSERT_TRUE(DateFromParts(2014, 5, 6, 10, 11, 12, date));
    const sql::Value fromDate(Variant::FromDate(date));
    EXPECT_EQ(fromDate.GetDateTime(), (sql::DateTime{2014, 5, 6, 10, 11, 12}));
    const Variant dateBack = fromDate.ToVariant();
    EXPECT_EQ(dateBack.vt, VT_DATE);
    EXPECT_DOUBLE_EQ(dateBack.date, date);
    // A day count of 1e9 lies far beyond year 9999, the end of the Automation date range. It does
    // not throw; each part becomes -1.
    EXPECT_EQ(sql::Value(Variant::FromDate(1e9)).GetDateTime(), (sql::DateTime{-1, -1, -1, -1, -1, -1}));
}

// These errors are a bare int32_t holding the HRESULT, not a CMyException, so a handler for
// CMyException would not catch them. Bytes have no way out to a VARIANT, and a 64-bit integer has
// no way in.
TEST(SqlValue, UnsupportedVariantsThrowInvalidArgument)
{
    sql::Value binary;
    binary.SetBytes("ab", 2);
    // EXPECT_THROW can check just the type. The inner handler looks at the code and throws again,
    // so the macro still sees the exception.
    EXPECT_THROW(
        try { binary.ToVariant(); } catch (int32_t hr) {
            EXPECT_EQ(hr, E_INVALIDARG);
            throw;
        },
        int32_t);
    EXPECT_THROW(
        try { sql::Value(Variant::FromI8(5)); } catch (int32_t hr) {
            EXPECT_EQ(hr, E_INVALIDARG);
            throw;
        },
        int32_t);
}

TEST(SqlValue, CopiesShareTheBytesAndSwapExchanges)
{
    sql::Value a;
    a.SetBytes(QByteArray(1000, 'x'));
    const sql::Value b = a;
    // Equal addresses prove that the copy did not duplicate the 1000 bytes. constData matters:
    // asking a shared QByteArray for writable data would detach it.
    EXPECT_EQ(a.GetBytes().constData(), b.GetBytes().constData());

    sql::Value c(int32_t(5));
    // The two sides hold different kinds, so the swap has to exchange the type along with the
    // content.
    a.Swap(c);
    EXPECT_EQ(a.ToInt(), 5);
    EXPECT_EQ(c.GetType(), sql::Value::Binary);
    c.SetNull();
    EXPECT_TRUE(c.IsNull());
}

} // namespace
