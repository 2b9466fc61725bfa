// The image-file reader: header sizes of every kind, TIFF pages, the pixel cap, EXIF texts.
#include "platform/engine/reader/ImageFileReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

using namespace jvxImage;

namespace
{
// Builds 33 bytes: the signature and an IHDR chunk for 8-bit RGB, with no pixel data after it. The
// checksum is left zero, which ReadPictureHeader does not look at.
std::vector<uint8_t> PngHeader(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG numbers are big-endian, so the highest byte goes first.
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(uint8_t(v >> s));
    b.insert(b.end(), {8, 2, 0, 0, 0, 0, 0, 0, 0});
    return b;
}
} // namespace

TEST(PictureHeaderTest, EachKindAnnouncesItsSize)
{
    const std::vector<uint8_t> png = PngHeader(3000, 2000);
    // The APP0 segment of length 4 has to be skipped to reach the frame header at offset 8. There
    // 0x07D0 (2000) is the height and 0x0BB8 (3000) the width.
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0,    4,    0,    0,    0xFF,
                                       0xC0, 0,    11,   8,    0x07, 0xD0, 0x0B, 0xB8, 3};
    // 26 bytes is the shortest BMP the parser accepts, ending right after the height.
    std::vector<uint8_t> bmp(26, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    // Any header size but 12 selects the 32-bit width and height fields.
    bmp[14] = 40;
    bmp[18] = 0x10; // width 16
    bmp[22] = 0xF8; // height -8 (top-down)
    // Completes the sign: bytes 22 to 25 now read 0xFFFFFFF8, which is -8 and must be reported as
    // 8.
    std::memset(&bmp[23], 0xFF, 3);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int64_t w, h;
    };
    for (const Case& c :
         {Case{"png", png, 3000, 2000}, Case{"jpeg", jpeg, 3000, 2000}, Case{"bmp", bmp, 16, 8}})
    {
        const PictureHeader header = ReadPictureHeader(c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(header.known) << c.name;
        // An assertion rather than an expectation, because the next lines index pages[0].
        ASSERT_EQ(header.pages.size(), 1u) << c.name;
        EXPECT_EQ(header.pages[0].width, c.w) << c.name;
        EXPECT_EQ(header.pages[0].height, c.h) << c.name;
    }
}

TEST(PictureHeaderTest, CutShortOrUnknownBytesAreNoHeader)
{
    const std::vector<uint8_t> png = PngHeader(10, 10);
    // 0 and 3 fall below the four bytes needed to tell the kind; 16 and 23 hold the whole
    // signature but stop before the end of the height, at 24.
    for (size_t cut : {size_t(0), size_t(3), size_t(16), size_t(23)})
        EXPECT_FALSE(ReadPictureHeader(png.data(), cut).known) << cut;
    const uint8_t text[] = "plain text, not a picture";
    EXPECT_FALSE(ReadPictureHeader(text, sizeof text).known);
}

TEST(PictureHeaderTest, ATiffDirectoryChainThatLoopsEnds)
{
    // One directory with width and height whose next-directory offset points back at itself.
    std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0};
    auto entry = [&](uint16_t tag, uint32_t value)
    {
        // Type 4 (32-bit) and count 1, low byte first; the loop then adds the value itself.
        t.insert(t.end(), {uint8_t(tag), uint8_t(tag >> 8), 4, 0, 1, 0, 0, 0});
        for (int s = 0; s < 32; s += 8)
            t.push_back(uint8_t(value >> s));
    };
    entry(256, 640);
    entry(257, 480);
    // The directory starts at offset 8, so this link names it again. The parser has already seen
    // that offset and stops with one page.
    t.insert(t.end(), {8, 0, 0, 0});
    const PictureHeader header = ReadPictureHeader(t.data(), t.size());
    ASSERT_EQ(header.pages.size(), 1u);
    EXPECT_EQ(header.pages[0].width, 640);
    EXPECT_EQ(header.pages[0].height, 480);
}

TEST(ImageFileReaderTest, APictureAnnouncedAboveTheCapIsRefusedBeforeDecoding)
{
    // 3.6 billion pixels against a cap of 150 million. As the file has no pixel data, the exact
    // result code shows that the size check came before the decoder.
    const std::vector<uint8_t> png = PngHeader(60000, 60000);
    const std::string path = ::testing::TempDir() + "huge.png";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    ImageFileReader reader;
    // Widens the path byte by byte, which holds for ASCII paths only.
    ASSERT_EQ(reader.Open(std::u16string(path.begin(), path.end())), S_OK);
    ComPtr<IBitmap> bitmap;
    EXPECT_EQ(reader.LoadBitmap(24, 0, 0, bitmap), E_PICTURE_TOO_LARGE);
    EXPECT_FALSE(bitmap);
    std::remove(path.c_str());
}

