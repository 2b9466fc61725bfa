// The blend of a picture's mask over a white ground: black keeps the picture, white shows the
// ground, grey mixes the two, and only the mask's rectangle (placed by the picture's origin)
// takes part.
#include "shared/controls/CellPaint.h"

#include <gtest/gtest.h>

namespace
{
TEST(CellPaintTest, AMaskBlendsThePictureOverAWhiteGroundInsideItsRectangle)
{
    QImage picture(4, 1, QImage::Format_RGB32);
    picture.fill(qRgb(40, 100, 200));
    QImage mask(3, 1, QImage::Format_RGB32);
    mask.setPixel(0, 0, qRgb(0, 0, 0));
    mask.setPixel(1, 0, qRgb(255, 255, 255));
    mask.setPixel(2, 0, qRgb(128, 128, 128));
    // The picture stands at x = 10; the mask covers its first three pixels.
    BlendMaskOverWhite(picture, QPoint(10, 5), mask, QRect(10, 5, 3, 1));
    const auto& t = MultiplicationTable();
    const auto grey = [&t](int c) { return std::min(255, t[128][255] + t[127][c]); };
    EXPECT_EQ(picture.pixel(0, 0), qRgb(40, 100, 200));
    EXPECT_EQ(picture.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(2, 0), qRgb(grey(40), grey(100), grey(200)));
    EXPECT_EQ(picture.pixel(3, 0), qRgb(255, 255, 255)) << "outside the mask the ground shows";
}
} // namespace
