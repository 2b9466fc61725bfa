/*
 * Checks conversion between UTF-16, UTF-8 and Windows-1252, first through the direct functions and
 * then through the wrappers that take a code page. Malformed input is expected to be replaced, not
 * refused.
 */
#include "platform/win/Text.h"

#include <gtest/gtest.h>

TEST(Text, Utf8AndUtf16RoundTrip)
{
    const std::u16string texts[] = {u"", u"abc", u"Gr\u00FC\u00DFe", u"\u20AC 5", u"\U0001F600 smile"};
    for (const std::u16string& text : texts)
        EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    // The exact bytes are checked as well, because a round trip alone would pass if both
    // directions shared the same mistake.
    EXPECT_EQ(Utf16ToUtf8(u"\u00E9"), "\xC3\xA9");
}

TEST(Text, MalformedUtf8BecomesReplacementCharacters)
{
    struct Case
    {
        std::string bytes;
        std::u16string text;
    };
    // Some literals are split because a hexadecimal escape would swallow a following "b". One
    // malformed sequence gives one U+FFFD however long it is: the four bytes F4 90 80 80 become a
    // single character.
    const Case cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"},             // cut short
        {"\xC0\xAF", u"\uFFFD"},         // overlong
        {"\xED\xA0\x80", u"\uFFFD"},     // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"}, // beyond U+10FFFF
        {"\xE2\x82"
         "x",
         u"\uFFFDx"}, // bad continuation keeps the next character
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.bytes), c.text);
    // A lone surrogate has no UTF-8 form and becomes EF BF BD, the encoding of U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, Windows1252Table)
{
    struct Case
    {
        unsigned char byte;
        char16_t character;
    };
    // Bytes such as 0x81 and 0x9D, which have no printable character, map to the control code of
    // the same number, so they too convert back unchanged.
    const Case cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D},
        {0x8F, 0x008F}, {0x90, 0x0090}, {0x93, 0x201C}, {0x99, 0x2122}, {0x9D, 0x009D},
        {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases)
    {
        std::string byte(1, char(c.byte));
        EXPECT_EQ(AnsiToUtf16(byte), std::u16string(1, c.character)) << int(c.byte);
        EXPECT_EQ(Utf16ToAnsi(std::u16string(1, c.character)), byte) << int(c.byte);
    }
    bool lossy = false;
    EXPECT_EQ(Utf16ToAnsi(u"a\u0100b", &lossy), "a?b");
    EXPECT_TRUE(lossy);

    std::u16string wide;
    EXPECT_TRUE(MultiByteToWide(CP_ACP, "\x80", wide));
    EXPECT_EQ(wide, u"\u20AC");
    EXPECT_TRUE(MultiByteToWide(CP_UTF8, "\xE2\x82\xAC", wide));
    EXPECT_EQ(wide, u"\u20AC");
    // An unsupported code page is refused even for plain ASCII text.
    EXPECT_FALSE(MultiByteToWide(932, "x", wide));
    std::string narrow;
    EXPECT_TRUE(WideToMultiByte(CP_ACP, u"\u20AC", narrow));
    EXPECT_EQ(narrow, "\x80");
}
