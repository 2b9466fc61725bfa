// Timings of the design editor, offscreen, in the Template designer's frame of 1200 x 900:
// nudging one selected text element with the arrow key (the move, the modified design, the undo
// step and the repaint) in a 6 x 4 inch layout that also holds a 6000 x 4000 photo, against the
// same layout without the photo. An edit of one element should cost in proportion to that
// element, not to the layout's pictures: the ratio should stay at or below 2.
// Each figure is the best of five runs of ten nudges.
// Also the first save after a template holding that photo is opened, against the save after it:
// an unchanged picture is written as it was read, so the first save should cost what a later
// one does.
#include "shared/design/editor/DesignFrame.h"
#include "shared/design/elements/DesignElements.h"

#include "shared/design/Design.h"

#include "shared/window/Application.h"
#include "shared/window/FontFaces.h"
#include "shared/window/SystemInfo.h"

#include "shared/foundation/UiServices.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImageElement.h"
#include "platform/win/RegistryStore.h"
#include "shared/engine/qt/BitmapImage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace
{
using Clock = std::chrono::steady_clock;

void Process()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

/// A 6000 x 4000 photo, not a flat colour, so that its compression takes the time it takes.
QImage Photo()
{
    QImage picture(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgb((x * 7 + y) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF);
    }
    return picture;
}

/// Milliseconds of one nudge, best of five runs of ten, in a new design with a text and, when
/// asked, a photo below it.
double NudgeMilliseconds(QWidget& host, bool photo)
{
    auto* frame = new CDesignFrame(5, 512, 2);
    frame->Create(&host, RECT{0, 0, 1200, 900}, 0xE900);
    frame->Activate();
    Process();
    frame->OnCmdMsg(33605, nullptr); // New
    CDesignImageView& view = *frame->View();
    ComPtr<jvxImage::IComposite> layout = view.GetCurrentLayout();
    if (photo)
    {
        const QImage picture = Photo();
        auto element = MakeCom<jvxImage::ImageElement>();
        ComCheck(element->SetContent(jvxImage::BitmapFromImage(picture).Get()));
        const jvxImage::TJvxFrame whole{kUnitInch, 3, 2, 6, 4, 0};
        ComCheck(layout->Insert(-1, static_cast<jvxImage::IImage*>(element.Get()), &whole));
    }
    ComPtr<jvxImage::IDesignElement> text = MakeDesignElement(kToolText);
    SetElementProperty(text.Get(), QStringLiteral("text"), QStringLiteral("Class of 2027"));
    const jvxImage::TJvxFrame place{kUnitInch, 3, 3.3, 3, 0.6, 0};
    ComCheck(layout->Insert(-1, text.Get(), &place));
    view.ShowCurrentLayout();
    LONG count = 0;
    layout->GetCount(&count);
    view.SelectIndices({count - 1});
    Process();
    CImageCompositeCtrl& canvas = view.Canvas();
    canvas.setFocus();
    double best = 1e9;
    for (int run = 0; run < 5; ++run)
    {
        const auto start = Clock::now();
        for (int i = 0; i < 10; ++i)
        {
            QKeyEvent press(QEvent::KeyPress, (run + i) % 2 ? Qt::Key_Left : Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(&canvas, &press);
            QKeyEvent release(QEvent::KeyRelease, (run + i) % 2 ? Qt::Key_Left : Qt::Key_Right,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&canvas, &release);
            Process();
        }
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 10);
    }
    if (!frame->View()->Undo().CanUndo())
        std::printf("  (the nudges made no undo steps: nothing was nudged)\n");
    frame->GetDesignInstance()->SetModified(false);
    delete frame;
    Process();
    return best;
}
/// Milliseconds of the first and the second save of a template with the photo after opening it.
std::pair<double, double> SaveMilliseconds(const QString& path)
{
    {
        auto design = CreateDesignTemplate(2);
        design->New();
        ComPtr<jvxImage::IComposite> layout = design->GetVersionImage(kVersionDefault, true);
        auto element = MakeCom<jvxImage::ImageElement>();
        ComCheck(element->SetContent(jvxImage::BitmapFromImage(Photo()).Get()));
        const jvxImage::TJvxFrame whole{kUnitInch, 3, 2, 6, 4, 0};
        ComCheck(layout->Insert(-1, static_cast<jvxImage::IImage*>(element.Get()), &whole));
        design->SaveAsPath(path);
    }
    DesignLocation location;
    location.kind = DesignLocation::kFile;
    location.path = path;
    std::unique_ptr<CDesignTemplate> design = OpenDesignTemplate(location, true, true);
    design->GetVersionImage(kVersionDefault, true);
    const qint64 before = QFileInfo(path).size();
    auto timedSave = [&]
    {
        design->SetModified(true);
        const auto start = Clock::now();
        design->Save(nullptr);
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const double first = timedSave();
    const double second = timedSave();
    std::printf("template with the photo: %.2f MB as written, %.2f MB after the first save\n", before / 1e6,
                QFileInfo(path).size() / 1e6);
    return {first, second};
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    InstallFontSubstitutes();
    WindowApplication app(argc, argv);
    SetApplicationName(QStringLiteral("Plenwick"));
    SetSystemInfo(ClassicSystemInfo());
    QTemporaryDir settings;
    RegistryStore::SetFolderForTesting(settings.path().toStdString());
    jvxImage::RegisterEngineClasses();
    SetDesignSize(2, LayoutSize{kUnitInch, 6, 4, 0});
    TheDesignerSettings().snapToGrid = false;

    QWidget host;
    host.resize(1200, 900);
    host.show();
    const double plain = NudgeMilliseconds(host, false);
    const double withPhoto = NudgeMilliseconds(host, true);
    std::printf("nudging a text, layout without a photo: %.2f ms\n", plain);
    std::printf("nudging a text, layout with a 6000 x 4000 photo: %.2f ms\n", withPhoto);
    std::printf("ratio (with photo / without): %.2f (goal: at most 2)\n", withPhoto / plain);
    const auto [first, second] = SaveMilliseconds(settings.filePath(QStringLiteral("photo.pwt")));
    std::printf("first save after opening: %.1f ms, the save after it: %.1f ms (ratio %.2f)\n", first, second,
                first / second);
    return 0;
}
