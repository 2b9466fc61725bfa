// Pictures drawn by their fill modes and with their transparency, read back pixel by pixel.
#include "shared/engine/qt/ElementDraw.h"

#include "platform/engine/Composite.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImageElement.h"
#include "shared/engine/qt/BitmapImage.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace jvxImage;

namespace
{
const QRgb kBlue = qRgb(0, 0, 255), kGreen = qRgb(0, 255, 0), kRed = qRgb(255, 0, 0),
           kYellow = qRgb(255, 255, 0), kWhite = qRgb(255, 255, 255);

/// A 200 x 100 picture of four upright stripes, 50 pixels each: blue, green, red, yellow.
QImage Stripes()
{
    QImage image(200, 100, QImage::Format_RGB32);
    const QRgb colours[] = {kBlue, kGreen, kRed, kYellow};
    for (int i = 0; i < 4; ++i)
        QPainter(&image).fillRect(i * 50, 0, 50, 100, QColor(colours[i]));
    return image;
}

ComPtr<IImage> Picture(const QImage& image, LONG mode)
{
    ComPtr<ImageElement> element = MakeCom<ImageElement>();
    element->SetContent(BitmapFromImage(image).Get());
    EXPECT_EQ(element->SetFillMode(mode), S_OK);
    return ComPtr<IImage>(static_cast<IImage*>(element.Get()));
}

/// A 2 x 2 inch layout with the elements in the 1-inch square at its centre, drawn on white at
/// 100 pixels per inch (the square's pixels 50..149).
QImage Draw(std::initializer_list<ComPtr<IImage>> elements)
{
    ComPtr<Composite> layout = MakeCom<Composite>();
    const LayoutSize size{kUnitInch, 2, 2, 0};
    layout->SetSize(&size);
    const TJvxFrame frame{kUnitInch, 1, 1, 1, 1, 0};
    for (const ComPtr<IImage>& element : elements)
        layout->Insert(-1, element.Get(), &frame);
    const RECT rect{0, 0, 200, 200};
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    CompositeMapping mapping(rect);
    const TJvxFrame own{kUnitInch, 1, 1, 2, 2, 0};
    BuildMapping(mapping, own, rect);
    QPainter painter(&image);
    EXPECT_EQ(DrawElement(painter, static_cast<IComposite*>(layout.Get()), ClippedMapping(mapping, rect), own,
                          nullptr, {}),
              S_OK);
    return image;
}
} // namespace

TEST(ElementDrawTest, PicturesAreDrawnByTheirFillModes)
{
    RegisterEngineClasses();
    // Pixels of the square (x, y) and what each mode shows there.
    const struct
    {
        LONG mode;
        QRgb topMiddle;   // (100, 60): inside the square near its top
        QRgb leftMiddle;  // (60, 100)
        QRgb rightMiddle; // (140, 100)
        QRgb aboveSquare; // (100, 52): where a fitted picture leaves the square empty
    } cases[] = {
        // Stretch: the four stripes across the square's width, each 25 pixels.
        {kFillStretch, kRed, kBlue, kYellow, kRed},
        // Fit: the picture 100 x 50 in the square's middle rows, the rest left white.
        {kFillFit, kWhite, kBlue, kYellow, kWhite},
        // Fill: 200 x 100 scaled to 200 x 100 over the square, its middle 100 columns shown.
        {kFillFill, kRed, kGreen, kRed, kRed},
    };
    for (const auto& c : cases)
    {
        const QImage drawn = Draw({Picture(Stripes(), c.mode)});
        EXPECT_EQ(drawn.pixel(100, 60), c.topMiddle) << c.mode;
        EXPECT_EQ(drawn.pixel(60, 100), c.leftMiddle) << c.mode;
        EXPECT_EQ(drawn.pixel(140, 100), c.rightMiddle) << c.mode;
        EXPECT_EQ(drawn.pixel(100, 52), c.aboveSquare) << c.mode;
        // Nothing reaches beyond the frame, a filled picture's overhang included.
        EXPECT_EQ(drawn.pixel(45, 100), kWhite) << c.mode;
        EXPECT_EQ(drawn.pixel(154, 100), kWhite) << c.mode;
    }
}

TEST(ElementDrawTest, TransparentPartsOfAPictureShowWhatLiesBelow)
{
    RegisterEngineClasses();
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(kRed);
    // A black bar across the middle of an otherwise transparent picture, as texts are drawn.
    QImage bar(100, 100, QImage::Format_ARGB32_Premultiplied);
    bar.fill(Qt::transparent);
    QPainter(&bar).fillRect(0, 40, 100, 20, Qt::black);
    const QImage drawn = Draw({Picture(red, kFillStretch), Picture(bar, kFillStretch)});
    EXPECT_EQ(drawn.pixel(100, 100), qRgb(0, 0, 0));
    EXPECT_EQ(drawn.pixel(100, 60), kRed);
    EXPECT_EQ(drawn.pixel(100, 140), kRed);
}
