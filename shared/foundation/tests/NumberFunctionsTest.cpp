// ParseDouble's accepted forms and failures, and FormatDouble's _gcvt form.
#include "shared/foundation/NumberFunctions.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace
{
// One row of the parse table. A refused text expects `value` 0, because the test compares the
// result in both outcomes.
struct ParseCase
{
    const char* text;
    char separator;
    bool ok;
    double value;
};

TEST(NumberFunctions, ParseDoubleAcceptsPointOrTheLocaleSeparator)
{
    // The point is accepted whatever the separator is, so "1.5" parses with ',' too. A comma
    // counts only when it is the separator, and the whole text apart from outer white space must
    // be a number: "12abc" and "1e" fail.
    const ParseCase cases[] = {
        {" 1.5 ", '.', true, 1.5},    {"1,5", ',', true, 1.5},  {"1,5", '.', false, 0},
        {"-2.25e2", '.', true, -225}, {"+3", '.', true, 3},     {"1.5", ',', true, 1.5},
        {"1-2", '.', false, 0},       {"", '.', false, 0},      {"   ", '.', false, 0},
        {"1.2.3", '.', false, 0},     {"12abc", '.', false, 0}, {"0x10", '.', false, 0},
        {"inf", '.', false, 0},       {"1e", '.', false, 0},    {".5", '.', true, 0.5},
        {"\t7\n", '.', true, 7},
    };
    for (const ParseCase& c : cases)
    {
        // Cleared for each row, so that ERANGE left by a refused text is not taken for the result
        // of the next one.
        errno = 0;
        double value = ParseDouble(QString::fromLatin1(c.text), QLatin1Char(c.separator));
        EXPECT_EQ(value, c.value) << c.text;
        if (c.ok)
            EXPECT_EQ(errno, 0) << c.text;
        else
            EXPECT_EQ(errno, ERANGE) << c.text;
    }
    errno = 0;
    EXPECT_EQ(ParseDoubleA(" 2.5"), 2.5);
    EXPECT_EQ(ParseDoubleA("1e999"), 0.0); // a range error fails with its own ERANGE
    EXPECT_EQ(errno, ERANGE);
}

TEST(NumberFunctions, FormatDoubleGivesSevenDigitsAndThreeDigitExponents)
{
    // The form is chosen after rounding to seven digits: 1234567 still fits and gets ".0", while
    // 9999999.5 rounds up to 10000000 and turns into "1.e+007". At the small end 0.0001 stays
    // plain and 0.00001 takes an exponent.
    const std::pair<double, const char*> cases[] = {
        {12, "12.0"},
        {0.5, "0.5"},
        {12345678, "1.234568e+007"},
        {0, "0.0"},
        {-3.25, "-3.25"},
        {1234567, "1234567.0"},
        {9999999.5, "1.e+007"},
        {0.0001, "0.0001"},
        {0.00001, "1.e-005"},
        {1.5e-10, "1.5e-010"},
        {1e100, "1.e+100"},
        {1.0 / 3, "0.3333333"},
        {-12345678, "-1.234568e+007"},
    };
    for (auto [value, expected] : cases)
        EXPECT_EQ(FormatDouble(value), QByteArray(expected)) << value;
}
} // namespace
