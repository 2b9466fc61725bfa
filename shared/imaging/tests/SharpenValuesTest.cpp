#include "shared/imaging/SharpenValues.h"

#include "shared/foundation/Archive.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Marker 42, schema 0x0100, on, kernel, strength.
TEST(SharpenValues, ArchiveFormIsByteExactAndRoundTrips)
{
    SharpenValues v;
    EXPECT_FALSE(v.on);
    EXPECT_EQ(v.kernel, 3);
    EXPECT_EQ(v.strength, 100);
    v.on = true;
    v.kernel = 7;
    v.strength = 260;
    ArchiveMemory ar(4000);
    v.Write(ar);
    EXPECT_EQ(std::vector<uint8_t>(ar.Data(), ar.Data() + ar.Size()),
              (std::vector<uint8_t>{42, 0x00, 0x01, 0x01, 0x07, 0x00, 0x04, 0x01}));
    ar.Seek(0, 0);
    SharpenValues back;
    back.Read(ar);
    EXPECT_EQ(back, v);
}

TEST(SharpenValues, BadMarkerSchemaOrLengthIsRefused)
{
    const struct
    {
        std::vector<uint8_t> bytes;
        bool badSchema;
    } cases[] = {
        {{41, 0x00, 0x01, 0x01, 0x03, 0x00, 0x32, 0x00}, true},
        {{42, 0x00, 0x02, 0x01, 0x03, 0x00, 0x32, 0x00}, true},
        {{42, 0x00, 0x01, 0x01, 0x03, 0x00, 0x32}, false},
        {{42, 0x00}, false},
    };
    for (auto c : cases)
    {
        ArchiveMemory ar(c.bytes.data(), static_cast<int>(c.bytes.size()));
        SharpenValues v;
        if (c.badSchema)
            EXPECT_THROW(v.Read(ar), Archive::BadSchema);
        else
            EXPECT_THROW(v.Read(ar), Archive::EndOfFile);
        EXPECT_EQ(v, SharpenValues());
    }
    // Values are taken as they are.
    std::vector<uint8_t> odd = {42, 0x07, 0x01, 0x09, 0x04, 0x00, 0xFF, 0xFF};
    ArchiveMemory ar(odd.data(), static_cast<int>(odd.size()));
    SharpenValues v;
    v.Read(ar);
    EXPECT_TRUE(v.on);
    EXPECT_EQ(v.kernel, 4);
    EXPECT_EQ(v.strength, -1);
}

TEST(SharpenValues, SectionName)
{
    EXPECT_EQ(SharpenValuesSection(QStringLiteral("ImportFromDisk")), QStringLiteral("Sharpen\\ImportFromDisk"));
}
} // namespace
