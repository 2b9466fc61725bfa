// The keyer object and keying engine bitmaps through it.
#include "platform/keyer/ChromaKeyer.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace jvxImage;

namespace
{
// Checks the keyer object on its own and the keying of engine bitmaps through it. Picture makes a
// flat colour bitmap and Portrait an uneven backing with a subject; AutoComputed runs a new keyer
// over such a picture and returns its settings, which later tests compare or apply. Settings pass
// between keyer, bitmap and test as text, so KeyerSettings::Parse and Format take part in many
// results. Tests that create the keyer by class id or key a bitmap call RegisterKeyerClasses
// first.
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
    // The default key 00B140 in COLORREF order, 0x00BBGGRR: red 00 ends up lowest and blue 40
    // highest.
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
    // The COLORREF 0x00332211 holds blue 33, green 22 and red 11, which the settings keep as
    // RRGGBB 112233.
    EXPECT_EQ(s.spillRgb, 0x112233);
    EXPECT_EQ(keyer->SetSpillSolidColor(0x01000000), E_INVALIDARG);
}

// A green backing with a brightness ramp and noise, a skin-coloured subject in the middle.
ComPtr<IBitmap> Portrait(int32_t w, int32_t h)
{
    PixelBuffer p;
    p.Allocate(w, h, PixelFormat::Bgr24);
    uint32_t noise = 77;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            // A fixed seed and unsigned wraparound give the same noise on each run, so the tests
            // on this picture repeat exactly.
            noise = noise * 1103515245u + 12345u;
            // The ramp runs from -10 to 9 over the height and the noise adds -4 to 4, so shade
            // stays within -14 to 13. Green then spans 147 to 201, and no channel wraps in its
            // byte.
            const int shade = 20 * y / h - 10 + int(noise >> 16) % 9 - 4;
            uint8_t* q = p.Row(y) + 3 * x;
            // The subject touches the bottom edge but leaves backing at the top and both sides.
            // The test that counts mask errors repeats these bounds as numbers for 200 x 160, so
            // change both together.
            const bool subject = x > w / 4 && x < 3 * w / 4 && y > h / 4;
            q[0] = subject ? 140 : uint8_t(70 + shade);
            q[1] = subject ? 170 : uint8_t(175 + 2 * shade);
            q[2] = subject ? 215 : uint8_t(35 + shade);
        }
    ComPtr<Bitmap> bitmap = MakeCom<Bitmap>();
    bitmap->Assign(std::move(p), -1, false, {});
    return ComPtr<IBitmap>(bitmap.Get());
}

KeyerSettings AutoComputed(IBitmap* picture, float foreground, float background)
{
    // A new keyer for each call, so no earlier settings influence the result.
    ComPtr<IChromaKeyer> keyer = MakeCom<ChromaKeyer>();
    EXPECT_EQ(keyer->AutoCompute(picture, foreground, background), S_OK);
    std::string text;
    keyer->GetSettings(&text);
    return KeyerSettings::Parse(text);
}

TEST(ChromaKeyer, AutoComputeFindsTheBackingColour)
{
    ComPtr<IChromaKeyer> keyer = MakeCom<ChromaKeyer>();
    // Blue 230, green 60 and red 20 are E6, 3C and 14 in hexadecimal, hence 143CE6.
    EXPECT_EQ(AutoComputed(Picture(40, 30, 230, 60, 20).Get(), 0, 0).keyRgb, 0x143CE6u);
    EXPECT_EQ(keyer->AutoCompute(Picture(4, 4, 128, 128, 128).Get(), 0, 0), S_FALSE);
    EXPECT_EQ(keyer->AutoCompute(nullptr, 0, 0), E_POINTER);
    // The palette's factors run from -0.5 to 0.5; beyond -1 to 1 is refused.
    EXPECT_EQ(keyer->AutoCompute(Picture(8, 8, 230, 60, 20).Get(), -1.5f, 0), E_INVALIDARG);
    EXPECT_EQ(keyer->AutoCompute(Picture(8, 8, 230, 60, 20).Get(), 0, NAN), E_INVALIDARG);
}

// With the factors at 0 (the palette's start) the whole uneven backing is keyed out and the
// subject stays opaque.
TEST(ChromaKeyer, AutoComputeAtItsStartKeysAnUnevenBackingAndKeepsTheSubject)
{
    RegisterKeyerClasses();
    ComPtr<IBitmap> picture = Portrait(200, 160);
    const KeyerSettings settings = AutoComputed(picture.Get(), 0, 0);
    ASSERT_EQ(picture.As<IKeyerSettings>()->ApplyKeyerSettings(settings.Format().c_str()), S_OK);
    BitmapData data;
    picture->GetData(&data);
    ASSERT_TRUE(data.mask);
    int backingLeft = 0, subjectCut = 0;
    for (int32_t y = 0; y < 160; ++y)
        for (int32_t x = 0; x < 200; ++x)
        {
            const bool subject = x > 50 && x < 150 && y > 40;
            const BYTE alpha = data.mask[size_t(y) * 200 + x];
            backingLeft += !subject && alpha != 0;
            subjectCut += subject && alpha != 255;
        }
    EXPECT_EQ(backingLeft, 0);
    EXPECT_EQ(subjectCut, 0);
}

// A positive background factor takes out more backing (a wider core), a positive foreground
// factor keeps more of the subject (a narrower soft edge).
TEST(ChromaKeyer, AutoComputeFactorsMoveTheCoreAndTheSoftEdge)
{
    ComPtr<IBitmap> picture = Portrait(200, 160);
    const KeyerSettings start = AutoComputed(picture.Get(), 0, 0);
    // Each row gives the two factors, then the expected direction of core and soft. A 0 demands
    // that the value stays exactly as at the start; the size of a move is not checked.
    const struct
    {
        float foreground, background;
        int coreSign, softSign;
    } cases[] = {{0, 0.5f, 1, 0}, {0, -0.5f, -1, 0}, {0.5f, 0, 0, -1}, {-0.5f, 0, 0, 1}};
    for (const auto& c : cases)
    {
        const KeyerSettings moved = AutoComputed(picture.Get(), c.foreground, c.background);
        const auto sign = [](int v) { return (v > 0) - (v < 0); };
        EXPECT_EQ(sign(moved.core - start.core), c.coreSign) << c.foreground << " " << c.background;
        EXPECT_EQ(sign(moved.soft - start.soft), c.softSign) << c.foreground << " " << c.background;
        EXPECT_EQ(moved.keyRgb, start.keyRgb);
    }
}

TEST(ChromaKeyer, EngineBitmapsKeyThroughTheKeyer)
{
    RegisterKeyerClasses();
    // Exactly the default key 00B140, so distance and alpha are 0.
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
    // One rectangle over the left half of the picture, given as shape, left, top, right, bottom in
    // thousandths. Of the 8 columns the first four become 255; column 7 stays keyed.
    ASSERT_EQ(samples->ApplyKeyerSamples(" 0 0 0 500 1000", "", 0.0f), S_OK);
    green->GetData(&data);
    EXPECT_EQ(data.mask[0], 255);
    EXPECT_EQ(data.mask[7], 0);
    ComPtr<IBitmap> red = Picture(4, 4, 20, 30, 220);
    ASSERT_EQ(red.As<IKeyerSettings>()->ApplyKeyerSettings("ChromaKeyer 1\n"), S_OK);
    red->GetData(&data);
    // This red lies about 2100 thousandths from the default key, far past the soft edge's end at
    // 850.
    EXPECT_EQ(data.mask[5], 255);
}
} // namespace
