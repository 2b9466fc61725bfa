// Loading pictures: each format and variant decodes to the pixels written, a non-picture is
// refused without an exception, and truncated or damaged files give an error.
#include "platform/engine/Codec.h"
#include "platform/engine/Engine.h"
#include "platform/engine/tests/TestPictures.h"
#include "platform/engine/tests/TestStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <jpeglib.h>
#include <string>
#include <tiffio.h>
#include <unistd.h>

using namespace jvxImage;
using namespace enginetest;

namespace
{
struct TempFile
{
    std::string path;
    explicit TempFile(const std::vector<uint8_t>& bytes)
    {
        char name[] = "/tmp/pwengineXXXXXX";
        int fd = mkstemp(name);
        path = name;
        if (!bytes.empty())
        {
            EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        }
        close(fd);
    }
    ~TempFile() { unlink(path.c_str()); }
    std::u16string Wide() const { return std::u16string(path.begin(), path.end()); }
};

int MaxDifference(const PixelBuffer& a, const PixelBuffer& b)
{
    int worst = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (size_t i = 0; i < a.RowBytes(); ++i)
            worst = std::max(worst, std::abs(int(a.Row(y)[i]) - int(b.Row(y)[i])));
    return worst;
}

PixelBuffer GreyOf(const PixelBuffer& p)
{
    // The test writers take grey from the blue byte.
    PixelBuffer g = p;
    for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x)
            g.Row(y)[3 * x + 1] = g.Row(y)[3 * x + 2] = g.Row(y)[3 * x];
    return g;
}

std::vector<uint8_t> JpegOf(const PixelBuffer& p, int quality = 90)
{
    std::vector<uint8_t> bytes;
    EXPECT_EQ(EncodeJpeg(p, quality, false, 1, bytes), S_OK);
    return bytes;
}

struct FormatCase
{
    const char* name;
    std::function<std::vector<uint8_t>(const PixelBuffer&)> make;
    bool grey;     // the file holds the blue byte as grey
    int tolerance; // largest difference per channel
};

const PixelBuffer kPattern = Pattern(37, 23);
const PixelBuffer kSmooth = Smooth(64, 48);

const FormatCase kFormats[] = {
    {"bmp24", [](const PixelBuffer& p) { return MakeBmp(p, 24); }, false, 0},
    {"bmp24TopDown", [](const PixelBuffer& p) { return MakeBmp(p, 24, true); }, false, 0},
    {"bmp8", [](const PixelBuffer& p) { return MakeBmp(p, 8); }, true, 0},
    {"pngRgb", [](const PixelBuffer& p) { return MakePng(p, 3); }, false, 0},
    {"pngGrey", [](const PixelBuffer& p) { return MakePng(p, 1); }, true, 0},
    {"pngInterlaced", [](const PixelBuffer& p) { return MakePng(p, 3, {}, true); }, false, 0},
    {"tiffRaw", [](const PixelBuffer& p) { return MakeTiff(p, 3, COMPRESSION_NONE); }, false, 0},
    {"tiffDeflate", [](const PixelBuffer& p) { return MakeTiff(p, 3, COMPRESSION_ADOBE_DEFLATE); }, false, 0},
    {"tiffLzwGrey", [](const PixelBuffer& p) { return MakeTiff(p, 1, COMPRESSION_LZW); }, true, 0},
    {"tiffTiled", [](const PixelBuffer& p) { return MakeTiff(p, 3, COMPRESSION_PACKBITS, true); }, false, 0},
};

class FormatTest : public testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTest, LoadsFileAndStreamToTheWrittenPixels)
{
    const FormatCase& c = GetParam();
    std::vector<uint8_t> bytes = c.make(kPattern);
    PixelBuffer expected = c.grey ? GreyOf(kPattern) : kPattern;

    TempFile file(bytes);
    ComPtr<IBitmap> fromFile = CreateBitmap();
    ASSERT_EQ(fromFile->LoadFile(file.Wide().c_str(), 24), S_OK);
    ComPtr<IBitmap3> fromStream = CreateBitmap().As<IBitmap3>();
    ASSERT_EQ(fromStream->LoadFromStreamEx(StreamOf(bytes).Get(), 0), S_OK);

