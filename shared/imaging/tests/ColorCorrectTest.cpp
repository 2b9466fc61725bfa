/*
 * Checks the colour correction settings from their integer fields to the factors, lookup tables
 * and archive records made from them, together with the tone curve. The fields are small integers
 * with fixed ranges, while records hold floats, so much of the work is to show that the conversion
 * loses nothing and that wild floats end up inside the ranges. Records are built byte by byte with
 * PutFloat and compared or fed to the reader. The tables are checked at levels where the expected
 * value can be worked out by hand.
 */
#include "shared/imaging/ColorCorrect.h"

#include "shared/foundation/Archive.h"
#include "shared/imaging/ToneCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
std::vector<uint8_t> Bytes(const ArchiveMemory& ar)
{
    return {ar.Data(), ar.Data() + ar.Size()};
}

// Appends the four bytes of `f` in the machine's own order, without rounding, so records are
// compared bit for bit.
void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    out.insert(out.end(), b, b + 4);
}

TEST(ColorCorrect, SetRefusesOutOfRangeAndSetClampedClamps)
{
    ColorCorrect cc;
    EXPECT_TRUE(cc.Set(40, -40, 1, -1, 20, 40));
    EXPECT_EQ(cc, (ColorCorrect{40, -40, 1, -1, 20, 40}));
    // Each row has one field a single step outside its range: -40 to 40 for the first four fields,
    // -20 to 20 for contrast and -20 to 40 for saturation.
    const int bad[][6] = {{41, 0, 0, 0, 0, 0},  {0, -41, 0, 0, 0, 0}, {0, 0, 0, 0, 21, 0},
                          {0, 0, 0, 0, -21, 0}, {0, 0, 0, 0, 0, 41},  {0, 0, 0, 0, 0, -21}};
    for (const auto& v : bad)
    {
        EXPECT_FALSE(cc.Set(v[0], v[1], v[2], v[3], v[4], v[5]));
        // A refused call changes nothing, not even the fields that were in range.
        EXPECT_EQ(cc, (ColorCorrect{40, -40, 1, -1, 20, 40}));
    }
    cc.SetClamped(100, -100, 3, 0, -99, -99);
    EXPECT_EQ(cc, (ColorCorrect{40, -40, 3, 0, -20, -20}));
}

TEST(ColorCorrect, FactorsOfTheFields)
{
    // Above zero a step adds 1/20, so 20 gives 2 and 40 gives 3. Below zero it takes away only
    // 1/80, so -40 gives 0.5 and -1 gives 0.9875.
    EXPECT_FLOAT_EQ(BalanceFactor(40), 3.0f);
    EXPECT_FLOAT_EQ(BalanceFactor(20), 2.0f);
    EXPECT_FLOAT_EQ(BalanceFactor(0), 1.0f);
    EXPECT_FLOAT_EQ(BalanceFactor(-40), 0.5f);
    EXPECT_FLOAT_EQ(BalanceFactor(-1), 0.9875f);

    // Red 40 counts half for red itself, which gives 20 and a factor of 2. It counts a quarter
    // against green and blue, which gives -10 and 0.875. Contrast and saturation change by 0.02 a
    // step, so -10 is -0.2 and 20 is 0.4.
    ColorCorrect cc{40, 0, 0, 20, -10, 20};
    const ColorCorrect::Factors f = cc.GetFactors();
    EXPECT_FLOAT_EQ(f.red, BalanceFactor(20.0f));    // 40 * 0.5
    EXPECT_FLOAT_EQ(f.green, BalanceFactor(-10.0f)); // -40 * 0.25
    EXPECT_FLOAT_EQ(f.blue, BalanceFactor(-10.0f));
    EXPECT_FLOAT_EQ(f.intensity, 2.0f);
    EXPECT_FLOAT_EQ(f.contrast, -0.2f);
    EXPECT_FLOAT_EQ(f.saturation, 0.4f);
    EXPECT_FLOAT_EQ((ColorCorrect{0, 0, 0, 0, 0, -20}).SaturationFactor(), -0.4f);
}

