// The export's rendering: crop and scale of bitmaps, layouts rendered into white sRGB bitmaps
// and a layout's drawing against a reference picture checked in once.
#include "plenwick/imaging/render/RenderBitmap.h"
#include "shared/imaging/render/tests/RenderTestSupport.h"

#include "platform/engine/IComposite.h"
#include "platform/icm/ColorProfiles.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace rendertest;

namespace
{
// Checks the arithmetic of crop and scale, the bitmaps and elements built from it, and layouts
// rendered to pixels. Layout tests build an IComposite with NewLayout, insert picture elements
// with their frames, pass it to RenderElementToBitmap and compare sizes or pixels of the result.
// SetUp registers the engine classes before each test, because NewLayout and the shadow test
// create their objects by class id. The expected numbers follow from the sizes in each test, so
// changing a size or frame means working out its samples again.
class RenderBitmapTest : public ::testing::Test
{
protected:
    // The framework runs this before each test of the fixture, so the registration is repeated
    // within one process.
    void SetUp() override { jvxImage::RegisterEngineClasses(); }

    // Creates the composite through its class id, which relies on the registration done in SetUp,
    // and gives it its size before anything is inserted.
    static ComPtr<jvxImage::IComposite> NewLayout(const LayoutSize& size)
    {
        ComPtr<jvxImage::IComposite> layout;
        CoCreateInstance(jvxImage::CLSID_Composite, nullptr, CLSCTX_ALL, uuidof<jvxImage::IComposite>(),
                         reinterpret_cast<void**>(layout.ReleaseAndGetAddressOf()));
        layout->SetSize(&size);
        return layout;
    }
};

// The crop is the part of the 200 x 100 picture that is shown, and the placement is where the
// whole picture lies in a frame of the same size. Scale 0.5 shows the middle 100 x 50, so the crop
// starts at (50, 25) and the picture grows to 400 x 200 starting at (-100, -50). Scale 2 swaps the
// two rectangles. An x of 0.1 moves the crop by 0.1 * 200 = 20 pixels to the right and the picture
// by 20 to the left.
TEST_F(RenderBitmapTest, CropScalePlacementNumbers)
{
    struct Case
    {
        double x, y, scale;
        RECT crop, placement;
    } cases[] = {
        {0, 0, 0.5, {50, 25, 150, 75}, {-100, -50, 300, 150}},
        {0, 0, 2.0, {-100, -50, 300, 150}, {50, 25, 150, 75}},
        {0.1, 0, 1.0, {20, 0, 220, 100}, {-20, 0, 180, 100}},
    };
    for (const Case& c : cases)
    {
        RECT r{}, p{};
        CropScalePlacement(200, 100, MakeCropScale(c.x, c.y, c.scale), r, p);
        // The streamed x and scale tell which case of the table failed.
        EXPECT_EQ(r, c.crop) << c.x << " " << c.scale;
        EXPECT_EQ(p, c.placement) << c.x << " " << c.scale;
    }
}

TEST_F(RenderBitmapTest, CropScaleBitmap)
{
    ComPtr<jvxImage::IBitmap> bitmap = SolidBitmap(200, 100, qRgb(10, 20, 30));
    // The identity record gives the very same bitmap.
    EXPECT_EQ(CropScaleBitmap(bitmap.Get(), CropScale(), 0).Get(), bitmap.Get());

    // Scale 0.5 enlarges the middle: the crop's corner pixel comes from the picture's (50, 25).
    QImage picture(200, 100, QImage::Format_RGB32);
    // The colour changes at x = 100, the centre of the crop, so a crop that is off centre moves
    // the border in the result.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            picture.setPixel(x, y, x < 100 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    ComPtr<jvxImage::IBitmap> halves = jvxImage::BitmapFromImage(picture);
    ComPtr<jvxImage::IBitmap> cropped = CropScaleBitmap(halves.Get(), MakeCropScale(0, 0, 0.5), 0);
    ASSERT_TRUE(cropped);
    ASSERT_NE(cropped.Get(), halves.Get());
    const QImage out = jvxImage::BitmapImage(cropped.Get());
    // The crop covers only 100 x 50 source pixels, but the result keeps the size of the source.
    ASSERT_EQ(out.size(), QSize(200, 100));
    // Output x maps to 50 + x / 2 in the source: 10 comes from 55 in the red half and 190 from 145
    // in the blue half.
    EXPECT_EQ(out.pixel(10, 50), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(190, 50), qRgb(0, 0, 255));
    // The border between the halves stays in the middle, now 100 of the picture's 50 pixels.
    EXPECT_EQ(out.pixel(95, 50), qRgb(255, 0, 0));
    // Together with the sample at 95 this brackets the border from 5 pixels away on either side,
    // where smoothing should not mix the colours and an exact comparison holds.
    EXPECT_EQ(out.pixel(105, 50), qRgb(0, 0, 255));

    // An empty bitmap gives none.
    ComPtr<jvxImage::IBitmap> empty = jvxImage::CreateBitmap();
    EXPECT_FALSE(CropScaleBitmap(empty.Get(), MakeCropScale(0, 0, 0.5), 0));
}

// The element hands out the crop as values and keeps the bitmap itself untouched, so GetBitmap
// must return the same object and not a cropped copy.
TEST_F(RenderBitmapTest, ARenderedBitmapElementCarriesTheCrop)
{
    ComPtr<jvxImage::IBitmap> bitmap = SolidBitmap(3000, 2000, qRgb(1, 2, 3));
    CropScale crop = MakeCropScale(0.1, -0.2, 1.5);
    crop.fit = true;
    // The box is deliberately given upright, 400 x 600, while the bitmap is 3000 x 2000, so that
    // the swap of the two sizes shows up below.
    crop.fitWidth = 400;
    crop.fitHeight = 600;
    ComPtr<IUnknown> element = MakeRenderedBitmapElement(bitmap.Get(), nullptr, nullptr, crop);
    ASSERT_TRUE(element);
    double x = 0, y = 0, scale = 0;
    ASSERT_EQ(element.As<jvxImage::IRenderValues>()->GetValues(&x, &y, &scale), S_OK);
    EXPECT_DOUBLE_EQ(x, 0.1);
    EXPECT_DOUBLE_EQ(y, -0.2);
    EXPECT_DOUBLE_EQ(scale, 1.5);
    // A landscape bitmap: the larger size first.
    LONG w = 0, h = 0, mode = 0;
    ASSERT_EQ(element.As<jvxImage::IRenderSize>()->GetRenderSize(&w, &h, &mode), S_OK);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 400);
    EXPECT_EQ(mode, 1);
    ComPtr<jvxImage::IBitmap> shown;
    element.As<jvxImage::IBitmapImage>()->GetBitmap(shown.ReleaseAndGetAddressOf());
    EXPECT_EQ(shown.Get(), bitmap.Get());
}