    for (IBitmap* b : {fromFile.Get(), static_cast<IBitmap*>(fromStream.Get())})
    {
        BitmapData data;
        ASSERT_EQ(b->GetData(&data), S_OK);
        ASSERT_EQ(data.width, expected.width);
        ASSERT_EQ(data.height, expected.height);
        ASSERT_EQ(data.depth, 24);
        EXPECT_EQ(MaxDifference(AsPixels(data), expected), c.tolerance) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<FormatCase>& i)
                         { return std::string(i.param.name); });
} // namespace

namespace
{
TEST(Codec, JpegLoadsCloseToTheEncodedPicture)
{
    TempFile file(JpegOf(kSmooth, 95));
    ComPtr<IBitmap> b = CreateBitmap();
    ASSERT_EQ(b->LoadFile(file.Wide().c_str(), 24), S_OK);
    PixelBuffer got = PixelsOf(b.Get());
    ASSERT_EQ(got.width, kSmooth.width);
    ASSERT_EQ(got.height, kSmooth.height);
    EXPECT_LE(MaxDifference(got, kSmooth), 12);
    SHORT hint = 0;
    EXPECT_EQ(b->GetJpegHint(&hint), S_OK);
    EXPECT_EQ(hint, 1);
}

// A CMYK JPEG as Adobe software writes it: every value stored as 255 minus the ink.
std::vector<uint8_t> CmykJpeg(const uint8_t ink[4], int32_t w, int32_t h)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(w) * 4);
    for (int32_t x = 0; x < w; ++x)
        for (int i = 0; i < 4; ++i)
            row[size_t(x) * 4 + size_t(i)] = uint8_t(255 - ink[i]);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(mem, mem + size);
    std::free(mem);
    return out;
}

TEST(Codec, CmykJpegLoadsAsColour)
{
    struct
    {
        uint8_t ink[4]; // cyan, magenta, yellow, black
        uint8_t bgr[3];
    } cases[] = {
        {{0, 255, 255, 0}, {0, 0, 255}}, // red
        {{255, 0, 255, 0}, {0, 255, 0}}, // green
        {{0, 0, 0, 0}, {255, 255, 255}}, // paper white
        {{0, 0, 0, 255}, {0, 0, 0}},     // black ink
    };
    for (const auto& c : cases)
    {
        ComPtr<IBitmap3> b = CreateBitmap().As<IBitmap3>();
        ASSERT_EQ(b->LoadFromStreamEx(StreamOf(CmykJpeg(c.ink, 16, 16)).Get(), 0), S_OK);
        PixelBuffer p = PixelsOf(b.Get());
        ASSERT_EQ(p.format, PixelFormat::Bgr24);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(p.Row(8)[3 * 8 + ch], c.bgr[ch], 4) << int(c.ink[0]) << "," << int(c.ink[1]);
    }
}

TEST(Codec, PngAlphaBecomesTheMask)
{
    std::vector<uint8_t> alpha(size_t(kPattern.width) * size_t(kPattern.height));
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(i * 13);
    ComPtr<IBitmap3> b = CreateBitmap().As<IBitmap3>();
    ASSERT_EQ(b->LoadFromStreamEx(StreamOf(MakePng(kPattern, 4, alpha)).Get(), 0), S_OK);
    PixelBuffer got = PixelsOf(b.Get());
    EXPECT_EQ(MaxDifference(got, kPattern), 0);
    EXPECT_EQ(got.mask, alpha);
    BOOL masked = 0;
    EXPECT_EQ(b->GetHasMask(&masked), S_OK);
    EXPECT_TRUE(masked);
}

