/*
 * Converts text with character and paragraph formats to a flat byte block and back, and turns the
 * formats into ranges for a given insert position. The block holds the UTF-16 text low byte first,
 * a zero unit, a count with 100-byte character records, then a count with 20-byte paragraph
 * records. Each record starts with a four-byte key, the text position where its format begins.
 */
#include "shared/controls/TextImageClipboard.h"

#include <cstring>
#include <iterator>

namespace
{

void PutInt32(std::vector<std::uint8_t>& out, std::int32_t value)
{
    // Shifting the unsigned value writes the low byte first on any machine and keeps the bits of
    // negative numbers.
    const auto u = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(u >> shift));
}

std::int32_t GetInt32(const std::uint8_t* p)
{
    const std::uint32_t u = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                            std::uint32_t(p[3]) << 24;
    return static_cast<std::int32_t>(u);
}

} // namespace

std::vector<std::uint8_t> WriteTextImageBlock(const TextImageBlock& block)
{
    std::vector<std::uint8_t> out;
    // The 10 covers the two-byte terminator and the two four-byte counts.
    out.reserve(block.text.size() * 2 + 10 + 100 * block.runs.size() + 20 * block.paragraphs.size());
    // The text must not contain a zero unit, as the reader would take it for the end and read the
    // rest as records.
    for (char16_t unit : block.text)
    {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    PutInt32(out, static_cast<std::int32_t>(block.runs.size()));
    for (const auto& [key, record] : block.runs)
    {
        PutInt32(out, key);
        out.insert(out.end(), record.begin(), record.end());
    }
    PutInt32(out, static_cast<std::int32_t>(block.paragraphs.size()));
    for (const auto& [key, record] : block.paragraphs)
    {
        PutInt32(out, key);
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

std::optional<TextImageBlock> ReadTextImageBlock(const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr)
        return std::nullopt;
    TextImageBlock block;
    std::size_t at = 0;
    bool terminated = false;
    // An odd byte left at the end is not read, and text without a zero unit is rejected as a
    // whole.
    while (at + 2 <= size)
    {
        const char16_t unit = static_cast<char16_t>(data[at] | data[at + 1] << 8);
        at += 2;
        if (unit == 0)
        {
            terminated = true;
            break;
        }
        block.text.push_back(unit);
    }
    if (!terminated)
        return std::nullopt;

    // The records are read into locals so that a damaged tail leaves the text alone.
    std::map<std::int32_t, TextImageBlock::CharFormatRecord> runs;
    std::map<std::int32_t, TextImageBlock::ParaFormatRecord> paragraphs;
    const auto textLength = static_cast<std::int64_t>(block.text.size());
    auto readCount = [&](std::size_t recordSize) -> std::optional<std::size_t>
    {
        if (size - at < 4)
            return std::nullopt;
        const std::int32_t count = GetInt32(data + at);
        at += 4;
        // Checks the space for all the records at once in 64 bits, so the loops below need no
        // bounds checks. A count of 3 at 100 bytes each fails if fewer than 300 bytes are left.
        if (count < 0 || static_cast<std::uint64_t>(count) * recordSize > size - at)
            return std::nullopt;
        return static_cast<std::size_t>(count);
    };
    // A key equal to the text length is accepted: it marks the position after the last character.
    auto keyFits = [&](std::int32_t key) { return key >= 0 && key <= textLength; };

    const std::optional<std::size_t> runCount = readCount(100);
    if (!runCount)
        return block;
    for (std::size_t i = 0; i < *runCount; ++i, at += 100)
    {
        const std::int32_t key = GetInt32(data + at);
        if (!keyFits(key))
            return block;
        // When a key occurs twice, the later record replaces the earlier one.
        std::memcpy(runs[key].data(), data + at + 4, 96);
    }
    const std::optional<std::size_t> paraCount = readCount(20);
    if (!paraCount)
        return block;
    for (std::size_t i = 0; i < *paraCount; ++i, at += 20)
    {
        const std::int32_t key = GetInt32(data + at);
        if (!keyFits(key))
            return block;
        std::memcpy(paragraphs[key].data(), data + at + 4, 16);
    }
    // Formats are stored only after both tables have been read, so a damaged paragraph table drops
    // the character runs too.
    block.runs = std::move(runs);
    block.paragraphs = std::move(paragraphs);
    return block;
}

namespace
{

template <typename Map>
std::vector<TextImageFormatRange> Ranges(const Map& records, std::int32_t length, std::int32_t at,
                                         bool keepFirst)
{
    std::vector<TextImageFormatRange> out;
    for (auto it = records.begin(); it != records.end(); ++it)
    {
        const auto next = std::next(it);
        // The map is sorted, so each format ends where the next begins and the last one at the end
        // of the text. Keys 0 and 5 in 12 characters inserted at 100 give 100 with length 5 and
        // 105 with length 7.
        const std::int32_t end = next == records.end() ? length : next->first;
        if (it->first == 0 && !keepFirst)
            continue;
        out.push_back({at + it->first, end - it->first, it->first});
    }
    return out;
}

} // namespace

std::vector<TextImageFormatRange> TextImageRunRanges(const TextImageBlock& block, std::int32_t at)
{
    return Ranges(block.runs, static_cast<std::int32_t>(block.text.size()), at, true);
}

std::vector<TextImageFormatRange> TextImageParagraphRanges(const TextImageBlock& block, std::int32_t at)
{
    // A paragraph record at key 0 is used only when inserting at position 0. Elsewhere it is left
    // out, and the text up to the next key gets no range.
    return Ranges(block.paragraphs, static_cast<std::int32_t>(block.text.size()), at, at == 0);
}