TEST(ImageFileReaderTest, AMissingFileAndAnEmptyFileAreToldApart)
{
    ImageFileReader reader;
    EXPECT_EQ(reader.Open(u"/nonexistent/folder/picture.jpg"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    const std::string path = ::testing::TempDir() + "empty.jpg";
    // Opening for writing and closing at once leaves a file of zero bytes. Open reads it without
    // error, finds no known header and so reports no picture, not a missing file.
    std::fclose(std::fopen(path.c_str(), "wb"));
    EXPECT_EQ(reader.Open(std::u16string(path.begin(), path.end())), E_NOT_A_PICTURE);
    std::remove(path.c_str());
}

namespace
{
// A little-endian TIFF file, uncompressed 8-bit grey: one directory per page, each with its size
// and one strip of `stored` bytes (all of it in the file, filled with 0x80).
std::vector<uint8_t> TiffFile(const std::vector<std::array<uint32_t, 3>>& pages)
{
    // The first-directory offset at byte 4 starts as zero and is patched once the first page's
    // strip has been written.
    std::vector<uint8_t> t = {'I', 'I', 42, 0, 0, 0, 0, 0};
    auto put32 = [&](size_t at, uint32_t v)
    {
        for (int s = 0; s < 32; s += 8)
            t[at + size_t(s / 8)] = uint8_t(v >> s);
    };
    size_t link = 4; // where the offset of the next directory goes
    for (const auto& [w, h, stored] : pages)
    {
        const size_t strip = t.size();
        t.insert(t.end(), stored, 0x80);
        // Pads to an even length, since TIFF directories begin on a word boundary.
        if (t.size() % 2)
            t.push_back(0);
        put32(link, uint32_t(t.size()));
        // Tags stand in ascending order, as TIFF requires. Rows per strip (278) equals the height,
        // so a single strip covers the page, and 279 tells the true number of stored bytes even
        // when the page announces far more pixels.
        const std::vector<std::pair<uint16_t, uint32_t>> entries = {
            {256, w}, {257, h}, {258, 8},     {259, 1}, {262, 1}, {273, uint32_t(strip)},
            {277, 1}, {278, h}, {279, stored}};
        t.push_back(uint8_t(entries.size()));
        t.push_back(0);
        for (const auto& [tag, value] : entries)
        {
            // Writes the entry with a zero value, then fills in its last four bytes; put32 only
            // overwrites, so the room must exist first.
            t.insert(t.end(), {uint8_t(tag), uint8_t(tag >> 8), 4, 0, 1, 0, 0, 0, 0, 0, 0, 0});
            put32(t.size() - 4, value);
        }
        // The next page writes its directory offset here. After the last page the four zeros
        // remain and end the chain.
        link = t.size();
        t.insert(t.end(), {0, 0, 0, 0});
    }
    return t;
}

// The process's peak resident memory, which Linux gives in KiB. It never falls, so a large
// allocation stays visible even after it has been freed.
size_t PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return size_t(usage.ru_maxrss);
}
} // namespace

TEST(ImageFileReaderTest, ATiffPageIsCheckedAgainstTheBytesThatHoldItBeforeAnythingIsAllocated)
{
    // A 300-byte file whose second page announces 12000 x 12000 (below the cap) with no data.
    const std::vector<uint8_t> bytes = TiffFile({{4, 2, 8}, {12000, 12000, 8}, {3, 5, 15}});
    // The pages come to 8 + 122 + 122 + 130 = 382 bytes, header included.
    ASSERT_LT(bytes.size(), 400u);
    const std::string path = ::testing::TempDir() + "pages.tif";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ImageFileReader reader;
    ASSERT_EQ(reader.Open(std::u16string(path.begin(), path.end())), S_OK);
    ASSERT_EQ(reader.GetImageCount(), 3);
    EXPECT_EQ(reader.GetImageSize(1).width, 12000);

    // Taken before the first decode and used for both checks below, so the limit covers the two
    // refusals together.
    const size_t before = PeakKiB();
    ComPtr<IBitmap> bitmap;
    // 144 million pixels pass the cap, but uncompressed 8-bit grey needs 144 million bytes and the
    // strip holds 8. Decoding regardless would take 576 MB for the RGBA pixels alone, far beyond
    // the 64 MiB allowed here.
    EXPECT_EQ(reader.LoadBitmap(24, 0, 0, bitmap, 1), E_NOT_A_PICTURE);
    EXPECT_FALSE(bitmap);
    EXPECT_LT(PeakKiB(), before + 64 * 1024) << "the peak grew by " << (PeakKiB() - before) / 1024 << " MiB";

    // The same first page: the engine's own decoder refuses it as soon.
    const std::vector<uint8_t> first = TiffFile({{12000, 12000, 8}, {4, 2, 8}});
    const std::string firstPath = ::testing::TempDir() + "first.tif";
    f = std::fopen(firstPath.c_str(), "wb");
    std::fwrite(first.data(), 1, first.size(), f);
    std::fclose(f);
    ImageFileReader firstReader;
    ASSERT_EQ(firstReader.Open(std::u16string(firstPath.begin(), firstPath.end())), S_OK);
    // Page 0 does not go through DecodeTiffPage but through DecodePicture, so this covers a
    // separate check.
    EXPECT_EQ(firstReader.LoadBitmap(24, 0, 0, bitmap, 0), E_NOT_A_PICTURE);
    EXPECT_LT(PeakKiB(), before + 64 * 1024) << "the peak grew by " << (PeakKiB() - before) / 1024 << " MiB";
    std::remove(firstPath.c_str());

    // The pages whose data is there decode.
    ASSERT_EQ(reader.LoadBitmap(24, 0, 0, bitmap, 2), S_OK);
    // This page holds exactly enough: 3 bytes a row over 5 rows are the 15 stored, the least that
    // is accepted.
    LONG w = 0, h = 0;
    bitmap->GetWidth(&w);
    bitmap->GetHeight(&h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 5);
    std::remove(path.c_str());
}

TEST(ExifTagsTest, UserCommentCodesAreDecoded)
{
    struct Case
    {
        std::string bytes;
        bool little;
        std::u16string text;
    };
    // The first eight bytes name the character code. The explicit lengths keep the embedded zeros,
    // which a plain C string would end at. With an all-zero code, both the UTF-8 and the
    // single-byte form of é must give the same text. The two UNICODE cases differ in byte order,
    // following the flag, and the last case is shorter than a code and gives an empty text.
    const Case cases[] = {
        {std::string("ASCII\0\0\0/%S1001\0\0", 16), true, u"/%S1001"},
        {std::string("\0\0\0\0\0\0\0\0"
                     "caf\xC3\xA9",
                     13),
         true, u"caf\u00e9"},
        {std::string("\0\0\0\0\0\0\0\0"
                     "caf\xE9",
                     12),
         true, u"caf\u00e9"},
        {std::string("UNICODE\0A\0B\0", 12), true, u"AB"},
        {std::string("UNICODE\0\0A\0B", 12), false, u"AB"},
        {std::string("ASCII", 5), true, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            DecodeUserComment(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.little),
            c.text);
}

TEST(ExifTagsTest, BytesWithoutAnExifBlockGiveNoTags)
{
    // A valid start, one APP0 segment and the end marker, so the search runs through the segments
    // without meeting EXIF data.
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xD9};
    ExifTags tags;
    EXPECT_FALSE(tags.Load(jpeg, sizeof jpeg));
    std::u16string text;
    // Asking after a failed Load must also answer false.
    EXPECT_FALSE(tags.GetTag(kExifUserComment, text));
}

TEST(ExifTagsTest, TheTextsOfAFileWrittenByHandAreRead)
{
    // fuzz/corpus/exif.jpg: an EXIF block laid out byte by byte (a Python script), not by libexif.
    const char* source = std::getenv("PW_SOURCE_DIR");
    // The test needs PW_SOURCE_DIR to point at the source tree; without it the test stops here.
    ASSERT_NE(source, nullptr);
    const std::string path = std::string(source) + "/platform/engine/reader/fuzz/corpus/exif.jpg";
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Room for 4096 bytes, cut down to what was read; a larger sample would be truncated here.
    std::vector<uint8_t> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    ExifTags tags;
    ASSERT_TRUE(tags.Load(bytes.data(), bytes.size()));
    std::u16string text;
    ASSERT_TRUE(tags.GetTag(kExifImageDescription, text));
    // The expected texts are tied to the sample's bytes, so a change to one needs the other
    // changed too.
    EXPECT_EQ(text, u"Camera=K1;Auxiliary=/%S1001(class 5),/%DGrade%5;");
    ASSERT_TRUE(tags.GetTag(kExifUserComment, text));
    EXPECT_EQ(text, u"/%S1002, 678;9");
    ASSERT_TRUE(tags.GetTag(kExifDateTimeOriginal, text));
    EXPECT_EQ(text, u"2026:05:04 09:00:01");
}
