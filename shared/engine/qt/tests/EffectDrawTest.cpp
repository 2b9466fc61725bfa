// The layer effects drawn with a layout: read back pixel by pixel around a one-inch red square
// drawn at 50 pixels per inch (its pixels 75..124 x 50..99), and a screenshot of all of them.
#include "shared/engine/qt/EffectDraw.h"

#include "platform/engine/Composite.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImageElement.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/engine/qt/ElementDraw.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace jvxImage;

namespace
{
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kGreen = 0x00FF00;
const QRgb kRed = qRgb(200, 30, 30);
const QRgb kWhite = qRgb(255, 255, 255);

template <class I> ComPtr<IEffect> MakeEffect(const typename I::ParamsType& params)
{
    ComPtr<EffectObject<I>> e = MakeCom<EffectObject<I>>();
    e->PutParams(&params);
    return ComPtr<IEffect>(static_cast<IEffect*>(e.Get()));
}

ComPtr<IImage> Picture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ComPtr<ImageElement> element = MakeCom<ImageElement>();
    element->SetContent(BitmapFromImage(image).Get());
    return ComPtr<IImage>(static_cast<IImage*>(element.Get()));
}

/// A 4 x 3 inch layout with a red square of an inch at (2, 1.5) carrying the effects.
ComPtr<Composite> Square(std::initializer_list<ComPtr<IEffect>> effects, double rotation = 0)
{
    ComPtr<Composite> layout = MakeCom<Composite>();
    const LayoutSize size{kUnitInch, 4, 3, 0};
    layout->SetSize(&size);
    const TJvxFrame frame{kUnitInch, 2, 1.5, 1, 1, rotation};
    layout->Insert(-1, Picture(20, 20, QColor(kRed)).Get(), &frame);
    ComPtr<IEffects> list;
    layout->GetItemEffects(0, list.ReleaseAndGetAddressOf());
    for (const ComPtr<IEffect>& effect : effects)
        list->Add(effect.Get());
    return layout;
}

/// The layout drawn on white at `perInch` pixels per inch, within `clip` when it is given.
QImage Draw(IComposite* layout, int perInch = 50, QRect clip = {})
{
    LayoutSize size;
    layout->GetSize(&size);
    const RECT rect{0, 0, LONG(size.width * perInch), LONG(size.height * perInch)};
    QImage image(int(rect.right), int(rect.bottom), QImage::Format_RGB32);
    image.fill(Qt::white);
    CompositeMapping mapping(rect);
    const TJvxFrame own{size.unit, size.width / 2, size.height / 2, size.width, size.height, 0};
    BuildMapping(mapping, own, rect);
    const RECT c = clip.isNull() ? rect : RECT{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1};
    QPainter painter(&image);
    EXPECT_EQ(DrawElement(painter, layout, ClippedMapping(mapping, c), own, nullptr, {}), S_OK);
    return image;
}

::testing::AssertionResult Near(QRgb actual, QRgb expected, int tolerance = 3)
{
    if (std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
        std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
        std::abs(qBlue(actual) - qBlue(expected)) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << qRed(actual) << ", " << qGreen(actual) << ", " << qBlue(actual) << ") expected ("
           << qRed(expected) << ", " << qGreen(expected) << ", " << qBlue(expected) << ")";
}

DropShadowParams Shadow(float angle, LONG unit, float distance, float size = 0)
{
    return DropShadowParams{0.5f, angle, kBlue, unit, distance, size, 0};
}
} // namespace

