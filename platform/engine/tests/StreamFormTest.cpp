// The stream form: reads back equal, stops exactly where it ended, is deterministic, and
// refuses truncated or damaged forms.
#include "platform/engine/StreamForm.h"
#include "platform/engine/Engine.h"
#include "platform/engine/tests/TestStream.h"

#include <gtest/gtest.h>

using namespace jvxImage;
using namespace enginetest;

namespace
{
// Checks the stream form by writing bitmaps to memory streams and loading the bytes into other
// bitmaps. BitmapOf turns a PixelBuffer into a bitmap by way of WriteStreamForm, and Saved sets
// the stream options and hands back what SaveToStream wrote. The parameterised test takes a form
// through save, load and a second save, with foreign bytes behind it. The later tests compare the
// bytes of equal bitmaps, then cut, patch or pad a good form and expect E_NOT_A_PICTURE. The
// helpers that return a value use EXPECT, since gtest's ASSERT macros need a void function.
ComPtr<IBitmap> BitmapOf(const PixelBuffer& pixels)
{
    ComPtr<IBitmap> b = CreateBitmap();
    ComPtr<IBitmap> source = CreateBitmap();
    // Fill through a stream form made directly, so the test does not lean on SaveToStream.
    StreamContent content;
    content.buffer = pixels;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(WriteStreamForm(content, false, 0, bytes), S_OK);
    EXPECT_EQ(b->LoadFromStream(StreamOf(bytes).Get(), 0), S_OK);
    return b;
}

// The options go on the bitmap before the save, because SaveToStream takes no predictor itself.
// Flags are 0 here, so a test of the other compressions has to call SaveToStream directly.
std::vector<uint8_t> Saved(IBitmap* b, LONG extra, LONG predictor)
{
    ComPtr<MemoryStream> s = StreamOf();
    EXPECT_EQ(b->SetStreamOptions(extra, predictor), S_OK);
    EXPECT_EQ(b->SaveToStream(s.Get(), 0), S_OK);
    return s->bytes;
}

struct FormCase
{
    const char* name;
    bool grey;
    bool mask;
    // Passed to SetMaskColor as it stands; the cases that do not exercise a mask colour pass -1.
    LONG maskColor;
    LONG predictor;
    int32_t w, h;
};

class StreamFormTest : public testing::TestWithParam<FormCase>
{
};

TEST_P(StreamFormTest, ReadsBackEqualAndStopsWhereItEnded)
{
    const FormCase& c = GetParam();
    PixelBuffer pixels = Pattern(c.w, c.h);
    // Converting before the bitmap is made keeps pixels as the expected value for the format and
    // row checks further down.
    if (c.grey)
    {
        ASSERT_EQ(pixels.ConvertTo(PixelFormat::Grey8), S_OK);
    }
    // One mask byte per pixel. The product wraps at 256, so pixel 9 gets 279 - 256 = 23; as 31 is
    // odd, values repeat only after 256 pixels and a shifted mask shows up.
    if (c.mask)
        for (int32_t i = 0; i < c.w * c.h; ++i)
            pixels.mask.push_back(uint8_t(i * 31));
    ComPtr<IBitmap> b = BitmapOf(pixels);
    ASSERT_EQ(b->SetMaskColor(c.maskColor), S_OK);

    // The form, then a sentinel that a reader must leave for whoever reads next.
    ComPtr<MemoryStream> s = StreamOf();
    ASSERT_EQ(b->SetStreamOptions(1, c.predictor), S_OK);
    ASSERT_EQ(b->SaveToStream(s.Get(), 0), S_OK);
    size_t end = s->bytes.size();
    const uint8_t sentinel[] = {0xDE, 0xAD, 0xBE, 0xEF};
    // Lands directly behind the form, since the save left the stream position at its end. A reader
    // that fetches ahead without stepping back would swallow these bytes.
    s->Write(sentinel, 4, nullptr);

    s->pos = 0;
    ComPtr<IBitmap> back = CreateBitmap();
    ASSERT_EQ(back->LoadFromStream(s.Get(), 0), S_OK);
    // The load must consume the form to its last byte and nothing of the sentinel; the read below
    // then confirms it from the next reader's side.
    EXPECT_EQ(s->pos, end);
    uint8_t after[4] = {};
    ULONG got = 0;
    s->Read(after, 4, &got);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::memcmp(after, sentinel, 4), 0);

