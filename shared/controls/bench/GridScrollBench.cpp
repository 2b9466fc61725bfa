// Repainting a grid of 5,000 rows x 20 columns while it scrolls a page at a time, against
// copying a client-sized image (the most a repaint of the whole client area can cost).
#include "shared/controls/GridCtrl.h"
#include "shared/window/Application.h"
#include "shared/window/FontFaces.h"
#include "shared/window/SystemInfo.h"

#include <benchmark/benchmark.h>

#include <QPainter>

namespace
{

// Data rows; the grid gets one more for its fixed heading row.
constexpr int Rows = 5000;
constexpr int Columns = 20;
constexpr int Width = 1000;
constexpr int Height = 700;

void BM_GridPageScrollRepaint(benchmark::State& state)
{
    QWidget host;
    host.resize(Width, Height);
    host.show();
    CGridCtrl grid;
    grid.Create(RECT{0, 0, Width, Height}, &host, 1);
    grid.SetColumnCount(Columns);
    grid.SetRowCount(Rows + 1);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    for (int row = 0; row < Rows + 1; ++row)
        for (int col = 0; col < Columns; ++col)
            grid.SetItemText(row, col, QStringLiteral("R%1 C%2").arg(row).arg(col));
    // The scroll range and the first full paint are settled here, so neither is counted in the
    // timed loop.
    grid.ResetScrollBars();
    grid.UpdateWindow();
    long long frames = 0;
    for (auto _ : state)
    {
        // At the end of the range the grid jumps back to the top. Without this, later iterations
        // would stay on the last page and have nothing new to draw.
        if (grid.GetScrollPosition(true) >= grid.GetLastScrollPosition(true))
            grid.SendMessage(WM_VSCROLL, SB_TOP);
        else
            grid.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
        // Makes the paint happen inside the iteration; a pending paint would otherwise wait for an
        // event loop that does not run here.
        grid.UpdateWindow();
        benchmark::DoNotOptimize(grid.Surface().constBits());
        ++frames;
    }
    // kIsRate divides the count by the measured time, which gives frames per second.
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GridPageScrollRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CopyClientImage(benchmark::State& state)
{
    // Source and target share size and format, so the draw is a plain copy with no scaling or
    // pixel conversion.
    QImage source(Width, Height, QImage::Format_RGB32);
    source.fill(Qt::white);
    QImage target(Width, Height, QImage::Format_RGB32);
    long long frames = 0;
    for (auto _ : state)
    {
        QPainter painter(&target);
        painter.drawImage(0, 0, source);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopyClientImage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform name when the application object is made, so this must come first; a
    // value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    InstallFontSubstitutes();
    WindowApplication app(argc, argv);
    SetSystemInfo(ClassicSystemInfo());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
