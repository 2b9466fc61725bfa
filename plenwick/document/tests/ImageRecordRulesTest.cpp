// The trim of an image type becomes an image's fit only while it is on, and keeps the rest of
// the crop.
#include "plenwick/document/ImageRecordRules.h"

#include <gtest/gtest.h>

TEST(ImageRecordRules, TheTypeTrimBecomesTheFitOnlyWhileOn)
{
    CropScale own;
    own.x = 0.25;
    own.scale = 1.5;
    AspectRatios ratios;
    ratios.trimWidth = 5;
    ratios.trimHeight = 7;

    const CropScale off = WithTypeTrim(own, ratios);
    EXPECT_FALSE(off.fit);
    EXPECT_EQ(off.fitWidth, own.fitWidth);

    ratios.trim = true;
    const CropScale on = WithTypeTrim(own, ratios);
    EXPECT_TRUE(on.fit);
    EXPECT_EQ(on.fitWidth, 5);
    EXPECT_EQ(on.fitHeight, 7);
    EXPECT_DOUBLE_EQ(on.x, 0.25);
    EXPECT_DOUBLE_EQ(on.scale, 1.5);
}