TEST(ColorCorrect, FromFactorsInvertsAndClamps)
{
    ColorCorrect cc{5, 5, 5, 0, 0, 0};
    // Arguments are intensity, contrast and saturation. The three balance fields go from 5 to 0,
    // because these factors say nothing about them.
    cc.FromFactors(2.0f, 0.4f, -0.4f);
    EXPECT_EQ(cc, (ColorCorrect{0, 0, 0, 20, 20, -20}));
    cc.FromFactors(0.5f, -0.02f, 0.02f);
    EXPECT_EQ(cc, (ColorCorrect{0, 0, 0, -40, -1, 1}));
    // Factors beyond the range stop at its ends, and NaN becomes 0.
    cc.FromFactors(10.0f, 5.0f, std::nanf(""));
    EXPECT_EQ(cc, (ColorCorrect{0, 0, 0, 40, 20, 0}));
}

TEST(ToneCurve, IdentityAndGammaLevels)
{
    std::array<uint8_t, 256> t;
    BuildToneCurve(ToneCurve{}, t);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], i);

    // The values follow 255 * (i / 255) ^ (1 / gamma), rounded to nearest. For gamma 2 and level
    // 64 that is 255 * 0.501 = 127.75, so 128; for gamma 0.5 it is 64 * 64 / 255 = 16.06, so 16.
    const struct
    {
        float gamma;
        int at64, at128, at192;
    } cases[] = {{2.0f, 128, 181, 221}, {0.5f, 16, 64, 145}};
    for (const auto& c : cases)
    {
        ToneCurve curve;
        // The curve has three gammas; setting them equal gives one power function over all levels.
        curve.gammaMid = curve.gammaStart = curve.gammaEnd = c.gamma;
        BuildToneCurve(curve, t);
        EXPECT_EQ(t[64], c.at64) << c.gamma;
        EXPECT_EQ(t[128], c.at128) << c.gamma;
        EXPECT_EQ(t[192], c.at192) << c.gamma;
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[255], 255);
    }
}

TEST(ToneCurve, DegenerateRampsStayFinite)
{
    std::array<uint8_t, 256> t;
    ToneCurve flat;
    // Start and end are equal, so a plain division by the length of the ramp would be a division
    // by zero.
    flat.start = flat.end = 100; // a one-level ramp
    flat.offset = 300;           // pushes every level past 255
    BuildToneCurve(flat, t);
    EXPECT_EQ(t[0], 255);
    ToneCurve zero;
    // A gamma of 0 has no reciprocal, and low lies above high here. The offset of -400 must then
    // clamp to 0 instead of wrapping around in a byte.
    zero.gammaMid = zero.gammaStart = zero.gammaEnd = 0.0f;
    zero.low = 200;
    zero.high = 10;
    zero.offset = -400;
    BuildToneCurve(zero, t);
    EXPECT_EQ(t[128], 0);
}

TEST(ColorCorrect, TablesOfContrast)
{
    // The table is four slices of 256 entries: a common one that carries contrast, then red, green
    // and blue.
    const ColorCorrect::Tables neutral = ColorCorrect{}.BuildTables();
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(neutral[k * 256 + i], i);

    const ColorCorrect::Tables up = ColorCorrect{0, 0, 0, 0, 20, 0}.BuildTables();
    // At contrast 20 the ramp runs from 51 to 204, a fifth of 255 in from each end. Contrast -20
    // turns this round: the output, not the input, is confined to 51 to 204.
    for (int i = 0; i <= 51; ++i)
        EXPECT_EQ(up[i], 0) << i;
    for (int i = 204; i <= 255; ++i)
        EXPECT_EQ(up[i], 255) << i;
    EXPECT_EQ(up[256 + 100], 100); // the colour slices stay neutral

    const ColorCorrect::Tables down = ColorCorrect{0, 0, 0, 0, -20, 0}.BuildTables();
    EXPECT_EQ(down[0], 51);
    EXPECT_EQ(down[255], 204);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(down[i] >= 51 && down[i] <= 204) << i;

    const ColorCorrect::Tables red = ColorCorrect{40, 0, 0, 0, 0, 0}.BuildTables();
    EXPECT_GT(red[256 + 128], 128); // red raised
    EXPECT_LT(red[512 + 128], 128); // green and blue lowered against it
    EXPECT_EQ(red[512 + 128], red[768 + 128]);
}