TEST_F(RenderBitmapTest, RenderingWithoutAnElementGivesAWhiteBitmap)
{
    ComPtr<jvxImage::IBitmap> bitmap = RenderElementToBitmap(nullptr, nullptr, 30, 20);
    ASSERT_TRUE(bitmap);
    jvxImage::BitmapData data;
    ASSERT_EQ(bitmap->GetData(&data), S_OK);
    EXPECT_EQ(data.width, 30);
    EXPECT_EQ(data.height, 20);
    EXPECT_EQ(data.depth, 24);
    // Rows are addressed by the stride, but only the width * 3 = 90 colour bytes of each are
    // checked, since padding after them need not be white. The assertion ends the test at the
    // first wrong byte.
    for (LONG y = 0; y < data.height; ++y)
        for (size_t i = 0; i < size_t(data.width) * 3; ++i)
            ASSERT_EQ(data.pixels[size_t(y) * data.stride + i], 255);
}

// The smaller of the two ratios sets the scale: 850 / 8.5 = 100 pixels per inch against 2000 / 11,
// about 181, so the height becomes 11 * 100 = 1100. A size truncated to 8 x 11 would give a height
// of about 1169 instead.
TEST_F(RenderBitmapTest, TheLayoutSizeIsFittedExactly)
{
    // 8.5 x 11 inches into 850 x 2000: 850 x 1100 (truncated sizes would give 8 : 11).
    ComPtr<jvxImage::IComposite> letter = NewLayout(LayoutSize{kUnitInch, 8.5, 11, 0});
    ComPtr<jvxImage::IBitmap> bitmap = RenderElementToBitmap(nullptr, letter.Get(), 850, 2000);
    ASSERT_TRUE(bitmap);
    LONG width = 0;
    bitmap->GetWidth(&width);
    EXPECT_EQ(width, 850);
    LONG height = 0;
    bitmap->GetHeight(&height);
    EXPECT_EQ(height, 1100);
    // A layout smaller than one unit still renders.
    ComPtr<jvxImage::IComposite> tiny = NewLayout(LayoutSize{kUnitInch, 0.5, 0.25, 0});
    // Truncating 0.5 x 0.25 to whole units would leave 0 x 0 and no ratio to fit. With fractions
    // kept, 100 / 0.5 = 200 pixels per inch fills the width.
    ComPtr<jvxImage::IBitmap> small = RenderElementToBitmap(nullptr, tiny.Get(), 100, 100);
    ASSERT_TRUE(small);
    LONG smallWidth = 0;
    small->GetWidth(&smallWidth);
    EXPECT_EQ(smallWidth, 100);
}

