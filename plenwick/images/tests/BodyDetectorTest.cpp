// The body detector: the head and feet rows of a keyed silhouette, its two refusals, and a
// fully transparent picture that has no body.
#include "plenwick/images/BodyDetector.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{
// A 40 x 100 picture, transparent but for the opaque rows first..last.
QImage Silhouette(int first, int last)
{
    QImage image(40, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(10, 200, 30, 255));
    return image;
}
} // namespace

TEST(BodyDetectorTest, TheRowsOfAnOpaqueBandAreItsHeadAndFeet)
{
    std::unique_ptr<BodyDetector> detector(CreateBodyDetector());
    // 60 rows of weight w: the top threshold 0.45 w is reached at row 20, the bottom one of
    // 1.2 w needs rows 79 and 78.
    const BodyDetectorResult both = detector->Detect(Silhouette(20, 79), 3, 1);
    EXPECT_EQ(both.found, 3u);
    EXPECT_EQ(both.top, 20);
    EXPECT_EQ(both.bottom, 78);
    EXPECT_EQ(both.row3, -1);

    const BodyDetectorResult topOnly = detector->Detect(Silhouette(20, 79), 1, 1);
    EXPECT_EQ(topOnly.found, 1u);
    EXPECT_EQ(topOnly.bottom, -1);
    EXPECT_EQ(detector->Detect(Silhouette(20, 79), 0, 1).found, 0u);
}

TEST(BodyDetectorTest, AFullyTransparentPictureHasNoBody)
{
    std::unique_ptr<BodyDetector> detector(CreateBodyDetector());
    const BodyDetectorResult result = detector->Detect(Silhouette(1, 0), 3, 1);
    EXPECT_EQ(result.found, 0u);
    EXPECT_EQ(result.top, -1);
    EXPECT_EQ(result.bottom, -1);
}

TEST(BodyDetectorTest, WithoutAnAlphaChannelOrTheAlphaMethodItRefuses)
{
    std::unique_ptr<BodyDetector> detector(CreateBodyDetector());
    QImage rgb(10, 10, QImage::Format_RGB888);
    rgb.fill(Qt::white);
    try
    {
        detector->Detect(rgb, 3, 1);
        ADD_FAILURE();
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "BodyDetector image does not have an alpha channel");
    }
    try
    {
        detector->Detect(Silhouette(20, 79), 3, 0);
        ADD_FAILURE();
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "BodyDetector only works with alpha channel");
    }
}
