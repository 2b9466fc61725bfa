// Base64 in both alphabets, trimming, fixed-width columns, delimited fields, code pages and the
// text side of the dialog exchange.
#include "shared/foundation/TextFunctions.h"
#include "shared/foundation/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
TEST(Base64, EncodesWithPaddingInEitherAlphabet)
{
    // The 16 bits split into 010011, 010110 and 0001 filled up with two zeros: 19, 22 and 4, or
    // "TWE" and one "=". The first byte alone gives 19 and 16, or "TQ" and two "=".
    const uint8_t ma[] = {0x4D, 0x61};
    EXPECT_EQ(Base64Encode(ma, 2), QByteArray("TWE="));
    EXPECT_EQ(Base64Encode(ma, 1), QByteArray("TQ=="));
    EXPECT_EQ(Base64Encode(ma, 0), QByteArray());
    // Chosen to give the values 62 and 63, the two characters in which the alphabets differ. The
    // third value, 60, is "8" in both.
    const uint8_t high[] = {0xFB, 0xFF};
    EXPECT_EQ(Base64Encode(high, 2, Base64Alphabet::UrlSafe), QByteArray("-_8="));
    EXPECT_EQ(Base64Encode(high, 2, Base64Alphabet::Standard), QByteArray("+/8="));
    const uint8_t three[] = {'M', 'a', 'n'};
    EXPECT_EQ(Base64Encode(three, 3), QByteArray("TWFu"));
}

struct DecodeCase
{
    const char* text;
    bool ok;
    std::vector<uint8_t> bytes;
};

TEST(Base64, DecodesBothAlphabetsAndRefusesWhatIsNotBase64)
{
    // Padding may be missing, and both alphabets may be mixed in one text. Five characters fail
    // because the one left over carries 6 bits, too few for a byte. In "T=E" the values 19, 0 and
    // 4 give 0x4C and 0x01.
    const DecodeCase cases[] = {
        {"TWE", true, {0x4D, 0x61}},
        {"TWE=", true, {0x4D, 0x61}},
        {"TQ==", true, {0x4D}},
        {"-_8", true, {0xFB, 0xFF}},
        {"+/8=", true, {0xFB, 0xFF}},
        {"+_-/", true, {0xFB, 0xFF, 0xBF}},
        {"", true, {}},
        {"TW E", false, {}},
        {"====", false, {}},
        {"TWFuT", false, {}},
        {"TW*E", false, {}},
        {"TWFu", true, {'M', 'a', 'n'}},
        {"T=E", true, {0x4C, 0x01}}, // "=" inside the text counts as 0
    };
    for (const DecodeCase& c : cases)
    {
        // Starts with a byte that must not survive: success replaces the contents, and a refusal
        // leaves the vector empty.
        std::vector<uint8_t> bytes = {0xEE};
        EXPECT_EQ(Base64Decode(c.text, std::strlen(c.text), bytes), c.ok) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
}

TEST(Base64, RoundTripsEveryLength)
{
    uint8_t data[40];
    for (int i = 0; i < 40; ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 11);
    // Lengths 0 to 40 cover each remainder by 3, and so each kind of padding. The alphabets
    // alternate with the length, and both meet all three remainders.
    for (size_t n = 0; n <= 40; ++n)
    {
        QByteArray text = Base64Encode(data, n, n % 2 ? Base64Alphabet::UrlSafe : Base64Alphabet::Standard);
        std::vector<uint8_t> back;
        ASSERT_TRUE(Base64Decode(text.constData(), static_cast<size_t>(text.size()), back)) << n;
        EXPECT_EQ(back, std::vector<uint8_t>(data, data + n));
    }
}

TEST(Text, TrimSpacesKeepsTabs)
{
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("\ta\t "), "\ta\t");
    EXPECT_EQ(TrimSpaces("   "), "");
}

TEST(Text, MidTrimmedClampsItsPositions)
{
    // The arguments are a start and an end that is not included. They are first clamped to the
    // text, then the piece is trimmed: -4 to 3 becomes 0 to 3, the piece "  a", and gives "a". An
    // end before the start gives an empty string.
    const QString text = "  abc  ";
    EXPECT_EQ(MidTrimmed(text, 1, 100), "abc");
    EXPECT_EQ(MidTrimmed(text, 5, 3), "");
    EXPECT_EQ(MidTrimmed(text, -4, 3), "a");
    EXPECT_EQ(MidTrimmed(text, 2, 4), "ab");
    EXPECT_EQ(MidTrimmed(text, 50, 60), "");
}

