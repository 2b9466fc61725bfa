// The templates Folidex prints are drawn as the export renders them: a template saved by the
// design model, filled for one student by the viewer, drawn by the viewer at its physical size
// and rendered by RenderElementToBitmap at the same scale, pixel for pixel.
#include "folidex/data/Variant.h"
#include "folidex/printing/TemplateFields.h"
#include "folidex/printing/TemplateFiles.h"
#include "platform/engine/DesignElement.h"
#include "platform/engine/Engine.h"
#include "platform/icm/ColorProfiles.h"
#include "plenwick/imaging/render/RenderBitmap.h"
#include "shared/design/Design.h"
#include "shared/design/elements/DesignElementKinds.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/engine/qt/QtTextLayout.h"
#include "shared/imaging/render/tests/RenderTestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace rendertest;

namespace
{
ComPtr<IUnknown> DesignElement(LONG kind,
                               std::initializer_list<std::pair<const char16_t*, const char16_t*>> properties)
{
    ComPtr<jvxImage::DesignElement> element = MakeCom<jvxImage::DesignElement>();
    element->SetKind(kind);
    for (const auto& [name, value] : properties)
        element->SetProperty(name, value);
    return ComPtr<jvxImage::IDesignElement>(element.Get()).As<IUnknown>();
}
} // namespace

TEST(FolidexMatch, AFilledTemplateIsDrawnAsTheExportRendersIt)
{
    int argc = 0;
    std::unique_ptr<QGuiApplication> app(QGuiApplication::instance() ? nullptr
                                                                     : new QGuiApplication(argc, nullptr));
    jvxImage::RegisterEngineClasses();
    jvxImage::InstallQtTextLayout();
    GetColorManagementSettings().Enabled = false;
    QTemporaryDir dir;
    const std::string path = dir.filePath("Portrait.pit").toStdString();
    const std::string graphics = dir.filePath("graphics").toStdString();
    QDir().mkpath(QString::fromStdString(graphics));
    {
        QImage crest(40, 20, QImage::Format_RGB32);
        crest.fill(qRgb(240, 160, 0));
        crest.save(QString::fromStdString(graphics + "/crest.png"));
    }

    // A 3.5 x 5 inch sheet saved by the design model: a frame picture, a name, a class line, the
    // student's picture hole, the school's crest in a labelled hole and an ID barcode.
    SetDesignSize(2, LayoutSize{kUnitInch, 3.5, 5, 0});
    {
        auto design = CreateDesignTemplate(2);
        design->New();
        jvxImage::IComposite* layout = design->GetVersionImage(false).Get();
        const auto insert = [&](IUnknown* element, const jvxImage::TJvxFrame& frame)
        { ASSERT_EQ(S_OK, layout->Insert(-1, element, &frame)); };
        ComPtr<jvxImage::IImage> band = ImageElementOf(SolidBitmap(6, 4, qRgb(30, 60, 200)).Get());
        insert(band.Get(), {kUnitInch, 1.75, 0.12, 3.5, 0.24, 0});
        insert(
            DesignElement(kToolText, {{u"text", u"@firstname @lastname"}, {u"face", u"DejaVu Sans"}}).Get(),
            {kUnitInch, 1.75, 3.9, 3.2, 0.4, 0});
        insert(DesignElement(kToolText,
                             {{u"text", u"@folder \u00b7 @folder:Teacher"}, {u"face", u"DejaVu Sans"}})
                   .Get(),
               {kUnitInch, 1.75, 4.35, 3.2, 0.3, 0});
        insert(DesignElement(kToolHole, {}).Get(), {kUnitInch, 1.75, 2, 2.4, 3, 0});
        insert(DesignElement(kToolLabeled, {{u"label", u"Crest"}}).Get(),
               {kUnitInch, 3.1, 0.8, 0.5, 0.25, 0.125});
        insert(DesignElement(kToolBarcode, {{u"type", u"2"}, {u"text", u"@unique"}}).Get(),
               {kUnitInch, 1.75, 4.75, 2, 0.25, 0});
        ASSERT_TRUE(design->SaveAsPath(QString::fromStdString(path)));
    }

    folidex::SubjectPrintRecord student;
    QImage photo(300, 375, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 299, y * 255 / 374, 128));
    student.picture = jvxImage::BitmapFromImage(photo);
    student.className = "Room 4";
    student.studentColumns = {{2, vt_str, "First"}, {4, vt_str, "Last"}, {6, vt_str, "ID"}};
    student.studentValues = {variant::Str("Ann"), variant::Str("Adams"), variant::Str("100234")};
    student.classColumns = {{0, vt_str, "Teacher"}};
    student.classValues = {variant::Str("Ms Lee")};
    student.fileColumns = {{8, vt_str, "Crest"}};
    student.fileValues = {variant::Str("crest.png")};

    // The viewer: loaded for printing, filled, drawn at 96 dots per inch into its cell.
    folidex::PrintTemplate viewer;
    ASSERT_TRUE(viewer.load(path, true, true));
    EXPECT_EQ(viewer.width(), 5040);
    EXPECT_EQ(viewer.height(), 7200);
    folidex::FillTemplate(viewer, graphics, student, 96);
    QImage printed(336, 480, QImage::Format_RGB32);
    printed.fill(Qt::white);
    {
        QPainter painter(&printed);
        viewer.render(painter, 96, 96, QRect(0, 0, 336, 480));
    }

    // The export: the same template filled for the same student, rendered at 96 pixels per inch.
    folidex::PrintTemplate exported;
    ASSERT_TRUE(exported.load(path, true, true));
    folidex::FillTemplate(exported, graphics, student, 96);
    ComPtr<jvxImage::IBitmap> bitmap = RenderElementToBitmap(nullptr, exported.layout(), 336, 480);
    ASSERT_TRUE(bitmap);
    const QImage expected = jvxImage::BitmapImage(bitmap.Get()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), printed.size());

    int differing = 0, inked = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 336; ++x)
        {
            differing += (printed.pixel(x, y) | 0xFF000000u) != (expected.pixel(x, y) | 0xFF000000u);
            inked += qGray(printed.pixel(x, y)) < 100;
        }
    EXPECT_EQ(0, differing);
    EXPECT_GT(inked, 2000) << "the texts, the barcode and the picture were drawn";
    // The student's picture fills its hole: its centre shows the photograph's middle.
    EXPECT_NEAR(qRed(printed.pixel(168, 192)), 127, 12);
    EXPECT_EQ(qRgb(30, 60, 200), printed.pixel(168, 10) | 0xFF000000u);
    QDir().mkpath(FOLIDEX_SHOT_DIR);
    printed.save(QString(FOLIDEX_SHOT_DIR) + "/folidex-filled-template.png");
}