TEST_F(RenderBitmapTest, ALayoutDrawsAsItsReferencePicture)
{
    // Set explicitly before drawing, so the result does not depend on the state another test left
    // behind.
    GetColorManagementSettings().Enabled = true;
    // A 4 x 3 inch layout: a red picture at the top left, a blue one turned by an eighth at the
    // right, a relative green band at the bottom, and a nested layout with a yellow picture.
    ComPtr<jvxImage::IComposite> layout = NewLayout(LayoutSize{kUnitInch, 4, 3, 0});
    auto add = [&](QRgb colour, const jvxImage::TJvxFrame& frame)
    {
        ComPtr<jvxImage::IImage> element = ImageElementOf(SolidBitmap(6, 4, colour).Get());
        layout->Insert(-1, element.Get(), &frame);
    };
    // An inch frame holds the centre, then width, height and turn: this one spans 0.25 to 1.75
    // inches across and 0.25 to 1.25 down.
    add(qRgb(220, 30, 30), {kUnitInch, 1, 0.75, 1.5, 1, 0});
    add(qRgb(30, 30, 220), {kUnitInch, 3, 1, 1.2, 1.2, 0.125});
    add(qRgb(30, 200, 30), {kUnitRelative, 0, 0.4, 1, 0.1, 0});
    ComPtr<jvxImage::IComposite> nested = NewLayout(LayoutSize{kUnitInch, 1, 1, 0});
    ComPtr<jvxImage::IImage> yellow = ImageElementOf(SolidBitmap(2, 2, qRgb(230, 220, 20)).Get());
    const jvxImage::TJvxFrame inner{kUnitInch, 0.5, 0.5, 0.5, 0.5, 0};
    nested->Insert(-1, yellow.Get(), &inner);
    const jvxImage::TJvxFrame nestedFrame{kUnitInch, 1, 2, 1, 1, 0};
    layout->Insert(-1, nested.Get(), &nestedFrame);

    // The 4 : 3 layout fitted into 64 x 64 is limited by its width, at 16 pixels to the inch,
    // which gives 64 x 48.
    ComPtr<jvxImage::IBitmap> bitmap = RenderElementToBitmap(nullptr, layout.Get(), 64, 64);
    ASSERT_TRUE(bitmap);
    const QImage drawn = jvxImage::BitmapImage(bitmap.Get()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), QSize(64, 48));

    // A relative path, so the test must be started in the directory that contains "data".
    const QString reference = QStringLiteral("data/layout-reference.png");
    QImage expected(reference);
    // A null image means the file is missing or could not be read. The drawing is then saved to
    // the temporary directory for inspection, and FAIL leaves the test before the comparison.
    if (expected.isNull())
    {
        const QString written = QDir::temp().filePath(QStringLiteral("layout-reference.png"));
        drawn.save(written);
        FAIL() << "no reference picture; this run's drawing is " << written.toStdString();
    }
    expected = expected.convertToFormat(QImage::Format_RGB32);
    // Must hold before the loop, which reads both images at the same coordinates.
    ASSERT_EQ(expected.size(), drawn.size());
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differing += Distance(drawn.pixel(x, y), expected.pixel(x, y)) > 8 ? 1 : 0;
    // Smoothing of turned edges may differ by a few pixels between Qt versions.
    EXPECT_LE(differing, 12);
}
TEST_F(RenderBitmapTest, AnExportedLayoutShowsItsElementsDropShadow)
{
    // A red inch on a 4 x 3 inch layout rendered at 100 pixels per inch, its shadow half black
    // 0.2 inch away down and to the right (14 pixels each way).
    ComPtr<jvxImage::IComposite> layout = NewLayout(LayoutSize{kUnitInch, 4, 3, 0});
    ComPtr<jvxImage::IImage> element = ImageElementOf(SolidBitmap(6, 6, qRgb(220, 30, 30)).Get());
    const jvxImage::TJvxFrame frame{kUnitInch, 2, 1.5, 1, 1, 0};
    layout->Insert(-1, element.Get(), &frame);
    ComPtr<jvxImage::IEffects> effects;
    ASSERT_EQ(layout->GetItemEffects(0, effects.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<jvxImage::IDropShadowEffect> shadow;
    ASSERT_EQ(CoCreateInstance(jvxImage::CLSID_DropShadowEffect, nullptr, CLSCTX_ALL,
                               uuidof<jvxImage::IDropShadowEffect>(),
                               reinterpret_cast<void**>(shadow.ReleaseAndGetAddressOf())),
              S_OK);
    const jvxImage::DropShadowParams params{0.5f, -0.125f, 0, kUnitInch, 0.2f, 0, 0};
    shadow->PutParams(&params);
    effects->Add(shadow.Get());

    ComPtr<jvxImage::IBitmap> bitmap = RenderElementToBitmap(nullptr, layout.Get(), 400, 300);
    ASSERT_TRUE(bitmap);
    const QImage drawn = jvxImage::BitmapImage(bitmap.Get()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), QSize(400, 300));
    // At 100 pixels per inch the red square covers x 150 to 250 and y 100 to 200. Its shadow,
    // moved by 0.2 * 100 * cos 45°, about 14 pixels, covers 164 to 264 and 114 to 214.
    EXPECT_LE(Distance(drawn.pixel(200, 150), qRgb(220, 30, 30)), 8);
    // Right of the square but still inside the shadow: half black over white gives about 128.
    EXPECT_LE(Distance(drawn.pixel(260, 180), qRgb(128, 128, 128)), 8);
    EXPECT_LE(Distance(drawn.pixel(200, 210), qRgb(128, 128, 128)), 8);
    // Two pixels beyond the shadow's right edge at 264, so a shadow that is too far away or
    // blurred outwards fails here; the next sample does the same below 214.
    EXPECT_LE(Distance(drawn.pixel(266, 200), qRgb(255, 255, 255)), 8);
    EXPECT_LE(Distance(drawn.pixel(200, 216), qRgb(255, 255, 255)), 8);
    // Left of the square, where a shadow cast to the wrong side would appear.
    EXPECT_LE(Distance(drawn.pixel(145, 150), qRgb(255, 255, 255)), 8);
}
} // namespace
