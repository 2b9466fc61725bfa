/*
 * Checks VARIANT conversion, copying and clearing against fixed tables and a few hand-built cases.
 * Most tests call VariantChangeType with a source and a target type, compare the HRESULT first and
 * look at the value only after success. The text table is a round trip: text goes into a type, and
 * that result goes back to VT_BSTR for comparison. The last tests cover ownership: deep copies, a
 * locked array, and the Variant wrapper, which reports failed conversions by throwing _com_error.
 */
#include "platform/com/Variant.h"
#include "platform/com/ComError.h"
#include "platform/com/SafeArray.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The length comes from SysStringLen and not from a terminator, so zeros inside the text are kept.
// A null BSTR has length 0 and reads as empty text.
std::u16string TextOf(const VARIANT& v)
{
    return std::u16string(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal));
}

// Cuts each UTF-16 unit to one char so that gtest prints readable text. This is exact for ASCII
// only, which is what the expected texts in the tables hold.
std::string Narrow(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

// Text into a type, and what comes out: the HRESULT and, on success, the value as text again.
struct FromText
{
    const char16_t* text;
    VARTYPE vt;
    HRESULT hr;
    // Null in the rows whose hr is a failure; the test returns before it would read it.
    const char16_t* back;
};

// Several rows sit on the two sides of a limit: 32767 fits VT_I2 and 32768 does not. A number too
// large for the type is DISP_E_OVERFLOW, while text that does not parse for the type is
// DISP_E_TYPEMISMATCH. Rounding comes before the range check, so -32768.4 becomes -32768 and fits.
// The text that comes back is the shortest form, so 1.50 returns as 1.5, and VT_CY keeps four
// decimals, so 12.34567 returns as 12.3457.
const FromText kFromText[] = {
    {u"42", VT_I4, S_OK, u"42"},
    {u"  -17 ", VT_I4, S_OK, u"-17"},
    {u"+5", VT_I2, S_OK, u"5"},
    {u"2.5", VT_I4, S_OK, u"2"}, // halves round to even
    {u"3.5", VT_I4, S_OK, u"4"},
    {u"-2.5", VT_I4, S_OK, u"-2"},
    {u"2.500001", VT_I4, S_OK, u"3"},
    {u"1e3", VT_I4, S_OK, u"1000"},
    {u"2147483647", VT_I4, S_OK, u"2147483647"},
    {u"2147483648", VT_I4, DISP_E_OVERFLOW, nullptr},
    {u"-2147483648", VT_I4, S_OK, u"-2147483648"},
    {u"-2147483649", VT_I4, DISP_E_OVERFLOW, nullptr},
    {u"32767", VT_I2, S_OK, u"32767"},
    {u"32768", VT_I2, DISP_E_OVERFLOW, nullptr},
    {u"-32768.4", VT_I2, S_OK, u"-32768"},
    {u"255", VT_UI1, S_OK, u"255"},
    {u"256", VT_UI1, DISP_E_OVERFLOW, nullptr},
    {u"-1", VT_UI1, DISP_E_OVERFLOW, nullptr},
    {u"1e400", VT_I4, DISP_E_OVERFLOW, nullptr},
    {u"", VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {u"abc", VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {u"12abc", VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {u"1,5", VT_R8, DISP_E_TYPEMISMATCH, nullptr}, // invariant: "." is the only decimal point
    {u"1.", VT_R8, S_OK, u"1"},
    {u".5", VT_R8, S_OK, u"0.5"},
    {u"0.1", VT_R8, S_OK, u"0.1"},
    {u"-1.25e-3", VT_R8, S_OK, u"-0.00125"},
    {u"1e20", VT_R8, S_OK, u"1E+20"},
    {u"1e400", VT_R8, DISP_E_OVERFLOW, nullptr},
    {u"1e-400", VT_R8, S_OK, u"0"},
    {u"3.4e38", VT_R4, S_OK, u"3.4E+38"},
    {u"3.5e38", VT_R4, DISP_E_OVERFLOW, nullptr},
    {u"0.333333333333", VT_R4, S_OK, u"0.3333333"},
    {u"True", VT_BOOL, S_OK, u"-1"},
    {u"false", VT_BOOL, S_OK, u"0"},
    {u"0", VT_BOOL, S_OK, u"0"},
    {u"2", VT_BOOL, S_OK, u"-1"},
    {u"yes", VT_BOOL, DISP_E_TYPEMISMATCH, nullptr},
    {u"12.34567", VT_CY, S_OK, u"12.3457"},
    {u"-0.5", VT_CY, S_OK, u"-0.5"},
    {u"922337203685477.5807", VT_CY, S_OK, u"922337203685477.5807"},
    {u"922337203685477.5808", VT_CY, DISP_E_OVERFLOW, nullptr},
    {u"1.50", VT_DECIMAL, S_OK, u"1.5"},
    {u"79228162514264337593543950335", VT_DECIMAL, S_OK, u"79228162514264337593543950335"},
    {u"79228162514264337593543950336", VT_DECIMAL, DISP_E_OVERFLOW, nullptr},
    {u"2005-04-03", VT_DATE, S_OK, u"2005-04-03"},
    {u"2005-04-03 13:05:09", VT_DATE, S_OK, u"2005-04-03 13:05:09"},
    {u"2005-04-03T13:05", VT_DATE, S_OK, u"2005-04-03 13:05:00"},
    {u"13:05:09", VT_DATE, S_OK, u"13:05:09"},
    {u"2005-02-30", VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
    {u"2005-04-03 25:00", VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
    {u"45000", VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
    {u"-5", VT_I1, S_OK, u"-5"},
    {u"65535", VT_UI2, S_OK, u"65535"},
    {u"4294967295", VT_UI4, S_OK, u"4294967295"},
    {u"-9223372036854775808", VT_I8, S_OK, u"-9223372036854775808"},
    {u"18446744073709551615", VT_UI8, S_OK, u"18446744073709551615"},
    {u"18446744073709551616", VT_UI8, DISP_E_OVERFLOW, nullptr},
};

class VariantFromText : public testing::TestWithParam<FromText>
{
};
} // namespace

TEST_P(VariantFromText, ConvertsAndBack)
{
    const FromText& c = GetParam();
    Variant source(c.text);
    // A marker value: after a failed conversion both the type VT_I4 and the 99 must still be
    // there.
    Variant result(LONG(99));
    HRESULT hr = VariantChangeType(&result, &source, 0, c.vt);
    // Asserted, because the branch below picks its checks by hr and would test the wrong thing
    // after a mismatch.
    ASSERT_EQ(hr, c.hr) << Narrow(c.text);
    if (FAILED(hr))
    {
        EXPECT_EQ(result.vt, VT_I4) << "a failed conversion leaves the target alone";
        EXPECT_EQ(result.lVal, 99);
        return;
    }
    EXPECT_EQ(result.vt, c.vt);
    Variant text;
    // No flags are passed, so a VT_BOOL result comes back as -1 or 0 and not as True or False.
    ASSERT_EQ(VariantChangeType(&text, &result, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Narrow(TextOf(text)), Narrow(c.back)) << Narrow(c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, VariantFromText, testing::ValuesIn(kFromText));

TEST(VariantChangeType, NumbersBetweenTypes)
{
    struct Case
    {
        Variant source;
        VARTYPE vt;
        HRESULT hr;
        // Zero in the failing rows, where it is not compared.
        double value; // the result read back as R8
    };
    // A CY counts ten-thousandths: 123456 / 10000 = 12.3456, which rounds to 12 as VT_I4.
    CY cy{123456}; // 12.3456
    // True is stored as -1, and its bits fill an unsigned target: 255 as VT_UI1, 65535 as VT_UI2.
    // The number -1 gets no such treatment and overflows VT_UI4. Halves go to the even neighbour,
    // so 2.5 gives 2 and -3.5 gives -4. NaN is reported as an overflow, and an empty source counts
    // as 0.
    const Case cases[] = {
        {Variant(2.5), VT_I2, S_OK, 2},
        {Variant(-3.5), VT_I4, S_OK, -4},
        {Variant(40000.0), VT_I2, DISP_E_OVERFLOW, 0},
        {Variant(std::nan("")), VT_I4, DISP_E_OVERFLOW, 0},
        {Variant(LONG(300)), VT_UI1, DISP_E_OVERFLOW, 0},
        {Variant(LONG(-1)), VT_UI4, DISP_E_OVERFLOW, 0},
        {Variant(LONG(7)), VT_R8, S_OK, 7},
        {Variant(true), VT_I4, S_OK, -1},
        {Variant(true), VT_UI1, S_OK, 255},
        {Variant(true), VT_UI2, S_OK, 65535},
        {Variant(false), VT_UI4, S_OK, 0},
        {Variant::FromI8(-5), VT_I2, S_OK, -5},
        {Variant(LONG(5)), VT_BOOL, S_OK, -1},
        {Variant(0.0), VT_BOOL, S_OK, 0},
        {Variant(cy), VT_I4, S_OK, 12},
        {Variant(cy), VT_R8, S_OK, 12.3456},
        {Variant(1.23455), VT_CY, S_OK, 1.2346},
        {Variant(1e15), VT_CY, DISP_E_OVERFLOW, 0},
        {Variant(36526.5), VT_DATE, S_OK, 36526.5},
        {Variant(3e6), VT_DATE, DISP_E_OVERFLOW, 0},
        {Variant::FromDate(1.75), VT_R8, S_OK, 1.75},
        {Variant(0.1), VT_DECIMAL, S_OK, 0.1},
        {Variant(BYTE(200)), VT_I2, S_OK, 200},
        {Variant(SHORT(-2)), VT_UI2, DISP_E_OVERFLOW, 0},
        {Variant(), VT_I4, S_OK, 0},
    };
    for (const Case& c : cases)
    {
        Variant result;
        HRESULT hr = VariantChangeType(&result, &c.source, 0, c.vt);
        ASSERT_EQ(hr, c.hr) << "from vt " << c.source.vt << " to " << c.vt;
        if (SUCCEEDED(hr))
        {
            EXPECT_EQ(result.vt, c.vt);
            // EXPECT_DOUBLE_EQ allows a few units in the last place, which values such as 12.3456
            // need because they have no exact double form.
            EXPECT_DOUBLE_EQ(result.ToDouble(), c.value) << "from vt " << c.source.vt << " to " << c.vt;
        }
    }
}

// The double nearest to 0.1 is not exactly a tenth. Rounded to fifteen digits and stripped of
// trailing zeros it becomes the integer 1 with scale 1, that is 1 / 10 = 0.1.
TEST(VariantChangeType, DecimalFromDoubleKeepsFifteenDigits)
{
    Variant result;
    Variant source(0.1);
    ASSERT_EQ(VariantChangeType(&result, &source, 0, VT_DECIMAL), S_OK);
    EXPECT_EQ(result.decVal.scale, 1);
    EXPECT_EQ(result.decVal.Lo64, 1u);
    EXPECT_EQ(result.ToText(), u"0.1");
}

TEST(VariantChangeType, ValuesToText)
{
    struct Case
    {
        Variant source;
        USHORT flags;
        const char16_t* text;
    };
    // In ten-thousandths: -5000 / 10000 = -0.5.
    CY cy{-5000};
    // Date 0 is 1899-12-30. The fraction of a negative date still counts forward through its day,
    // so -1.25 is one day back and then 0.25 * 24 = 6 hours on. A double shows up to fifteen
    // significant digits and a float seven, so 12345678.0f is rounded to 1.234568E+07. The sign of
    // negative zero is dropped.
    const Case cases[] = {
        {Variant(true), 0, u"-1"},
        {Variant(false), 0, u"0"},
        {Variant(true), VARIANT_ALPHABOOL, u"True"},
        {Variant(false), VARIANT_ALPHABOOL, u"False"},
        {Variant(true), VARIANT_LOCALBOOL, u"True"},
        {Variant(LONG(-12)), 0, u"-12"},
        {Variant(1.0 / 3.0), 0, u"0.333333333333333"},
        {Variant(-0.0), 0, u"0"},
        {Variant(1.5e-7), 0, u"1.5E-07"},
        {Variant(12345678.0f), 0, u"1.234568E+07"},
        {Variant(cy), 0, u"-0.5"},
        {Variant::FromDate(0.0), 0, u"1899-12-30"},
        {Variant::FromDate(-1.25), 0, u"1899-12-29 06:00:00"},
        {Variant(), 0, u""},
    };
    for (const Case& c : cases)
    {
        Variant text;
        ASSERT_EQ(VariantChangeType(&text, &c.source, c.flags, VT_BSTR), S_OK);
        EXPECT_EQ(Narrow(TextOf(text)), Narrow(c.text)) << "vt " << c.source.vt;
        // An empty source must give an allocated string of length 0, which TextOf alone could not
        // tell from a null BSTR.
        EXPECT_NE(text.bstrVal, nullptr);
    }
}

// Two errors are kept apart. A valid type with no conversion, such as VT_NULL to VT_I4 or a number
// to VT_UNKNOWN, is a mismatch; a target that is no type to convert to, such as one with VT_BYREF
// or the number 15, is a bad type. VT_EMPTY is accepted as a target and empties the result.
TEST(VariantChangeType, TypesThatDoNotConvert)
{
    Variant null;
    null.vt = VT_NULL;
    Variant error(LONG(E_INVALIDARG), VT_ERROR);
    Variant number(LONG(1));
    Variant result;
    EXPECT_EQ(VariantChangeType(&result, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&result, &null, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&result, &error, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&result, &number, 0, VT_UNKNOWN), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&result, &number, 0, VT_I4 | VT_ARRAY), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&result, &number, 0, VT_I4 | VT_BYREF), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantChangeType(&result, &number, 0, 15), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantChangeType(&result, &number, 0, VT_EMPTY), S_OK);
    EXPECT_EQ(result.vt, VT_EMPTY);
}

TEST(VariantChangeType, InPlaceAndThroughReferences)
{
    Variant v(u"123");
    // Source and target are the same VARIANT here, so the conversion has to finish with the text
    // before it frees the BSTR and stores the number.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 123);

    LONG target = 77;
    // It only points at target and owns nothing, so it is left without a VariantClear.
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &target;
    Variant text;
    ASSERT_EQ(VariantChangeType(&text, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(TextOf(text), u"77");
}

TEST(VariantFunctions, CopyIsDeepAndClearFrees)
{
    Variant a(u"text");
    Variant b(a);
    // Different pointers show that each Variant has a string of its own to free.
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(TextOf(b), u"text");

    Variant array;
    array.vt = VT_ARRAY | VT_I4;
    // The array belongs to the Variant from here on and is freed by the VariantClear that succeeds
    // below.
    array.parray = SafeArrayCreateVector(VT_I4, 0, 3);
    Variant arrayCopy(array);
    EXPECT_NE(array.parray, arrayCopy.parray);
    EXPECT_EQ(SafeArrayGetDim(arrayCopy.parray), 1u);

    // A locked array cannot be cleared.
    ASSERT_EQ(SafeArrayLock(array.parray), S_OK);
    // The refused clear must leave parray in place, since the unlock and the second clear still
    // use it.
    EXPECT_EQ(VariantClear(&array), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnlock(array.parray), S_OK);
    EXPECT_EQ(VariantClear(&array), S_OK);
    EXPECT_EQ(array.vt, VT_EMPTY);

    VARIANT bad;
    VariantInit(&bad);
    bad.vt = 15;
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
}

TEST(VariantClass, ConversionsThrowComError)
{
    Variant v(u"not a number");
    try
    {
        v.ToLong();
        FAIL() << "no exception";
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
    }
    // The failed ToLong must not have touched v; the moves below pass this same text on.
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_TRUE(Variant(u"TRUE").ToBool());
    EXPECT_EQ(Variant(LONG(5)).ToText(), u"5");
    // One string is handed from v to moved, to raw and to attached. Each giver must end as
    // VT_EMPTY, or two owners would free the same BSTR.
    Variant moved(std::move(v));
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(moved.vt, VT_BSTR);
    VARIANT raw = moved.Detach();
    EXPECT_EQ(moved.vt, VT_EMPTY);
    Variant attached;
    attached.Attach(raw);
    EXPECT_EQ(raw.vt, VT_EMPTY);
    EXPECT_EQ(attached.ToText(), u"not a number");
}
