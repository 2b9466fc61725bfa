/*
 * Reads the text tags of an EXIF block through libexif into a map from tag number to UTF-16 text.
 * Load clears and fills the map, and GetTag only looks things up in it, so Load has to run first.
 * UserComment values pass through DecodeUserComment, which takes off the character-code prefix;
 * the other texts go straight to EightBitText. The texts are copies, so neither the input bytes
 * nor the libexif object is needed after Load.
 */
#include "platform/engine/ExifTags.h"

#include "platform/win/Text.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace jvxImage
{
namespace
{
// UTF-8 when the bytes are valid UTF-8, else Latin-1, so that no byte is lost.
std::u16string EightBitText(const char* data, size_t size)
{
    // The text ends at the first NUL or at the size, since a field need not be terminated.
    std::string bytes(data, strnlen(data, size));
    std::u16string text = Utf8ToUtf16(bytes);
    // Bytes that are not valid UTF-8 cannot survive the round trip. A lone E9 fails it and becomes
    // U+00E9 below.
    if (Utf16ToUtf8(text) == bytes)
        return text;
    std::u16string latin;
    // Unsigned matters: a signed E9 would widen to U+FFE9.
    for (unsigned char c : bytes)
        latin.push_back(char16_t(c));
    return latin;
}

struct ExifDataFree
{
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
} // namespace

std::u16string DecodeUserComment(const uint8_t* data, size_t size, bool littleEndian)
{
    if (!data || size < 8)
        return {};
    const uint8_t* text = data + 8;
    size_t length = size - 8;
    if (std::memcmp(data, "UNICODE\0", 8) == 0)
    {
        std::u16string out;
        // An odd last byte is dropped. The bytes 41 00 give "A" in little-endian order, 00 41 in
        // big-endian order.
        for (size_t i = 0; i + 1 < length; i += 2)
        {
            const char16_t c = littleEndian ? char16_t(text[i] | (text[i + 1] << 8))
                                            : char16_t((text[i] << 8) | text[i + 1]);
            out.push_back(c);
        }
        while (!out.empty() && out.back() == 0)
            out.pop_back();
        return out;
    }
    // Every other prefix ends up here, unchecked, and its text is read as eight-bit characters.
    while (length > 0 && text[length - 1] == 0)
        --length;
    return EightBitText(reinterpret_cast<const char*>(text), length);
}

bool ExifTags::Load(const uint8_t* data, size_t size)
{
    m_texts.clear();
    // The upper bound keeps the cast to unsigned int below from losing bits.
    if (!data || size == 0 || size > 0x7FFFFFFF)
        return false;
    std::unique_ptr<ExifData, ExifDataFree> exif(exif_data_new());
    if (!exif)
        return false;
    // Must come before the load, at the end of which libexif would otherwise add, correct or
    // remove entries to match the specification.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.get(), data, static_cast<unsigned int>(size));
    // Known only after the load, which takes it from the block's header.
    const bool little = exif_data_get_byte_order(exif.get()) == EXIF_BYTE_ORDER_INTEL;
    bool any = false;
    // Every text tag of the block; a tag met again in a later directory (the thumbnail's) keeps
    // the first one's text.
    for (ExifIfd ifd : {EXIF_IFD_0, EXIF_IFD_EXIF, EXIF_IFD_INTEROPERABILITY, EXIF_IFD_GPS, EXIF_IFD_1})
    {
        ExifContent* content = exif->ifd[ifd];
        for (unsigned int i = 0; content && i < content->count; ++i)
        {
            const ExifEntry* entry = content->entries[i];
            if (!entry || !entry->data || entry->size == 0 || m_texts.count(int(entry->tag)))
                continue;
            if (entry->tag == EXIF_TAG_USER_COMMENT)
            {
                // Decoding drops the first 8 bytes as the prefix, so a comment stored in another
                // format is passed over.
                if (entry->format != EXIF_FORMAT_UNDEFINED)
                    continue;
                m_texts[int(entry->tag)] = DecodeUserComment(entry->data, entry->size, little);
            }
            else if (entry->format == EXIF_FORMAT_ASCII || entry->format == EXIF_FORMAT_UNDEFINED)
                m_texts[int(entry->tag)] =
                    EightBitText(reinterpret_cast<const char*>(entry->data), entry->size);
            else
                continue;
            // A tag counts even when its text came out empty.
            any = true;
        }
    }
    return any;
}

bool ExifTags::GetTag(int tag, std::u16string& text) const
{
    const auto it = m_texts.find(tag);
    if (it == m_texts.end())
        return false;
    text = it->second;
    return true;
}
} // namespace jvxImage