    PixelBuffer read = PixelsOf(back.Get());
    EXPECT_EQ(read.width, c.w);
    EXPECT_EQ(read.height, c.h);
    EXPECT_EQ(read.format, pixels.format);
    // Compares RowBytes of each row, so bytes a buffer may hold between rows do not count. For the
    // 0 × 0 case the loop does not run, and the size, format and mask checks carry the test.
    for (int32_t y = 0; y < c.h; ++y)
        ASSERT_EQ(std::memcmp(read.Row(y), pixels.Row(y), pixels.RowBytes()), 0) << "row " << y;
    EXPECT_EQ(read.mask, pixels.mask);
    // Writing the read bitmap again gives the same bytes.
    s->bytes.resize(end);
    // The resize has cut the sentinel off, so the second form is compared with the first form
    // alone. This also shows that the mask colour came through the load, as back was never given
    // one.
    EXPECT_EQ(Saved(back.Get(), 1, c.predictor), s->bytes);
}

// A 13-pixel BGR row has 39 bytes, which is not a multiple of 4, and the sizes go down to 1 × 1
// and 0 × 0. The lambda makes the name part of the test's name, so names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Forms, StreamFormTest,
                         testing::Values(FormCase{"plain", false, false, -1, 0, 13, 7},
                                         FormCase{"left", false, false, -1, 1, 13, 7},
                                         FormCase{"average", false, true, -1, 2, 13, 7},
                                         FormCase{"greyMasked", true, true, 0x00FF00, 2, 5, 9},
                                         FormCase{"maskColour", false, false, 0x123456, 1, 1, 1},
                                         FormCase{"empty", false, false, -1, 0, 0, 0},
                                         FormCase{"wide", false, true, -1, 2, 301, 2}),
                         [](const testing::TestParamInfo<FormCase>& i) { return std::string(i.param.name); });

TEST(StreamForm, EqualPixelsGiveEqualBytesAndOtherPixelsOtherBytes)
{
    ComPtr<IBitmap> a = BitmapOf(Pattern(40, 30));
    ComPtr<IBitmap> b = BitmapOf(Pattern(40, 30));
    // Two bitmaps built separately must agree under each predictor, so nothing that belongs to one
    // object, such as an address or uninitialised memory, may reach the form.
    for (LONG predictor : {0, 1, 2})
        EXPECT_EQ(Saved(a.Get(), 1, predictor), Saved(b.Get(), 1, predictor));
    PixelBuffer other = Pattern(40, 30);
    // The last byte of the picture: 40 pixels make 120 bytes a row, so index 119 in row 29 is the
    // red of the last pixel. Its value goes from 39 ^ 29 = 58 to 59, the smallest change there is.
    other.Row(29)[119] ^= 1;
    EXPECT_NE(Saved(BitmapOf(other).Get(), 1, 2), Saved(a.Get(), 1, 2));
}

