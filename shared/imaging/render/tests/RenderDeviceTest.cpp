// The render devices against direct LittleCMS transforms: colour management disabled, an
// element in "None", enabled, per-element spaces in one layout, the error from the callback and
// a target that is no screen.
#include "shared/imaging/render/RenderDevice.h"
#include "shared/imaging/render/ScreenProfile.h"
#include "shared/imaging/render/tests/RenderTestSupport.h"

#include "platform/com/ErrorInfo.h"
#include "platform/engine/FrameGeometry.h"
#include "platform/engine/IComposite.h"
#include "platform/icm/ColorProfiles.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace rendertest;

namespace
{
const QRgb kColour = qRgb(200, 60, 30);

class RenderDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the test bodies, which create graphics and composites by class id through
        // CoCreateInstance.
        jvxImage::RegisterEngineClasses();
        // A copy of the whole settings object, taken before the fixture changes it through the
        // reference, so that TearDown can put every field back.
        saved = GetColorManagementSettings();
        GetColorManagementSettings().Enabled = true;
        // Intent 0 is INTENT_PERCEPTUAL, the intent of the direct transforms. With another one the
        // expected pixels would not be comparable.
        GetColorManagementSettings().Intent = 0;
        surface = QImage(40, 20, QImage::Format_RGB32);
        surface.fill(Qt::black);
    }
    void TearDown() override
    {
        // Restores the fields that tests change, MonitorProfileFile among them. The profile given
        // to SetMonitorProfile is set by a separate call, so it needs its own reset or it would be
        // the target in the next test.
        GetColorManagementSettings() = saved;
        SetMonitorProfile({});
    }

    // Stretches an 8 x 8 one-colour bitmap over the whole 40 x 20 surface, so a test may probe
    // whichever pixel it likes. The result of the device is returned unchecked, because some
    // callers expect a failure.
    HRESULT DrawSolid(IcmSourceSpace& space, QRgb colour = kColour)
    {
        CDC dc(&surface);
        DisplayDevice device(&dc);
        ComPtr<jvxImage::IBitmap> bitmap = SolidBitmap(8, 8, colour);
        const RECT dest{0, 0, 40, 20}, source{0, 0, 8, 8};
        return device.DrawBitmap(space, bitmap.Get(), &dest, &source, 0xCC0020);
    }

    ColorManagementSettings saved;
    QImage surface;
};

TEST_F(RenderDeviceTest, BitmapPixelsFollowTheSettingAndTheSourceSpace)
{
    const std::shared_ptr<ColorSpace> adobe = StandardColorSpace(2);
    const QRgb expected = DirectTransform(adobe, kColour);
    // Within a distance of 5 the "enabled" case could hardly be told from an unconverted draw, and
    // the test would prove little.
    ASSERT_GT(Distance(expected, kColour), 5) << "the test needs a colour that the transform moves";
    // The wanted pixels are results of a transform to sRGB, so the table holds only while the
    // screen's target is sRGB. The fixture sets no monitor profile for that reason.
    struct Case
    {
        const char* name;
        bool enabled;
        std::shared_ptr<ColorSpace> space;
        QRgb wanted;
    } cases[] = {
        {"disabled", false, adobe, kColour},
        {"none", true, nullptr, kColour},
        {"enabled", true, adobe, expected},
        {"enabled sRGB to sRGB", true, SrgbColorSpace(), kColour},
    };
    for (const Case& c : cases)
    {
        GetColorManagementSettings().Enabled = c.enabled;
        // Back to black, so that a draw that writes nothing cannot pass on the pixels of the case
        // before.
        surface.fill(Qt::black);
        ChosenSpace space;
        space.all = c.space;
        EXPECT_EQ(DrawSolid(space), S_OK) << c.name;
        // The centre and two opposite corners are probed, which also shows that the stretched
        // bitmap reaches the edges. The tolerance of 1 leaves room for rounding.
        EXPECT_LE(Distance(surface.pixel(20, 10), c.wanted), 1) << c.name;
        EXPECT_LE(Distance(surface.pixel(0, 0), c.wanted), 1) << c.name;
        EXPECT_LE(Distance(surface.pixel(39, 19), c.wanted), 1) << c.name;
        // With colour management off the source space is never asked.
        if (!c.enabled)
        {
            EXPECT_EQ(space.asked, 0) << c.name;
        }
    }
}

