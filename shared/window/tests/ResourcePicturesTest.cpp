// The program's PNG icons and static bitmaps from its resources (tests/data/Pictures.qrc).
#include "shared/window/ResourcePictures.h"

#include "platform/win/Color.h"
#include "shared/window/SystemInfo.h"
#include "shared/window/WinDefs.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace
{
// Looks up icons and bitmaps by resource name and compares single pixels with known colours. The
// icon cases share one parameterised body, while the bitmap tests load one four-pixel-wide picture
// plain, then with its greys mapped, then through a label. Expected system colours pass through
// Rgb because a COLORREF keeps red in its lowest byte and a QRgb keeps blue there, so the raw
// values can't be compared.
QRgb Rgb(COLORREF colour)
{
    return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

struct IconCase
{
    const char* name;
    bool found;
};

class PngIcons : public ::testing::TestWithParam<IconCase>
{
};

TEST_P(PngIcons, ComeFromThePngResourcesWithoutRegardToCase)
{
    const IconCase& c = GetParam();
    const QIcon icon = LoadPngIcon(QString::fromLatin1(c.name));
    EXPECT_EQ(!icon.isNull(), c.found) << c.name;
    // A null icon gives no pixel to sample, so the colour is read only for names that must be
    // found.
    if (c.found)
    {
        EXPECT_EQ(icon.pixmap(2, 2).toImage().pixel(0, 0), qRgb(255, 0, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, PngIcons,
                         ::testing::Values(IconCase{"ArrowUp", true}, IconCase{"arrowup", true},
                                           IconCase{"ARROWUP", true}, IconCase{"ArrowDown", false},
                                           IconCase{"Broken", false}, IconCase{"Empty", false},
                                           IconCase{"", false}));

TEST(StaticBitmaps, TheClassicGreysBecomeTheUsersThreeDColours)
{
    const QImage plain = LoadResourceBitmap(QStringLiteral("face"), false).toImage();
    // The width is asserted first because the pixel reads below need columns 0 to 3 to exist.
    ASSERT_EQ(plain.width(), 4);
    EXPECT_EQ(plain.pixel(0, 0), qRgb(128, 128, 128));

    const QImage mapped = LoadResourceBitmap(QStringLiteral("Face"), true).toImage();
    ASSERT_EQ(mapped.width(), 4);
    // Expected colours are read from the system at run time, so the test holds under any colour
    // scheme. The 128 grey seen in the plain load at column 0 must now be the shadow colour.
    EXPECT_EQ(mapped.pixel(0, 0), Rgb(GetSysColor(COLOR_3DSHADOW)));
    EXPECT_EQ(mapped.pixel(1, 0), Rgb(GetSysColor(COLOR_3DFACE)));
    EXPECT_EQ(mapped.pixel(2, 0), Rgb(GetSysColor(COLOR_3DLIGHT)));
    EXPECT_EQ(mapped.pixel(3, 0), qRgb(255, 0, 0)); // other colours stay
}

TEST(StaticBitmaps, ALabelShowsTheMappedBitmapOrKeepsItsText)
{
    QLabel label(QStringLiteral("Face"));
    ASSERT_TRUE(SetStaticBitmap(label, QStringLiteral("FACE")));
    ASSERT_FALSE(label.pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).toImage().pixel(1, 0), Rgb(GetSysColor(COLOR_3DFACE)));

    // The text equals the name looked up, and a failed lookup must leave it in place.
    QLabel missing(QStringLiteral("Nothing"));
    EXPECT_FALSE(SetStaticBitmap(missing, QStringLiteral("Nothing")));
    EXPECT_EQ(missing.text(), QStringLiteral("Nothing"));
}
} // namespace