// Every compression writes a form the one reader reads back exactly, and equal content gives
// equal bytes within each.
TEST(StreamForm, EveryCompressionReadsBackExactly)
{
    PixelBuffer pixels = Pattern(97, 61);
    for (int32_t i = 0; i < 97 * 61; ++i)
        pixels.mask.push_back(uint8_t(i * 7));
    // Three flag values times three predictors make nine combinations, each with new bitmaps so
    // that no options carry over from the one before.
    for (LONG flags : {LONG(0), kStreamSaveFast, kStreamSaveQuick})
        for (LONG predictor : {0, 1, 2})
        {
            SCOPED_TRACE(testing::Message() << "flags " << flags << ", predictor " << predictor);
            ComPtr<IBitmap> b = BitmapOf(pixels);
            ASSERT_EQ(b->SetStreamOptions(1, predictor), S_OK);
            ComPtr<MemoryStream> s = StreamOf();
            ASSERT_EQ(b->SaveToStream(s.Get(), flags), S_OK);
            ComPtr<MemoryStream> again = StreamOf();
            // Built from the pixels again and not copied from b, so equal bytes prove that the
            // content alone decides them.
            ComPtr<IBitmap> twin = BitmapOf(pixels);
            ASSERT_EQ(twin->SetStreamOptions(1, predictor), S_OK);
            ASSERT_EQ(twin->SaveToStream(again.Get(), flags), S_OK);
            EXPECT_EQ(s->bytes, again->bytes);

            s->pos = 0;
            ComPtr<IBitmap> back = CreateBitmap();
            ASSERT_EQ(back->LoadFromStream(s.Get(), 0), S_OK);
            // With nothing written behind the form, its end is the end of the stream.
            EXPECT_EQ(s->pos, s->bytes.size());
            PixelBuffer read = PixelsOf(back.Get());
            ASSERT_EQ(read.width, pixels.width);
            ASSERT_EQ(read.height, pixels.height);
            for (int32_t y = 0; y < pixels.height; ++y)
                ASSERT_EQ(std::memcmp(read.Row(y), pixels.Row(y), pixels.RowBytes()), 0) << "row " << y;
            EXPECT_EQ(read.mask, pixels.mask);
        }
    ComPtr<IBitmap> b = BitmapOf(pixels);
    // The accepted flags are the three used in the loop; 3 must be refused and not quietly treated
    // as one of them.
    EXPECT_EQ(b->SaveToStream(StreamOf().Get(), 3), E_INVALIDARG);
}

TEST(StreamForm, ExtraDataIsWrittenOnlyWhenAsked)
{
    StreamContent content;
    content.buffer = Pattern(4, 4);
    content.extra = {1, 2, 3, 4, 5};
    std::vector<uint8_t> with, without;
    ASSERT_EQ(WriteStreamForm(content, true, 0, with), S_OK);
    ASSERT_EQ(WriteStreamForm(content, false, 0, without), S_OK);
    // Exactly 5 bytes more: the extra data is stored as it is, and its length field takes up room
    // in the header even when there is none.
    EXPECT_EQ(with.size(), without.size() + 5);
    ComPtr<IBitmap> b = CreateBitmap();
    ASSERT_EQ(b->LoadFromStream(StreamOf(with).Get(), 0), S_OK);
    BOOL extra = 0;
    b->GetHasExtraData(&extra);
    EXPECT_TRUE(extra);
    // Loads into the bitmap that still has extra data from the first load, so the flag turns false
    // only if a load replaces the old state.
    ASSERT_EQ(b->LoadFromStream(StreamOf(without).Get(), 0), S_OK);
    b->GetHasExtraData(&extra);
    EXPECT_FALSE(extra);
}

TEST(StreamForm, EveryTruncationIsRefusedAndLeavesTheBitmap)
{
    PixelBuffer pixels = Pattern(20, 10);
    pixels.mask.assign(200, 7);
    StreamContent content;
    content.buffer = pixels;
    content.extra = {9, 9, 9};
    std::vector<uint8_t> bytes;
    // Mask, extra data and predictor 2 together give the form all its parts, so the cuts below
    // fall inside each of them.
    ASSERT_EQ(WriteStreamForm(content, true, 2, bytes), S_OK);
    // One bitmap takes all the failed loads. Its width of 3 differs from the form's 20, so a load
    // that stored anything before failing is seen at the end.
    ComPtr<IBitmap> b = BitmapOf(Pattern(3, 3));
    // Starts at 0, the empty stream, and stops one byte short of the whole form, which would load.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(n));
        ASSERT_EQ(b->LoadFromStream(StreamOf(part).Get(), 0), E_NOT_A_PICTURE) << n;
    }
    LONG w = 0;
    b->GetWidth(&w);
    EXPECT_EQ(w, 3);
}

