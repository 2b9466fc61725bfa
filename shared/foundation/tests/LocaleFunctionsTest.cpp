// Currency and date formatting and typed-date parsing under pinned locales.
#include "shared/foundation/LocaleFunctions.h"

#include "platform/com/Date.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ostream>

namespace
{
// Pins Qt's default locale for one test and forgets the cached formats around it.
class PinnedLocale
{
public:
    // Saves the current default before replacing it. The caches are reset after the change;
    // formats cached for the earlier locale would otherwise still be used.
    explicit PinnedLocale(const char* name) : m_previous(QLocale())
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        ResetLocaleCaches();
    }
    // Restores the locale first and then resets the caches, so the next test does not see formats
    // of the pinned one.
    ~PinnedLocale()
    {
        QLocale::setDefault(m_previous);
        ResetLocaleCaches();
    }

private:
    QLocale m_previous;
};

DateValue Date(int year, int month, int day)
{
    DateValue value;
    EXPECT_TRUE(DateFromParts(year, month, day, 0, 0, 0, value.date));
    return value;
}

struct LocaleCase
{
    const char* locale;
    // The order of the date parts as three digits, with 1 for the day, 2 for the month and 3 for
    // the year: 213 is month, day, year.
    int order;
    const char* shortDate; // 3 April 2005
    const char* typed;     // "3/4/05" read in this locale's order
    // What the typed text must mean in this locale: "3/4/05" is 4 March for en_US but 3 April for
    // de_DE.
    int typedMonth, typedDay;
    const char* currency; // 1234.5
    const char* negative; // -0.5
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << '"' << c.locale << '"';
}

class Locales : public ::testing::TestWithParam<LocaleCase>
{
};

TEST_P(Locales, FormatsAndParsesInTheLocaleOrder)
{
    const LocaleCase& c = GetParam();
    PinnedLocale pin(c.locale);
    EXPECT_EQ(LocaleDateOrder(), c.order);
    EXPECT_EQ(FormatLocaleDate(Date(2005, 4, 3)), QString::fromUtf8(c.shortDate));

    // The current year is passed in, so the reading of "05" as 2005 does not depend on the day the
    // test runs.
    DateValue typed = ParseLocaleDate(QString::fromLatin1(c.typed), 2026);
    ASSERT_EQ(typed.status, StatusValid);
    int y, m, d, hh, mm, ss;
    ASSERT_TRUE(DateToParts(typed.date, y, m, d, hh, mm, ss));
    EXPECT_EQ(y, 2005);
    EXPECT_EQ(m, c.typedMonth);
    EXPECT_EQ(d, c.typedDay);

    CurrencyValue amount;
    // The amount is a whole number of ten-thousandths: 12345000 / 10000 = 1234.5, and -5000 below
    // is -0.5.
    amount.value.int64 = 12345000;
    EXPECT_EQ(FormatCurrencyValue(amount), QString::fromUtf8(c.currency));
    amount.value.int64 = -5000;
    EXPECT_EQ(FormatCurrencyValue(amount), QString::fromUtf8(c.negative));
}

// The ja_JP amounts have no decimals, so 1234.5 becomes 1,235 and -0.5 becomes 1 in brackets:
// halves round away from zero. The de_DE texts need the no-break space before the euro sign.
INSTANTIATE_TEST_SUITE_P(
    Pinned, Locales,
    ::testing::Values(LocaleCase{"en_US", 213, "4/3/05", "3/4/05", 3, 4, "$1,234.50", "($0.50)"},
                      LocaleCase{"de_DE", 123, "03.04.05", "3/4/05", 4, 3, "1.234,50\u00a0\u20ac",
                                 "-0,50\u00a0\u20ac"},
                      LocaleCase{"ja_JP", 321, "2005/04/03", "05/4/3", 4, 3, "\uffe51,235", "(\uffe51)"}),
    [](const ::testing::TestParamInfo<LocaleCase>& info_) { return std::string(info_.param.locale); });

TEST(LocaleFunctions, TypedDatesThatAreNotDates)
{
    PinnedLocale pin("en_GB");
    EXPECT_EQ(LocaleDateOrder(), 123);
    // The parts are well formed and in day-first order, but February has no 31st, so the whole
    // date is refused. 29 February 2004 below passes because 2004 is a leap year.
    EXPECT_EQ(ParseLocaleDate("31/2/2005", 2026).status, StatusInvalid);
    EXPECT_EQ(ParseLocaleDate("1//2003", 2026).status, StatusInvalid); // empty month
    EXPECT_EQ(ParseLocaleDate("", 2026).status, StatusInvalid);
    EXPECT_EQ(ParseLocaleDate("29/2/2004", 2026).status, StatusValid);
    // Groups are limited in length: "010203" is day 01, month 02, year 03.
    DateValue packed = ParseLocaleDate("010203", 2026);
    ASSERT_EQ(packed.status, StatusValid);
    int y, m, d, hh, mm, ss;
    DateToParts(packed.date, y, m, d, hh, mm, ss);
    EXPECT_EQ(y, 2003);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 1);
}

