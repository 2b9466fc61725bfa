// Start-up time of the main program to its first idle moment (the event loop about to wait with
// the main window shown), against a bare Qt program that shows one main window, as a ratio.
// Both run in this process, each start on a fresh profile; the median of the runs is reported.
//
//   plenwick_app_startup_bench [runs]     (QT_QPA_PLATFORM as the caller sets it)
#include "platform/win/RegistryStore.h"
#include "plenwick/app/MainFrame.h"
#include "plenwick/app/VeltraneApp.h"
#include "plenwick/document/TheDocument.h"
#include "shared/window/Application.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
/// Runs the event loop until it is first about to wait; the nanoseconds from `start`.
qint64 UntilFirstIdle(const QElapsedTimer& start)
{
    QEventLoop loop;
    qint64 elapsed = 0;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    auto connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop,
                                       [&]
                                       {
                                           if (elapsed == 0)
                                               elapsed = start.nsecsElapsed();
                                           loop.quit();
                                       });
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
    return UntilFirstIdle(start);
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
        elapsed = UntilFirstIdle(start);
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
