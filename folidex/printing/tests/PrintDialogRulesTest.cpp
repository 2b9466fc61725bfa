// The print dialog's field rules: lengths typed and shown, counts typed and stepped, lengths
// stepped, the warnings' order and the sort labels.
#include "folidex/printing/PrintDialogRules.h"

#include <gtest/gtest.h>

#include <climits>

using namespace folidex;

// A number without a unit takes the dialog's: "1" is 1440 twips in inches and 567, one centimetre,
// in metric. A typed unit wins over that flag. Infinity, hexadecimal and a decimal comma are
// refused, while an exponent is accepted, and lengths too large for an int are held at plus or
// minus INT_MAX.
TEST(PrintDialogRules, LengthsAreReadInTheirUnits)
{
    const struct
    {
        const char* text;
        bool inches;
        std::optional<int> twips;
    } cases[] = {
        {"1.5 in", false, 2160},
        {"2 CM", true, 1134},
        {"10 mm", true, 567},
        {"0.5\"", false, 720},
        {"1", false, 567},
        {"1", true, 1440},
        {"  .25 Inches ", false, 360},
        {"1e1mm", true, 567},
        {"-0.5\"", true, -719}, // half a twip added, then cut toward zero
        {"0.01 m", true, 567},
        {"2 Centimetres", true, 1134},
        {"3 furlongs", true, std::nullopt},
        {"", true, std::nullopt},
        {"cm", true, std::nullopt},
        {"inf", true, std::nullopt},
        {"0x10", true, std::nullopt},
        {"1,5 cm", true, std::nullopt},
        {"1e30 in", true, INT_MAX},
        {"-1e30 in", true, INT_MIN + 1},
    };
    for (const auto& c : cases)
    {
        // No row expects this value, so a parse that succeeded without storing a result would show
        // up.
        int twips = 12345;
        const bool ok = ParseMeasurement(c.text, c.inches, twips);
        EXPECT_EQ(ok ? std::optional<int>(twips) : std::nullopt, c.twips)
            << "'" << c.text << "' " << (c.inches ? "inches" : "metric");
    }
}