TEST(EffectDraw, DropShadowFallsAtItsAngleInItsColourAndOpacity)
{
    // Half-opaque blue over white, 10 pixels (0.2 inch) away.
    const QRgb shadow = qRgb(128, 128, 255);
    struct Case
    {
        float angle;
        QPoint dark, clear;
    };
    for (const Case& c : {Case{-0.125f, {130, 105}, {70, 45}}, Case{0.25f, {100, 45}, {100, 105}},
                          Case{0.5f, {70, 75}, {130, 75}}, Case{0.75f, {100, 105}, {100, 45}}})
    {
        SCOPED_TRACE(c.angle);
        const QImage image =
            Draw(Square({MakeEffect<IDropShadowEffect>(Shadow(c.angle, kUnitInch, 0.2f))}).Get());
        EXPECT_TRUE(Near(image.pixel(c.dark), shadow));
        EXPECT_TRUE(Near(image.pixel(c.clear), kWhite));
        // The element stands over its shadow.
        EXPECT_TRUE(Near(image.pixel(100, 75), kRed));
    }
    // Down-right by 10 at 45 degrees: the shadow's edges lie 7 pixels beyond the element's.
    const QImage image =
        Draw(Square({MakeEffect<IDropShadowEffect>(Shadow(-0.125f, kUnitInch, 0.2f))}).Get());
    EXPECT_TRUE(Near(image.pixel(100, 106), shadow));
    EXPECT_TRUE(Near(image.pixel(100, 107), kWhite));
    EXPECT_TRUE(Near(image.pixel(131, 75), shadow));
    EXPECT_TRUE(Near(image.pixel(132, 75), kWhite));
}

TEST(EffectDraw, ASoftShadowFadesAwayFromTheElement)
{
    const QImage image =
        Draw(Square({MakeEffect<IDropShadowEffect>(Shadow(-0.125f, kUnitInch, 0.2f, 0.2f))}).Get());
    // Going right along the shadow's middle row it lightens steadily until it is gone.
    const int y = 85;
    EXPECT_LT(qRed(image.pixel(128, y)), qRed(image.pixel(136, y)));
    EXPECT_LT(qRed(image.pixel(136, y)), qRed(image.pixel(142, y)));
    EXPECT_TRUE(Near(image.pixel(147, y), kWhite));
    EXPECT_LT(qRed(image.pixel(128, y)), 200);
}

TEST(EffectDraw, NoDrawnEffectLeavesTheDrawingAsItWas)
{
    const QImage plain = Draw(Square({}).Get());
    EXPECT_TRUE(Near(plain.pixel(100, 75), kRed));
    EXPECT_TRUE(Near(plain.pixel(130, 105), kWhite));
    // A bevel and emboss is kept, not drawn; a switched-off effect is not in the list at all.
    const BevelEmbossParams bevel{0, 0.8f, 0, kUnitInch, 0.16f, 0.16f, 0, 0xFFFFFF, 0};
    EXPECT_EQ(Draw(Square({MakeEffect<IBevelEmbossEffect>(bevel)}).Get()), plain);
    // A shadow of no opacity draws nothing either.
    DropShadowParams clear = Shadow(-0.125f, kUnitInch, 0.2f);
    clear.opacity = 0;
    EXPECT_EQ(Draw(Square({MakeEffect<IDropShadowEffect>(clear)}).Get()), plain);
}

TEST(EffectDraw, OuterGlowLiesAroundTheElementAndNotOverIt)
{
    // Spread 5 pixels, unsoftened, fully green.
    const QImage image = Draw(Square({MakeEffect<IOuterGlowEffect>({1, kGreen, kUnitInch, 0, 0.1f})}).Get());
    for (const QPoint p :
         {QPoint(127, 75), QPoint(129, 75), QPoint(72, 75), QPoint(100, 47), QPoint(100, 102)})
        EXPECT_TRUE(Near(image.pixel(p), qRgb(0, 255, 0))) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(131, 75), QPoint(68, 75), QPoint(100, 43), QPoint(100, 106)})
        EXPECT_TRUE(Near(image.pixel(p), kWhite)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(100, 75), QPoint(76, 51), QPoint(123, 98)})
        EXPECT_TRUE(Near(image.pixel(p), kRed)) << p.x() << "," << p.y();
    // The grown shape keeps round corners: diagonally off the corner by 5 in each axis (7 away)
    // lies outside the glow.
    EXPECT_TRUE(Near(image.pixel(129, 104), kWhite));
}

