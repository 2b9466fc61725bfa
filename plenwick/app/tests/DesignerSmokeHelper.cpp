// The helper of the Template designer's smoke test: lists what a template file holds, one line
// per element of the default layout: its kind and its frame; makes the template of the
// transparency and fill test and checks it after the designer saved it, drawn as exports draw.
//
//   plenwick_designer_smoke_helper dump <template>
//   plenwick_designer_smoke_helper property <template> <element index> <name>
//   plenwick_designer_smoke_helper retext <template> <text>
//       the template opened for editing, its first element made a text (one is put in front
//       when it is not), given <text>, and the template saved in place as the designer saves it
//       ("saving" on standard error as the save starts)
//   plenwick_designer_smoke_helper make-showcase <template>
//       a 6 x 4 inch template: a red fill over the left half (0..3 x 0..4 inches) and a
//       picture of 600 x 200 pixels, stretched, in the square 3 x 3 inches at (4.5, 2)
//   plenwick_designer_smoke_helper check-showcase <template> <png>
//       the text typed into it, the picture fitted; the layout drawn at 100 pixels per inch as
//       exports draw it (into <png>): red beside the text's glyphs, white above and below the
//       fitted picture
#include "shared/design/Design.h"
#include "shared/design/elements/DesignElements.h"

#include "platform/com/ComError.h"
#include "platform/engine/Composite.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImageElement.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/engine/qt/ElementDraw.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
int MakeShowcase(const QString& path)
{
    auto design = CreateDesignTemplate(2);
    design->New();
    design->description = QStringLiteral("Showcase");
    ComPtr<jvxImage::IComposite> layout = design->GetVersionImage(kVersionDefault, true);
    const LayoutSize size{kUnitInch, 6, 4, 0};
    ComCheck(layout->SetSize(&size));
    ComPtr<jvxImage::IDesignElement> fill = MakeDesignElement(17);
    SetElementProperty(fill.Get(), QStringLiteral("color1"), QString::number(0x0000FF)); // red
    const jvxImage::TJvxFrame left{kUnitInch, 1.5, 2, 3, 4, 0};
    ComCheck(layout->Insert(-1, fill.Get(), &left));
    // Three stripes across: blue, green, blue.
    QImage picture(600, 200, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    QPainter(&picture).fillRect(200, 0, 200, 200, QColor(0, 200, 0));
    auto element = MakeCom<jvxImage::ImageElement>();
    ComCheck(element->SetContent(jvxImage::BitmapFromImage(picture).Get()));
    const jvxImage::TJvxFrame right{kUnitInch, 4.5, 2, 3, 3, 0};
    ComCheck(layout->Insert(-1, static_cast<jvxImage::IImage*>(element.Get()), &right));
    return design->SaveAsPath(path) ? 0 : 1;
}

int Retext(const QString& path, const QString& text)
{
    DesignLocation location;
    location.kind = DesignLocation::kFile;
    location.path = path;
    std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(location, true, true);
    if (!design)
        return 1;
    ComPtr<jvxImage::IComposite> layout = design->GetVersionImage(kVersionDefault, false);
    ComPtr<IUnknown> first;
    LONG count = 0;
    layout->GetCount(&count);
    if (count > 0)
        ComCheck(layout->GetItem(0, first.ReleaseAndGetAddressOf()));
    ComPtr<jvxImage::IDesignElement> element;
    if (first && ElementKindOf(first.Get()) == 2)
        element = first.As<jvxImage::IDesignElement>();
    else
    {
        element = MakeDesignElement(2);
        const jvxImage::TJvxFrame band{kUnitInch, 3, 0.5, 5, 0.6, 0};
        ComCheck(layout->Insert(0, element.Get(), &band));
    }
    SetElementProperty(element.Get(), QStringLiteral("text"), text);
    design->SetModified();
    std::fprintf(stderr, "saving\n");
    return design->Save(nullptr) ? 0 : 1;
}

int CheckShowcase(CDesignTemplate& design, const QString& png)
{
    ComPtr<jvxImage::IComposite> layout = design.GetVersionImage(kVersionDefault, true);
    int failures = 0;
    auto fail = [&](const char* what)
    {
        std::printf("FAILED: %s\n", what);
        ++failures;
    };
    LONG count = 0;
    layout->GetCount(&count);
    LONG textIndex = -1, pictureIndex = -1;
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IUnknown> item;
        layout->GetItem(i, item.ReleaseAndGetAddressOf());
        if (ElementKindOf(item.Get()) == 2)
            textIndex = i;
        else if (item.As<jvxImage::IImageFill>())
            pictureIndex = i;
    }
    if (textIndex < 0 || pictureIndex < 0)
    {
        fail("the template holds no text or no picture");
        return 1;
    }
    ComPtr<IUnknown> text, picture;
    layout->GetItem(textIndex, text.ReleaseAndGetAddressOf());
    layout->GetItem(pictureIndex, picture.ReleaseAndGetAddressOf());
    const QString typed = ElementProperty(text.As<jvxImage::IDesignElement>().Get(), QStringLiteral("text"));
    std::printf("text: %s\n", typed.toUtf8().constData());
    if (typed != QStringLiteral("Class of 2027"))
        fail("the text is not what was typed into its dialog");
    LONG mode = 0;
    picture.As<jvxImage::IImageFill>()->GetFillMode(&mode);
    std::printf("picture fill mode: %ld\n", long(mode));
    if (mode != jvxImage::kFillFit)
        fail("the picture is not fitted");

    // Drawn as the exports draw: 100 pixels per inch on white.
    RenderDesignElements(layout.Get());
    const RECT rect{0, 0, 600, 400};
    QImage drawn(600, 400, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    CompositeMapping mapping(rect);
    const jvxImage::TJvxFrame own{kUnitInch, 3, 2, 6, 4, 0};
    BuildMapping(mapping, own, rect);
    {
        QPainter painter(&drawn);
        if (FAILED(jvxImage::DrawElement(painter, layout.Get(), ClippedMapping(mapping, rect), own, nullptr,
                                         {})))
            fail("the layout could not be drawn");
    }
    drawn.save(png, "PNG");
    jvxImage::TJvxFrame f;
    layout->GetItemFrame(textIndex, &f);
    const QRect frame(int(std::lround((f.x - f.width / 2) * 100)),
                      int(std::lround((f.y - f.height / 2) * 100)), int(std::lround(f.width * 100)),
                      int(std::lround(f.height * 100)));
    std::printf("text frame: %d, %d, %d x %d pixels\n", frame.x(), frame.y(), frame.width(), frame.height());
    auto red = [](QRgb p) { return qRed(p) > 230 && qGreen(p) < 25 && qBlue(p) < 25; };
    int dark = 0, redPixels = 0, inside = 0;
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        for (int x = frame.left(); x <= frame.right(); ++x)
        {
            if (x < 0 || y < 0 || x >= 300 || y >= 400)
                continue; // only where the red fill lies below
            ++inside;
            const QRgb p = drawn.pixel(x, y);
            dark += qGray(p) < 60 ? 1 : 0;
            redPixels += red(p) ? 1 : 0;
        }
    std::printf("over the fill: %d pixels, %d of the glyphs, %d red\n", inside, dark, redPixels);
    if (dark < 50)
        fail("no glyphs drawn");
    if (redPixels + dark < inside * 8 / 10)
        fail("the fill does not show beside the glyphs");
    // The fitted picture: 3 x 1 inches in the middle of its 3 x 3 inch square (rows 150..249).
    const QRgb above = drawn.pixel(450, 70), middle = drawn.pixel(450, 200), below = drawn.pixel(450, 330);
    std::printf("picture column: above %06x, middle %06x, below %06x\n", above & 0xFFFFFF, middle & 0xFFFFFF,
                below & 0xFFFFFF);
    if (above != qRgb(255, 255, 255) || below != qRgb(255, 255, 255) || qGreen(middle) < 150)
        fail("the fitted picture does not keep its aspect");
    return failures == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "make-showcase") == 0)
    {
        jvxImage::RegisterEngineClasses();
        try
        {
            return MakeShowcase(QString::fromLocal8Bit(argv[2]));
        }
        catch (...)
        {
            return 1;
        }
    }
    if (argc == 4 && std::strcmp(argv[1], "retext") == 0)
    {
        jvxImage::RegisterEngineClasses();
        try
        {
            return Retext(QString::fromLocal8Bit(argv[2]), QString::fromUtf8(argv[3]));
        }
        catch (...)
        {
            return 1;
        }
    }
    const bool check = argc == 4 && std::strcmp(argv[1], "check-showcase") == 0;
    const bool dump = argc == 3 && std::strcmp(argv[1], "dump") == 0;
    const bool property = argc == 5 && std::strcmp(argv[1], "property") == 0;
    if (!dump && !property && !check)
    {
        std::fprintf(
            stderr,
            "usage: %s dump <template> | property <template> <index> <name> | retext <template> <text> | "
            "make-showcase <template> | check-showcase <template> <png>\n",
            argv[0]);
        return 2;
    }
    std::unique_ptr<QGuiApplication> app;
    if (check)
    {
        // Drawing texts needs the fonts of a GUI application, which needs no display offscreen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "xcb")
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int appArgc = 1;
        app = std::make_unique<QGuiApplication>(appArgc, argv);
    }
    try
    {
        jvxImage::RegisterEngineClasses();
        DesignLocation location;
        location.kind = DesignLocation::kFile;
        location.path = QString::fromLocal8Bit(argv[2]);
        std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(location, false, true);
        if (!design)
            return 1;
        if (check)
            return CheckShowcase(*design, QString::fromLocal8Bit(argv[3]));
        ComPtr<jvxImage::IComposite> layout = design->GetVersionImage(kVersionDefault, true);
        if (property)
        {
            ComPtr<IUnknown> item;
            if (FAILED(layout->GetItem(std::atol(argv[3]), item.ReleaseAndGetAddressOf())))
                return 1;
            const QString value =
                ElementProperty(item.As<jvxImage::IDesignElement>().Get(), QString::fromLocal8Bit(argv[4]));
            std::printf("%s\n", value.toUtf8().constData());
            return 0;
        }
        LONG count = 0;
        layout->GetCount(&count);
        for (LONG i = 0; i < count; ++i)
        {
            ComPtr<IUnknown> item;
            layout->GetItem(i, item.ReleaseAndGetAddressOf());
            jvxImage::TJvxFrame f;
            layout->GetItemFrame(i, &f);
            std::printf("%ld %ld %.6f %.6f %.6f %.6f\n", long(ElementKindOf(item.Get())), long(f.units), f.x,
                        f.y, f.width, f.height);
        }
        return 0;
    }
    catch (...)
    {
        return 1;
    }
}