// Only one trailing zero goes, so 1.00 becomes 1.0 and 0.75 stays. A value that rounds to zero
// loses its minus sign: -1 twip is shown as 0.0.
TEST(PrintDialogRules, LengthsAreShownWithTwoDecimalsLessATrailingZero)
{
    const struct
    {
        int twips;
        bool inches;
        const char* text;
    } cases[] = {
        {1440, true, "1.0\""},  {1080, true, "0.75\""}, {720, true, "0.5\""},   {567, false, "1.0cm"},
        {0, true, "0.0\""},     {0, false, "0.0cm"},    {144, true, "0.1\""},   {57, false, "0.1cm"},
        {-720, true, "-0.5\""}, {-1, true, "0.0\""},    {1134, false, "2.0cm"}, {360, false, "0.64cm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMeasurement(c.twips, c.inches), c.text) << c.twips;
    // What is shown reads back as the same length to within the shown precision.
    for (int twips : {0, 57, 144, 567, 1440, 2160})
        for (bool inches : {true, false})
        {
            int back = 0;
            ASSERT_TRUE(ParseMeasurement(FormatMeasurement(twips, inches), inches, back));
            // Rounding to two decimals loses at most half a hundredth, 7.2 twips in inches and 2.8
            // in centimetres; the tolerances are the next whole twips.
            EXPECT_NEAR(back, twips, inches ? 8 : 3) << twips;
        }
}

// An empty field is a valid 0, not an error. A count above 100 is refused here, whereas the
// layout's setSettings cuts it down.
TEST(PrintDialogRules, CountsAreWholeNumbersUpToTheLayoutsMaximum)
{
    const struct
    {
        const char* text;
        std::optional<int> count;
    } cases[] = {
        {"2", 2},
        {" 3 ", 3},
        {"", 0},
        {"   ", 0},
        {"0", 0},
        {"100", 100},
        {"101", std::nullopt},
        {"2x", std::nullopt},
        {"-1", std::nullopt},
        {"+2", std::nullopt},
        {"1.0", std::nullopt},
        {"2147483648", std::nullopt}, // read as a negative count it would print for ever
        {"4294967295", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseCount(c.text), c.count) << "'" << c.text << "'";
}

// Stepping down from 1 or less gives no value, but a larger count stops at 1. Stepping up at the
// maximum still returns 100, and zero steps return nothing.
TEST(PrintDialogRules, SpinButtonsStepWithinTheirBounds)
{
    const struct
    {
        int value, steps;
        std::optional<int> count;
    } counts[] = {
        {1, -1, std::nullopt}, {0, -1, std::nullopt}, {2, -1, 1},           {5, -10, 1}, {3, 1, 4}, {0, 1, 1},
        {100, 1, 100},         {99, 5, 100},          {7, 0, std::nullopt},
    };
    for (const auto& c : counts)
        EXPECT_EQ(StepCount(c.value, c.steps), c.count) << c.value << " by " << c.steps;
    // A step is a tenth of the unit, 144 twips or 56.69, and only the result is rounded: 1000 less
    // three metric steps is 829.9, so 830, where steps of 57 would give 829. Going down stops at
    // 0, and near INT_MAX the sum is held there instead of overflowing.
    const struct
    {
        int value, steps;
        bool inches;
        std::optional<int> twips;
    } lengths[] = {
        {0, 1, true, 144},
        {0, 1, false, 57},
        {0, -1, true, std::nullopt},
        {-5, -1, false, std::nullopt},
        {100, -1, true, 0},
        {1000, -3, false, 830},
        {0, 10, false, 567},
        {INT_MAX - 10, 1, true, INT_MAX},
        {144, 0, true, std::nullopt},
    };
    for (const auto& c : lengths)
        EXPECT_EQ(StepLength(c.value, c.steps, c.inches), c.twips)
            << c.value << " by " << c.steps << (c.inches ? " inches" : " metric");
}

// Bits often come in pairs, such as 0x2 with 0x1 for a header off the paper, so one text has to
// win. Leaving the paper comes first, then the printable area, then the header and last the
// footer. In -1 every bit is set, so it has to be told apart before single bits are tested.
TEST(PrintDialogRules, TheMostSeriousProblemNamesTheWarning)
{
    const struct
    {
        int problems;
        const char* text;
    } cases[] = {
        {0, ""},
        {-1, ""},
        {0x200 | 0x10 | 0x2 | 0x1 | 0x8 | 0x4, "Print is too big for this size paper"},
        {0x80, "Print is too big for this size paper"},
        {0x40 | 0x2, "Print is outside the page's printable area"},
        {0x100, "Print is outside the page's printable area"},
        {0x20, "Print is outside the page's printable area"},
        {0x2 | 0x1, "Top margin is too small for header"},
        {0x1 | 0x8, "Header extends into page's non-printable area"},
        {0x8 | 0x4, "Not enough room for footer"},
        {0x4, "Footer extends into page's non-printable area"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayoutWarning(c.problems), c.text) << std::hex << c.problems;
}

// Sort keys count from 1, so key 2 is the second caption; 0 and a key past the end give the
// placeholder. "Last name" is lowered to fit inside a sentence, but "ID" keeps its capitals.
TEST(PrintDialogRules, SortLabelsUseTheKeysCaption)
{
    const std::vector<std::string> captions = {"First name", "Last name", "ID"};
    EXPECT_EQ(SortLabelCaption(captions, 2), "last name");
    EXPECT_EQ(SortLabelCaption(captions, 3), "ID");
    EXPECT_EQ(SortLabelCaption(captions, 0), "???");
    EXPECT_EQ(SortLabelCaption(captions, 4), "???");
}

// Six pixels are taken from each client side and the page is fitted into the rest. A 206 x 306
// client leaves 200 x 300; full width gives a height of 200 * 6600 / 5100 = 259, and the top is 1
// + (300 - 259) / 2 = 21 in whole pixels. The rectangle holds left, top, width and height.
TEST(PrintDialogRules, ThePreviewPageKeepsThePapersProportions)
{
    const struct
    {
        int paperW, paperH, clientW, clientH;
        PreviewRect rect;
    } cases[] = {
        {5100, 6600, 206, 306, {1, 21, 200, 259}},  // portrait Letter in a tall window: full width
        {5100, 6600, 406, 206, {123, 1, 155, 200}}, // in a wide window: full height, centred across
        {6600, 5100, 106, 306, {1, 112, 100, 77}},  // landscape in a tall window: centred down
        {5100, 6600, 6, 300, {}},                   // 6 pixels or less show no page
        {5100, 6600, 300, 6, {}},
        {0, 6600, 300, 300, {}}, // no paper
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewPageRect(c.paperW, c.paperH, c.clientW, c.clientH), c.rect)
            << c.paperW << "x" << c.paperH << " in " << c.clientW << "x" << c.clientH;
}
