// The private clipboard block of the text-image control: the copied text with the character
// format of each run and the paragraph format of each paragraph.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

/// The clipboard format name under which text images travel between programs.
inline constexpr const char* TextImageClipboardFormat = "vj_hqe_TextImage";

/// The contents of one "vj_hqe_TextImage" block. Keys are positions relative to the start of the
/// copied text; the format records are the engine's own, kept byte for byte.
struct TextImageBlock
{
    using CharFormatRecord = std::array<std::uint8_t, 96>;
    using ParaFormatRecord = std::array<std::uint8_t, 16>;

    std::u16string text;
    std::map<std::int32_t, CharFormatRecord> runs;
    std::map<std::int32_t, ParaFormatRecord> paragraphs;
};

/// The block's bytes, little-endian and packed: the text and one 0 unit, the run count, the
/// 100-byte run records in key order, the paragraph count, the 20-byte paragraph records.
/// The text must hold no 0 unit (the reader stops at the first one).
std::vector<std::uint8_t> WriteTextImageBlock(const TextImageBlock& block);

/// Reads a block of `size` bytes without reading past its end. The text ends at its first 0
/// unit; without one within the block nothing is read. When the counts that follow are
/// missing, negative or promise more records than the block holds, the text alone is given
/// (with no run or paragraph records), so a damaged block still pastes as plain text.
std::optional<TextImageBlock> ReadTextImageBlock(const std::uint8_t* data, std::size_t size);

/// Where paste applies one format record: `count` characters from `start`, with the record of
/// `key`.
struct TextImageFormatRange
{
    std::int32_t start;
    std::int32_t count;
    std::int32_t key;
};

/// The ranges of the run records for a paste at `at`: each key k covers (at + k, next key or
/// the text's length, less k), in key order.
std::vector<TextImageFormatRange> TextImageRunRanges(const TextImageBlock& block, std::int32_t at);

/// The same for the paragraph records, without the record of key 0 unless `at` is 0: pasting
/// into a paragraph keeps that paragraph's format.
std::vector<TextImageFormatRange> TextImageParagraphRanges(const TextImageBlock& block, std::int32_t at);