// Each header field changed to a value that does not fit the rest must be refused.
TEST(StreamForm, DamagedHeaderFieldsAreRefused)
{
    StreamContent content;
    content.buffer = Pattern(6, 5);
    // 30 is 6 × 5. The form needs a mask so that removing its flag or length is a contradiction,
    // and it has neither extra data nor a mask colour, so that those fields can contradict their
    // missing flags.
    content.buffer.mask.assign(30, 200);
    std::vector<uint8_t> good;
    ASSERT_EQ(WriteStreamForm(content, false, 1, good), S_OK);
    // Each case overwrites one byte. Fields are little-endian, so offset 8 is the low byte of the
    // width (6 becomes 7) and offset 11 its high byte, which makes the width 0x7F000006. Offset 40
    // lies past the 36-byte header, in the compressed pixels.
    struct
    {
        const char* name;
        size_t offset;
        uint8_t value;
    } cases[] = {
        {"magic", 0, 'X'},
        {"version", 4, 2},
        {"unknownFlag", 6, 0x1F},
        {"maskFlagGone", 6, 0x00},
        {"width", 8, 7},
        {"height", 12, 4},
        {"hugeWidth", 11, 0x7F},
        {"format", 16, 3},
        {"predictor", 17, 3},
        {"reserved", 18, 1},
        {"maskColourNoFlag", 20, 0},
        {"pixelLength", 24, 1},
        {"pixelLengthHuge", 27, 0x40},
        {"maskLength", 28, 0},
        {"extraLengthNoFlag", 32, 1},
        {"compressedData", 40, 0xFF},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bad = good;
        bad[c.offset] = c.value;
        // Guards the table itself: if the byte already had the new value, the case would load a
        // good form and test nothing.
        ASSERT_NE(bad, good) << c.name;
        ComPtr<IBitmap> b = CreateBitmap();
        EXPECT_EQ(b->LoadFromStream(StreamOf(bad).Get(), 0), E_NOT_A_PICTURE) << c.name;
    }
    // Trailing bytes inside a part's claimed length that the compressed data does not use.
    std::vector<uint8_t> padded = good;
    // Two bytes of the length field are enough for a picture of 6 × 5 × 3 = 90 bytes.
    uint32_t pixelLength = uint32_t(good[24]) | uint32_t(good[25]) << 8;
    padded[24] = uint8_t(pixelLength + 1);
    // The pixel part begins at 36, so the zero becomes its last byte and the mask still starts
    // where the header says. With a length of 80, byte 24 becomes 81 and the zero goes in at 116.
    // The unused byte is then the only thing wrong.
    padded.insert(padded.begin() + long(36 + pixelLength), 0);
    ComPtr<IBitmap> b = CreateBitmap();
    EXPECT_EQ(b->LoadFromStream(StreamOf(padded).Get(), 0), E_NOT_A_PICTURE);
}

TEST(StreamForm, BadOptionsAreRefused)
{
    ComPtr<IBitmap> b = CreateBitmap();
    EXPECT_EQ(b->SetStreamOptions(2, 0), E_INVALIDARG);
    EXPECT_EQ(b->SetStreamOptions(0, 3), E_INVALIDARG);
    EXPECT_EQ(b->SaveToStream(nullptr, 0), E_POINTER);
    // The accepted side of the limits: extra may be 0 or 1, and the predictor reaches 2.
    for (auto pair : {std::pair{1, 0}, std::pair{1, 2}, std::pair{0, 0}})
        EXPECT_EQ(b->SetStreamOptions(pair.first, pair.second), S_OK);
}
} // namespace
