// The chroma-key tool's live preview of a 1600 x 1067 picture (a green backing with a subject):
// drawing the selected cell in fine tuning, which keys a copy of the picture with the palette's
// settings and draws it, against the same keyer call (IKeyerSettings::ApplyKeyerSettings with
// the same settings) on a copy of the same bitmap alone. Each figure is the best of the runs, in
// wall-clock and in the thread's processor time; the ratio is printed as "x_keyer".
//   plenwick_images_keyer_bench [runs]
#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "platform/keyer/ChromaKeyer.h"
#include "platform/keyer/IChromaKeyer.h"
#include "platform/win/RegistryStore.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/images/ImagesView.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/controls/OwnerCtlEvents.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/foundation/EventSource.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/window/FontFaces.h"
#include "shared/window/IdleDriver.h"
#include "shared/window/SystemInfo.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <time.h>

namespace
{
constexpr int kWidth = 1600, kHeight = 1067;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The thread's processor time in milliseconds: on a shared machine the wall clock also counts
// the time other processes take the core.
double ThreadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QImage GreenScreenPortrait()
{
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QLinearGradient(0, 0, kWidth, kHeight));
    painter.fillRect(picture.rect(), QColor(40, 190, 60));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(210, 170, 140));
    painter.drawEllipse(QRect(620, 180, 360, 440));
    painter.setBrush(QColor(60, 60, 140));
    painter.drawRect(QRect(460, 600, 680, 467));
    painter.end();
    return picture;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    InstallFontSubstitutes();
    SetSystemInfo(ClassicSystemInfo());
    jvxImage::RegisterEngineClasses();
    jvxImage::RegisterKeyerClasses();
    QTemporaryDir dir;
    RegistryStore::SetFolderForTesting(std::filesystem::path(dir.path().toStdString()) / "profile");
    RegistryStore& profile = RegistryStore::ForApplication(u"Plenwick");
    profile.WriteProfileInt(u"Settings\\ImageList", u"CellNoAcross", 1);
    profile.WriteProfileInt(u"Settings\\ImageList", u"CellNoDown", 1);
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    EventSource appEvents;
    OwnerCtlEventSource::Install(&appEvents);
    IdleDriver::Instance().SetHandler(
        [&](LONG count)
        {
            IdleTimeEvent idle(count);
            appEvents.Notify(&idle);
            return idle.MoreIdleRequested() ? TRUE : FALSE;
        });

    // A job whose stored picture keeps the full size, so that the preview keys all of it.
    auto document = std::make_unique<CTheDocument>(BackEndJobFile, 0);
    PropertyMap properties;
    properties.insert(QStringLiteral("DraftSize"), kWidth * kHeight * 4);
    document->NewFile(dir.filePath(QStringLiteral("keyer.zqb")), 0, properties, false);
    ImageImportItem item;
    item.bitmap = jvxImage::BitmapFromImage(GreenScreenPortrait());
    item.name = QStringLiteral("portrait.png");
    const ObjectID id = document->AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());

    QWidget host;
    host.resize(1200, 900);
    host.show();
    CIndividualImagesView view(document.get());
    view.Create(&host, RECT{0, 0, 1200, 900}, 0xE900);
    view.Activate(TRUE);
    QApplication::processEvents();

    // The palette's fine tuning previews the settings that auto compute finds for the picture.
    ComPtr<jvxImage::IChromaKeyer> keyer;
    CoCreateInstance(jvxImage::CLSID_ChromaKeyer, nullptr, CLSCTX_ALL, jvxImage::IChromaKeyer::iid,
                     keyer.ReleaseAndGetVoidAddress());
    keyer->AutoCompute(document->GetImageBitmap(id, 0).Get(), 0.0f, 0.0f);
    std::string settings;
    keyer->GetSettings(&settings);
    view.SetTool(3);
    view.SelectAll(true);
    view.m_KeyerViewMode = 2;
    view.m_KeyerOperation = 9;
    view.m_TemporaryKeyerSettings = QByteArray::fromStdString(settings);

    // The bitmap the preview keys: the cell's display bitmap, decoded once by a first draw.
    view.ListCtl().RedrawCellNow(COwnerCellCtl::CELLREF::Index(0));
    BitmapPtr source = document->GetCachedBitmap(id, 4);
    if (!source)
        source = document->GetImageBitmap(id, 4);
    LONG w = 0, h = 0;
    source->GetWidth(&w);
    source->GetHeight(&h);
    std::printf("keyed picture %ld x %ld, cell %ld x %ld\n", long(w), long(h),
                long(view.ListCtl().CellRect(0).right - view.ListCtl().CellRect(0).left),
                long(view.ListCtl().CellRect(0).bottom - view.ListCtl().CellRect(0).top));

    double preview = 1e30, alone = 1e30, previewCpu = 1e30, aloneCpu = 1e30;
    for (int i = 0; i < runs; ++i)
    {
        auto start = Clock::now();
        double cpu = ThreadMilliseconds();
        view.ListCtl().RedrawCellNow(COwnerCellCtl::CELLREF::Index(0));
        previewCpu = std::min(previewCpu, ThreadMilliseconds() - cpu);
        preview = std::min(preview, Milliseconds(start));

        BitmapPtr copy = jvxImage::CreateBitmap();
        copy->CopyFrom(source.Get());
        auto keyed = copy.As<jvxImage::IKeyerSettings>();
        start = Clock::now();
        cpu = ThreadMilliseconds();
        keyed->ApplyKeyerSettings(settings.c_str());
        aloneCpu = std::min(aloneCpu, ThreadMilliseconds() - cpu);
        alone = std::min(alone, Milliseconds(start));
    }
    // What drawing the cell costs without keying: the share of the overhead that is drawing.
    view.m_KeyerOperation = 2;
    double plain = 1e30;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = Clock::now();
        view.ListCtl().RedrawCellNow(COwnerCellCtl::CELLREF::Index(0));
        plain = std::min(plain, Milliseconds(start));
    }
    std::printf("processor time: the chroma-key preview of the selected cell %.2f ms, the keyer call alone "
                "%.2f ms\n",
                previewCpu, aloneCpu);
    std::printf(
        "chroma-key preview of the selected cell: %.2f ms; the keyer call alone: %.2f ms; "
        "x_keyer %.2f (goal <= 2; %.2f in processor time); the cell drawn without a preview: %.2f ms\n",
        preview, alone, preview / alone, previewCpu / aloneCpu, plain);

    OwnerCtlEventSource::Install(nullptr);
    return 0;
}