TEST(Codec, EncodedPngFilesLoadBackToTheSamePixelsAndMask)
{
    std::vector<uint8_t> alpha(size_t(kPattern.width) * size_t(kPattern.height));
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(i * 7);
    PixelBuffer grey = GreyOf(kPattern);
    ASSERT_EQ(grey.ConvertTo(PixelFormat::Grey8), S_OK);
    struct Case
    {
        const char* name;
        const PixelBuffer& picture;
        bool masked;
    };
    for (const Case& c : {Case{"rgb", kPattern, false}, Case{"rgba", kPattern, true},
                          Case{"grey", grey, false}, Case{"grey+alpha", grey, true}})
    {
        PixelBuffer source = c.picture;
        if (c.masked)
            source.mask = alpha;
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodePng(source, bytes), S_OK) << c.name;
        ASSERT_EQ(SniffPicture(bytes.data(), bytes.size()), PictureKind::Png);
        DecodeOptions options;
        options.depth = 0;
        DecodedPicture back;
        ASSERT_EQ(DecodePicture(bytes.data(), bytes.size(), options, back), S_OK) << c.name;
        EXPECT_EQ(back.buffer.format, source.format) << c.name;
        EXPECT_EQ(MaxDifference(back.buffer, source), 0) << c.name;
        EXPECT_EQ(back.buffer.mask, source.mask) << c.name;
    }
    std::vector<uint8_t> none;
    EXPECT_EQ(EncodePng(PixelBuffer(), none), E_INVALIDARG);
}

TEST(Codec, EncodeBitmapFileWritesPngWithTheMaskOrJpegWithout)
{
    std::vector<uint8_t> alpha(size_t(kPattern.width) * size_t(kPattern.height), 128);
    ComPtr<IBitmap3> b = CreateBitmap().As<IBitmap3>();
    ASSERT_EQ(b->LoadFromStreamEx(StreamOf(MakePng(kPattern, 4, alpha)).Get(), 0), S_OK);
    std::vector<uint8_t> png, jpeg;
    ASSERT_EQ(EncodeBitmapFile(b.Get(), EncodedFileKind::Png, 0, png), S_OK);
    ASSERT_EQ(EncodeBitmapFile(b.Get(), EncodedFileKind::Jpeg, 90, jpeg), S_OK);
    EXPECT_EQ(SniffPicture(png.data(), png.size()), PictureKind::Png);
    EXPECT_EQ(SniffPicture(jpeg.data(), jpeg.size()), PictureKind::Jpeg);
    DecodedPicture back;
    ASSERT_EQ(DecodePicture(png.data(), png.size(), DecodeOptions(), back), S_OK);
    EXPECT_EQ(back.buffer.mask, alpha);
    EXPECT_EQ(MaxDifference(back.buffer, kPattern), 0);

    std::vector<uint8_t> out;
    EXPECT_EQ(EncodeBitmapFile(b.Get(), EncodedFileKind::Jpeg, 0, out), E_INVALIDARG);
    EXPECT_EQ(EncodeBitmapFile(CreateBitmap().Get(), EncodedFileKind::Png, 0, out), E_INVALIDARG);
    EXPECT_EQ(EncodeBitmapFile(nullptr, EncodedFileKind::Png, 0, out), E_POINTER);
}

TEST(Codec, DepthZeroKeepsGreyFilesGreyAndDepthEightMakesGrey)
{
    TempFile grey(MakePng(kPattern, 1));
    TempFile colour(MakePng(kPattern, 3));
    struct
    {
        const TempFile& file;
        LONG depth;
        LONG expected;
    } cases[] = {{grey, 0, 8}, {grey, 24, 24}, {colour, 0, 24}, {colour, 8, 8}};
    for (const auto& c : cases)
    {
        ComPtr<IBitmap> b = CreateBitmap();
        ASSERT_EQ(b->LoadFile(c.file.Wide().c_str(), c.depth), S_OK);
        BitmapData data;
        b->GetData(&data);
        EXPECT_EQ(data.depth, c.expected) << c.depth;
    }
}

