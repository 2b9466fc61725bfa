// Timings of the Images mode on the job-file benchmark's job (3,000 images of 600 x 800 pixels
// with 64 KiB previews, every fourth linked), offscreen, with a grid of 6 x 5 cells:
//   - from showing the mode (F5: the pending reload of the 3,000 cells, the paint and the idle
//     passes that draw every visible cell) to the first full screen of drawn cells, against
//     decoding just those cells' stored previews in a loop;
//   - a page-down repaint whose pictures are all in the cache, against drawing the same cached
//     bitmaps with QPainter::drawImage alone;
//   - the peak resident memory while paging through all 3,000 images, against the cache's
//     32 MiB plus 64 MiB.
//   - F5 again on jobs of 300, 3,000 and 30,000 camera-like pictures (shading with grain, linked,
//     16 KiB previews), against decoding the shown cells' previews, with the growth of both
//     (PW_BENCH_JOBS names a folder where these jobs are kept for the next run);
// Each figure is the best of five runs; ratios are printed as "x_engine", "x_drawImage".
//   plenwick_images_bench [job path]   (a path that does not exist is made and kept)
#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "platform/keyer/ChromaKeyer.h"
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
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

namespace
{
constexpr int kImages = 3000;
constexpr int kAcross = 6, kDown = 5;
constexpr int kPreviewBudget = 0x10000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

BitmapPtr MakePortrait(int shade)
{
    BitmapPtr bitmap = jvxImage::CreateBitmap();
    jvxImage::PixelBuffer buffer;
    buffer.Allocate(600, 800, jvxImage::PixelFormat::Bgr24);
    for (size_t i = 0; i < buffer.pixels.size(); ++i)
        buffer.pixels[i] = static_cast<uint8_t>((i / 3 + static_cast<size_t>(shade)) % 251 + (i % 3) * 2);
    jvxImage::AsEngineBitmap(bitmap.Get())->Assign(std::move(buffer), -1, false, {});
    return bitmap;
}

void MakeJob(const QString& path)
{
    CTheDocumentZQB doc(nullptr);
    PropertyMap properties;
    properties.insert(QStringLiteral("DraftSize"), kPreviewBudget);
    doc.NewFile(path, 0, properties, false);
    for (int i = 0; i < kImages; ++i)
    {
        ImageImportItem item;
        item.bitmap = MakePortrait(i);
        item.name = QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
        doc.AddImage(IndividualImageType, -1, item, i % 4 == 3 ? 1 : 0, ImageAdjustments());
    }
    doc.SetDirty();
    doc.Save();
    doc.Close();
}

// A camera-like portrait of 300 x 400 pixels: shading that differs per picture, with grain.
BitmapPtr MakeCameraPortrait(int startValue)
{
    BitmapPtr bitmap = jvxImage::CreateBitmap();
    jvxImage::PixelBuffer buffer;
    buffer.Allocate(300, 400, jvxImage::PixelFormat::Bgr24);
    std::mt19937 grain{unsigned(startValue)};
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 300; ++x)
        {
            uint8_t* p = &buffer.pixels[(size_t(y) * 300 + size_t(x)) * 3];
            const int g = int(grain() % 24);
            p[0] = uint8_t((x / 3 + startValue + g) & 0xFF);
            p[1] = uint8_t((y / 2 + g) & 0xFF);
            p[2] = uint8_t(((x + y) / 5 + startValue * 7 + g) & 0xFF);
        }
    jvxImage::AsEngineBitmap(bitmap.Get())->Assign(std::move(buffer), -1, false, {});
    return bitmap;
}

// A job of `images` linked camera-like pictures (a few hundred different ones, used again).
void MakeCameraJob(const QString& path, int images)
{
    CTheDocumentZQB doc(nullptr);
    PropertyMap properties;
    properties.insert(QStringLiteral("DraftSize"), 0x4000);
    doc.NewFile(path, 0, properties, false);
    std::vector<BitmapPtr> pictures;
    for (int i = 0; i < std::min(images, 300); ++i)
        pictures.push_back(MakeCameraPortrait(i));
    for (int i = 0; i < images; ++i)
    {
        ImageImportItem item;
        item.bitmap = pictures[size_t(i) % pictures.size()];
        item.name = QStringLiteral("IMG_%1.JPG").arg(i + 1, 5, 10, QLatin1Char('0'));
        doc.AddImage(IndividualImageType, -1, item, 1, ImageAdjustments());
    }
    doc.SetDirty();
    doc.Save();
    doc.Close();
}

