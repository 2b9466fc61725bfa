// Start-up time of the main program to its first idle moment (the event loop about to wait after
// the main window was painted on the screen), against a bare Qt program that shows one main
// window the same way, as a ratio. Both run in this process, each start of the program on a fresh
// profile and a new untitled job file, without the splash window's 3000 ms; the median of the runs is
// reported. Run it on a display (Xvfb) for figures that include the window system's round trips.
// With a job file, also the start-up on that job to its first Images screen drawn (every visible
// cell of the Images mode with its picture, the loop about to wait), against the bare window.
//
//   plenwick_app_startup_bench [runs [job path]]     (QT_QPA_PLATFORM as the caller sets it)
//   (plenwick_images_bench makes and keeps a job of 3,000 images at the path it is given)
#include "platform/engine/Engine.h"
#include "platform/keyer/ChromaKeyer.h"
#include "platform/win/RegistryStore.h"
#include "plenwick/app/MainFrame.h"
#include "plenwick/app/ModeFrames.h"
#include "plenwick/app/VeltraneApp.h"
#include "plenwick/document/TheDocument.h"
#include "shared/controls/OwnerCellCtl.h"
#include "shared/shell/SplashWnd.h"
#include "shared/window/Application.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
/// Runs the event loop until `window` has been painted on the screen and the loop is then first
/// about to wait; the nanoseconds from `start`.
qint64 UntilShownAndIdle(QWidget* window, const QElapsedTimer& start)
{
    struct PaintSeen : QObject
    {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    } paint;
    window->installEventFilter(&paint);
    QEventLoop loop;
    qint64 elapsed = 0;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    auto connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop,
                                       [&]
                                       {
                                           if (elapsed != 0 || !paint.painted || !window->windowHandle() ||
                                               !window->windowHandle()->isExposed())
                                               return;
                                           elapsed = start.nsecsElapsed();
                                           loop.quit();
                                       });
    QTimer guard;
    guard.setInterval(1);
    guard.start(); // wakes the loop so that a window exposed without other events is seen
    loop.exec();
    QObject::disconnect(connection);
    window->removeEventFilter(&paint);
    return elapsed;
}

/// Runs the event loop until the Images mode's cells are all drawn (none left for idle time
/// after a paint of the cell list) and the loop is about to wait; the nanoseconds from `start`.
qint64 UntilImagesDrawn(QWidget* main, const QElapsedTimer& start)
{
    QEventLoop loop;
    qint64 elapsed = 0;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    auto connection = QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop,
        [&]
        {
            auto* cells = main->findChild<COwnerCellCtl*>(QStringLiteral("ImagesList"));
            if (elapsed != 0 || !cells || !cells->isVisible() || cells->GetCellCount() == 0 ||
                !cells->PendingDeferredDraws().empty() || !cells->InvalidRegion().isEmpty())
                return;
            elapsed = start.nsecsElapsed();
            loop.quit();
        });
    QTimer guard;
    guard.setInterval(1000);
    guard.start();
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return elapsed;
}

qint64 BareWindow()
{
    QElapsedTimer start;
    start.start();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Peer"));
    window.resize(1024, 720);
    window.show();
    return UntilShownAndIdle(&window, start);
}

qint64 Plenwick(const QString& job = QString())
{
    QTemporaryDir profile;
    RegistryStore::SetFolderForTesting(profile.path().toStdString());
    // Job files only: the start-up without a database server.
    RegistryStore::ForApplication(u"Plenwick").WriteProfileInt(u"Settings", u"JobTypes", 3);
    qint64 elapsed = 0;
    {
        CVeltraneApp app;
        QElapsedTimer start;
        start.start();
        QStringList arguments{QStringLiteral("Plenwick")};
        if (!job.isEmpty())
            arguments << job;
        if (!app.InitInstance(arguments))
        {
            std::fprintf(stderr, "the program did not start\n");
            return -1;
        }
        elapsed = job.isEmpty() ? UntilShownAndIdle(app.GetMainFrame(), start)
                                : UntilImagesDrawn(app.GetMainFrame(), start);
        app.ExitInstance();
    }
    CTheDocument::UnregisterBackEnds();
    RegistryStore::SetFolderForTesting({});
    return elapsed;
}

double MedianMs(const std::function<qint64()>& run, int runs)
{
    std::vector<qint64> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(run());
    std::sort(times.begin(), times.end());
    return double(times[times.size() / 2]) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    WindowApplication qtApp(argc, argv);
    // The program's own mode frames and the engine its job's pictures are read with.
    jvxImage::RegisterEngineClasses();
    jvxImage::RegisterKeyerClasses();
    InstallModeFrames();
    // Without the splash window, whose 3000 ms the start-up would otherwise wait.
    CSplashWnd::SetPicture(QImage());
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    // One warm-up of each, so that fonts, styles and plugins are loaded for both.
    BareWindow();
    Plenwick();
    const double peer = MedianMs(BareWindow, runs);
    const double program = MedianMs([] { return Plenwick(); }, runs);
    std::printf("bare Qt main window to first idle: %.2f ms (median of %d)\n", peer, runs);
    std::printf("Plenwick start-up to first idle:   %.2f ms (median of %d)\n", program, runs);
    std::printf("ratio Plenwick / bare window:      %.2f\n", peer > 0 ? program / peer : 0.0);
    if (argc > 2)
    {
        const QString job = QString::fromLocal8Bit(argv[2]);
        Plenwick(job);
        const double images = MedianMs([&] { return Plenwick(job); }, runs);
        std::printf("Plenwick start-up to the first Images screen drawn: %.2f ms (median of %d)\n", images,
                    runs);
        std::printf("ratio Images screen / bare window:                 %.2f\n",
                    peer > 0 ? images / peer : 0.0);
    }
    return 0;
}
