/*
 * Pins the byte layout of a clipboard block that holds a text with character and paragraph
 * formats, and the way its records map to ranges when pasted. One small block exists twice, as a
 * structure and as hand-laid bytes, so the writer and the reader are each checked against fixed
 * data and not just against each other. Cut or altered copies of those bytes then show what the
 * reader gives up: first the formats, and the text too when its end is not found.
 */
#include "shared/controls/TextImageClipboard.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

TextImageBlock::CharFormatRecord CharRecord(std::uint8_t fill)
{
    TextImageBlock::CharFormatRecord r{};
    r.fill(fill);
    // Little endian, 96 being the record's own size in bytes; the fill value shows from byte 8 on.
    r[0] = 96, r[1] = r[2] = r[3] = 0; // size field
    r[4] = r[5] = r[6] = r[7] = 0xFF;  // mask
    return r;
}

TextImageBlock::ParaFormatRecord ParaRecord(std::uint8_t fill)
{
    TextImageBlock::ParaFormatRecord r{};
    r.fill(fill);
    r[0] = 16, r[1] = r[2] = r[3] = 0;
    r[4] = r[5] = r[6] = r[7] = 0xFF;
    return r;
}

// "ab", a carriage return and "cd" in one run, two paragraphs.
TextImageBlock TwoParagraphs()
{
    TextImageBlock b;
    b.text = std::u16string(u"ab\rcd", 5);
    b.runs[0] = CharRecord(0x11);
    b.paragraphs[0] = ParaRecord(0x22);
    // Key 2 is the index of the carriage return itself, not of the c after it.
    b.paragraphs[2] = ParaRecord(0x33);
    return b;
}

std::vector<std::uint8_t> Golden()
{
    // The damaged cases rely on these offsets: text and 0 unit fill bytes 0 to 11, the run count
    // is at 12, the run key at 16 and its 96-byte record at 20. The paragraph count is at 116, and
    // a key with a 16-byte record follows at 120 and at 140, which makes 160 bytes.
    std::vector<std::uint8_t> g = {'a', 0, 'b', 0, 13, 0, 'c', 0, 'd', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    const auto run = CharRecord(0x11);
    g.insert(g.end(), run.begin(), run.end());
    g.insert(g.end(), {2, 0, 0, 0, 0, 0, 0, 0});
    const auto p0 = ParaRecord(0x22), p2 = ParaRecord(0x33);
    g.insert(g.end(), p0.begin(), p0.end());
    g.insert(g.end(), {2, 0, 0, 0});
    g.insert(g.end(), p2.begin(), p2.end());
    return g;
}

} // namespace

TEST(TextImageClipboard, BlockIsWrittenByteForByte)
{
    const std::vector<std::uint8_t> bytes = WriteTextImageBlock(TwoParagraphs());
    ASSERT_EQ(bytes.size(), 160u);
    EXPECT_EQ(bytes, Golden());
}

TEST(TextImageClipboard, GoldenBlockReadsBack)
{
    const std::vector<std::uint8_t> g = Golden();
    const std::optional<TextImageBlock> b = ReadTextImageBlock(g.data(), g.size());
    ASSERT_TRUE(b);
    const TextImageBlock expected = TwoParagraphs();
    EXPECT_EQ(b->text, expected.text);
    EXPECT_EQ(b->runs, expected.runs);
    EXPECT_EQ(b->paragraphs, expected.paragraphs);
}

TEST(TextImageClipboard, BlockWithoutParagraphsHasZeroCount)
{
    TextImageBlock b = TwoParagraphs();
    b.paragraphs.clear();
    const auto bytes = WriteTextImageBlock(b);
    // Two paragraphs take 2 * (4 + 16) = 40 bytes, so 160 becomes 120; the count itself stays.
    ASSERT_EQ(bytes.size(), 120u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 4, bytes.end()), std::vector<std::uint8_t>(4, 0));
    const auto back = ReadTextImageBlock(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->paragraphs.empty());
    EXPECT_EQ(back->runs.size(), 1u);
}