TEST(Codec, NonPicturesAreRefusedWithoutExceptionAndLeaveTheBitmap)
{
    TempFile text(std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'});
    TempFile empty(std::vector<uint8_t>{});
    TempFile fakeJpeg(std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'});
    std::u16string missing = u"/tmp/no-such-dir-pw/none.jpg";
    std::u16string directory = u"/tmp";
    for (const std::u16string& path : {text.Wide(), empty.Wide(), fakeJpeg.Wide(), missing, directory})
    {
        ComPtr<IBitmap> b = CreateBitmap();
        ASSERT_EQ(b->ResizeAlt(1, 1, 24), E_UNEXPECTED); // empty bitmap
        HRESULT hr = S_OK;
        EXPECT_NO_THROW(hr = b->LoadFile(path.c_str(), 24));
        EXPECT_NE(hr, S_OK);
        LONG w = -1;
        b->GetWidth(&w);
        EXPECT_EQ(w, 0);
    }
    ComPtr<IBitmap> b = CreateBitmap();
    EXPECT_EQ(b->LoadFile(missing.c_str(), 24), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// Every prefix of a good file short of the whole must be refused, and a refused load must not
// change a bitmap that already held a picture.
TEST(Codec, TruncatedFilesAreRefused)
{
    struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"jpeg", JpegOf(kSmooth)},
        {"png", MakePng(kPattern, 3)},
        {"pngInterlaced", MakePng(kPattern, 3, {}, true)},
        {"tiff", MakeTiff(kPattern, 3, COMPRESSION_NONE)},
        {"tiffDeflate", MakeTiff(kPattern, 3, COMPRESSION_ADOBE_DEFLATE)},
        {"bmp", MakeBmp(kPattern, 24)},
    };
    for (const auto& c : cases)
    {
        ComPtr<IBitmap3> b = CreateBitmap().As<IBitmap3>();
        ASSERT_EQ(b->LoadFromStreamEx(StreamOf(c.bytes).Get(), 0), S_OK) << c.name;
        PixelBuffer before = PixelsOf(b.Get());
        size_t step = std::max<size_t>(1, c.bytes.size() / 97);
        for (size_t n = 0; n < c.bytes.size(); n += step)
        {
            std::vector<uint8_t> part(c.bytes.begin(), c.bytes.begin() + long(n));
            // TIFF keeps its directory at the end; a cut file whose strips are whole may only
            // lose the directory, which libtiff cannot find either: both must fail.
            EXPECT_NE(b->LoadFromStreamEx(StreamOf(part).Get(), 0), S_OK) << c.name << " cut at " << n;
        }
        EXPECT_EQ(MaxDifference(PixelsOf(b.Get()), before), 0) << c.name;
    }
}

TEST(Codec, JpegWhoseDataEndsAtAMarkerIsRefused)
{
    // The entropy-coded data cut in the middle and the end marker put right after it.
    std::vector<uint8_t> jpeg = JpegOf(kSmooth);
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() * 2 / 3));
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    ComPtr<IBitmap3> b = CreateBitmap().As<IBitmap3>();
    EXPECT_EQ(b->LoadFromStreamEx(StreamOf(cut).Get(), 0), E_NOT_A_PICTURE);
}

// Damaged bytes anywhere may decode to other pixels or be refused, but never crash (this runs
// under the sanitizer build too).
TEST(Codec, DamagedFilesNeverCrash)
{
    std::vector<std::vector<uint8_t>> goods = {
        JpegOf(kSmooth), MakePng(kPattern, 4, std::vector<uint8_t>(37 * 23, 9)),
        MakeTiff(kPattern, 3, COMPRESSION_LZW), MakeTiff(kPattern, 1, COMPRESSION_NONE, true),
        MakeBmp(kPattern, 8)};
    uint32_t state = 12345; // start value of a small linear congruential generator
    for (const std::vector<uint8_t>& good : goods)
        for (int round = 0; round < 60; ++round)
        {
            std::vector<uint8_t> bad = good;
            for (int k = 0; k < 1 + round % 4; ++k)
            {
                state = state * 1103515245u + 12345u;
                size_t at = (state >> 8) % bad.size();
                bad[at] = uint8_t(bad[at] ^ (1u << ((state >> 4) % 8)) ^ (round > 30 ? 0xFF : 0));
            }
            ComPtr<IBitmap3> b = CreateBitmap().As<IBitmap3>();
            HRESULT hr = b->LoadFromStreamEx(StreamOf(bad).Get(), 0);
            if (SUCCEEDED(hr))
            {
                LONG w = 0, h = 0;
                b->GetWidth(&w);
                b->GetHeight(&h);
                EXPECT_TRUE(PixelBuffer::SizeAllowed(w, h));
            }
        }
}