double StatusBytes(const char* name)
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return 0;
    char line[256];
    double kib = 0;
    const size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, name, length) == 0)
            kib = std::atof(line + length);
    std::fclose(file);
    return kib * 1024;
}

void ResetPeakMemory()
{
    if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w"))
    {
        std::fputs("5", file);
        std::fclose(file);
    }
}

double BestOf(int runs, const std::function<double()>& run)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, run());
    return best;
}

struct Session
{
    std::unique_ptr<CTheDocument> document;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<CIndividualImagesView> view;
};

// Opens the job (an empty cache) and makes the view, hidden as the Images mode is before F5.
Session Open(const QString& path)
{
    Session s;
    s.document = std::make_unique<CTheDocument>(BackEndJobFile, 0);
    s.document->OpenFile(path, 0);
    s.host = std::make_unique<QWidget>();
    s.host->resize(1200, 900);
    s.host->show();
    s.view = std::make_unique<CIndividualImagesView>(s.document.get());
    s.view->Create(s.host.get(), RECT{0, 0, 1200, 900}, 0xE900);
    QApplication::processEvents();
    return s;
}

// Paints the grid now and runs the idle passes until no cell waits.
void PaintAndDrawAll(CImagesView& view)
{
    view.ListCtl().UpdateWindow();
    // What the program's loop does after the input that caused the paint.
    IdleDriver::Instance().Restart();
    while (IdleDriver::Instance().RunIdle() > 0 && !view.ListCtl().PendingDeferredDraws().empty())
    {
    }
}