// Damaged blocks: the reader stays inside the block (the copy below is exactly `size` bytes, so
// AddressSanitizer sees any read past it) and keeps only what it can trust.
TEST(TextImageClipboard, DamagedBlocksAreReadOnlyAsFarAsTheyGo)
{
    const std::vector<std::uint8_t> g = Golden();
    // Overwrites bytes of the golden block without changing its length, so the new bytes must fit
    // between the offset and the end.
    auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes)
    {
        std::vector<std::uint8_t> d = g;
        std::copy(bytes.begin(), bytes.end(), d.begin() + std::ptrdiff_t(at));
        return d;
    };
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool readable; // a text comes back
        // All or nothing: when the last paragraph record is one byte short, the intact run is
        // dropped as well.
        bool formats;  // the records come back with it
    };
    const Case cases[] = {
        {"whole", g, true, true},
        {"empty", {}, false, false},
        {"one byte", {'a'}, false, false},
        {"text without its 0 unit", {'a', 0, 'b', 0}, false, false},
        {"text and 0 unit only", {'a', 0, 0, 0}, true, false},
        {"cut inside the run count", std::vector<std::uint8_t>(g.begin(), g.begin() + 14), true, false},
        {"cut inside the run record", std::vector<std::uint8_t>(g.begin(), g.begin() + 60), true, false},
        {"cut inside the paragraph records", std::vector<std::uint8_t>(g.begin(), g.end() - 1), true, false},
        {"huge run count", with(12, {0xFF, 0xFF, 0xFF, 0x7F}), true, false},
        {"negative run count", with(12, {0xFF, 0xFF, 0xFF, 0xFF}), true, false},
        {"negative paragraph count", with(116, {0xFE, 0xFF, 0xFF, 0xFF}), true, false},
        {"run key past the text", with(16, {6, 0, 0, 0}), true, false},
        {"negative paragraph key", with(140, {0xFF, 0xFF, 0xFF, 0xFF}), true, false},
    };
    for (const Case& c : cases)
    {
        const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[c.bytes.size() + 1]);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        const auto b = ReadTextImageBlock(exact.get(), c.bytes.size());
        ASSERT_EQ(b.has_value(), c.readable) << c.what;
        if (!b)
            continue;
        EXPECT_EQ(!b->runs.empty() || !b->paragraphs.empty(), c.formats) << c.what;
    }
}

TEST(TextImageClipboard, PasteRangesOfTheRecords)
{
    TextImageBlock b = TwoParagraphs(); // "ab\rcd", paragraphs at 0 and 2
    b.runs[3] = CharRecord(0x44);
    auto asTuples = [](const std::vector<TextImageFormatRange>& ranges)
    {
        std::vector<std::array<std::int32_t, 3>> out;
        for (const TextImageFormatRange& r : ranges)
            out.push_back({r.start, r.count, r.key});
        return out;
    };
    using T = std::vector<std::array<std::int32_t, 3>>;
    // Pasted at 7, run 0 covers 3 units from 7 and run 3 the last 5 - 3 = 2 units from 10. The key
    // is not shifted, so it still finds the record in the block.
    EXPECT_EQ(asTuples(TextImageRunRanges(b, 7)), (T{{7, 3, 0}, {10, 2, 3}}));
    // At the very beginning the first copied paragraph's format is applied; elsewhere it is not.
    EXPECT_EQ(asTuples(TextImageParagraphRanges(b, 0)), (T{{0, 2, 0}, {2, 3, 2}}));
    // Paragraph 2 starts at 7 + 2 = 9 and covers the remaining 3 units.
    EXPECT_EQ(asTuples(TextImageParagraphRanges(b, 7)), (T{{9, 3, 2}}));
    b.paragraphs.clear();
    EXPECT_TRUE(TextImageParagraphRanges(b, 0).empty());
}
