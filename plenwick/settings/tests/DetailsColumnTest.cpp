/*
 * Checks the text form of the details columns, "id,visible" pairs joined by semicolons, in both
 * directions. Parsing is run against a short default list, formatting against literal text and a
 * round trip.
 */
#include "plenwick/settings/DetailsColumn.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<DetailsColumn> Defaults = {{1, true}, {2, true}, {3, false}, {20, false}};

TEST(DetailsColumns, ParseKeepsValidEntriesThenAppendsMissingDefaults)
{
    // In the second case 3 is kept as visible, its repeat, 25 and "x" are dropped, and the
    // defaults 1, 2 and 20 follow in their own order.
    const struct
    {
        const char* text;
        std::vector<DetailsColumn> expected;
    } cases[] = {
        {"", Defaults},
        {"3,1;3,0;25,1;x", {{3, true}, {1, true}, {2, true}, {20, false}}},
        {"2,0;1,1", {{2, false}, {1, true}, {3, false}, {20, false}}},
        {"0,1;21,1;abc,1;7", Defaults}, // out of range, not a number, one part only
        {"7,1,9;20,5", {{7, true}, {20, true}, {1, true}, {2, true}, {3, false}}}, // extra parts, non-zero
        {";;1,0;", {{1, false}, {2, true}, {3, false}, {20, false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDetailsColumns(QString::fromLatin1(c.text), Defaults), c.expected) << c.text;
}

TEST(DetailsColumns, FormatJoinsIdAndVisibility)
{
    EXPECT_EQ(FormatDetailsColumns({{1, true}, {2, true}, {3, false}}), QStringLiteral("1,1;2,1;3,0"));
    EXPECT_EQ(FormatDetailsColumns({}), QString());
    const std::vector<DetailsColumn> list = {{20, false}, {4, true}};
    // Empty defaults keep the parser from appending anything, so the result must be the list
    // itself.
    EXPECT_EQ(ParseDetailsColumns(FormatDetailsColumns(list), {}), list);
}
} // namespace
