// Keying: a generated green-screen picture keys to the expected matte within a tolerance, spill
// is taken out of the edge, and protect and garbage areas override the matte.
#include "platform/keyer/MatteKeyer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace jvxImage;

namespace
{
// A green backing with a little noise, a skin-coloured disc of radius 30 in the middle, and a
// ring between radius 30 and 34 where disc and backing mix half and half.
struct GreenScreen
{
    static constexpr int32_t W = 120, H = 90;
    PixelBuffer picture;
    std::vector<int> region; // 0 backing, 1 ring, 2 foreground

    GreenScreen()
    {
        picture.Allocate(W, H, PixelFormat::Bgr24);
        region.resize(W * H);
        uint32_t state = 7; // start value of a small linear congruential generator
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
            {
                state = state * 1664525u + 1013904223u;
                int noise = int(state >> 28) - 8;
                double d = std::hypot(x - W / 2.0, y - H / 2.0);
                int bg[3] = {64 + noise, 177 + noise, 0 + std::abs(noise)};
                int fg[3] = {120, 150, 220};
                int k = d < 30 ? 2 : d < 34 ? 1 : 0;
                region[size_t(y * W + x)] = k;
                uint8_t* p = picture.Row(y) + 3 * x;
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = uint8_t(std::clamp(k == 2   ? fg[ch]
                                               : k == 1 ? (fg[ch] + bg[ch]) / 2
                                                        : bg[ch],
                                               0, 255));
            }
    }
};

TEST(MatteKeyer, GreenScreenKeysToTheExpectedMatte)
{
    for (int algorithm : {0, 1, 2})
    {
        GreenScreen g;
        KeyerSettings s;
        s.algorithm = algorithm;
        ASSERT_EQ(MatteKeyer(s).Apply(g.picture), S_OK);
        ASSERT_EQ(g.picture.mask.size(), g.region.size());
        int counts[3] = {}, good[3] = {};
        for (size_t i = 0; i < g.region.size(); ++i)
        {
            int k = g.region[i];
            uint8_t a = g.picture.mask[i];
            ++counts[k];
            good[k] += k == 0 ? a <= 8 : k == 2 ? a >= 247 : (a > 20 && a < 250);
        }
        EXPECT_GE(good[0], counts[0] * 99 / 100) << "backing, algorithm " << algorithm;
        EXPECT_GE(good[2], counts[2] * 99 / 100) << "foreground, algorithm " << algorithm;
        EXPECT_GE(good[1], counts[1] * 90 / 100) << "ring, algorithm " << algorithm;
    }
}

TEST(MatteKeyer, SpillIsTakenOutOfTheEdgeOnly)
{
    GreenScreen g;
    PixelBuffer before = g.picture;
    KeyerSettings s;
    ASSERT_EQ(MatteKeyer(s).Apply(g.picture), S_OK);
    int64_t greenBefore = 0, greenAfter = 0;
    for (int32_t y = 0; y < GreenScreen::H; ++y)
        for (int32_t x = 0; x < GreenScreen::W; ++x)
        {
            int k = g.region[size_t(y * GreenScreen::W + x)];
            const uint8_t* a = before.Row(y) + 3 * x;
            const uint8_t* b = g.picture.Row(y) + 3 * x;
            if (k == 1)
            {
                greenBefore += a[1] - std::max(a[0], a[2]);
                greenAfter += b[1] - std::max(b[0], b[2]);
            }
            if (k == 2)
            {
                ASSERT_EQ(std::memcmp(a, b, 3), 0) << "foreground changed at " << x << "," << y;
            }
        }
    EXPECT_LT(greenAfter, greenBefore / 2);
    // Without spill strength the pixels stay as they were.
    GreenScreen h;
    s.spillStrength = 0;
    ASSERT_EQ(MatteKeyer(s).Apply(h.picture), S_OK);
    EXPECT_EQ(h.picture.pixels, before.pixels);
}

TEST(MatteKeyer, BlueKeyAndTheDistanceScale)
{
    KeyerSettings s;
    s.keyRgb = 0x1040E0;
    s.core = 200;
    s.soft = 250;
    MatteKeyer k(s);
    EXPECT_EQ(k.Distance(0xE0, 0x40, 0x10), 0);
    EXPECT_NEAR(k.Distance(128, 128, 128), 1000, 2); // grey is one key chroma away
    EXPECT_EQ(k.Alpha(200), 0);
    EXPECT_EQ(k.Alpha(450), 255);
    EXPECT_GT(k.Alpha(325), 0);
    EXPECT_LT(k.Alpha(325), 255);
}

TEST(MatteKeyer, ParseAreasTakesGroupsOfFiveAndStopsAtBadOnes)
{
    struct
    {
        const char* text;
        size_t count;
    } cases[] = {
        {"", 0},
        {" 0 10 20 300 400", 1},
        {" 0 10 20 300 400 1 -5 0 1000 1000", 2},
        {"0 1 2 3 4\r\n1\t5 6 7 8 0 1", 2},   // incomplete last group
        {"0 1 2 3 4 2 1 2 3 4 0 1 2 3 4", 1}, // shape 2 ends the list
        {"0 1 2 x 4", 0},
        {"0 1 2 99999999999 4", 0},
        {"0 1 2 3 4x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatteKeyer::ParseAreas(c.text).size(), c.count) << c.text;
    std::vector<KeyerArea> a = MatteKeyer::ParseAreas(" 1 -5 0 1000 999");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].shape, 1);
    EXPECT_EQ(a[0].left, -5);
    EXPECT_EQ(a[0].bottom, 999);
}

TEST(MatteKeyer, ProtectAndGarbageAreasOverrideTheMatte)
{
    PixelBuffer p;
    ASSERT_EQ(p.Allocate(100, 100, PixelFormat::Bgr24), S_OK);
    p.mask.assign(100 * 100, 128);
    std::vector<KeyerArea> protect = {{0, 0, 0, 500, 1000}};    // left half
    std::vector<KeyerArea> garbage = {{1, 400, 400, 600, 600}}; // small disc in the middle
    ASSERT_EQ(MatteKeyer::ApplyAreas(p, protect, garbage, 0.0), S_OK);
    EXPECT_EQ(p.mask[10 * 100 + 10], 255);
    EXPECT_EQ(p.mask[10 * 100 + 90], 128);
    EXPECT_EQ(p.mask[50 * 100 + 50], 0);   // garbage wins inside the protect area too
    EXPECT_EQ(p.mask[41 * 100 + 58], 128); // the corner of the disc's box is outside it
    // Areas drawn before a quarter turn follow it: the left half becomes the top half.
    PixelBuffer q;
    ASSERT_EQ(q.Allocate(100, 100, PixelFormat::Bgr24), S_OK);
    q.mask.assign(100 * 100, 128);
    ASSERT_EQ(MatteKeyer::ApplyAreas(q, protect, {}, 0.25 - 1.0), S_OK);
    EXPECT_EQ(q.mask[10 * 100 + 50], 255);
    EXPECT_EQ(q.mask[90 * 100 + 50], 128);
    EXPECT_EQ(MatteKeyer::ApplyAreas(q, protect, {}, NAN), E_INVALIDARG);
}
} // namespace
