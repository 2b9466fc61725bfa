/*
 * Checks how a token in a text finds its field, what value and text it yields, and how whole
 * templates expand. The fixture fills one field list and one value map before each test, and
 * Expand runs a template against their current state, so a test may change a value first.
 * Resolution is tested first, then the stored value, then the shown text, and last the templates
 * that build on these. The fixed list form uses its own small lists, because its result depends on
 * the order and number of the fields.
 */
#include "plenwick/details/values/DetailsText.h"

#include "platform/com/ComError.h"
#include "plenwick/details/values/DetailTokens.h"
#include "plenwick/details/values/tests/DetailsFixtureInternal.h"

#include <gtest/gtest.h>

namespace
{
// A subject with a special first-name field, a plain field called firstname, an e-mail field,
// a field whose name has a space, a number field and a graphic field.
struct DetailsTextTest : ::testing::Test
{
    // Each row holds key, name, type and special number. The field f has special number 2 and
    // plain has the name FirstName, so the word firstname can lead to either one.
    TestFields fields{{"f", "Given", 0, 2},     {"plain", "FirstName", 0, 0}, {"e", "Mail", 0, 9},
                      {"c", "Home Room", 0, 0}, {"n", "Seat", 1, 0},          {"g", "Photo", 6, 0},
                      {"l", "Family", 0, 3}};
    TestValues values;

    void SetUp() override
    {
        // The key e gets no value here, which gives the tests a field that exists but is empty.
        values.Set("f", TestVariant::Text("ann"))
            .Set("plain", TestVariant::Text("Plain"))
            .Set("c", TestVariant::Text("12B"))
            .Set("n", TestVariant::Text("7"))
            .Set("g", TestVariant::Text("pic.png"))
            .Set("l", TestVariant::Text("Lee"));
    }

