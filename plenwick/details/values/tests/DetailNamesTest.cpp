/*
 * Checks how a whole name is split into parts and how the name, unique, height and sort lookups
 * choose among an object's fields. The split is tested on plain strings first, since the lookups
 * fall back on it when no field holds the wanted part. The lookup tests pair a list of fields with
 * a map of values by key, and give competing fields different values or keys, so that a result
 * shows which source answered.
 */
#include "plenwick/details/values/DetailNames.h"

#include "plenwick/details/values/tests/DetailsFixtureInternal.h"

#include <gtest/gtest.h>

namespace
{
TEST(SplitWholeName, Cases)
{
    // The first word stays the first name even if it looks like a prefix ("Van Berg"). Later on a
    // prefix opens the last name in any case: "Jean Luc LE Blanc" ends in "LE Blanc". Without a
    // prefix only the last word is the last name, so "A B C D" has the middle name "B C".
    const struct
    {
        const char* whole;
        const char* first;
        const char* middle;
        const char* last;
    } cases[] = {
        {"Ann   Maria  Smith", "Ann", "Maria", "Smith"},
        {"John Mc Donald", "John", "", "Mc Donald"},
        {"Van Berg", "Van", "", "Berg"},
        {"Anna Maria Van Der Berg", "Anna", "Maria", "Van Der Berg"},
        {"anna maria van der berg", "anna", "maria", "van der berg"},
        {"Jean Luc LE Blanc", "Jean", "Luc", "LE Blanc"},
        {"A B C D", "A", "B C", "D"},
        {" Tom\tLee Jones ", "Tom\tLee", "", "Jones"}, // only spaces separate
    };
    for (const auto& c : cases)
    {
        QString first, middle, last;
        // ASSERT ends the test here, because the outputs mean nothing after a failed split.
        ASSERT_TRUE(SplitWholeName(QString::fromUtf8(c.whole), first, middle, last)) << c.whole;
        EXPECT_EQ(first, QString::fromUtf8(c.first)) << c.whole;
        EXPECT_EQ(middle, QString::fromUtf8(c.middle)) << c.whole;
        EXPECT_EQ(last, QString::fromUtf8(c.last)) << c.whole;
    }
}

TEST(SplitWholeName, SingleWordLeavesTheOutputsUntouched)
{
    // Spaces around a word do not make a second one, so "  Cher  " is refused like "Cher".
    for (const char* whole : {"Cher", "", "   ", "  Cher  "})
    {
        // Marker values show that a refused split writes to none of its outputs.
        QString first = "f", middle = "m", last = "l";
        EXPECT_FALSE(SplitWholeName(QString::fromUtf8(whole), first, middle, last)) << whole;
        EXPECT_EQ(first + middle + last, QStringLiteral("fml"));
    }
}

TEST(DetailNames, SourcesInOrder)
{
    const struct
    {
        // Each row reads key, name, type, special code.
        TestFields fields;
        const char* first;
        const char* middle;
        const char* last;
    } cases[] = {
        // Special codes win over a whole name; without a middle-name field the whole name answers.
        {{{"k1", "Given", 0, 2}, {"k2", "Family", 0, 3}, {"k3", "All", 0, 1}}, "Ann", "C", "Smith"},
        // The whole-name field split.
        {{{"k3", "All", 0, 1}}, "Bo", "C", "Dee"},
        // Fields found by name, any case; no special fields at all.
        {{{"k4", "FIRST NAME", 0, 0}, {"k5", "Surname", 0, 0}, {"k6", "middlename", 0, 0}},
         "Eve",
         "Q",
         "Fox"},
        // A field called name, split.
        {{{"k7", "Name", 0, 0}}, "Gil", "", "Van Hout"},
        // Nothing that answers.
        {{{"k8", "Class", 0, 0}}, "", "", ""},
    };
    // One value map serves all cases. In the first case "Ann" can come only from k1, as splitting
    // k3 would give "Bo", while the middle name "C" can come only from k3.
    TestValues values;
    values.Set("k1", TestVariant::Text("Ann"))
        .Set("k2", TestVariant::Text("Smith"))
        .Set("k3", TestVariant::Text("Bo C Dee"))
        .Set("k4", TestVariant::Text("Eve"))
        .Set("k5", TestVariant::Text("Fox"))
        .Set("k6", TestVariant::Text("Q"))
        .Set("k7", TestVariant::Text("Gil Van Hout"))
        .Set("k8", TestVariant::Text("3B"));
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetFirstName(c.fields, values), QString::fromUtf8(c.first));
        EXPECT_EQ(GetMiddleName(c.fields, values), QString::fromUtf8(c.middle));
        EXPECT_EQ(GetLastName(c.fields, values), QString::fromUtf8(c.last));
    }
}

TEST(DetailNames, SpecialFieldGivesItsTextEvenWhenEmpty)
{
    // k1 has code 2 but no value. It still decides the first name, so "Zed" from k2 is not used;
    // no field claims the last name, which is therefore split from k2.
    const TestFields fields{{"k1", "First", 0, 2}, {"k2", "Name", 0, 0}};
    TestValues values;
    values.Set("k2", TestVariant::Text("Zed Young"));
    EXPECT_EQ(GetFirstName(fields, values), QString());
    EXPECT_EQ(GetLastName(fields, values), QStringLiteral("Young"));
}

TEST(DetailNames, UniqueHeightAndSortFields)
{
    // The field named "id" competes with the one of code 6, and the code must win.
    const TestFields special{
        {"u", "Student", 0, 6}, {"id", "id", 0, 0}, {"h", "Tall", 2, 10}, {"s", "Order", 0, 11}};
    const TestFields byName{{"x", "ID", 0, 0}, {"y", "Height", 2, 0}, {"z", "sort", 0, 0}};
    const TestFields unique{{"w", "Unique", 0, 0}};
    // The functions return the field's key, not its shown name: "u" and not "Student".
    EXPECT_EQ(GetUniqueFieldName(special), QStringLiteral("u"));
    EXPECT_EQ(GetUniqueFieldName(byName), QStringLiteral("x"));
    EXPECT_EQ(GetUniqueFieldName(unique), QStringLiteral("w"));
    EXPECT_EQ(GetUniqueFieldName(TestFields{}), QString());
    EXPECT_EQ(GetHeightFieldName(special), QStringLiteral("h"));
    EXPECT_EQ(GetHeightFieldName(byName), QStringLiteral("y"));
    EXPECT_EQ(GetSortFieldName(special), QStringLiteral("s"));
    EXPECT_EQ(GetSortFieldName(byName), QString()); // no name is tried

    TestValues values;
    // Only "u" has a value. The number is returned as text, and the field "x", found but without a
    // value, gives an empty id.
    values.Set("u", TestVariant::I4(4711));
    EXPECT_EQ(GetUniqueId(special, values), QStringLiteral("4711"));
    EXPECT_EQ(GetUniqueId(byName, values), QString());
}
} // namespace
