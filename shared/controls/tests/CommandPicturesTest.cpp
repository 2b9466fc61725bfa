// The pictures of the Match mode's move and slide buttons: drawn matches carried along a strip
// of pictures, never the theme's navigation arrows (which read as "go to the first picture").
#include "shared/controls/CommandPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr UINT MoveRight = 33708;
constexpr UINT MoveLeft = 33709;
constexpr UINT SlideRight = 33710;
constexpr UINT SlideLeft = 33711;

TEST(CommandPictures, MovesAndSlidesAreNeverTheThemesNavigationArrows)
{
    for (UINT id : {MoveRight, MoveLeft, SlideRight, SlideLeft})
    {
        const CommandPicture picture = CommandPictureOf(id);
        ASSERT_NE(picture, CommandPicture::None) << id;
        EXPECT_EQ(CommandThemeIconName(picture), nullptr) << id;
    }
}

// The share of pixels whose colours differ by more than the antialiasing's rounding.
double Differing(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            differing += d > 48 ? 1 : 0;
        }
    return double(differing) / (a.width() * a.height());
}

TEST(CommandPictures, TheLeftPicturesMirrorTheRightOnesAndASlideDiffersFromAMove)
{
    for (const auto& [right, left] : {std::pair{MoveRight, MoveLeft}, std::pair{SlideRight, SlideLeft}})
    {
        const QImage r = DrawCommandPicture(CommandPictureOf(right), 32);
        const QImage l = DrawCommandPicture(CommandPictureOf(left), 32);
        EXPECT_LT(Differing(r.mirrored(true, false), l), 0.02) << right;
        EXPECT_GT(Differing(r, l), 0.05) << right;
        // Something is drawn in the strip of pictures along the top and under it.
        int top = 0, bottom = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                (y < 14 ? top : bottom) += qAlpha(r.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(top, 100) << right;
        EXPECT_GT(bottom, 50) << right;
    }
    EXPECT_GT(Differing(DrawCommandPicture(CommandPictureOf(MoveRight), 32),
                        DrawCommandPicture(CommandPictureOf(SlideRight), 32)),
              0.02);
}
} // namespace