TEST(EffectDraw, InnerGlowLiesInsideTheElementOnly)
{
    // Choke 5 pixels, unsoftened, fully blue.
    const QImage image =
        Draw(Square({MakeEffect<IInnerGlowEffect>({1, kBlue, 0, kUnitInch, 0.1f, 0})}).Get());
    for (const QPoint p : {QPoint(76, 75), QPoint(79, 75), QPoint(123, 75), QPoint(100, 51), QPoint(100, 98)})
        EXPECT_TRUE(Near(image.pixel(p), qRgb(0, 0, 255))) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(100, 75), QPoint(82, 75), QPoint(117, 75)})
        EXPECT_TRUE(Near(image.pixel(p), kRed)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(73, 75), QPoint(127, 75), QPoint(100, 48)})
        EXPECT_TRUE(Near(image.pixel(p), kWhite)) << p.x() << "," << p.y();
    // Drawn within a clip that cuts the element, the cut is no edge of the element.
    const QImage clipped =
        Draw(Square({MakeEffect<IInnerGlowEffect>({1, kBlue, 0, kUnitInch, 0.1f, 0})}).Get(), 50,
             QRect(0, 0, 100, 150));
    EXPECT_TRUE(Near(clipped.pixel(98, 75), kRed));
    EXPECT_TRUE(Near(clipped.pixel(77, 75), qRgb(0, 0, 255)));
    EXPECT_TRUE(Near(clipped.pixel(101, 75), kWhite));
}

TEST(EffectDraw, OutlineIsABandOfItsWidthAroundTheElement)
{
    for (const float inch : {0.08f, 0.2f})
    {
        SCOPED_TRACE(inch);
        const QImage image =
            Draw(Square({MakeEffect<IOutlineEffect>({0, 1, kGreen, kUnitInch, inch})}).Get());
        const int expected = int(inch * 50 + 0.5f);
        // Count the band's pixels right of the element and below it.
        int right = 0, below = 0;
        for (int x = 125; x < 200 && Near(image.pixel(x, 75), qRgb(0, 255, 0)); ++x)
            ++right;
        for (int y = 100; y < 150 && Near(image.pixel(100, y), qRgb(0, 255, 0)); ++y)
            ++below;
        EXPECT_EQ(right, expected);
        EXPECT_EQ(below, expected);
        EXPECT_TRUE(Near(image.pixel(125 + expected, 75), kWhite));
        EXPECT_TRUE(Near(image.pixel(124, 75), kRed));
    }
}

TEST(EffectDraw, LengthsInAnyUnitGiveTheSamePixels)
{
    // 0.2 inch = 5.08 mm = 288 twips = a fifth of the one-inch element.
    const QImage inch =
        Draw(Square({MakeEffect<IDropShadowEffect>(Shadow(-0.125f, kUnitInch, 0.2f, 0.1f))}).Get());
    struct Case
    {
        LONG unit;
        float distance, size;
    };
    for (const Case& c : {Case{kUnitMillimetre, 5.08f, 2.54f}, Case{kUnitTwip, 288, 144},
                          Case{kUnitRelative, 0.2f, 0.1f}, Case{kUnitAbstract, 0.2f, 0.1f}})
    {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(
            Draw(Square({MakeEffect<IDropShadowEffect>(Shadow(-0.125f, c.unit, c.distance, c.size))}).Get()),
            inch);
    }
    // At twice the scale (an export's finer pixels) everything is twice as far.
    const QImage fine =
        Draw(Square({MakeEffect<IDropShadowEffect>(Shadow(-0.125f, kUnitMillimetre, 5.08f, 0))}).Get(), 100);
    EXPECT_TRUE(Near(fine.pixel(263, 150), qRgb(128, 128, 255)));
    EXPECT_TRUE(Near(fine.pixel(264, 150), kWhite));
    EXPECT_TRUE(Near(fine.pixel(200, 213), qRgb(128, 128, 255)));
    EXPECT_TRUE(Near(fine.pixel(200, 214), kWhite));
    EXPECT_TRUE(Near(fine.pixel(200, 150), kRed));
}

