// The canvas draws its layout through the screen's render device: graphics as the engine draws
// them (SVG included) and pictures converted from the source space the program gives.
#include "CanvasTestSupport.h"

#include "shared/imaging/render/tests/RenderTestSupport.h"

#include "platform/engine/Composite.h"
#include "platform/engine/IGraphic.h"
#include "platform/icm/ColorProfiles.h"

#include <QFile>
#include <QTemporaryDir>

using namespace rendertest;

namespace
{
const QRgb kRed = qRgb(220, 20, 20);

class CanvasRenderTest : public CanvasTest
{
protected:
    CanvasRenderTest() : saved(GetColorManagementSettings())
    {
        GetColorManagementSettings().Enabled = true;
        GetColorManagementSettings().Intent = 0;
    }
    ~CanvasRenderTest() override
    {
        CImageCompositeCtrl::SetSourceSpaceFactory(nullptr);
        GetColorManagementSettings() = saved;
    }

    /// A 4 x 2 inch layout with one element at (1, 0.5)-(3, 1.5) inch showing `content`.
    ComPtr<jvxImage::IComposite> LayoutWith(IUnknown* content)
    {
        auto element = MakeCom<jvxImage::ImageElement>();
        EXPECT_EQ(element->SetContent(content), S_OK);
        auto composite = MakeCom<jvxImage::Composite>();
        const LayoutSize size{kUnitInch, 4, 2, 0};
        EXPECT_EQ(composite->SetSize(&size), S_OK);
        const jvxImage::TJvxFrame frame = Inch(2, 1, 2, 1);
        EXPECT_EQ(composite->Insert(-1, ComPtr<jvxImage::IImage>(element.Get()).As<IUnknown>().Get(), &frame),
                  S_OK);
        return ComPtr<jvxImage::IComposite>(composite.Get());
    }

    QRgb PixelAt(const QImage& shot, double x, double y) const
    {
        const POINT p = At(x, y);
        return shot.pixel(int(p.x), int(p.y)) | 0xFF000000u;
    }

    ColorManagementSettings saved;
};

TEST_F(CanvasRenderTest, AnSvgGraphicElementIsDrawnWhereItStands)
{
    // A 20 x 10 graphic whose left half is a red square and whose right half is empty.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("half.svg"));
    QFile svg(file);
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
              "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#dc1414\"/></svg>\n");
    svg.close();
    ComPtr<jvxImage::IGraphic> graphic;
    ASSERT_EQ(CoCreateInstance(jvxImage::CLSID_Graphic, nullptr, CLSCTX_ALL, uuidof<jvxImage::IGraphic>(),
                               reinterpret_cast<void**>(graphic.ReleaseAndGetAddressOf())),
              S_OK);
    ASSERT_EQ(graphic->LoadFile(file.toStdU16String().c_str()), S_OK);

    MakeCanvas(500, 300);
    Show(LayoutWith(graphic.As<IUnknown>().Get()));
    const QImage shot = SurfaceOf(canvas.get());
    // Red over the element's left half, the layout's white over its empty right half and
    // around it.
    for (const auto& [x, y] : {std::pair{1.2, 0.7}, {1.5, 1.0}, {1.8, 1.3}})
        EXPECT_LE(Distance(PixelAt(shot, x, y), kRed), 2) << x << " " << y;
    for (const auto& [x, y] : {std::pair{2.5, 1.0}, {0.5, 1.0}, {3.5, 1.0}, {2.0, 0.2}})
        EXPECT_EQ(PixelAt(shot, x, y), qRgb(255, 255, 255)) << x << " " << y;
}

TEST_F(CanvasRenderTest, PicturesAreConvertedFromTheProgramsSourceSpace)
{
    const QRgb colour = qRgb(200, 60, 30);
    ComPtr<jvxImage::IBitmap> bitmap = SolidBitmap(8, 8, colour);
    MakeCanvas(500, 300);

    // Without a source space the canvas draws the picture as sRGB.
    Show(LayoutWith(bitmap.As<IUnknown>().Get()));
    EXPECT_LE(Distance(PixelAt(SurfaceOf(canvas.get()), 2, 1), colour), 1);

    // The program's space (here a wide-gamut one, as a job's image type may name) is asked for
    // the element and its pixels are converted to the screen's.
    const std::shared_ptr<ColorSpace> prophoto = StandardColorSpace(5);
    int made = 0;
    CImageCompositeCtrl::SetSourceSpaceFactory(
        [&]
        {
            ++made;
            auto space = std::make_unique<ChosenSpace>();
            space->all = prophoto;
            return space;
        });
    canvas->RedrawLayout();
    ProcessEvents();
    const QRgb drawn = PixelAt(SurfaceOf(canvas.get()), 2, 1);
    EXPECT_GT(made, 0);
    EXPECT_LE(Distance(drawn, DirectTransform(prophoto, colour)), 1);
    EXPECT_GT(Distance(drawn, colour), 5);

    // With colour management off the picture is drawn as it is.
    GetColorManagementSettings().Enabled = false;
    canvas->RedrawLayout();
    ProcessEvents();
    EXPECT_LE(Distance(PixelAt(SurfaceOf(canvas.get()), 2, 1), colour), 1);
}
} // namespace