TEST(LocaleFunctions, TwoDigitYearsFollowTheCurrentYear)
{
    PinnedLocale pin("en_GB");
    // A two-digit year may lie at most 20 years ahead of the current one: in 2026, 46 gives 2046
    // but 47 gives 1947. In 2085, 99 is only 14 years ahead and gives 2099. Four digits are taken
    // as typed.
    const std::tuple<const char*, int, int> cases[] = {
        {"1/1/21", 2026, 2021}, // a child born in 2021, not 1921
        {"1/1/46", 2026, 2046}, {"1/1/47", 2026, 1947}, {"1/1/05", 2026, 2005},
        {"1/1/99", 2026, 1999}, {"1/1/99", 2085, 2099}, {"1/1/2099", 1990, 2099},
    };
    for (auto [text, now, expected] : cases)
    {
        DateValue value = ParseLocaleDate(text, now);
        ASSERT_EQ(value.status, StatusValid) << text;
        int y, m, d, hh, mm, ss;
        DateToParts(value.date, y, m, d, hh, mm, ss);
        EXPECT_EQ(y, expected) << text << " in " << now;
    }
}

TEST(LocaleFunctions, CurrencyAmountTextBeforeTheLocaleFormat)
{
    // A zero fraction is dropped and any other is written with four digits, so 30000 gives "3" and
    // 125000 gives "12.5000". INT64_MIN has no positive counterpart in 64 bits, so it cannot
    // simply be negated to print its digits.
    const std::pair<long long, const char*> cases[] = {
        {-5000, "-0.5000"},    {30000, "3"}, {125000, "12.5000"},
        {-120001, "-12.0001"}, {0, "0"},     {INT64_MIN, "-922337203685477.5808"},
    };
    for (auto [amount, expected] : cases)
        EXPECT_EQ(CurrencyAmountText(CY{amount}), expected) << amount;
}

TEST(LocaleFunctions, CurrencyTextAndStatus)
{
    PinnedLocale pin("en_US");
    CurrencyValue three;
    three.value.int64 = 30000;
    EXPECT_EQ(FormatCurrencyValue(three), "$3.00");
    CurrencyValue invalid;
    invalid.status = StatusInvalid;
    EXPECT_EQ(FormatCurrencyValue(invalid), "");
    EXPECT_EQ(FormatCurrencyText("12.x"), "");
    EXPECT_EQ(FormatCurrencyText("-"), "");
    // Empty text means no value, which is kept apart from the valid zero that unreadable text
    // gives.
    EXPECT_EQ(ParseCurrency("").status, StatusNull);
    // Text that is not an amount reads as 0, valid; the grid, which refuses it, asks
    // ReadCurrencyAmount.
    for (const char* unreadable : {"abc", "12.x", "1e400"})
    {
        const CurrencyValue zero = ParseCurrency(unreadable);
        EXPECT_EQ(zero.status, StatusValid) << unreadable;
        EXPECT_EQ(zero.value.int64, 0) << unreadable;
        EXPECT_FALSE(ReadCurrencyAmount(unreadable).has_value()) << unreadable;
    }
    // Outer spaces, the currency sign and the group separator are all accepted: 1234.56 * 10000 =
    // 12345600.
    CurrencyValue parsed = ParseCurrency(" $1,234.56 ");
    EXPECT_EQ(parsed.status, StatusValid);
    EXPECT_EQ(parsed.value.int64, 12345600);
    // Brackets mark a negative amount, as in the formatted en_US text: -2.5 * 10000 = -25000.
    EXPECT_EQ(ParseCurrency("($2.50)").value.int64, -25000);
}

TEST(LocaleFunctions, InvalidDatesFormatEmpty)
{
    PinnedLocale pin("en_US");
    DateValue null;
    null.status = StatusNull;
    EXPECT_EQ(FormatShortDate(null), "");
    EXPECT_EQ(FormatLocaleTime(null), "");
    DateValue noon;
    noon.date = 38445.5; // 2005-04-03 12:00
    EXPECT_EQ(FormatLocaleTime(noon), "12:00:00 PM");
    // An identifier that is not known returns the caller's fallback.
    EXPECT_EQ(GetLocaleString(0x12345, "fallback"), "fallback");
    EXPECT_EQ(GetLocaleString(LOCALE_SDECIMAL), ".");
}
} // namespace
