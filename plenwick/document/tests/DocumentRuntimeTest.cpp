// Bitmap fitting, JPEG encoding, hashing and height texts.
#include "plenwick/document/DocumentRuntime.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "shared/foundation/Bytes_IStream.h"
#include "shared/foundation/Md5.h"
#include "shared/testsupport/TestBitmaps.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::MakeBitmap;
using testsupport::SizeOf;

// Feet and inches are turned into whole inches, times 2.54, with the fraction cut off: 5'6" is 66
// inches or 167.64 cm and gives 167. "5-" counts as five feet, 152.4 cm. Text without a foot mark
// is taken as its leading number, and 0 stands for no number at all.
TEST(ParseHeightText, FeetAndInchesOrALeadingNumber)
{
    const struct
    {
        const char16_t* text;
        int cm;
    } cases[] = {{u"5'6\"", 167}, {u"5-", 152},    {u"150", 150},  {u"abc", 0},    {u"", 0},
                 {u"5' 6", 167},  {u"6'0\"", 182}, {u" 42cm", 42}, {u"h 5'2", 157}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseHeightText(QString::fromUtf16(c.text)), c.cm)
            << QString::fromUtf16(c.text).toStdString();
}

// 1000 x 1000 pixels at 3 bytes are exactly the 3000000 of the budget, so a bitmap that just
// reaches the limit still counts as fitting. A budget of 0 does not shrink either: the source
// comes back.
TEST(FitBitmapToBudget, ABitmapThatFitsIsTheSourceUnlessACopyIsForced)
{
    const BitmapPtr source = MakeBitmap(1000, 1000);
    EXPECT_EQ(ConvertBitmapToRgb24(source.Get(), 3000000, false).Get(), source.Get());
    const BitmapPtr copy = ConvertBitmapToRgb24(source.Get(), 3000000, true);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), source.Get());
    EXPECT_EQ(SizeOf(copy), std::make_pair(LONG(1000), LONG(1000)));
    EXPECT_EQ(ConvertBitmapToRgb24(source.Get(), 0, false).Get(), source.Get());
}

// The budget is in bytes. In the first row 60000 bytes at 3 per pixel leave 20000 pixels, a
// quarter of the source, so each side is halved. In the last row 2 of 600 pixels may stay: the
// scale gives about 1.7 x 1.2, cut to 1 x 1, and the extra pixel makes it 2 x 1, which still fits.
TEST(FitBitmapToBudget, ShrinksIntoTheBudgetAndKeepsTheLongerSideLonger)
{
    const struct
    {
        int32_t w, h;
        uint64_t budget;
        int bpp;
        LONG ew, eh;
    } cases[] = {
        {400, 200, 400 * 200 * 3 / 4, 3, 200, 100},
        {200, 400, 200 * 400 / 4, 1, 100, 200},
        // w and h would come out equal although the sides differ: the longer gains a pixel
        {30, 20, 2, 1, 2, 1},
    };
    for (const auto& c : cases)
    {
        const BitmapPtr source = MakeBitmap(c.w, c.h);
        const BitmapPtr fitted = FitBitmapToBudget(source.Get(), c.budget, c.bpp, c.bpp * 8, false);
        ASSERT_TRUE(fitted) << c.w << "x" << c.h;
        EXPECT_NE(fitted.Get(), source.Get());
        EXPECT_EQ(SizeOf(fitted), std::make_pair(c.ew, c.eh)) << c.w << "x" << c.h;
    }
}

TEST(FitBitmapToBudget, AnEmptyBitmapIsNotScaledAndNullGivesNull)
{
    const BitmapPtr empty = jvxImage::CreateBitmap();
    EXPECT_EQ(ConvertBitmapTo8Bit(empty.Get(), 1000, false).Get(), empty.Get());
    EXPECT_FALSE(ConvertBitmapTo8Bit(nullptr, 1000, false));
}

TEST(EncodeBitmapAsJpeg, WritesJpegBytesIntoTheStream)
{
    jvxImage::RegisterEngineClasses();
    const BitmapPtr bitmap = MakeBitmap(64, 48);
    ComPtr<CBytes_IStream> stream = MakeCom<CBytes_IStream>();
    ASSERT_TRUE(EncodeBitmapAsJpeg(bitmap.Get(), stream.Get(), 0));
    const QByteArray& bytes = stream->Bytes();
    ASSERT_GT(bytes.size(), 4);
    // QByteArray holds plain char, which may be signed; without the cast 0xFF would compare as -1.
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xD8);
    EXPECT_FALSE(EncodeBitmapAsJpeg(nullptr, stream.Get(), 0));

    // The encoded picture loads back at its size.
    QByteArray copy = bytes;
    ComPtr<CBytes_IStream> in = MakeCom<CBytes_IStream>(&copy);
    const BitmapPtr back = LoadBitmapFromStream(in.Get());
    ASSERT_TRUE(back);
    EXPECT_EQ(SizeOf(back), std::make_pair(LONG(64), LONG(48)));
    QByteArray nothing;
    ComPtr<CBytes_IStream> empty = MakeCom<CBytes_IStream>(&nothing);
    // A stream without bytes gives a null bitmap, not a bitmap of size zero.
    EXPECT_FALSE(LoadBitmapFromStream(empty.Get()));
}

TEST(HashBitmap, EqualPixelsGiveEqualDigests)
{
    auto digest = [](const BitmapPtr& b)
    {
        MD5 md5;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and would
        // not compile in a lambda that returns the digest.
        EXPECT_TRUE(HashBitmap(b.Get(), &md5));
        uint8_t d[16];
        md5.Final(d);
        return QByteArray(reinterpret_cast<const char*>(d), 16);
    };
    EXPECT_EQ(digest(MakeBitmap(20, 10, 3)), digest(MakeBitmap(20, 10, 3)));
    EXPECT_NE(digest(MakeBitmap(20, 10, 3)), digest(MakeBitmap(20, 10, 5)));
    EXPECT_FALSE(HashBitmap(nullptr, nullptr));
}
} // namespace