ObjectIDList VisibleIds(CImagesView& view)
{
    ObjectIDList ids;
    const int top = view.ListCtl().GetTopIndex();
    for (int i = top; i < std::min(top + kAcross * kDown, view.ListCtl().GetCellCount()); ++i)
        ids << view.GetCellImageId(i);
    return ids;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    SetSystemInfo(ClassicSystemInfo());
    jvxImage::RegisterEngineClasses();
    jvxImage::RegisterKeyerClasses();
    QTemporaryDir dir;
    RegistryStore::SetFolderForTesting(std::filesystem::path(dir.path().toStdString()) / "profile");
    RegistryStore& profile = RegistryStore::ForApplication(u"Plenwick");
    profile.WriteProfileInt(u"Settings\\ImageList", u"CellNoAcross", kAcross);
    profile.WriteProfileInt(u"Settings\\ImageList", u"CellNoDown", kDown);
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

    // A job path given on the command line is made once and kept for the next runs.
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("big.zqb"));
    if (!QFile::exists(path))
    {
        const auto made = Clock::now();
        MakeJob(path);
        std::printf("job of %d images made in %.1f s\n", kImages, Seconds(made));
    }

    // 1. F5 to the first full screen, against decoding the previews of those cells.
    const auto measureF5 = [](const QString& job, ObjectIDList& firstPage, bool verbose)
    {
        const double f5 = BestOf(5,
                                 [&]
                                 {
                                     Session s = Open(job);
                                     const auto start = Clock::now();
                                     s.view->Activate(TRUE);
                                     const double reload = Seconds(start);
                                     PaintAndDrawAll(*s.view);
                                     const double t = Seconds(start);
                                     firstPage = VisibleIds(*s.view);
                                     if (verbose)
                                     {
                                         std::printf("  (the reload of the cells: %.2f ms)\n", reload * 1e3);
                                         int cached = 0;
                                         for (const ObjectID& id : firstPage)
                                             cached += s.document->GetCachedBitmap(id, 4) ? 1 : 0;
                                         std::printf("  (cached %d, waiting %zu, top %d)\n", cached,
                                                     s.view->ListCtl().PendingDeferredDraws().size(),
                                                     s.view->ListCtl().GetTopIndex());
                                     }
                                     return t;
                                 });
        const double decode = BestOf(5,
                                     [&]
                                     {
                                         Session s = Open(job);
                                         const auto start = Clock::now();
                                         for (const ObjectID& id : firstPage)
                                             s.document->GetImageBitmap(id, 0);
                                         return Seconds(start);
                                     });
        return std::make_pair(f5, decode);
    };
    ObjectIDList firstPage;
    const auto [f5, decode] = measureF5(path, firstPage, true);
    std::printf(
        "F5 to a full screen of %lld cells: %.2f ms; the previews decoded alone: %.2f ms; x_engine %.2f "
        "(goal <= 2)\n",
        static_cast<long long>(firstPage.size()), f5 * 1e3, decode * 1e3, f5 / decode);

    // 1b. The same on jobs of camera-like pictures at three sizes.
    const QString kept = qEnvironmentVariable("PW_BENCH_JOBS");
    std::pair<double, double> smallest{};
    for (const int images : {300, 3000, 30000})
    {
        const QString job =
            (kept.isEmpty() ? dir.path() : kept) + QStringLiteral("/images-%1.zqb").arg(images);
        if (!QFile::exists(job))
            MakeCameraJob(job, images);
        ObjectIDList page;
        const auto times = measureF5(job, page, false);
        std::printf("F5 at %d camera-like images: %.2f ms; the %lld shown previews decoded alone: %.2f ms; "
                    "x_engine %.2f (goal <= 2)\n",
                    images, times.first * 1e3, static_cast<long long>(page.size()), times.second * 1e3,
                    times.first / times.second);
        if (images == 300)
            smallest = times;
        else if (images == 30000)
            std::printf("F5 from 300 to 30,000 images: the view grows x%.1f, the decode x%.1f\n",
                        times.first / smallest.first, times.second / smallest.second);
    }

    if (qEnvironmentVariableIsSet("PW_BENCH_F5_ONLY"))
        return 0;
    // 2. A page-down repaint from a warm cache, against drawImage of the same bitmaps.
    const double unopened = StatusBytes("VmRSS:");
    Session s = Open(path);
    s.view->Activate(TRUE);
    PaintAndDrawAll(*s.view);
    CImagesView& view = *s.view;
    view.ListCtl().PageDown();
    PaintAndDrawAll(view);
    const ObjectIDList secondPage = VisibleIds(view);
    std::vector<RECT> cells;
    for (int i = 0; i < int(secondPage.size()); ++i)
        cells.push_back(view.ListCtl().CellRect(view.ListCtl().GetTopIndex() + i));
    const double pageDown = BestOf(5,
                                   [&]
                                   {
                                       // Back up with quick draws only, which decode nothing, so the cache
                                       // keeps page two.
                                       view.ListCtl().PageUp();
                                       view.ListCtl().UpdateWindow();
                                       view.ListCtl().DropDeferredDraws();
                                       const auto start = Clock::now();
                                       view.ListCtl().PageDown();
                                       PaintAndDrawAll(view);
                                       return Seconds(start);
                                   });
    QImage canvas(view.ListCtl().size(), QImage::Format_RGB32);
    int cached = 0;
    for (const ObjectID& id : secondPage)
        cached += s.document->GetCachedBitmap(id, 4) ? 1 : 0;
    std::printf("cached pictures of page two: %d\n", cached);
    const double drawImage =
        BestOf(5,
               [&]
               {
                   const auto start = Clock::now();
                   QPainter painter(&canvas);
                   for (int i = 0; i < int(secondPage.size()); ++i)
                   {
                       BitmapPtr bitmap = s.document->GetCachedBitmap(secondPage[i], 4);
                       const QImage image = jvxImage::BitmapImage(bitmap.Get());
                       const RECT& r = cells[size_t(i)];
                       painter.drawImage(QRect(r.left + CellMargin(), r.top + CellMargin(),
                                               r.right - r.left - 2 * CellMargin(),
                                               r.bottom - r.top - CellMargin() - CellLineHeight()),
                                         image);
                   }
                   painter.end();
                   return Seconds(start);
               });
    std::printf("page-down repaint from a warm cache: %.2f ms; drawImage of the same bitmaps: %.2f ms; "
                "x_drawImage %.2f (goal <= 3)\n",
                pageDown * 1e3, drawImage * 1e3, pageDown / drawImage);

    // 3. Peak memory while paging through every image.
    view.ListCtl().SetTopIndex(COwnerCellCtl::CELLREF::Index(0));
    PaintAndDrawAll(view);
    const double before = StatusBytes("VmRSS:");
    ResetPeakMemory();
    const auto paging = Clock::now();
    int pages = 1;
    while (view.ListCtl().CanPageDown())
    {
        view.ListCtl().PageDown();
        PaintAndDrawAll(view);
        ++pages;
    }
    const double peak = StatusBytes("VmHWM:");
    constexpr double MiB = 1024.0 * 1024.0;
    std::printf("paging through %d pages (%d images) took %.2f s; peak memory %.1f MiB above the start of "
                "paging, %.1f MiB above the process before the job was opened (goal <= %.0f MiB: the "
                "cache's 32 MiB plus 64 MiB)\n",
                pages, kImages, Seconds(paging), (peak - before) / MiB, (peak - unopened) / MiB, 96.0);

    s.view.reset();
    s.document->Close();
    OwnerCtlEventSource::Install(nullptr);
    CTheDocument::UnregisterBackEnds();
    RegistryStore::SetFolderForTesting({});
    return 0;
}
