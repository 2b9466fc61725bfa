/*
 * Checks how crop and scale values are made, stepped and stored. MakeCropScale brings raw numbers
 * into the permitted range, Offset moves an existing value and refuses a step that leaves the
 * range, and WriteCropScale with ReadCropScale carry x, y and scale through an archive. The fit
 * flag and sizes travel beside these three numbers and are left alone by Offset and by reading.
 */
#include "shared/imaging/CropScale.h"

#include "shared/foundation/Archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
void ExpectCrop(const CropScale& cs, double x, double y, double scale)
{
    EXPECT_DOUBLE_EQ(cs.x, x);
    EXPECT_DOUBLE_EQ(cs.y, y);
    EXPECT_DOUBLE_EQ(cs.scale, scale);
}

TEST(CropScale, MakeRoundsToHundredthsOrClamps)
{
    const struct
    {
        double x, y, scale;
        double ex, ey, es;
    } cases[] = {
        {0.123, -0.456, 1.006, 0.12, -0.46, 1.01},
        {2, 0, 1, 1.5, 0, 1}, // out of range: the unrounded values clamped
        {0.123, 0, 9, 0.123, 0, 5},
        {0, 0, 1.005, 0, 0, 1.0}, // 1.005 is held just below 1.005
        {0, 0, 0.1, 0, 0, 0.15},
        {-1.504, 0, 1, -1.5, 0, 1}, // rounds into range
        {std::nan(""), 0, std::nan(""), 0, 0, 1},
    };
    // Rounding is judged for the triple as a whole: in the third case scale 9 is too large, so x
    // stays 0.123 instead of becoming 0.12, and only the scale is clamped to 5.
    for (const auto& c : cases)
    {
        const CropScale cs = MakeCropScale(c.x, c.y, c.scale);
        ExpectCrop(cs, c.ex, c.ey, c.es);
        EXPECT_FALSE(cs.fit);
        EXPECT_EQ(cs.fitWidth, 1);
        EXPECT_EQ(cs.fitHeight, 1);
    }
}

TEST(CropScale, FromValuesKeepsTheSizesAndSetsFit)
{
    const CropScale cs = CropScale::FromValues(0.111, 0.2, 2.0, 4, 5);
    ExpectCrop(cs, 0.11, 0.2, 2.0);
    EXPECT_TRUE(cs.fit);
    EXPECT_EQ(cs.fitWidth, 4);
    EXPECT_EQ(cs.fitHeight, 5);
}

TEST(CropScale, OffsetStepsOnlyWithinRange)
{
    CropScale cs = MakeCropScale(0.1, 0.2, 1.0);
    cs.fit = true;
    cs.fitWidth = 3;
    // x is 0.1 + 0.054 = 0.154, rounded to 0.15; y is 0.2 - 0.3; the scale is multiplied, not
    // added. The object itself changes and the result equals it.
    const CropScale after = cs.Offset(0.054, -0.3, 2.0);
    ExpectCrop(after, 0.15, -0.1, 2.0);
    ExpectCrop(cs, 0.15, -0.1, 2.0);
    EXPECT_TRUE(cs.fit);
    EXPECT_EQ(cs.fitWidth, 3);

    CropScale edge = MakeCropScale(0, 0, 5.0);
    edge.Offset(0.5, 0.5, 1.002); // 5.01: refused as a whole
    ExpectCrop(edge, 0, 0, 5.0);
    edge.Offset(1.6, 0, 1.0);
    ExpectCrop(edge, 0, 0, 5.0);
}

// Schema 0x0100, then x, y and scale as doubles.
TEST(CropScale, ArchiveFormIsByteExactAndRoundTrips)
{
    ArchiveMemory ar(4000);
    CropScale cs = MakeCropScale(0.25, -1.5, 2.0);
    WriteCropScale(ar, cs);
    std::vector<uint8_t> expected = {0x00, 0x01};
    for (double d : {0.25, -1.5, 2.0})
    {
        uint8_t b[8];
        std::memcpy(b, &d, 8);
        expected.insert(expected.end(), b, b + 8);
    }
    EXPECT_EQ(std::vector<uint8_t>(ar.Data(), ar.Data() + ar.Size()), expected);

    ar.Seek(0, 0);
    CropScale back;
    back.fit = true;
    back.fitHeight = 9;
    ReadCropScale(ar, back);
    ExpectCrop(back, 0.25, -1.5, 2.0);
    EXPECT_TRUE(back.fit); // not part of the record
    EXPECT_EQ(back.fitHeight, 9);

    expected[1] = 0x02;
    ArchiveMemory bad(expected.data(), static_cast<int>(expected.size()));
    EXPECT_THROW(ReadCropScale(bad, back), Archive::BadSchema);
    // 17 of the 26 bytes: the schema, x and seven bytes of y, so reading ends inside y.
    ArchiveMemory shortRecord(expected.data(), 17);
    expected[1] = 0x01;
    EXPECT_THROW(ReadCropScale(shortRecord, back), Archive::EndOfFile);
    ExpectCrop(back, 0.25, -1.5, 2.0);
}
} // namespace
