// Element names: which are valid, and the format's order of siblings (shorter first, then by
// upper-cased units), which lookups use without regard to case.
#include "platform/storage/FormatInternal.h"

#include <gtest/gtest.h>

using pw::storage::CompareElementNames;

namespace
{
struct OrderCase
{
    std::u16string a, b;
    int expected;
};
} // namespace

TEST(ElementName, OrderIsLengthThenUpperCasedUnits)
{
    const OrderCase cases[] = {
        {u"zz", u"aaa", -1}, // shorter first, whatever the letters
        {u"a", u"B", -1},    // compared upper-cased: A < B
        {u"b", u"A", 1},
        {u"Item", u"ITEM", 0},
        {u"_", u"a", 1},                       // '_' (0x5F) sorts after 'A' (0x41), not before 'a'
        {u"K\u00E4se", u"K\u00C4SE", 0},       // Latin-1 letters
        {u"\u00FF", u"\u0178", 0},             // y with diaeresis and its capital outside Latin-1
        {u"\u0101", u"\u0100", 0},             // Latin Extended-A pairs
        {u"\u03C3\u03C2", u"\u03A3\u03A3", 0}, // Greek sigma, final sigma
        {u"\u0436", u"\u0416", 0},             // Cyrillic
        {u"\u65E5", u"\u672C", -1},            // scripts without case compare as they are
    };
    for (const auto& c : cases)
    {
        int got = CompareElementNames(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.expected) << std::string(c.a.begin(), c.a.end());
        EXPECT_EQ(-((got > 0) - (got < 0)),
                  (CompareElementNames(c.b, c.a) > 0) - (CompareElementNames(c.b, c.a) < 0));
    }
}

TEST(ElementName, ValidNamesHaveOneTo31UnitsWithoutSeparators)
{
    EXPECT_TRUE(pw::storage::IsValidElementName(u"\u0005SummaryInformation"));
    EXPECT_TRUE(pw::storage::IsValidElementName(std::u16string(31, u'x')));
    EXPECT_TRUE(pw::storage::IsValidElementName(u"-id|with+plus"));
    for (const std::u16string& bad :
         {std::u16string(), std::u16string(32, u'x'), std::u16string(u"a/b"), std::u16string(u"a\\b"),
          std::u16string(u"c:"), std::u16string(u"!"), std::u16string(u"a\0b", 3)})
        EXPECT_FALSE(pw::storage::IsValidElementName(bad)) << bad.size();
}