TEST(EffectDraw, EffectLengthsInPixels)
{
    const EffectScale scale{kUnitInch, 50, 80};
    EXPECT_DOUBLE_EQ(EffectLengthPixels(0.2, kUnitInch, scale), 10);
    EXPECT_DOUBLE_EQ(EffectLengthPixels(25.4, kUnitMillimetre, scale), 50);
    EXPECT_DOUBLE_EQ(EffectLengthPixels(0.1, kUnitRelative, scale), 8);
    EXPECT_DOUBLE_EQ(EffectLengthPixels(0.1, kUnitAbstract, scale), 8);
    EXPECT_DOUBLE_EQ(EffectLengthPixels(3, kUnitNone, scale), 3);
    EXPECT_EQ(EffectLengthPixels(-1, kUnitInch, scale), 0);
    EXPECT_EQ(EffectLengthPixels(std::nan(""), kUnitInch, scale), 0);
    EXPECT_EQ(EffectLengthPixels(HUGE_VAL, kUnitInch, scale), 0);
}

TEST(EffectDraw, AllEffectsTogetherOnTurnedAndNestedElements)
{
    ComPtr<Composite> layout = MakeCom<Composite>();
    const LayoutSize size{kUnitInch, 6, 4, 0};
    layout->SetSize(&size);
    const auto add =
        [&](IUnknown* element, const TJvxFrame& frame, std::initializer_list<ComPtr<IEffect>> effects)
    {
        LONG count = 0;
        layout->GetCount(&count);
        layout->Insert(-1, element, &frame);
        ComPtr<IEffects> list;
        layout->GetItemEffects(count, list.ReleaseAndGetAddressOf());
        for (const ComPtr<IEffect>& effect : effects)
            list->Add(effect.Get());
    };
    add(Picture(30, 20, QColor(200, 30, 30)).Get(), {kUnitInch, 1.2, 1.2, 1.6, 1.2, 0},
        {MakeEffect<IDropShadowEffect>({0.6f, -0.125f, 0, kUnitInch, 0.12f, 0.12f, 0})});
    add(Picture(30, 20, QColor(30, 90, 200)).Get(), {kUnitInch, 3.9, 1.2, 1.6, 1.2, 0.05},
        {MakeEffect<IOuterGlowEffect>({0.8f, 0x40A0FF, kUnitInch, 0.16f, 0.08f}),
         MakeEffect<IOutlineEffect>({0, 1, 0x202020, kUnitMillimetre, 0.6f})});
    add(Picture(30, 20, QColor(40, 160, 60)).Get(), {kUnitInch, 1.2, 3, 1.6, 1.2, 0},
        {MakeEffect<IInnerGlowEffect>({0.8f, 0xE0FFFF, 0, kUnitRelative, 0.06f, 0.06f})});
    ComPtr<Composite> nested = Square({MakeEffect<IOutlineEffect>({0, 1, kBlue, kUnitInch, 0.05f})});
    add(static_cast<IComposite*>(nested.Get()), {kUnitInch, 4.2, 3, 2, 1.5, 0},
        {MakeEffect<IDropShadowEffect>({0.5f, 0.375f, 0x404040, kUnitMillimetre, 2, 2, 0})});
    const QImage image = Draw(layout.Get(), 100);
    const QString folder = qEnvironmentVariable("PW_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/effects.png"));
    // The shadow down-right of the first element, the glow left of the second, the blue
    // outline of the nested square's element and the nested layout's shadow up-left.
    EXPECT_LT(qRed(image.pixel(204, 184)), 200);
    EXPECT_NE(image.pixel(305, 120), kWhite);
    EXPECT_TRUE(Near(image.pixel(420, 300), kRed));
    EXPECT_TRUE(Near(image.pixel(420 + 26, 300), qRgb(0, 0, 255)));
}

