// Start-up time of the main program to its first idle moment (the event loop about to wait after
// the main window was painted on the screen), against a bare Qt program that shows one main
// window the same way, as a ratio. Both run in this process, each start of the program on a fresh
// profile and a new untitled job file, without the splash window's 3000 ms; the median of the runs is
// reported. Run it on a display (Xvfb) for figures that include the window system's round trips.
//
//   plenwick_app_startup_bench [runs]     (QT_QPA_PLATFORM as the caller sets it)
#include "platform/win/RegistryStore.h"
#include "plenwick/app/MainFrame.h"
#include "plenwick/app/VeltraneApp.h"
#include "plenwick/document/TheDocument.h"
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

qint64 Plenwick()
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
        if (!app.InitInstance({QStringLiteral("Plenwick")}))
        {
            std::fprintf(stderr, "the program did not start\n");
            return -1;
        }
        elapsed = UntilShownAndIdle(app.GetMainFrame(), start);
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
    // Without the splash window, whose 3000 ms the start-up would otherwise wait.
    CSplashWnd::SetPicture(QImage());
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    // One warm-up of each, so that fonts, styles and plugins are loaded for both.
    BareWindow();
    Plenwick();
    const double peer = MedianMs(BareWindow, runs);
    const double program = MedianMs(Plenwick, runs);
    std::printf("bare Qt main window to first idle: %.2f ms (median of %d)\n", peer, runs);
    std::printf("Plenwick start-up to first idle:   %.2f ms (median of %d)\n", program, runs);
    std::printf("ratio Plenwick / bare window:      %.2f\n", peer > 0 ? program / peer : 0.0);
    return 0;
}
