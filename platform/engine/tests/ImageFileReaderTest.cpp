// The image-file reader: sizes and pages from the headers of real files (written by libtiff,
// libpng and the engine's JPEG writer), Exif tags of a block written by libexif, and files it
// must refuse.
#include "platform/engine/IImageFileReader.h"

#include "platform/com/Bstr.h"
#include "platform/engine/Codec.h"
#include "platform/engine/Engine.h"
#include "platform/engine/tests/TestPictures.h"

#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

using namespace jvxImage;

namespace
{
// Builds small picture files, opens them through the registered reader class and compares what it
// reports with the numbers they were made from. Each test writes to a temporary path, opens it,
// queries the reader and removes the file. One reader object is reused for several files within a
// test, so each Open has to replace what the previous one left behind. The pixel content does not
// matter to these tests, so the helper below only allocates a buffer of the wanted size.
PixelBuffer Grey(int32_t w, int32_t h)
{
    PixelBuffer p;
    p.Allocate(w, h, PixelFormat::Bgr24);
    return p;
}

std::string TempPath(const char* name)
{
    return (std::string(::testing::TempDir()) + "/pw-reader-") + name;
}

std::u16string U16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// The stream is a temporary, so it is flushed and closed when the statement ends and the file is
// complete before the reader opens it. An empty vector still creates a file, of length zero.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

ComPtr<IImageFileReader> Reader()
{
    RegisterEngineClasses();
    ComPtr<IImageFileReader> reader;
    // This is an EXPECT because gtest's ASSERT macros return without a value and so cannot be used
    // in a function that returns one.
    EXPECT_EQ(CoCreateInstance(CLSID_ImageFileReader, nullptr, CLSCTX_ALL, IImageFileReader::iid,
                               reader.ReleaseAndGetVoidAddress()),
              S_OK);
    return reader;
}

// A JPEG file with an Exif block (APP1 after SOI) that libexif wrote.
std::vector<uint8_t> JpegWithExif()
{
    std::vector<uint8_t> jpeg;
    EXPECT_EQ(EncodeJpeg(Grey(40, 30), 90, false, 0, jpeg), S_OK);
    ExifData* exif = exif_data_new();
    exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
    // Adds one tag to a directory of the block. The component count equals the byte count only
    // because both formats used here, ASCII and undefined, have one byte per component; a wider
    // format would need a division.
    auto put = [&](ExifIfd ifd, ExifTag tag, ExifFormat format, const std::string& bytes)
    {
        ExifEntry* entry = exif_entry_new();
        exif_content_add_entry(exif->ifd[ifd], entry);
        entry->tag = tag;
        entry->format = format;
        entry->components = bytes.size();
        entry->size = unsigned(bytes.size());
        // The data must come from malloc, since the entry takes ownership and libexif releases it
        // with free.
        entry->data = static_cast<unsigned char*>(malloc(bytes.size()));
        std::memcpy(entry->data, bytes.data(), bytes.size());
        // The directory took its own reference when the entry was added, so this drops only the
        // local one and the entry lives on until the whole block is released.
        exif_entry_unref(entry);
    };
    // The explicit length 9 counts the 8 characters and the terminating zero that Exif ASCII
    // values carry; the date below is 19 + 1 = 20 in the same way.
    put(EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, EXIF_FORMAT_ASCII, std::string("Class 4b", 9));
    put(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_FORMAT_ASCII,
        std::string("2026:05:04 09:30:00", 20));
    // The length is needed because the 8-byte character code contains zeros, at which a plain C
    // string would end. 8 bytes of code and 11 of text make 19, with no terminator.
    put(EXIF_IFD_EXIF, EXIF_TAG_USER_COMMENT, EXIF_FORMAT_UNDEFINED,
        std::string("ASCII\0\0\0Smith(4711)", 19));
    unsigned char* block = nullptr;
    unsigned size = 0;
    exif_data_save_data(exif, &block, &size);
    exif_data_unref(exif);
    // The segment length is big-endian whatever the byte order inside the block, and counts its
    // own two bytes but not the marker. A block of 200 bytes gives 202, stored as 00 CA. The field
    // has 16 bits, so the block can be at most 65533 bytes.
    std::vector<uint8_t> app1 = {0xFF, 0xE1, uint8_t((size + 2) >> 8), uint8_t((size + 2) & 0xFF)};
    app1.insert(app1.end(), block, block + size);
    free(block);
    // The first two bytes are the SOI marker, which has to stay at the front.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

// Reads a tag as text, using the string's stored length so that a stray zero at the end would be
// noticed. A failed call and a value that is not a string both give the same marker text.
std::u16string TagText(IExifTags& tags, LONG tag)
{
    Variant value;
    if (tags.GetTag(tag, &value) != S_OK || value.vt != VT_BSTR)
        return u"<none>";
    return std::u16string(value.bstrVal, SysStringLen(value.bstrVal));
}
} // namespace

TEST(ImageFileReader, ReadsSizesAndTheFileSizeFromTheHeaders)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        LONG width, height;
    };
    std::vector<uint8_t> jpeg;
    ASSERT_EQ(EncodeJpeg(Grey(64, 48), 90, false, 0, jpeg), S_OK);
    // Width and height differ in each case, so a reader that swapped them would fail.
    const Case cases[] = {
        {"a.jpg", jpeg, 64, 48},
        {"a.png", enginetest::MakePng(Grey(17, 9), 3), 17, 9},
        {"a.bmp", enginetest::MakeBmp(Grey(5, 7), 24, true), 5, 7},
        {"a.tif", enginetest::MakeTiff(Grey(12, 3), 3, COMPRESSION_NONE), 12, 3},
    };
    ComPtr<IImageFileReader> reader = Reader();
    for (const Case& c : cases)
    {
        const std::string path = TempPath(c.name);
        WriteFile(path, c.bytes);
        ASSERT_EQ(reader->Open(U16(path).c_str()), S_OK) << c.name;
        LONG count = 0, w = 0, h = 0, size = 0;
        reader->GetImageCount(&count);
        reader->GetWidth(&w);
        reader->GetHeight(&h);
        reader->GetDataSize(&size);
        EXPECT_EQ(count, 1) << c.name;
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
        // The data size is the length of the file, not that of the decoded pixels.
        EXPECT_EQ(size, LONG(c.bytes.size())) << c.name;
        std::remove(path.c_str());
    }
}

