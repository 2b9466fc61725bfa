/*
 * Builds a JPEG file in memory that carries an EXIF block. CameraJpeg paints a bitmap, encodes it,
 * encodes a shrunken copy as the thumbnail, and splices the EXIF segment into the first JPEG. The
 * segment is a small TIFF structure whose offsets are not known while it is written, so the writer
 * leaves zeros and patches them once the target's position is reached.
 */
#include "shared/testsupport/CameraFiles.h"

#include "platform/engine/Engine.h"
#include "shared/testsupport/TestBitmaps.h"

#include <random>
#include <utility>

namespace testsupport
{
namespace
{
using Bytes = std::vector<uint8_t>;

// Little-endian TIFF structure of an EXIF block.
struct TiffWriter
{
    Bytes bytes;
    void U16(uint16_t v)
    {
        bytes.push_back(uint8_t(v & 0xFF));
        bytes.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t((v >> (8 * i)) & 0xFF));
    }
    // Overwrites four bytes already written; `at` + 4 must not pass the end of `bytes`. Offsets
    // count from the start of `bytes`, where the TIFF header stands, and not from the start of the
    // JPEG file.
    void PatchU32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t((v >> (8 * i)) & 0xFF);
    }
};

struct Entry
{
    uint16_t tag, type;
    std::string value; // ASCII, without its NUL
    uint32_t number;   // SHORT and LONG entries
};

// Writes one IFD with its ASCII values behind it; answers where each number entry's value and
// (with `hasNext`) the next-IFD pointer stand, for patching.
std::vector<size_t> WriteIfd(TiffWriter& t, const std::vector<Entry>& entries, bool hasNext)
{
    std::vector<size_t> slots;
    t.U16(uint16_t(entries.size()));
    std::vector<std::pair<size_t, std::string>> pending;
    for (const Entry& e : entries)
    {
        t.U16(e.tag);
        t.U16(e.type);
        // The ASCII count includes the closing NUL: "Studio 3000" has 11 characters and counts 12.
        // Values of up to four bytes belong in the entry itself in TIFF, so strings passed here
        // must be longer than three characters.
        t.U32(e.type == 2 ? uint32_t(e.value.size() + 1) : 1);
        if (e.type == 2)
            pending.push_back({t.bytes.size(), e.value});
        else
            slots.push_back(t.bytes.size());
        // A SHORT can be written as 32 bits because the order is little-endian: 6 becomes 06 00 00
        // 00, and a reader of the first two bytes still gets 6.
        t.U32(e.type == 2 ? 0 : e.number);
    }
    const size_t next = t.bytes.size();
    t.U32(0);
    for (auto& [at, value] : pending)
    {
        t.PatchU32(at, uint32_t(t.bytes.size()));
        t.bytes.insert(t.bytes.end(), value.begin(), value.end());
        t.bytes.push_back(0);
    }
    if (hasNext)
        slots.push_back(next);
    return slots;
}

Bytes ExifSegment(const Bytes& thumbnail)
{
    TiffWriter t;
    t.bytes = {'I', 'I', '*', 0};
    t.U32(8);
    const std::string date = "2026:09:14 09:12:33";
    const std::vector<size_t> ifd0 = WriteIfd(t,
                                              {{0x010F, 2, "Corvane Camera", 0},
                                               {0x0110, 2, "Studio 3000", 0},
                                               {0x0132, 2, date, 0},
                                               {0x8769, 4, {}, 0}},
                                              true);
    // Slots follow the order of the number entries, with the next-IFD pointer last: here [0] is
    // the 0x8769 entry and [1] the pointer. Adding a number entry to the list shifts these
    // indexes.
    t.PatchU32(ifd0[0], uint32_t(t.bytes.size())); // the EXIF IFD
    WriteIfd(t, {{0x9003, 2, date, 0}, {0x9004, 2, date, 0}}, false);
    t.PatchU32(ifd0[1], uint32_t(t.bytes.size())); // IFD1: the thumbnail
    const std::vector<size_t> ifd1 = WriteIfd(
        t, {{0x0103, 3, {}, 6}, {0x0201, 4, {}, 0}, {0x0202, 4, {}, uint32_t(thumbnail.size())}}, false);
    t.PatchU32(ifd1[1], uint32_t(t.bytes.size()));
    t.bytes.insert(t.bytes.end(), thumbnail.begin(), thumbnail.end());

    // The length counts its own two bytes and the six of "Exif" with two zeros, but not the marker
    // FF E1. It is stored high byte first, unlike the TIFF data, and has to fit in 16 bits, which
    // limits the thumbnail's size.
    const size_t length = t.bytes.size() + 8;
    Bytes segment = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length & 0xFF), 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), t.bytes.begin(), t.bytes.end());
    return segment;
}

Bytes Encode(jvxImage::IBitmap* bitmap, int quality)
{
    Bytes bytes;
    jvxImage::EncodeBitmapFile(bitmap, jvxImage::EncodedFileKind::Jpeg, quality, bytes);
    return bytes;
}
} // namespace

std::vector<uint8_t> CameraJpeg(int width, int height, uint32_t start)
{
    ComPtr<jvxImage::IBitmap> bitmap = MakeBitmap(width, height, 0, 0);
    jvxImage::BitmapData data;
    bitmap->GetData(&data);
    auto* pixels = const_cast<BYTE*>(data.pixels);
    // A seeded mt19937 gives the same sequence on each run, and one number is drawn per pixel in
    // row order, so equal arguments paint equal pixels.
    std::mt19937 random(start);
    const int shift = int(start % 64);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            BYTE* p = pixels + size_t(y) * data.stride + size_t(x) * 3;
            // One grain value of 0 to 27 goes to all three channels, so the noise changes
            // brightness more than colour.
            const int grain = int(random() % 28);
            p[0] = BYTE((x / 12 + grain + shift) & 0xFF);
            p[1] = BYTE((y / 8 + grain) & 0xFF);
            p[2] = BYTE(((x + y) / 20 + grain + 3 * shift) & 0xFF);
        }
    const Bytes jpeg = Encode(bitmap.Get(), 92);
    ComPtr<jvxImage::IBitmap> small = jvxImage::CreateBitmap();
    small->CopyFrom(bitmap.Get());
    small->Resize(160, 120, 24);
    const Bytes exif = ExifSegment(Encode(small.Get(), 80));
    // The first two bytes are the start-of-image marker, which has to stay first; the EXIF segment
    // goes directly behind it.
    Bytes file(jpeg.begin(), jpeg.begin() + 2);
    file.insert(file.end(), exif.begin(), exif.end());
    file.insert(file.end(), jpeg.begin() + 2, jpeg.end());
    return file;
}
} // namespace testsupport
