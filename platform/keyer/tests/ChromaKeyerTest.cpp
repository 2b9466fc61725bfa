// The keyer object and keying engine bitmaps through it.
#include "platform/keyer/ChromaKeyer.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

using namespace jvxImage;

namespace
{
ComPtr<IBitmap> Picture(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r)
{
    PixelBuffer p;
    p.Allocate(w, h, PixelFormat::Bgr24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            uint8_t* q = p.Row(y) + 3 * x;
            q[0] = b, q[1] = g, q[2] = r;
        }
    ComPtr<Bitmap> bitmap = MakeCom<Bitmap>();
    bitmap->Assign(std::move(p), -1, false, {});
    return ComPtr<IBitmap>(bitmap.Get());
}

TEST(ChromaKeyer, IsCreatedByClassAndGivesTheBackgroundColour)
{
    RegisterKeyerClasses();
    ComPtr<IChromaKeyer2> keyer;
    ASSERT_EQ(CoCreateInstance(CLSID_ChromaKeyer, nullptr, CLSCTX_ALL, IChromaKeyer2::iid,
                               keyer.ReleaseAndGetVoidAddress()),
              S_OK);
    EXPECT_EQ(OleRun(keyer.Get()), S_OK);
    COLORREF colour = 0;
    ASSERT_EQ(keyer->GetBackgroundColor(&colour), S_OK);
    EXPECT_EQ(colour, 0x0040B100u);
    EXPECT_EQ(keyer->LoadSettings("ChromaKeyer 1\nkey=0020FF\n"), S_OK);
    ASSERT_EQ(keyer->GetBackgroundColor(&colour), S_OK);
    EXPECT_EQ(colour, 0x00FF2000u);
    // A bad text gives the defaults, reported as S_FALSE.
    EXPECT_EQ(keyer->LoadSettings("not a settings text"), S_FALSE);
    ASSERT_EQ(keyer->GetBackgroundColor(&colour), S_OK);
    EXPECT_EQ(colour, 0x0040B100u);
    EXPECT_EQ(keyer->LoadSettings(nullptr), S_FALSE);
    EXPECT_EQ(keyer->GetBackgroundColor(nullptr), E_POINTER);
}

TEST(ChromaKeyer, SettingsOperationsChangeTheText)
{
    ComPtr<IChromaKeyer> keyer = MakeCom<ChromaKeyer>();
    EXPECT_EQ(keyer->SetAlgorithm(3), E_INVALIDARG);
    ASSERT_EQ(keyer->SetAlgorithm(0), S_OK);
    ASSERT_EQ(keyer->SetSpillSolidColor(0x00332211), S_OK);
    std::string text;
    ASSERT_EQ(keyer->GetSettings(&text), S_OK);
    KeyerSettings s = KeyerSettings::Parse(text);
    EXPECT_EQ(s.algorithm, 0);
    EXPECT_EQ(s.spillRgb, 0x112233);
    EXPECT_EQ(keyer->SetSpillSolidColor(0x01000000), E_INVALIDARG);
}

TEST(ChromaKeyer, AutoComputeFindsTheBackingColour)
{
    ComPtr<IChromaKeyer> keyer = MakeCom<ChromaKeyer>();
    ComPtr<IBitmap> blue = Picture(40, 30, 230, 60, 20);
    ASSERT_EQ(keyer->AutoCompute(blue.Get(), 0.1f, 0.3f), S_OK);
    std::string text;
    keyer->GetSettings(&text);
    KeyerSettings s = KeyerSettings::Parse(text);
    EXPECT_EQ(s.keyRgb, 0x143CE6u);
    EXPECT_EQ(s.core, 100);
    EXPECT_EQ(s.soft, 300);
    EXPECT_EQ(keyer->AutoCompute(Picture(4, 4, 128, 128, 128).Get(), 0.1f, 0.3f), S_FALSE);
    EXPECT_EQ(keyer->AutoCompute(nullptr, 0.1f, 0.3f), E_POINTER);
    EXPECT_EQ(keyer->AutoCompute(blue.Get(), -1.0f, 0.3f), E_INVALIDARG);
}

TEST(ChromaKeyer, EngineBitmapsKeyThroughTheKeyer)
{
    RegisterKeyerClasses();
    ComPtr<IBitmap> green = Picture(8, 8, 64, 177, 0);
    ComPtr<IKeyerSettings> settings = green.As<IKeyerSettings>();
    ASSERT_TRUE(settings);
    ASSERT_EQ(settings->ApplyKeyerSettings(""), S_OK); // empty text: the default green key
    BitmapData data;
    green->GetData(&data);
    ASSERT_TRUE(data.mask);
    EXPECT_EQ(data.mask[0], 0);
    ComPtr<IKeyerSamples> samples = green.As<IKeyerSamples>();
    ASSERT_TRUE(samples);
    ASSERT_EQ(samples->ApplyKeyerSamples(" 0 0 0 500 1000", "", 0.0f), S_OK);
    green->GetData(&data);
    EXPECT_EQ(data.mask[0], 255);
    EXPECT_EQ(data.mask[7], 0);
    ComPtr<IBitmap> red = Picture(4, 4, 20, 30, 220);
    ASSERT_EQ(red.As<IKeyerSettings>()->ApplyKeyerSettings("ChromaKeyer 1\n"), S_OK);
    red->GetData(&data);
    EXPECT_EQ(data.mask[5], 255);
}
} // namespace
