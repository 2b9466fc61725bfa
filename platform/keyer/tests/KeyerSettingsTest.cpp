// The keyer settings text: round trips, and every kind of bad text gives the defaults.
#include "platform/keyer/KeyerSettings.h"

#include <gtest/gtest.h>

using namespace jvxImage;

namespace
{
// Checks Parse and Format of KeyerSettings against each other and against fixed text. Text that is
// bad as a whole must give the defaults and a false ok, while a single bad value costs only its
// own field. Each ok flag starts at the opposite of what is expected, so a Parse that never set it
// would fail.
TEST(KeyerSettings, FormatReadsBackEqual)
{
    KeyerSettings a;
    KeyerSettings b;
    b.algorithm = 2;
    b.keyRgb = 0x1030F0;
    b.core = 0;
    b.soft = 2000;
    b.spill = 17;
    b.spillStrength = 0;
    b.spillRgb = 0xABCDEF;
    for (const KeyerSettings& s : {a, b})
    {
        bool ok = false;
        EXPECT_EQ(KeyerSettings::Parse(s.Format(), &ok), s);
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(a.Format(), "ChromaKeyer 1\nalgorithm=1\nkey=00B140\ncore=150\nsoft=700\nspill=300\n"
                          "spillstrength=1000\nspillcolor=auto\n");
    // keyRgb holds red in its high byte, a COLORREF in its low one, so 00, B1, 40 becomes
    // 0x0040B100.
    EXPECT_EQ(a.KeyColorRef(), 0x0040B100u);
}

TEST(KeyerSettings, BadTextGivesTheDefaults)
{
    const KeyerSettings defaults;
    const std::string good = "ChromaKeyer 1\nalgorithm=2\ncore=100\n";
    // If this text gave the defaults too, the comparisons below would prove nothing.
    ASSERT_NE(KeyerSettings::Parse(good), defaults);
    // The length 27 is 14 + 11 characters, the zero byte and the newline; without it the string
    // would end before the zero byte.
    const std::string cases[] = {
        "",
        "garbage",
        "ChromaKeyer 2\nalgorithm=2\ncore=100\n",          // another version
        "chromakeyer 1\nalgorithm=2\n",                    // the version line is exact
        "ChromaKeyer 1\nalgorithm 2\n",                    // a line without "="
        std::string("ChromaKeyer 1\nalgorithm=2\0\n", 27), // a control byte
        "ChromaKeyer 1\nalgorithm=2\n\xC3\xA9\n",          // bytes outside ASCII
        "ChromaKeyer 1\n" + std::string(70000, ' '),       // too long
    };
    for (const std::string& text : cases)
    {
        bool ok = true;
        EXPECT_EQ(KeyerSettings::Parse(text, &ok), defaults) << text.substr(0, 40);
        EXPECT_FALSE(ok);
    }
}

TEST(KeyerSettings, BadValuesKeepTheirDefaultAndUnknownNamesAreIgnored)
{
    const KeyerSettings defaults;
    // 2001 is one above the soft value that reads back in the first test. The valid spillstrength
    // follows five bad values, so it shows that parsing goes on after them.
    KeyerSettings s =
        KeyerSettings::Parse("ChromaKeyer 1\r\nalgorithm=7\r\nkey=12345G\ncore=-5\nsoft=2001\n"
                             "spill=99999999999\nspillstrength=500\nspillcolor=nope\nfuture=1\n  \n");
    EXPECT_EQ(s.algorithm, defaults.algorithm);
    EXPECT_EQ(s.keyRgb, defaults.keyRgb);
    EXPECT_EQ(s.core, defaults.core);
    EXPECT_EQ(s.soft, defaults.soft);
    EXPECT_EQ(s.spill, defaults.spill);
    EXPECT_EQ(s.spillStrength, 500);
    EXPECT_EQ(s.spillRgb, defaults.spillRgb);
    // A grey key colour has nothing to key against.
    EXPECT_EQ(KeyerSettings::Parse("ChromaKeyer 1\nkey=808080\n").keyRgb, defaults.keyRgb);
}
} // namespace