TEST(Codec, HugeClaimedSizeInTinyFileIsRefused)
{
    // A PNG header that claims 60000 × 60000 pixels followed by almost nothing.
    std::vector<uint8_t> png = MakePng(Pattern(2, 2), 3);
    png[16] = 0x00, png[17] = 0x00, png[18] = 0xEA, png[19] = 0x60; // width 60000 (big-endian)
    png[20] = 0x00, png[21] = 0x00, png[22] = 0xEA, png[23] = 0x60; // height 60000
    ComPtr<IBitmap3> b = CreateBitmap().As<IBitmap3>();
    EXPECT_NE(b->LoadFromStreamEx(StreamOf(png).Get(), 0), S_OK);
    // A BMP that claims more rows than its bytes hold.
    std::vector<uint8_t> bmp = MakeBmp(Pattern(4, 4), 24);
    bmp[22] = 0xFF, bmp[23] = 0xFF; // height 65535
    EXPECT_NE(b->LoadFromStreamEx(StreamOf(bmp).Get(), 0), S_OK);
}

TEST(Codec, ProgressiveJpegClaimingAHugePictureIsRefused)
{
    // A small progressive file whose frame header claims 7424 × 7197 pixels: decoding it would
    // need some 300 MB of coefficients before the first row.
    std::vector<uint8_t> jpeg;
    ASSERT_EQ(EncodeJpeg(Smooth(16, 16), 75, false, 2, jpeg), S_OK);
    size_t sof = 2;
    while (sof + 9 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC2))
        sof += 2 + (size_t(jpeg[sof + 2]) << 8 | jpeg[sof + 3]);
    ASSERT_LT(sof + 9, jpeg.size());
    jpeg[sof + 5] = 0x1C, jpeg[sof + 6] = 0x1D; // height (big-endian)
    jpeg[sof + 7] = 0x1D, jpeg[sof + 8] = 0x00; // width
    ComPtr<IBitmap3> b = CreateBitmap().As<IBitmap3>();
    EXPECT_EQ(b->LoadFromStreamEx(StreamOf(jpeg).Get(), 0), E_NOT_A_PICTURE);
}

TEST(Codec, DecoderMemoryIsBounded)
{
    // A whole, valid progressive 256 × 256 file needs about 200 KB of coefficients.
    std::vector<uint8_t> jpeg;
    ASSERT_EQ(EncodeJpeg(Smooth(256, 256), 75, false, 2, jpeg), S_OK);
    DecodeOptions options;
    DecodedPicture picture;
    EXPECT_EQ(DecodePicture(jpeg.data(), jpeg.size(), options, picture), S_OK);
    options.memoryLimit = 100 * 1024;
    EXPECT_EQ(DecodePicture(jpeg.data(), jpeg.size(), options, picture), E_NOT_A_PICTURE);
}

TEST(Codec, JpegPreviewDecodesFittedIntoTheBox)
{
    PixelBuffer big = Smooth(800, 600);
    TempFile file(JpegOf(big));
    struct
    {
        LONG boxW, boxH, w, h;
    } cases[] = {{200, 200, 200, 150}, {100, 300, 100, 75}, {1000, 1000, 800, 600}, {399, 299, 399, 299}};
    for (const auto& c : cases)
    {
        ComPtr<IBitmap> b = CreateBitmap();
        ASSERT_EQ(b->LoadFileImage(file.Wide().c_str(), c.boxW, c.boxH, 24), S_OK);
        LONG w = 0, h = 0;
        b->GetWidth(&w);
        b->GetHeight(&h);
        EXPECT_EQ(w, c.w) << c.boxW;
        EXPECT_EQ(h, c.h) << c.boxW;
        // The colours follow the picture: the bottom-right corner is blue 255, green 255.
        PixelBuffer p = PixelsOf(b.Get());
        const uint8_t* corner = p.Row(h - 1) + 3 * (w - 1);
        EXPECT_GE(corner[0], 235);
        EXPECT_GE(corner[1], 235);
    }
}
} // namespace
