// The templates Folidex prints are drawn as the export renders them: a template saved by the
// design model, filled for one student by the viewer, drawn by the viewer at its physical size
// and rendered by RenderElementToBitmap at the same scale, pixel for pixel.
#include "folidex/data/Variant.h"
#include "folidex/printing/PrintRun.h"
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
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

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

namespace
{
/// A 600 x 300 picture: a red circle 280 pixels across on grey.
ComPtr<jvxImage::IBitmap> CirclePicture()
{
    QImage picture(600, 300, QImage::Format_RGB32);
    picture.fill(qRgb(90, 90, 90));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 20, 20));
    painter.drawEllipse(QPointF(300, 150), 140, 140);
    painter.end();
    return jvxImage::BitmapFromImage(picture);
}

/// The width and height of the circle's red inside `rect`.
QSize RedExtent(const QImage& page, const QRect& rect)
{
    int left = rect.right(), right = rect.left() - 1, top = rect.bottom(), bottom = rect.top() - 1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (const QRgb c = page.pixel(x, y); qRed(c) > 160 && qGreen(c) < 90 && qBlue(c) < 90)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return QSize(right - left + 1, bottom - top + 1);
}
} // namespace

TEST(FolidexMatch, APrintedPagePlacesPicturesInTheirHolesAsTheExportRendersPictureElements)
{
    // The test run's third CUPS queue, which no other test prints to.
    const char* out = std::getenv("PW_CUPS_OUT");
    if (!std::getenv("CUPS_SERVER") || !out)
        GTEST_SKIP() << "no CUPS server for the tests (scripts/services.sh start_cups)";
    const std::string queue = "Proof_PDF", pdf = std::string(out) + "/Proof_PDF.pdf";
    int argc = 0;
    std::unique_ptr<QGuiApplication> app(QGuiApplication::instance() ? nullptr
                                                                     : new QGuiApplication(argc, nullptr));
    jvxImage::RegisterEngineClasses();
    GetColorManagementSettings().Enabled = false;
    QTemporaryDir dir;
    const std::string holes = dir.filePath("Holes.pit").toStdString(),
                      pictures = dir.filePath("Pictures.pit").toStdString();
    const ComPtr<jvxImage::IBitmap> circle = CirclePicture();

    // Three 2.4 x 1.6 inch holes, fit, fill and stretch, one above the other on a 2.6 x 5.4 inch
    // sheet; and the same sheet with picture elements of those fill modes in their place.
    constexpr LONG kModes[] = {jvxImage::kFillFit, jvxImage::kFillFill, jvxImage::kFillStretch};
    const auto frame = [](int i) { return jvxImage::TJvxFrame{kUnitInch, 1.3, 0.9 + 1.8 * i, 2.4, 1.6, 0}; };
    SetDesignSize(2, LayoutSize{kUnitInch, 2.6, 5.4, 0});
    for (const bool withHoles : {true, false})
    {
        auto design = CreateDesignTemplate(2);
        design->New();
        jvxImage::IComposite* layout = design->GetVersionImage(false).Get();
        for (int i = 0; i < 3; ++i)
        {
            const jvxImage::TJvxFrame at = frame(i);
            if (withHoles)
            {
                const std::u16string placement = std::u16string(1, char16_t(u'0' + kModes[i]));
                ASSERT_EQ(S_OK,
                          layout->Insert(
                              -1, DesignElement(kToolHole, {{u"placement", placement.c_str()}}).Get(), &at));
                continue;
            }
            ComPtr<jvxImage::IImage> element = ImageElementOf(circle.Get());
            ASSERT_EQ(S_OK, element.As<jvxImage::IImageFill>()->SetFillMode(kModes[i]));
            ASSERT_EQ(S_OK, layout->Insert(-1, element.Get(), &at));
        }
        ASSERT_TRUE(design->SaveAsPath(QString::fromStdString(withHoles ? holes : pictures)));
    }

    // The viewer prints the sheet for a student whose picture is the circle, one to a page half
    // an inch from the left and an inch from the top.
    class OneStudent final : public folidex::Print::Subjects
    {
    public:
        explicit OneStudent(ComPtr<jvxImage::IBitmap> picture) { m_record.picture = std::move(picture); }
        size_t remaining() const override { return m_given ? 0 : 1; }
        const folidex::SubjectPrintRecord* next() override { return m_given++ ? nullptr : &m_record; }

    private:
        folidex::SubjectPrintRecord m_record;
        int m_given = 0;
    } student(circle);
    std::remove(pdf.c_str());
    folidex::PageLayout layout(folidex::PrinterMetrics);
    folidex::PrinterChoice choice{queue, {}};
    ASSERT_TRUE(folidex::EnsureDeviceSettings(choice, false)) << queue;
    layout.setPrinter(choice);
    folidex::LayoutSettings settings;
    settings.leftMargin = 720;
    settings.topMargin = 1440;
    layout.setSettings(settings);
    layout.setTemplateSize(3744, 7776);
    folidex::CupsOutput output;
    ASSERT_EQ(folidex::PrintRun(layout, holes, dir.filePath("graphics").toStdString(), student, output), 1);

    QImage page;
    const std::string pagePrefix = dir.filePath("page").toStdString();
    // The queue writes the file while the job runs: it is read once it has stopped growing.
    std::error_code error;
    std::uintmax_t written = 0;
    for (int i = 0; i < 200 && page.isNull(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::uintmax_t size = std::filesystem::file_size(pdf, error);
        const bool settled = !error && size > 0 && size == written;
        written = error ? 0 : size;
        if (settled &&
            std::system(
                ("pdftoppm -r 100 -png -f 1 -l 1 '" + pdf + "' '" + pagePrefix + "' 2>/dev/null").c_str()) ==
                0)
            page =
                QImage(QString::fromStdString(pagePrefix + "-1.png")).convertToFormat(QImage::Format_RGB32);
    }
    ASSERT_FALSE(page.isNull()) << "the queue wrote no page to " << pdf;
    QDir().mkpath(FOLIDEX_SHOT_DIR);
    page.save(QString(FOLIDEX_SHOT_DIR) + "/folidex-printed-holes.png");

    // At 100 dots per inch the sheet is 260 x 540 pixels from (50, 100), each hole 240 x 160.
    const QImage printed = page.copy(50, 100, 260, 540);
    const QSize fit = RedExtent(printed, QRect(10, 10, 240, 160)),
                fill = RedExtent(printed, QRect(10, 190, 240, 160)),
                stretch = RedExtent(printed, QRect(10, 370, 240, 160));
    // Fit: 2.4 x 1.2 inch picture, the circle 1.12 inch across; fill: 3.2 x 1.6 inch cut to the
    // hole, the circle 1.49 inch; stretch: the circle becomes a 1.12 x 1.49 inch ellipse.
    EXPECT_NEAR(fit.width(), 112, 4);
    EXPECT_NEAR(fit.height(), 112, 4) << "the circle stays round in a fitted hole";
    EXPECT_NEAR(fill.width(), 149, 4);
    EXPECT_NEAR(fill.height(), 149, 4) << "the circle stays round in a filled hole";
    EXPECT_NEAR(stretch.width(), 112, 4);
    EXPECT_NEAR(stretch.height(), 149, 4) << "a stretched hole stretches";
    // Fill covers its hole: its corners show the grey of the picture, fit leaves them white.
    EXPECT_LT(qGray(printed.pixel(14, 194)), 140);
    EXPECT_GT(qGray(printed.pixel(14, 14)), 240);

    // The export's rendering of the sheet with the picture elements in place of the holes.
    folidex::PrintTemplate reference;
    ASSERT_TRUE(reference.load(pictures, true, true));
    ComPtr<jvxImage::IBitmap> bitmap = RenderElementToBitmap(nullptr, reference.layout(), 260, 540);
    ASSERT_TRUE(bitmap);
    const QImage expected = jvxImage::BitmapImage(bitmap.Get()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), printed.size());
    // The page was drawn at 600 dots per inch and read back at 100, the rendering made at 100:
    // an edge may fall one pixel apart. A pixel differs when none of the rendering's pixels
    // around it is close to it.
    const auto close = [](QRgb a, QRgb b)
    {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b))}) <= 48;
    };
    int differing = 0;
    QImage difference(printed.size(), QImage::Format_RGB32);
    difference.fill(Qt::white);
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 260; ++x)
        {
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = expected.valid(x + dx, y + dy) &&
                           close(printed.pixel(x, y), expected.pixel(x + dx, y + dy));
            differing += !near;
            if (!near)
                difference.setPixel(x, y, qRgb(0, 0, 0));
        }
    difference.save(QString(FOLIDEX_SHOT_DIR) + "/folidex-holes-difference.png");
    std::printf("%d of %d pixels differ from the export's rendering\n", differing, 260 * 540);
    EXPECT_LT(differing, 260 * 540 / 1000) << differing << " pixels differ";
    expected.save(QString(FOLIDEX_SHOT_DIR) + "/folidex-exported-holes.png");
}
