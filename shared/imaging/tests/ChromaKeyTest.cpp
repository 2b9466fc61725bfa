/*
 * Pins down how chroma key settings behave and how they are stored. A key has two modes: mode 0
 * works with a screen colour, angles and fractions, mode 1 with a settings text and two sample
 * lists, and both equality and the archive record depend on which applies. The archive tests write
 * a key into memory, compare the bytes with a literal table and read the record back. Those tables
 * fix the stored format, so a change that breaks them also breaks records already written.
 */
#include "shared/imaging/ChromaKey.h"

#include "shared/foundation/Archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Copies what has been written so far; Size() counts the written bytes, not the 4000 passed to the
// constructor.
std::vector<uint8_t> Bytes(const ArchiveMemory& ar)
{
    return {ar.Data(), ar.Data() + ar.Size()};
}

// Writes `key` and reads it back over a copy of `into`. Fields that the record does not hold keep
// the value they have in `into`.
ChromaKey RoundTrip(const ChromaKey& key, const ChromaKey& into = ChromaKey())
{
    ArchiveMemory ar(4000);
    WriteChromaKey(ar, key);
    // Writing leaves the position at the end, so the archive is rewound before it is read.
    ar.Seek(0, 0);
    ChromaKey back = into;
    ReadChromaKey(ar, back);
    return back;
}

TEST(ChromaKey, Defaults)
{
    const ChromaKey k;
    EXPECT_EQ(k.mode, 0);
    EXPECT_FALSE(k.enabled);
    EXPECT_EQ(k.screenColor, 0);
    EXPECT_EQ(k.firstAngle, 10);
    EXPECT_EQ(k.secondAngle, 3);
    EXPECT_FLOAT_EQ(k.firstFraction, 0.05f);
    EXPECT_FLOAT_EQ(k.secondFraction, 0.2f);
    EXPECT_TRUE(k.keyerSettings.isEmpty() && k.firstSamples.empty() && k.secondSamples.empty());
}