    QString Expand(const char* text, std::optional<QString> name = std::nullopt,
                   std::optional<QString> key = std::nullopt)
    {
        return ExpandDetailsText(QString::fromUtf8(text), fields, values, name, key);
    }
};

TEST_F(DetailsTextTest, ResolveUsesTheTableUnlessTurnedOff)
{
    // The table turns firstname into special number 2, which f carries, so f wins over the field
    // that has this very name.
    FieldToken t = ResolveFieldToken("firstname", false, fields);
    EXPECT_EQ(t.key, QStringLiteral("f"));
    EXPECT_EQ(t.special, 2);
    // With the table off only the field name counts, and its case does not matter.
    t = ResolveFieldToken("FIRSTNAME", true, fields);
    EXPECT_EQ(t.key, QStringLiteral("plain"));
    EXPECT_EQ(t.special, 0);
    t = ResolveFieldToken("birthday", false, fields); // table hit without such a field
    EXPECT_TRUE(t.key.isEmpty());
    EXPECT_EQ(t.special, 5);
    t = ResolveFieldToken("home room", false, fields);
    EXPECT_EQ(t.key, QStringLiteral("c"));
}

TEST_F(DetailsTextTest, TokenValueIsTheStoredValueOrTheErrorValue)
{
    TestVariant v;
    GetTokenValue("Seat", false, fields, values, v.v);
    EXPECT_EQ(v.v.vt, VT_BSTR); // not converted
    // An unknown token gives an error value, while the known but unfilled field below gives
    // VT_EMPTY. Callers can tell the two apart.
    GetTokenValue("nothing", false, fields, values, v.v);
    EXPECT_EQ(v.v.vt, VT_ERROR);
    EXPECT_EQ(v.v.scode, E_INVALIDARG);
    GetTokenValue("email", false, fields, values, v.v); // field without a value
    EXPECT_EQ(v.v.vt, VT_EMPTY);
}

TEST_F(DetailsTextTest, TokenTexts)
{
    // The tag matters as much as the text: middleinitial has no field here and still gives an
    // empty string, while middlename with the table off is an unknown token and gives an error.
    const struct
    {
        const char* token;
        bool tableOff;
        VARTYPE vt;
        const char* text;
    } cases[] = {
        {"firstname", false, VT_BSTR, "ann"},
        {"firstname", true, VT_BSTR, "Plain"},
        {"firstinitial", false, VT_BSTR, "a"},
        {"LastInitial", false, VT_BSTR, "L"},
        {"middleinitial", false, VT_BSTR, ""},
        {"Seat", false, VT_BSTR, "7"}, // converted to the field's type, then shown
        {"Photo", false, VT_EMPTY, ""},
        {"email", false, VT_EMPTY, ""},
        {"name", false, VT_BSTR, "Obj"},
        {"key", false, VT_BSTR, "K1"},
        {"order", false, VT_ERROR, ""},
        {"middlename", true, VT_ERROR, ""},
    };
    for (const auto& c : cases)
    {
        // A fresh variant per row keeps one result from passing as the next.
        TestVariant out;
        GetTokenText(c.token, c.tableOff, fields, values, QString("Obj"), QString("K1"), out.v);
        EXPECT_EQ(out.v.vt, c.vt) << c.token;
        EXPECT_EQ(TextOf(out.v), QString::fromUtf8(c.text)) << c.token;
    }
}

TEST_F(DetailsTextTest, Templates)
{
    // In the choice form the part before the first bar is the condition. The email field has no
    // value, so its row takes the last part. Doubling a brace or an at sign yields the character
    // itself, and a full stop ends a plain token and stays in the text.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Hello @firstname!", "Hello ann!"},
        {"@firstinitial.@lastinitial.", "a.L."},
        {"@<home room>/@\"HOME ROOM\"", "12B/12B"},
        {"@home room", " room"}, // the plain form stops at the space
        {"{@email|mail|no mail}", "no mail"},
        {"{@firstname|\"a|b\"|c}", "a|b"}, // quoted part
        {"{{x}", "{x}"},
        {"a{b", "a{b"}, // no closing brace
        {"50@@ off", "50@ off"},
        {"end@", "end"},
        {"@unknown-token here", " here"}, // '-' does not end a plain token
        {"x@<open", "x"},                 // an unclosed token runs to the end
        {"@name {@name|in|out}", "Obj out"},
        {"@ x", " x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.text, QString("Obj")), QString::fromUtf8(c.expected)) << c.text;
}

TEST_F(DetailsTextTest, ChoiceTakesItsThenPartWhenTheConditionHasText)
{
    // With a value for e, the template that gave its last part in the Templates test now gives the
    // middle one.
    values.Set("e", TestVariant::Text("a@b.org"));
    EXPECT_EQ(Expand("{@email|mail|no mail}"), QStringLiteral("mail"));
}

TEST_F(DetailsTextTest, FixedListForm)
{
    TestFields three{{"a", "A", 0, 0}, {"b", "B", 0, 0}, {"c", "C", 1, 0}};
    TestValues v;
    v.Set("a", TestVariant::Text("X")).Set("c", TestVariant::Text("5"));
    // The name comes first, then the fields in list order. Field b has no value but keeps its
    // place, hence the two separators in a row.
    EXPECT_EQ(ExpandDetailsText("@<>[, ]", three, v, QString("Name")), QStringLiteral("Name, X, , 5"));
    TestValues second;
    second.Set("b", TestVariant::Text("Y"));
    // Without a name, the empty field a at the start leaves no separator behind. The number field
    // c has no value and shows as 0.
    EXPECT_EQ(ExpandDetailsText("@<>[, ]", three, second), QStringLiteral("Y, 0"));
}

TEST_F(DetailsTextTest, RefusedConversionIsRaised)
{
    // Seat is a number field, so its text must convert before it is shown. The fixture's 7 does;
    // this word does not, and the error must reach the caller instead of becoming empty text.
    values.Set("n", TestVariant::Text("seven"));
    EXPECT_THROW(Expand("@Seat"), _com_error);
}
} // namespace