TEST(ImageFileReader, CountsThePagesOfATiffFile)
{
    const std::string path = TempPath("pages.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    for (uint32_t w : {20u, 80u})
    {
        const uint32_t h = w / 2;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
        std::vector<uint8_t> row(w, 128);
        for (uint32_t y = 0; y < h; ++y)
            TIFFWriteScanline(tif, row.data(), y, 0);
        // Finishes the current page and begins the next, so the fields have to be set anew on each
        // pass. The pages are 20 by 10 and 80 by 40.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    ComPtr<IImageFileReader> reader = Reader();
    ASSERT_EQ(reader->Open(U16(path).c_str()), S_OK);
    LONG count = 0, w = 0, h = 0;
    reader->GetImageCount(&count);
    EXPECT_EQ(count, 2);
    // Pages are numbered from 0, so 1 is the second page and 2 is already out of range.
    ASSERT_EQ(reader->GetImageSize(1, &w, &h), S_OK);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(reader->GetImageSize(2, &w, &h), E_INVALIDARG);
    std::remove(path.c_str());
}

TEST(ImageFileReader, GivesTheExifTextsOfAJpegFile)
{
    const std::string path = TempPath("exif.jpg");
    WriteFile(path, JpegWithExif());
    ComPtr<IImageFileReader> reader = Reader();
    ASSERT_EQ(reader->Open(U16(path).c_str()), S_OK);
    ComPtr<IExifTags> tags = reader.As<IExifTags>();
    ASSERT_TRUE(tags);
    EXPECT_EQ(TagText(*tags, 0x9003), u"2026:05:04 09:30:00");
    EXPECT_EQ(TagText(*tags, 37510), u"Smith(4711)"); // the character-code prefix is dropped
    EXPECT_EQ(TagText(*tags, 270), u"Class 4b");
    EXPECT_EQ(TagText(*tags, 0x010F), u"<none>"); // Make: not in the file
    std::remove(path.c_str());

    // A PNG file has no Exif block here.
    const std::string png = TempPath("plain.png");
    WriteFile(png, enginetest::MakePng(Grey(4, 4), 3));
    // The tags interface belongs to the same reader object, so after this Open it must answer for
    // the PNG and no longer for the JPEG.
    ASSERT_EQ(reader->Open(U16(png).c_str()), S_OK);
    EXPECT_EQ(TagText(*tags, 0x9003), u"<none>");
    std::remove(png.c_str());
}

TEST(ImageFileReader, RefusesFilesWhoseHeaderCannotBeRead)
{
    std::vector<uint8_t> jpeg;
    ASSERT_EQ(EncodeJpeg(Grey(8, 8), 90, false, 0, jpeg), S_OK);
    std::vector<uint8_t> png = enginetest::MakePng(Grey(8, 8), 3);
    struct Case
    {
        const char* fault;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> zeroWidth = png;
    // The width starts at byte 16 of a PNG, after the 8-byte signature and the length and type of
    // the first chunk, 4 bytes each. Cutting the file at 20 bytes, as a case below does, therefore
    // keeps the width but loses the height.
    std::memset(&zeroWidth[16], 0, 4);
    const Case cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"jpeg cut in its headers", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
        {"png cut in its header", std::vector<uint8_t>(png.begin(), png.begin() + 20)},
        {"png of width 0", zeroWidth},
        {"empty", {}},
    };
    ComPtr<IImageFileReader> reader = Reader();
    for (const Case& c : cases)
    {
        const std::string path = TempPath("bad");
        WriteFile(path, c.bytes);
        EXPECT_EQ(reader->Open(U16(path).c_str()), E_NOT_A_PICTURE) << c.fault;
        // Starting from -1 shows that the call really writes 0 and does not just leave the
        // variable alone.
        LONG count = -1;
        reader->GetImageCount(&count);
        EXPECT_EQ(count, 0) << c.fault;
        std::remove(path.c_str());
    }
    // A file that cannot be opened only has to fail; the error code is left open, unlike for files
    // with unreadable content.
    EXPECT_NE(reader->Open(u"/nonexistent/picture.jpg"), S_OK);
}