TEST(ChromaKey, FromColumns)
{
    const ChromaKey k =
        ChromaKey::FromColumns(true, QByteArray("s=1"), QByteArray(" 1 2 3 4 5"), std::nullopt);
    EXPECT_EQ(k.mode, 1);
    EXPECT_TRUE(k.enabled);
    EXPECT_EQ(k.keyerSettings, QByteArray("s=1"));
    EXPECT_EQ(k.firstSamples, (std::vector<ChromaKeySample>{{{1, 2, 3, 4, 5}}}));
    EXPECT_TRUE(k.secondSamples.empty());
    // Null columns still give a key of mode 1; only the enabled flag falls back to false.
    const ChromaKey nulls = ChromaKey::FromColumns(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(nulls.mode, 1);
    EXPECT_FALSE(nulls.enabled);
    EXPECT_FALSE(ChromaKey::FromColumns(false, {}, {}, {}).enabled);
}

TEST(ChromaKey, KeyHue)
{
    ChromaKey k;
    k.hueShift = -7;
    // Colours 1 and 2 stand at 120 and 240, and the shift of -7 makes them 113 and 233. Colours 0
    // and 3 have no hue and give -1, which the shift leaves alone.
    const int expected[] = {-1, 113, 233, -1};
    for (int colour = 0; colour < 4; ++colour)
    {
        k.screenColor = colour;
        EXPECT_EQ(k.KeyHue(), expected[colour]) << colour;
    }
}

TEST(ChromaKey, EqualityLooksAtTheFieldsOfTheMode)
{
    ChromaKey a, b;
    b.keyerSettings = "ignored in mode 0";
    EXPECT_EQ(a, b);
    b.firstAngle = 11;
    EXPECT_NE(a, b);

    ChromaKey c, d;
    c.mode = d.mode = 1;
    c.screenColor = 2; // ignored in mode 1
    EXPECT_EQ(c, d);
    d.keyerSettings = "x";
    EXPECT_NE(c, d);
    // Emptied again, so that the next difference can only come from the samples.
    d.keyerSettings.clear();
    d.secondSamples.push_back({{0, 1, 2, 3, 4}});
    EXPECT_NE(c, d);
    c.secondSamples.push_back({{0, 1, 2, 3, 4}});
    EXPECT_EQ(c, d);
    c.enabled = true;
    EXPECT_NE(c, d);
}

TEST(ChromaKey, SampleText)
{
    const std::vector<ChromaKeySample> two = {{{1, 2, 3, 4, 5}}, {{0, -6, 70, 8, 9}}};
    // Every number has a space in front of it, the first one too. The parser accepts that leading
    // space, which makes the round trip below exact.
    EXPECT_EQ(FormatChromaKeySamples(two), QByteArray(" 1 2 3 4 5 0 -6 70 8 9"));
    EXPECT_EQ(ParseChromaKeySamples(FormatChromaKeySamples(two)), two);

    // A group is five numbers. Four are enough, with the fifth taken as 0, but the two left over
    // in the first case are dropped. A word without digits counts as 0, "3x" as 3, and a number
    // too large for an int becomes 2147483647. A group starting with -1 or 2 is not taken.
    const struct
    {
        const char* text;
        std::vector<ChromaKeySample> samples;
    } cases[] = {
        {"1 2 3 4 5 0 6", {{{1, 2, 3, 4, 5}}}}, // trailing group incomplete
        {"2 1 1 1 1", {}},                      // first value not 0 or 1
        {"1 2 3 4", {{{1, 2, 3, 4, 0}}}},       // completed with 0
        {"", {}},
        {"\r\n 0\t+1  -2\n3x 4\r\n", {{{0, 1, -2, 3, 4}}}},
        {"1 a b c d 1 1 1 1 1 -1 0 0 0 0", {{{1, 0, 0, 0, 0}}, {{1, 1, 1, 1, 1}}}},
        {"1 99999999999 0 0 0", {{{1, 2147483647, 0, 0, 0}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseChromaKeySamples(QByteArray(c.text)), c.samples) << c.text;
}

// Schema 0x0100: enabled, screen colour, hue shift, two angles, two fractions.
TEST(ChromaKey, HueKeyerFormIsByteExact)
{
    ChromaKey k;
    k.enabled = true;
    k.screenColor = 2;
    k.hueShift = -3;
    k.firstAngle = 12;
    k.secondAngle = 4;
    k.firstFraction = 0.5f;
    k.secondFraction = 0.25f;
    k.keyerSettings = "not stored";
    ArchiveMemory ar(4000);
    WriteChromaKey(ar, k);
    // All numbers are little-endian. The hue shift takes two bytes in two's complement: -3 is
    // 0xFFFD, stored as FD FF.
    const std::vector<uint8_t> expected = {
        0x00, 0x01,             // schema
        0x01,                   // enabled
        0x02, 0x00, 0x00, 0x00, // screen colour 2
        0xFD, 0xFF,             // hue shift -3
        0x0C, 0x00,             // first angle 12
        0x04, 0x00,             // second angle 4
        0x00, 0x00, 0x00, 0x3F, // 0.5f
        0x00, 0x00, 0x80, 0x3E, // 0.25f
    };
    EXPECT_EQ(Bytes(ar), expected);
    const ChromaKey back = RoundTrip(k);
    // Equal although the settings text was lost, because equality in mode 0 does not look at it.
    EXPECT_EQ(back, k);
    EXPECT_TRUE(back.keyerSettings.isEmpty());
}

// Schema 0x0200 (outside keyer) and 0x0300 (with samples).
TEST(ChromaKey, OutsideKeyerFormsAreByteExact)
{
    ChromaKey k;
    k.mode = 1;
    k.screenColor = 1; // not stored
    k.keyerSettings = "ab";
    ArchiveMemory ar(4000);
    WriteChromaKey(ar, k);
    // Schema 0x0200, the enabled flag, then the text with its length of 2 in front.
    EXPECT_EQ(Bytes(ar), (std::vector<uint8_t>{0x00, 0x02, 0x00, 0x02, 'a', 'b'}));
    const ChromaKey back = RoundTrip(k);
    EXPECT_EQ(back.mode, 1);
    EXPECT_EQ(back.keyerSettings, QByteArray("ab"));
    EXPECT_EQ(back.screenColor, 0); // the reader's own value stays

    k.mode = 0; // samples force schema 3, which reads back as mode 1
    k.keyerSettings.clear();
    k.secondSamples = {{{1, 2, 3, 4, 5}}};
    ArchiveMemory ar3(4000);
    WriteChromaKey(ar3, k);
    // Schema 0x0300, the enabled flag, a settings text and a first list of length 0 each, then the
    // length of the second list: " 1 2 3 4 5" has 10 characters.
    std::vector<uint8_t> expected = {0x00, 0x03, 0x00, 0x00, 0x00, 10};
    for (char c : std::string(" 1 2 3 4 5"))
        expected.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(Bytes(ar3), expected);
    const ChromaKey back3 = RoundTrip(k);
    EXPECT_EQ(back3.mode, 1);
    EXPECT_EQ(back3.secondSamples, k.secondSamples);
    EXPECT_TRUE(back3.firstSamples.empty());
}

TEST(ChromaKey, BadOrShortRecordsLeaveTheSettingsAlone)
{
    ChromaKey target;
    target.mode = 1;
    target.keyerSettings = "keep";
    // Schema words 0x0400 and 0x0000, one above and one below the known forms 1 to 3.
    const std::vector<std::vector<uint8_t>> bad = {{0x00, 0x04, 0x00}, {0x00, 0x00}};
    for (auto bytes : bad)
    {
        ArchiveMemory ar(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_THROW(ReadChromaKey(ar, target), Archive::BadSchema);
    }
    std::vector<uint8_t> cut = {0x00, 0x03, 0x01, 0x05, 'a'}; // settings text announces 5 bytes
    ArchiveMemory ar(cut.data(), static_cast<int>(cut.size()));
    EXPECT_THROW(ReadChromaKey(ar, target), Archive::EndOfFile);
    EXPECT_EQ(target.keyerSettings, QByteArray("keep"));
    // The record's enabled byte is 1 and stands before the cut. The flag is still false, so the
    // reader must change the target only after the whole record has been read.
    EXPECT_FALSE(target.enabled);
}
} // namespace