// One call of ExtractDelimitedField: the field it returns and what it leaves in the line.
struct FieldCase
{
    const char* line;
    char delimiter;
    const char* field;
    const char* rest;
};

TEST(Text, ExtractDelimitedFieldSplitsPlainAndQuotedFields)
{
    // The call cuts the field and its delimiter off the front of the line, so a caller can repeat
    // it. Inside quotes a delimiter is plain text and a doubled quote stands for one: the first
    // row gives a,"b" and leaves c.
    const FieldCase cases[] = {
        {R"("a,""b""",c)", ',', R"(a,"b")", "c"},
        {"x;y", ';', "x", "y"},
        {R"("open and never closed)", ',', "open and never closed", ""},
        {R"("two "" quotes" then)", ',', R"(two " quotes)", ""}, // no closing quote before a delimiter
        {"", ',', "", ""},
        {"last", ',', "last", ""},
        {",b", ',', "", "b"},
        {R"("",z)", ',', "", "z"},
    };
    for (const FieldCase& c : cases)
    {
        QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(ExtractDelimitedField(line, QLatin1Char(c.delimiter)), QString::fromUtf8(c.field))
            << c.line;
        EXPECT_EQ(line, QString::fromUtf8(c.rest)) << c.line;
    }
}

TEST(Text, CodePageConversions)
{
    const QString text = QString::fromUtf16(u"caf\u00e9 \u20ac");
    // In Windows code page 1252 the accented e is the byte E9 and the euro sign is 80, so each
    // takes one byte here and more in UTF-8.
    EXPECT_EQ(ToAnsi(text), QByteArray("caf\xE9 \x80"));
    EXPECT_EQ(ToAnsi(QStringLiteral("Ab0+/-_\t\x7f")), QByteArray("Ab0+/-_\t\x7f"));
    EXPECT_EQ(ToAnsi(QString()), QByteArray());
    EXPECT_EQ(ToUtf8(text), text.toUtf8());
    EXPECT_EQ(FromAnsi(QByteArray("caf\xE9 \x80")), text);
    EXPECT_EQ(ToMultiByte(QString(), CP_UTF8), QByteArray());
    // A character the code page lacks becomes "?", while an unknown code page, as in the next
    // line, gives an empty result.
    EXPECT_EQ(ToMultiByte(QString::fromUtf16(u"\u4e2d"), CP_ACP), QByteArray("?"));
    EXPECT_EQ(ToMultiByte(text, 424242), QByteArray());
}

TEST(Text, DialogExchangeOfNumbersAndCharacters)
{
    QString text;
    int value = -1;
    // False copies the value to the text and true reads the text back. The fourth argument is the
    // value that stands for an empty field, here -1.
    DDX_IntOrEmpty(false, text, value, -1);
    EXPECT_EQ(text, "");
    text = "  ";
    value = 5;
    DDX_IntOrEmpty(true, text, value, -1);
    EXPECT_EQ(value, -1);
    text = " 42abc";
    // Reading skips leading spaces and stops at the first character that is not a digit, so "
    // 42abc" gives 42. Text without digits, as "x" below, gives 0 and not the value for an empty
    // field.
    DDX_IntOrEmpty(true, text, value, -1);
    EXPECT_EQ(value, 42);
    text = "x";
    DDX_IntOrEmpty(true, text, value, -1);
    EXPECT_EQ(value, 0);
    value = -1;
    // The last argument turns off the empty display, so -1 is written out as a number.
    DDX_IntOrEmpty(false, text, value, -1, false);
    EXPECT_EQ(text, "-1");

    QChar c;
    text = "Zed";
    // Only the first character is taken, and an empty text gives the null character.
    DDX_Char(true, text, c);
    EXPECT_EQ(c, QLatin1Char('Z'));
    text.clear();
    DDX_Char(true, text, c);
    EXPECT_TRUE(c.isNull());
    c = QLatin1Char('q');
    DDX_Char(false, text, c);
    EXPECT_EQ(text, "q");
}
} // namespace
