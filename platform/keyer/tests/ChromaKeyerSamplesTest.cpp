// The sample operations of the keyer, with samples read from engine bitmaps.
#include "platform/keyer/ChromaKeyer.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "platform/keyer/MatteKeyer.h"

#include <gtest/gtest.h>

using namespace jvxImage;

namespace
{
// A picture of `w` x `h` in one BGR colour, with the left `patch` columns in another.
ComPtr<Bitmap> Picture(int32_t w, int32_t h, const uint8_t (&colour)[3], int patch = 0,
                       const uint8_t (&other)[3] = {0, 0, 0})
{
    PixelBuffer p;
    p.Allocate(w, h, PixelFormat::Bgr24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            std::copy(x < patch ? other : colour, (x < patch ? other : colour) + 3, p.Row(y) + 3 * x);
    ComPtr<Bitmap> bitmap = MakeCom<Bitmap>();
    bitmap->Assign(std::move(p), -1, false, {});
    return bitmap;
}

Variant SampleOf(Bitmap& bitmap, RECT rect)
{
    Variant sample;
    EXPECT_EQ(bitmap.GetSample(&rect, &sample), S_OK);
    return sample;
}

KeyerSettings SettingsOf(IChromaKeyer& keyer)
{
    std::string text;
    EXPECT_EQ(keyer.GetSettings(&text), S_OK);
    return KeyerSettings::Parse(text);
}

// The alpha the setup gives a BGR colour.
int AlphaOf(IChromaKeyer& keyer, const uint8_t (&c)[3])
{
    const MatteKeyer matte(SettingsOf(keyer));
    return matte.Alpha(matte.Distance(c[0], c[1], c[2]));
}
} // namespace

TEST(BitmapSample, ASampleIsTheMeanColourAndSpreadOfTheRectangleInsideThePicture)
{
    const uint8_t blue[3] = {200, 10, 10}, red[3] = {10, 10, 200};
    ComPtr<Bitmap> bitmap = Picture(10, 4, blue, 5, red);
    // Half red, half blue, and reaching past the picture's right edge.
    Variant sample = SampleOf(*bitmap, RECT{3, 0, 40, 2});
    LONG v[SampleElements];
    ASSERT_TRUE(ReadSample(sample, v));
    EXPECT_EQ(v[SampleCount], 14); // columns 3..9 of two rows
    EXPECT_EQ(v[SampleRed], (2 * 200 + 5 * 10) / 7);
    EXPECT_EQ(v[SampleBlue], (2 * 10 + 5 * 200) / 7);
    EXPECT_GT(v[SampleSpread], 0);
    RECT outside{20, 0, 30, 2};
    EXPECT_EQ(bitmap->GetSample(&outside, &sample), E_INVALIDARG);
    EXPECT_EQ(bitmap->GetSample(nullptr, &sample), E_POINTER);
    Variant text(3.5);
    EXPECT_FALSE(ReadSample(text, v));
}

TEST(BitmapSample, TheMatteIsTheMaskPlaneAsAGreyPicture)
{
    RegisterKeyerClasses();
    const uint8_t green[3] = {40, 180, 20}, skin[3] = {120, 150, 220};
    ComPtr<Bitmap> bitmap = Picture(8, 2, green, 4, skin);
    ComPtr<IBitmap> before;
    ASSERT_EQ(bitmap->GetMatte(before.ReleaseAndGetAddressOf()), S_OK);
    BitmapData data;
    ASSERT_EQ(before->GetData(&data), S_OK);
    EXPECT_EQ(data.depth, 8);
    EXPECT_EQ(data.pixels[7], 255); // no mask: all opaque
    ASSERT_EQ(bitmap->ApplyKeyerSettings("ChromaKeyer 1\nkey=14B428\n"), S_OK);
    ComPtr<IBitmap> matte;
    ASSERT_EQ(bitmap->GetMatte(matte.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(matte->GetData(&data), S_OK);
    EXPECT_EQ(data.pixels[0], 255); // the foreground
    EXPECT_EQ(data.pixels[7], 0);   // the backing
}

TEST(ChromaKeyerSamples, EachOperationMovesTheSetupAsItsNameSays)
{
    const uint8_t backing[3] = {30, 200, 40}, greenish[3] = {90, 170, 80}, skin[3] = {120, 150, 220};
    ComPtr<Bitmap> picture = Picture(4, 4, backing, 2, greenish);
    const Variant backingSample = SampleOf(*picture, RECT{2, 0, 4, 4});
    const Variant greenishSample = SampleOf(*picture, RECT{0, 0, 2, 4});
    ComPtr<Bitmap> face = Picture(2, 2, skin);
    const Variant skinSample = SampleOf(*face, RECT{0, 0, 2, 2});

    ComPtr<ChromaKeyer> keyer = MakeCom<ChromaKeyer>();
    ASSERT_EQ(keyer->SelectBackground(backingSample), S_OK);
    EXPECT_EQ(SettingsOf(*keyer).keyRgb, 0x28C81Eu);
    EXPECT_EQ(AlphaOf(*keyer, backing), 0);
    EXPECT_EQ(keyer->SelectBackground(backingSample), S_FALSE); // already the key

    // A greenish colour in the soft edge: cleaning the background makes it transparent,
    // cleaning the foreground opaque again.
    const int start = AlphaOf(*keyer, greenish);
    ASSERT_GT(start, 0);
    ASSERT_LT(start, 255);
    ASSERT_EQ(keyer->CleanBackground(greenishSample), S_OK);
    EXPECT_EQ(AlphaOf(*keyer, greenish), 0);
    ASSERT_EQ(keyer->CleanForeground(greenishSample), S_OK);
    EXPECT_EQ(AlphaOf(*keyer, greenish), 255);
    EXPECT_EQ(AlphaOf(*keyer, backing), 0);
    ASSERT_EQ(keyer->MakeForegroundTransparent(greenishSample), S_OK);
    EXPECT_EQ(AlphaOf(*keyer, greenish), 0);

    // Steps of 25 thousandths, and limits that hold.
    const KeyerSettings before = SettingsOf(*keyer);
    ASSERT_EQ(keyer->MatteAdjust(TRUE), S_OK);
    ASSERT_EQ(keyer->SpillAdjust(FALSE), S_OK);
    ASSERT_EQ(keyer->DetailAdjust(TRUE), S_OK);
    const KeyerSettings after = SettingsOf(*keyer);
    EXPECT_EQ(after.core, before.core + 25);
    EXPECT_EQ(after.spill, before.spill - 25);
    EXPECT_EQ(after.soft, before.soft + 25);
    for (int i = 0; i < 200; ++i)
        keyer->SpillAdjust(FALSE);
    EXPECT_EQ(SettingsOf(*keyer).spill, 0);
    EXPECT_EQ(keyer->SpillAdjust(FALSE), S_FALSE);

    // The skin stays opaque through the sponges; a wrong VARIANT is refused.
    keyer->MatteSponge(skinSample);
    keyer->SpillSponge(skinSample);
    keyer->RestoreDetail(skinSample);
    EXPECT_EQ(AlphaOf(*keyer, skin), 255);
    EXPECT_EQ(keyer->CleanBackground(Variant(LONG(3))), E_INVALIDARG);
}

TEST(ChromaKeyerSamples, TheSpillOptionsTravelInTheSettingsTextOnlyWhenSet)
{
    ComPtr<ChromaKeyer> keyer = MakeCom<ChromaKeyer>();
    std::string plain;
    keyer->GetSettings(&plain);
    EXPECT_EQ(plain.find("complement"), std::string::npos);
    EXPECT_EQ(keyer->SetSpillDefocus(101), E_INVALIDARG);
    ASSERT_EQ(keyer->SetSpillDefocus(40), S_OK);
    ASSERT_EQ(keyer->SetSpillComplement(TRUE), S_OK);
    const KeyerSettings s = SettingsOf(*keyer);
    EXPECT_TRUE(s.spillComplement);
    EXPECT_EQ(s.spillDefocus, 40);
    EXPECT_EQ(KeyerSettings::Parse(s.Format()), s);
}

namespace
{
// Fine tuning: (0, 0, 0) keeps the settings; each value moves its distance by a thousandth of
// the key's chroma per 0.001; the key colour itself keys to transparent, a skin colour stays.
TEST(ChromaKeyerFineTune, MovesTheSetupAndKeysTheSample)
{
    ComPtr<ChromaKeyer> keyer = MakeCom<ChromaKeyer>();
    const std::string text = "ChromaKeyer 1\nkey=28AA46\ncore=150\nsoft=300\nspill=300\n";
    keyer->SetSettings(text.c_str());
    std::string before;
    keyer->GetSettings(&before);
    Variant sample;
    sample.vt = VT_I4;
    sample.lVal = 0x46AA28; // the key colour as 0x00BBGGRR
    COLORREF colour = 0;
    float opacity = -1;
    ASSERT_EQ(keyer->FineTune(sample, 0, 0, 0, &colour, &opacity), S_OK);
    std::string after;
    keyer->GetSettings(&after);
    EXPECT_EQ(after, before);
    EXPECT_LT(opacity, 0.05f);

    sample.lVal = 0x8CACE0; // skin
    ASSERT_EQ(keyer->FineTune(sample, 0.5f, -0.1f, 0.2f, &colour, &opacity), S_OK);
    EXPECT_GT(opacity, 0.95f);
    const KeyerSettings moved = KeyerSettings::Parse((
        [&]
        {
            std::string s;
            keyer->GetSettings(&s);
            return s;
        })());
    EXPECT_EQ(moved.spill, 800);
    EXPECT_EQ(moved.core, 50);
    EXPECT_EQ(moved.soft, 500);

    Variant text16;
    text16.vt = VT_BSTR;
    EXPECT_EQ(keyer->FineTune(text16, 0, 0, 0, &colour, &opacity), E_INVALIDARG);
    EXPECT_EQ(keyer->FineTune(sample, 1.5f, 0, 0, &colour, &opacity), E_INVALIDARG);
    LONG mode = -1;
    ASSERT_EQ(keyer->GetSpillReplacement(&mode), S_OK);
    EXPECT_EQ(mode, 1);
    keyer->SetSpillComplement(TRUE);
    keyer->GetSpillReplacement(&mode);
    EXPECT_EQ(mode, 0);
}
} // namespace
