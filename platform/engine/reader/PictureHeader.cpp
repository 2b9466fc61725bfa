/*
 * Finds the pixel size a picture announces by walking its header structures, without touching
 * pixel data. ReadPictureHeader picks the format by its signature and passes the bytes to one
 * parser. The parsers check the length before they read through the Be and Le helpers, which do no
 * checks of their own. A parser that finds no size returns a header whose known flag is still
 * false.
 */
#include "platform/engine/reader/PictureHeader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace jvxImage
{
namespace
{
uint32_t Be16(const uint8_t* p)
{
    return (uint32_t(p[0]) << 8) | p[1];
}
uint32_t Be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint32_t Le16(const uint8_t* p)
{
    return (uint32_t(p[1]) << 8) | p[0];
}
uint32_t Le32(const uint8_t* p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

PictureHeader Png(const uint8_t* d, size_t n)
{
    PictureHeader h;
    // Signature (8), chunk length (4) and type (4) put the width at 16 and the height at 20, so 24
    // bytes are needed.
    if (n < 24 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return h;
    h.known = true;
    h.pages.push_back({int64_t(Be32(d + 16)), int64_t(Be32(d + 20))});
    return h;
}

PictureHeader Jpeg(const uint8_t* d, size_t n)
{
    PictureHeader h;
    size_t i = 2;
    while (i + 4 <= n)
    {
        if (d[i] != 0xFF)
            return h;
        const uint8_t marker = d[i + 1];
        if (marker == 0xFF)
        {
            ++i; // fill byte
            continue;
        }
        // These markers stand alone without a length field, so only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
        {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return h; // end of image or start of scan before any frame header
        const size_t length = Be16(d + i + 2);
        if (length < 2)
            return h;
        // C4, C8 and CC lie in the frame range but are not frame headers.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
        {
            if (i + 9 > n || length < 7)
                return h;
            h.known = true;
            // A frame header stores the height before the width.
            h.pages.push_back({int64_t(Be16(d + i + 7)), int64_t(Be16(d + i + 5))});
            return h;
        }
        // The length counts its own two bytes but not the marker: a segment at 2 with length 4
        // leads to 8.
        i += 2 + length;
    }
    return h;
}

PictureHeader Bmp(const uint8_t* d, size_t n)
{
    PictureHeader h;
    if (n < 26)
        return h;
    const uint32_t headerSize = Le32(d + 14);
    if (headerSize == 12)
    {
        h.pages.push_back({int64_t(Le16(d + 18)), int64_t(Le16(d + 20))});
    }
    else
    {
        const int32_t w = int32_t(Le32(d + 18));
        const int32_t ht = int32_t(Le32(d + 22));
        // A negative height marks a top-down bitmap. Widening before llabs keeps the lowest 32-bit
        // value from overflowing.
        h.pages.push_back({std::llabs(int64_t(w)), std::llabs(int64_t(ht))});
    }
    h.known = true;
    return h;
}

PictureHeader Tiff(const uint8_t* d, size_t n)
{
    PictureHeader h;
    if (n < 8)
        return h;
    const bool le = d[0] == 'I';
    auto u16 = [&](size_t at) { return le ? Le16(d + at) : Be16(d + at); };
    auto u32 = [&](size_t at) { return le ? Le32(d + at) : Be32(d + at); };
    uint64_t offset = u32(4);
    std::set<uint64_t> seen;
    while (offset != 0 && h.pages.size() < kMaxHeaderPages && seen.insert(offset).second)
    {
        if (offset + 2 > n)
            break;
        const uint64_t count = u16(size_t(offset));
        const uint64_t entries = offset + 2;
        // Twelve bytes per entry plus the four of the next offset. A directory cut short ends the
        // chain, but the pages found before it stay.
        if (entries + count * 12 + 4 > n)
            break;
        PageSize page;
        for (uint64_t e = 0; e < count; ++e)
        {
            const size_t at = size_t(entries + e * 12);
            const uint32_t tag = u16(at);
            const uint32_t type = u16(at + 2);
            if (tag != 256 && tag != 257)
                continue;
            // Type 3 is a 16-bit value in the first two bytes of the field, type 4 a 32-bit one.
            // Other types give 0, which LoadBitmap refuses.
            const int64_t value = type == 3 ? int64_t(u16(at + 8)) : type == 4 ? int64_t(u32(at + 8)) : 0;
            (tag == 256 ? page.width : page.height) = value;
        }
        // Added even when a size tag is absent, so that page indexes keep matching the directory
        // order.
        h.pages.push_back(page);
        offset = u32(size_t(entries + count * 12));
    }
    h.known = !h.pages.empty();
    return h;
}
} // namespace

PictureHeader ReadPictureHeader(const uint8_t* data, size_t size)
{
    if (!data || size < 4)
        return {};
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, png, 8) == 0)
        return Png(data, size);
    if (data[0] == 0xFF && data[1] == 0xD8)
        return Jpeg(data, size);
    if (data[0] == 'B' && data[1] == 'M')
        return Bmp(data, size);
    if ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
        (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42))
        return Tiff(data, size);
    return {};
}
} // namespace jvxImage
