/*
 * Checks the display text of each kind of value, the conversion to a field's type and the two sort
 * comparisons. Most tests run a table of inputs through one function, and the conversion test
 * reads its results back through VariantToText, so it relies on the first test. A shared fixture
 * sets the default locale before each test and restores it afterwards, because date parsing, date
 * text and collation depend on it.
 */
#include "plenwick/details/values/DetailValues.h"

#include "platform/com/ComError.h"
#include "platform/com/Date.h"
#include "plenwick/details/values/tests/DetailsFixtureInternal.h"
#include "shared/foundation/LocaleFunctions.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace
{
// Dates follow the user's locale; the tests pin US English (short format M/d/yy).
struct DetailValuesTest : ::testing::Test
{
    // The caches are reset after the new default is set; in the other order they could be filled
    // again from the old locale.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ResetLocaleCaches();
    }
    // The default locale is shared by the whole process, so it is put back for the tests that
    // follow.
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        ResetLocaleCaches();
    }

    static double Day(int y, int m, int d)
    {
        DATE date = 0;
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a double.
        EXPECT_TRUE(DateFromParts(y, m, d, 0, 0, 0, date));
        return date;
    }
};

TEST_F(DetailValuesTest, VariantToTextByType)
{
    DATE withTime = 0;
    ASSERT_TRUE(DateFromParts(2005, 3, 4, 13, 30, 0, withTime));
    // Booleans and currency show the system's conversion: true is stored as -1 and reads "-1", and
    // the raw currency 12345 stands for 1.2345.
    const struct
    {
        TestVariant value;
        const char* text;
    } cases[] = {
        {TestVariant(), ""},
        {TestVariant::I4(-12), "-12"},
        {TestVariant::R8(3.14159), "3.14"},
        {TestVariant::R8(-2.5), "-2.50"},
        {TestVariant::R8(0.05), "0.05"},
        {TestVariant::R8(1234567.0), "1234567.00"},
        {TestVariant::Date(withTime), "3/4/05"}, // no time of day
        {TestVariant::Bool(true), "-1"},
        {TestVariant::Bool(false), "0"},
        {TestVariant::Cy(12345), "1.2345"},
        {TestVariant::Text("Ann"), "Ann"},
        {TestVariant::OfType(VT_NULL), ""},
        {TestVariant::OfType(VT_ERROR), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VariantToText(c.value.v), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(DetailValuesTest, ConvertToFieldTypeGivesTheTypesKind)
{
    // The kind is checked beside the text because texts alone are ambiguous: an empty value reads
    // "0" as a number, as currency and as a boolean. Impossible dates such as 2/31/2005 become
    // empty and do not throw.
    const struct
    {
        TestVariant value;
        int type;
        VARTYPE vt;
        const char* text; // VariantToText of the result
    } cases[] = {
        {TestVariant::Text("42"), 1, VT_I4, "42"},
        {TestVariant(), 1, VT_I4, "0"},
        {TestVariant(), 2, VT_R8, "0.00"},
        {TestVariant(), 4, VT_CY, "0"},
        {TestVariant(), 5, VT_BOOL, "0"},
        {TestVariant(), 0, VT_BSTR, ""},
        {TestVariant(), 3, VT_EMPTY, ""},
        {TestVariant::Text("2.5"), 2, VT_R8, "2.50"},
        {TestVariant::Text("3/4/05"), 3, VT_DATE, "3/4/05"},
        {TestVariant::Text("2/31/2005"), 3, VT_EMPTY, ""},
        {TestVariant::Text("1//2003"), 3, VT_EMPTY, ""},
        {TestVariant::Text("no date"), 3, VT_EMPTY, ""},
        {TestVariant::Date(Day(2005, 3, 4)), 0, VT_BSTR, "3/4/05"},
        {TestVariant::I4(7), 0, VT_BSTR, "7"},
        {TestVariant::I4(7), 6, VT_EMPTY, ""},
        {TestVariant::I4(7), 99, VT_EMPTY, ""},
        {TestVariant::I4(1), 5, VT_BOOL, "-1"},
    };
    for (const auto& c : cases)
    {
        TestVariant out;
        ConvertToFieldType(c.value.v, c.type, out.v);
        EXPECT_EQ(out.v.vt, c.vt) << c.text << " type " << c.type;
        EXPECT_EQ(VariantToText(out.v), QString::fromUtf8(c.text)) << " type " << c.type;
    }
}

TEST_F(DetailValuesTest, ConvertToFieldTypeRaisesRefusedConversionsAndKeepsTheSource)
{
    // Leading digits do not help: "12ab" is refused as a whole, not read as 12.
    const TestVariant letters = TestVariant::Text("12ab");
    TestVariant out = TestVariant::I4(5);
    EXPECT_THROW(ConvertToFieldType(letters.v, 1, out.v), _com_error);
    EXPECT_EQ(TextOf(letters.v), QStringLiteral("12ab"));

    // The result may replace the source.
    TestVariant inPlace = TestVariant::Text("17");
    // Works because the result is complete before the output, here also the source, is cleared.
    ConvertToFieldType(inPlace.v, 1, inPlace.v);
    EXPECT_EQ(inPlace.v.vt, VT_I4);
    EXPECT_EQ(inPlace.v.lVal, 17);
}

TEST_F(DetailValuesTest, EmptySortsFirstForEveryType)
{
    const TestVariant empty;
    // The index is the field type. The values of types 1 to 5 would sort before or level with a
    // zero, so the test fails if an empty value is treated as 0, date zero or false.
    const TestVariant values[] = {TestVariant::Text("a"), TestVariant::I4(-5), TestVariant::R8(-1.0),
                                  TestVariant::Date(0.0), TestVariant::Cy(-1), TestVariant::Bool(true),
                                  TestVariant::Text("g")};
    for (int type = 0; type <= 6; ++type)
    {
        EXPECT_LT(CompareDetailValues(empty.v, values[type].v, type), 0) << type;
        EXPECT_GT(CompareDetailValues(values[type].v, empty.v, type), 0) << type;
        EXPECT_EQ(CompareDetailValues(empty.v, empty.v, type), 0) << type;
    }
}

TEST_F(DetailValuesTest, TypedComparisons)
{
    // Most rows use inputs for which another rule would give another answer: "10" and "9" give 1
    // as numbers but -1 as texts. "junk" counts as date 0 and 1/1/1900 is day 2, hence -1.
    const struct
    {
        TestVariant a, b;
        int type;
        int expected;
    } cases[] = {
        {TestVariant::Text("10"), TestVariant::Text("9"), 1, 1},  // as numbers
        {TestVariant::Text("10"), TestVariant::Text("9"), 6, -1}, // graphic names as text
        {TestVariant::Text("b"), TestVariant::Text("B"), 6, 1},   // by code point
        {TestVariant::R8(2.5), TestVariant::Text("2.5"), 2, 0},
        {TestVariant::Cy(-20000), TestVariant::Cy(10000), 4, -1},
        {TestVariant::Bool(true), TestVariant::Bool(false), 5, -1}, // yes before no
        {TestVariant::Bool(false), TestVariant::Bool(true), 5, 1},
        {TestVariant::Text("3/4/05"), TestVariant::Text("3/5/05"), 3, -1},
        {TestVariant::Text("junk"), TestVariant::Text("1/1/1900"), 3, -1}, // unparsable: date zero
        {TestVariant::Text("abc"), TestVariant::I4(1), 1, 0},              // failed conversion
        {TestVariant::I4(1), TestVariant::I4(2), 42, 0},                   // unknown type
    };
    // Exact values are expected, not just signs, since the function reduces its results to -1, 0
    // or 1.
    for (const auto& c : cases)
        EXPECT_EQ(CompareTypedValues(c.a.v, c.b.v, c.type), c.expected) << "type " << c.type;
}

TEST_F(DetailValuesTest, TextFieldsSortInCollationOrderWithoutRegardToCase)
{
    // By code point "Banana" would come before "apple", as 'B' is 66 and 'a' is 97; only collation
    // gives this order. The next line swaps the capitals to show that case plays no part.
    EXPECT_LT(CompareDetailValues(TestVariant::Text("apple").v, TestVariant::Text("Banana").v, 0), 0);
    EXPECT_GT(CompareDetailValues(TestVariant::Text("banana").v, TestVariant::Text("Apple").v, 0), 0);
    EXPECT_EQ(CompareDetailValues(TestVariant::Text("Smith").v, TestVariant::Text("smith").v, 0), 0);
    // Typed comparison of text is by code point: "B" before "a".
    EXPECT_LT(CompareTypedValues(TestVariant::Text("B").v, TestVariant::Text("a").v, 0), 0);
}
} // namespace