TEST(EffectDraw, ALayerOfPartOfThePageShowsTheSamePixels)
{
    // As a render device draws a band of the page: into its own picture, the painter moved.
    ComPtr<Composite> layout =
        Square({MakeEffect<IDropShadowEffect>(Shadow(-0.125f, kUnitInch, 0.2f, 0.1f)),
                MakeEffect<IInnerGlowEffect>({1, kGreen, 0, kUnitInch, 0.06f, 0.06f})});
    const QImage page = Draw(layout.Get());
    const QRect band(90, 60, 60, 60);
    QImage layer(band.size(), QImage::Format_RGB32);
    layer.fill(Qt::white);
    const RECT rect{0, 0, 200, 150};
    CompositeMapping mapping(rect);
    const TJvxFrame own{kUnitInch, 2, 1.5, 4, 3, 0};
    BuildMapping(mapping, own, rect);
    {
        QPainter painter(&layer);
        painter.translate(-band.left(), -band.top());
        const RECT clip{band.left(), band.top(), band.right() + 1, band.bottom() + 1};
        EXPECT_EQ(DrawElement(painter, static_cast<IComposite*>(layout.Get()), ClippedMapping(mapping, clip),
                              own, nullptr, {}),
                  S_OK);
    }
    EXPECT_EQ(layer, page.copy(band));
}

TEST(EffectDraw, AVeryLargeElementKeepsItsPixelsAndGetsItsShadow)
{
    // 29 inches at 100 pixels per inch: the effects are computed at a reduced resolution and
    // the element is drawn directly.
    ComPtr<Composite> layout = MakeCom<Composite>();
    const LayoutSize size{kUnitInch, 30, 30, 0};
    layout->SetSize(&size);
    const TJvxFrame frame{kUnitInch, 15, 15, 29, 29, 0};
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(QColor(kRed));
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    ComPtr<ImageElement> element = MakeCom<ImageElement>();
    element->SetContent(BitmapFromImage(picture).Get());
    layout->Insert(-1, static_cast<IImage*>(element.Get()), &frame);
    ComPtr<IEffects> list;
    layout->GetItemEffects(0, list.ReleaseAndGetAddressOf());
    list->Add(MakeEffect<IDropShadowEffect>(Shadow(-0.125f, kUnitInch, 0.3f)).Get());
    const QImage image = Draw(layout.Get(), 100);
    // The element spans 50..2949; its shadow reaches 21 pixels further right and down.
    EXPECT_TRUE(Near(image.pixel(1500, 1500), kRed));
    EXPECT_TRUE(Near(image.pixel(60, 60), qRgb(0, 0, 0)));
    EXPECT_TRUE(Near(image.pixel(2960, 1500), qRgb(128, 128, 255), 8));
    EXPECT_TRUE(Near(image.pixel(1500, 2960), qRgb(128, 128, 255), 8));
    EXPECT_TRUE(Near(image.pixel(2975, 1500), kWhite));
    EXPECT_TRUE(Near(image.pixel(40, 1500), kWhite));
}

TEST(EffectDraw, TheShapeIsWhatTheElementCovers)
{
    // A picture whose left half is transparent: the outline runs along its opaque half.
    QImage half(20, 20, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            half.setPixel(x, y, kRed);
    ComPtr<ImageElement> element = MakeCom<ImageElement>();
    element->SetContent(BitmapFromImage(half).Get());
    ComPtr<Composite> layout = Square({});
    layout->Remove(0);
    const TJvxFrame frame{kUnitInch, 2, 1.5, 1, 1, 0};
    layout->Insert(-1, static_cast<IImage*>(element.Get()), &frame);
    ComPtr<IEffects> list;
    layout->GetItemEffects(0, list.ReleaseAndGetAddressOf());
    list->Add(MakeEffect<IOutlineEffect>({0, 1, kGreen, kUnitInch, 0.08f}).Get());
    const QImage image = Draw(layout.Get());
    EXPECT_TRUE(Near(image.pixel(110, 75), kRed));
    EXPECT_TRUE(Near(image.pixel(97, 75), qRgb(0, 255, 0)));
    EXPECT_TRUE(Near(image.pixel(90, 75), kWhite));
    EXPECT_TRUE(Near(image.pixel(76, 75), kWhite));
}