// Schema word, then balance factors of the raw fields, contrast and (schema 2) saturation.
TEST(ColorCorrect, ArchiveFormIsByteExact)
{
    ArchiveMemory ar(4000);
    // Saturation is 0, which selects the shorter schema 1. The factors are those of the single
    // fields: blue 40 is stored as 3, whereas GetFactors, which mixes the colours, would halve it
    // first.
    WriteColorCorrect(ar, ColorCorrect{-1, 0, 40, 20, 20, 0});
    std::vector<uint8_t> expected = {0x00, 0x01}; // schema 0x0100: no saturation
    PutFloat(expected, 0.9875f);                  // red -1
    PutFloat(expected, 1.0f);                     // green 0
    PutFloat(expected, 3.0f);                     // blue 40
    PutFloat(expected, 2.0f);                     // intensity 20
    PutFloat(expected, 0.4f);                     // contrast 20
    EXPECT_EQ(Bytes(ar), expected);

    ArchiveMemory withSat(4000);
    WriteColorCorrect(withSat, ColorCorrect{0, 0, 0, 0, 0, -1});
    std::vector<uint8_t> expected2 = {0x00, 0x02}; // schema 0x0200
    for (int i = 0; i < 4; ++i)
        PutFloat(expected2, 1.0f);
    PutFloat(expected2, 0.0f);
    // The value is about -0.02, but the literal could differ from the computed float in the last
    // bit, and the comparison is by bytes.
    PutFloat(expected2, -1.0f / -20.0f * -0.4f); // saturation -1, in the record's float arithmetic
    EXPECT_EQ(Bytes(withSat), expected2);
}

TEST(ColorCorrect, EveryValueOfEachRangeSurvivesTheArchive)
{
    for (int field = 0; field < 6; ++field)
    {
        // The ranges in one line: -40 to 40 for fields 0 to 3, -20 to 20 for contrast and -20 to
        // 40 for saturation, 426 values in all.
        const int lo = field < 4 ? -40 : -20, hi = field == 4 ? 20 : 40;
        for (int v = lo; v <= hi; ++v)
        {
            int values[6] = {};
            values[field] = v;
            ColorCorrect cc;
            ASSERT_TRUE(cc.Set(values[0], values[1], values[2], values[3], values[4], values[5]));
            ArchiveMemory ar(4000);
            WriteColorCorrect(ar, cc);
            ar.Seek(0, 0);
            ColorCorrect back;
            ReadColorCorrect(ar, back);
            // A float cannot hold factors such as 0.9875 exactly, so the reader has to round to
            // the nearest step; cutting off could turn -1 into 0.
            ASSERT_EQ(back, cc) << "field " << field << " value " << v;
        }
    }
}

TEST(ColorCorrect, ReadingSchemas)
{
    // Schema 1 keeps the caller's saturation; 0x0105 is major 1.
    std::vector<uint8_t> v1 = {0x05, 0x01};
    for (int i = 0; i < 4; ++i)
        PutFloat(v1, 1.0f); // neutral balance and intensity
    PutFloat(v1, 0.0f);     // neutral contrast
    ArchiveMemory a1(v1.data(), static_cast<int>(v1.size()));
    // The fields start at 1, so the zeros expected below show that they were really overwritten,
    // and the 7 shows that saturation was not.
    ColorCorrect cc{1, 1, 1, 1, 1, 7};
    ReadColorCorrect(a1, cc);
    EXPECT_EQ(cc, (ColorCorrect{0, 0, 0, 0, 0, 7}));

    // Factors from a corrupt file cannot leave the ranges.
    std::vector<uint8_t> wild = {0x00, 0x02};
    PutFloat(wild, 1e30f);
    PutFloat(wild, -1e30f);
    PutFloat(wild, std::nanf(""));
    PutFloat(wild, 1.0f);
    PutFloat(wild, 1e9f);
    PutFloat(wild, -1e9f);
    ArchiveMemory a2(wild.data(), static_cast<int>(wild.size()));
    ReadColorCorrect(a2, cc);
    // In the order of the record: red and green stop at 40 and -40, the NaN for blue becomes 0,
    // the neutral intensity is 0, and contrast and saturation stop at 20 and -20.
    EXPECT_EQ(cc, (ColorCorrect{40, -40, 0, 0, 20, -20}));

    std::vector<uint8_t> bad = {0x00, 0x03, 0, 0, 0, 0};
    ArchiveMemory a3(bad.data(), static_cast<int>(bad.size()));
    EXPECT_THROW(ReadColorCorrect(a3, cc), Archive::BadSchema);

    // One complete float, 1.0, and then two bytes of the next, so the record ends in the middle of
    // a value.
    std::vector<uint8_t> shortRecord = {0x00, 0x02, 0, 0, 0x80, 0x3F, 0, 0};
    ArchiveMemory a4(shortRecord.data(), static_cast<int>(shortRecord.size()));
    EXPECT_THROW(ReadColorCorrect(a4, cc), Archive::EndOfFile);
}
} // namespace