TEST_F(RenderDeviceTest, TheMonitorProfileIsTheTarget)
{
    // A monitor whose profile is Adobe RGB: sRGB pictures are converted into it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("monitor.icc"));
    // The test owns this handle and closes it once the file is written; the profile is read again
    // from the path.
    cmsHPROFILE adobe = StandardColorSpace(2)->GetData().CreateHandle();
    ASSERT_TRUE(cmsSaveProfileToFile(adobe, path.toLocal8Bit().constData()));
    cmsCloseProfile(adobe);
    SetMonitorProfile(path.toStdU16String());
    // A ChosenSpace answers sRGB unless told otherwise, so only the monitor profile can move the
    // colour here.
    ChosenSpace space;
    ASSERT_EQ(DrawSolid(space), S_OK);

    // DirectTransform always ends in sRGB, so the expected pixel needs its own transform. It reads
    // the saved file, the same bytes that the device is given.
    cmsHPROFILE monitor = cmsOpenProfileFromFile(path.toLocal8Bit().constData(), "r");
    const std::shared_ptr<ColorSpace> srgb = SrgbColorSpace();
    cmsHTRANSFORM direct =
        cmsCreateTransform(srgb->GetHandle(0), TYPE_RGB_8, monitor, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    const uint8_t in[3] = {200, 60, 30};
    uint8_t out[3] = {};
    cmsDoTransform(direct, in, out, 1);
    cmsDeleteTransform(direct);
    cmsCloseProfile(monitor);
    EXPECT_LE(Distance(surface.pixel(5, 5), qRgb(out[0], out[1], out[2])), 1);
    // Shows that the profile really moves the colour. Otherwise the check above would also pass
    // with the profile ignored.
    EXPECT_GT(Distance(surface.pixel(5, 5), kColour), 5);
}

// The screen's profile: the one a program sets, else the file chosen in the settings, else (no
// display here) the built-in sRGB.
TEST_F(RenderDeviceTest, TheProfileFileChosenInTheSettingsIsTheTargetUnlessOneIsSet)
{
    QTemporaryDir dir;
    const QString adobePath = dir.filePath(QStringLiteral("adobe.icc"));
    cmsHPROFILE adobe = StandardColorSpace(2)->GetData().CreateHandle();
    ASSERT_TRUE(cmsSaveProfileToFile(adobe, adobePath.toLocal8Bit().constData()));
    cmsCloseProfile(adobe);
    const QString widePath = dir.filePath(QStringLiteral("wide.icc"));
    cmsHPROFILE wide = StandardColorSpace(3)->GetData().CreateHandle();
    ASSERT_TRUE(cmsSaveProfileToFile(wide, widePath.toLocal8Bit().constData()));
    cmsCloseProfile(wide);
    // The expected pixel for kColour converted from sRGB into the profile at `path`. Each call
    // opens the file and frees both the transform and the handle.
    auto towards = [](const QString& path)
    {
        cmsHPROFILE monitor = cmsOpenProfileFromFile(path.toLocal8Bit().constData(), "r");
        cmsHTRANSFORM direct = cmsCreateTransform(SrgbColorSpace()->GetHandle(0), TYPE_RGB_8, monitor,
                                                  TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        const uint8_t in[3] = {200, 60, 30};
        uint8_t out[3] = {};
        cmsDoTransform(direct, in, out, 1);
        cmsDeleteTransform(direct);
        cmsCloseProfile(monitor);
        return qRgb(out[0], out[1], out[2]);
    };
    // The last step must tell the two profiles apart with a tolerance of 1.
    ASSERT_GT(Distance(towards(adobePath), towards(widePath)), 5) << "the test needs two profiles apart";

    // Without DISPLAY no X server can announce a profile, which leaves the built-in sRGB as the
    // fallback. The screen profile is forgotten after this, so that the next draw looks it up
    // under the new conditions.
    unsetenv("DISPLAY");
    ForgetScreenProfile();
    ChosenSpace space;
    ASSERT_EQ(DrawSolid(space), S_OK);
    EXPECT_LE(Distance(surface.pixel(5, 5), kColour), 1); // nothing chosen: sRGB

    // ForgetScreenProfile is not called again: a changed setting has to count from the next draw
    // on.
    GetColorManagementSettings().MonitorProfileFile = adobePath.toStdU16String();
    ASSERT_EQ(DrawSolid(space), S_OK);
    EXPECT_LE(Distance(surface.pixel(5, 5), towards(adobePath)), 1);

    // The settings still name the Adobe RGB file, so this step shows which of the two wins. The
    // surface is not cleared, but a pixel left from the step before would be more than 5 away from
    // the expected one.
    SetMonitorProfile(widePath.toStdU16String());
    ASSERT_EQ(DrawSolid(space), S_OK);
    EXPECT_LE(Distance(surface.pixel(5, 5), towards(widePath)), 1);
}

// DrawGraphic takes no source space. With colour management on and an sRGB target, the picture's
// pixels must therefore come out unchanged.
TEST_F(RenderDeviceTest, GraphicsAreDrawnAsSrgb)
{
    QTemporaryDir dir;
    // PNG is lossless, so a difference in the drawn pixel cannot come from the file.
    const QString file = dir.filePath(QStringLiteral("g.png"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(kColour);
    ASSERT_TRUE(picture.save(file));
    ComPtr<jvxImage::IGraphic> graphic;
    ASSERT_EQ(CoCreateInstance(jvxImage::CLSID_Graphic, nullptr, CLSCTX_ALL, uuidof<jvxImage::IGraphic>(),
                               reinterpret_cast<void**>(graphic.ReleaseAndGetAddressOf())),
              S_OK);
    ASSERT_EQ(graphic->LoadFile(file.toStdU16String().c_str()), S_OK);
    CDC dc(&surface);
    DisplayDevice device(&dc);
    const RECT rect{0, 0, 10, 10};
    EXPECT_EQ(device.DrawGraphic(graphic.Get(), &rect), S_OK);
    EXPECT_LE(Distance(surface.pixel(5, 5), kColour), 1);
}

TEST_F(RenderDeviceTest, AnSvgGraphicIsRenderedAtItsPlace)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("g.svg"));
    QFile svg(file);
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    // The document is 20 x 10 and its rectangle fills only the left 10 x 10. The fill #c83c1e is
    // kColour in hex: c8 is 200, 3c is 60 and 1e is 30.
    svg.write("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
              "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#c83c1e\"/></svg>\n");
    // Closing flushes the buffered text, so the graphic loads a complete file.
    svg.close();
    ComPtr<jvxImage::IGraphic> graphic;
    ASSERT_EQ(CoCreateInstance(jvxImage::CLSID_Graphic, nullptr, CLSCTX_ALL, uuidof<jvxImage::IGraphic>(),
                               reinterpret_cast<void**>(graphic.ReleaseAndGetAddressOf())),
              S_OK);
    ASSERT_EQ(graphic->LoadFile(file.toStdU16String().c_str()), S_OK);
    LONG w = 0, h = 0;
    graphic->GetSize(&w, &h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    CDC dc(&surface);
    DisplayDevice device(&dc);
    // Twice the size of the document, so its rectangle of 10 units covers x from 0 to 19. The
    // probe at 10 lies inside it and the one at 30 outside.
    const RECT rect{0, 0, 40, 20};
    EXPECT_EQ(device.DrawGraphic(graphic.Get(), &rect), S_OK);
    // The left half is the document's rectangle, the right half stays as it was.
    EXPECT_LE(Distance(surface.pixel(10, 10), kColour), 1);
    // Compared exactly: a pixel that nothing has touched needs no tolerance.
    EXPECT_EQ(surface.pixel(30, 10), qRgb(0, 0, 0));
}

class LayoutTest : public RenderDeviceTest
{
protected:
    // A layout of 2 x 1 inches: the left half one solid picture, the right half another.
    void SetUp() override
    {
        // Must run first, because it registers the engine classes before the composite is created
        // below.
        RenderDeviceTest::SetUp();
        ASSERT_EQ(CoCreateInstance(jvxImage::CLSID_Composite, nullptr, CLSCTX_ALL,
                                   uuidof<jvxImage::IComposite>(),
                                   reinterpret_cast<void**>(layout.ReleaseAndGetAddressOf())),
                  S_OK);
        const LayoutSize size{kUnitInch, 2, 1, 0};
        layout->SetSize(&size);
        // Both pictures have the same colour, so a difference between the drawn halves can only
        // come from their source spaces.
        left = ImageElementOf(SolidBitmap(4, 4, kColour).Get());
        right = ImageElementOf(SolidBitmap(4, 4, kColour).Get());
        // A frame gives its centre and then its size: centre 0.5 with width 1 spans 0 to 1 inch,
        // and centre 1.5 spans 1 to 2.
        const jvxImage::TJvxFrame leftFrame{kUnitInch, 0.5, 0.5, 1, 1, 0},
            rightFrame{kUnitInch, 1.5, 0.5, 1, 1, 0};
        // The order of insertion matters: the test of the callback error relies on the left
        // picture being drawn before the right one.
        layout->Insert(-1, left.Get(), &leftFrame);
        layout->Insert(-1, right.Get(), &rightFrame);
    }

    // Draws the 2 x 1 inch layout on 40 x 20 pixels, that is 20 pixels to the inch. The left
    // picture covers x from 0 to 19 and the right one 20 to 39, hence the probes at 10 and 30.
    HRESULT DrawLayout(IcmSourceSpace& space)
    {
        CDC dc(&surface);
        DisplayDevice device(&dc);
        const RECT bounds{0, 0, 40, 20};
        const jvxImage::TJvxFrame own{kUnitInch, 1, 0.5, 2, 1, 0};
        CompositeMapping mapping(bounds);
        // The mapping is filled before the clip is built on it, and both stay alive until
        // DrawImage returns.
        BuildMapping(mapping, own, bounds);
        CompositeMappingClip clipped(mapping, bounds);
        return device.DrawImage(space, layout.Get(), &clipped, &own, nullptr, 2);
    }

    // ChosenSpace looks elements up by pointer, so its keys must be the same IUnknown pointers
    // that the device passes to the callback.
    IUnknown* Unknown(const ComPtr<jvxImage::IImage>& image) { return image.Get(); }

    ComPtr<jvxImage::IComposite> layout;
    ComPtr<jvxImage::IImage> left, right;
};

TEST_F(LayoutTest, EachPictureOfALayoutHasItsOwnSourceSpace)
{
    const std::shared_ptr<ColorSpace> adobe = StandardColorSpace(2), prophoto = StandardColorSpace(5);
    ChosenSpace space;
    space.perElement[Unknown(left)] = adobe;
    space.perElement[Unknown(right)] = prophoto;
    ASSERT_EQ(DrawLayout(space), S_OK);
    EXPECT_LE(Distance(surface.pixel(10, 10), DirectTransform(adobe, kColour)), 1);
    EXPECT_LE(Distance(surface.pixel(30, 10), DirectTransform(prophoto, kColour)), 1);
    // Fails if one space were used for the whole layout.
    EXPECT_GT(Distance(surface.pixel(10, 10), surface.pixel(30, 10)), 5);

    // Disabled: both drawn as they are.
    GetColorManagementSettings().Enabled = false;
    surface.fill(Qt::black);
    ASSERT_EQ(DrawLayout(space), S_OK);
    EXPECT_LE(Distance(surface.pixel(10, 10), kColour), 1);
    EXPECT_LE(Distance(surface.pixel(30, 10), kColour), 1);
}

TEST_F(LayoutTest, AnErrorInTheCallbackEndsTheDrawingWithItsResult)
{
    ChosenSpace space;
    // Only the right picture throws. The left one gets the default sRGB space and so keeps its
    // colour.
    space.thrower = Unknown(right);
    // Clears the thread's error object, so that the one found below can only stem from this draw.
    SetErrorInfo(0, nullptr);
    // The exception thrown in the callback must not leave the device; its HRESULT comes back as
    // the return value.
    EXPECT_EQ(DrawLayout(space), E_UNEXPECTED);
    // The first picture was drawn, the second not; the error text is the thread's error object.
    EXPECT_LE(Distance(surface.pixel(10, 10), kColour), 1);
    EXPECT_EQ(surface.pixel(30, 10), qRgb(0, 0, 0));
    ComPtr<IErrorInfo> info;
    // GetErrorInfo answers S_FALSE when the thread has no error object, so S_OK is already part of
    // the proof.
    ASSERT_EQ(GetErrorInfo(0, info.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(info);
}

TEST_F(RenderDeviceTest, ADisplayDeviceOnAPrinterDrawsNothing)
{
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath(QStringLiteral("p.pdf")));
    QPainter painter(&pdf);
    CDC printer(&painter);
    DisplayDevice device(&printer);
    ChosenSpace space;
    ComPtr<jvxImage::IBitmap> bitmap = SolidBitmap(2, 2, kColour);
    const RECT rect{0, 0, 10, 10};
    // The device refuses the context before it asks for a source space, as the count of 0 below
    // shows.
    EXPECT_EQ(device.DrawBitmap(space, bitmap.Get(), &rect, nullptr, 0), E_FAIL);
    EXPECT_EQ(space.asked, 0);
    painter.end();

    // An sRGB device on the same kind of context draws; so does a display device on a memory
    // context.
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    DisplayDevice onMemory(&memory);
    EXPECT_EQ(onMemory.DrawBitmap(space, bitmap.Get(), &rect, nullptr, 0), S_OK);
}

TEST_F(RenderDeviceTest, AnUnreadableMonitorProfileFailsTheDrawWithItsError)
{
    // Setting the path is not checked here; the failure is expected at the draw that needs the
    // profile. TearDown clears the path again.
    SetMonitorProfile(u"/nonexistent/monitor.icc");
    ChosenSpace space;
    const HRESULT hr = DrawSolid(space);
    EXPECT_TRUE(FAILED(hr));
    // The surface stays black: an unreadable profile must not lead to an unconverted draw.
    EXPECT_EQ(surface.pixel(5, 5), qRgb(0, 0, 0));
}
} // namespace
