// The time from a scroll of the cell control to every visible cell fully drawn (the quick draws
// of the paint, then one deferred full draw per idle pass), against the full draws of the same
// cells made alone. Their ratio is the cost of the idle passes; it should be close to 1.
#include "shared/controls/OwnerCellCtl.h"
#include "shared/controls/OwnerCtlEvents.h"
#include "shared/window/IdleDriver.h"
#include "shared/window/SystemInfo.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>

namespace
{
constexpr int Columns = 6;
constexpr int Rows = 8;
constexpr int Cells = 200;

// Thumbnails: a quick draw paints a flat placeholder and asks for the full draw, which scales a
// picture into the cell as the image views do.
class ThumbnailOwner : public COwnerCellCtlOwner
{
public:
    ThumbnailOwner() : m_picture(640, 480, QImage::Format_RGB32)
    {
        for (int y = 0; y < m_picture.height(); ++y)
            for (int x = 0; x < m_picture.width(); ++x)
                m_picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    }
    BOOL DrawCell(COwnerCellCtl*, CDC* dc, int index, const RECT& cell, const RECT&, int mode) override
    {
        if (mode == 1 || index < 0)
        {
            dc->FillSolidRect(&cell, RGB(220, 220, 220));
            return FALSE;
        }
        FullDraw(dc, cell);
        ++fullDraws;
        return TRUE;
    }
    void FullDraw(CDC* dc, const RECT& cell)
    {
        QImage scaled = m_picture.scaled(RectWidth(cell) - 4, RectHeight(cell) - 4, Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation);
        dc->DrawImage(cell.left + 2, cell.top + 2, scaled);
    }
    long fullDraws = 0;

private:
    QImage m_picture;
};

// Installs the application's event source before the control is made, so that it connects.
struct InstalledSource
{
    explicit InstalledSource(EventSource* source) { OwnerCtlEventSource::Install(source); }
};

struct Fixture
{
    Fixture() : installed(&source), ctl(Columns, Rows, OCS_DEFERDRAW, &owner)
    {
        COwnerCellCtl::RegisterWindowClass();
        ctl.Create(WS_VISIBLE | WS_VSCROLL, RECT{0, 0, 960, 1024}, nullptr, 1);
        for (int i = 0; i < Cells; ++i)
            ctl.InsertCellSorted(reinterpret_cast<void*>(intptr_t(i)), Variant());
        IdleDriver::Instance().SetHandler(
            [this](LONG count)
            {
                IdleTimeEvent idle(count);
                source.Notify(&idle);
                return idle.MoreIdleRequested() ? TRUE : FALSE;
            });
        ctl.UpdateWindow();
        IdleDriver::Instance().Restart();
        IdleDriver::Instance().RunIdle();
    }
    ~Fixture()
    {
        IdleDriver::Instance().SetHandler(nullptr);
        OwnerCtlEventSource::Install(nullptr);
    }
    EventSource source;
    InstalledSource installed;
    ThumbnailOwner owner;
    COwnerCellCtl ctl;
};

void ScrollToFullyDrawn(benchmark::State& state)
{
    Fixture f;
    int top = 0;
    const long before = f.owner.fullDraws;
    for (auto _ : state)
    {
        top = top == 0 ? Columns * Rows : 0;
        f.ctl.SetTopIndex(COwnerCellCtl::CELLREF::Index(top)); // the scroll (input restarts idle)
        IdleDriver::Instance().Restart();
        f.ctl.UpdateWindow();             // the paint: quick draws
        IdleDriver::Instance().RunIdle(); // one full draw per idle pass
    }
    state.counters["cells"] = double(Columns * Rows);
    state.counters["fullDraws"] = double(f.owner.fullDraws - before) / double(state.iterations());
}
BENCHMARK(ScrollToFullyDrawn)->Unit(benchmark::kMillisecond);

void FullDrawsAlone(benchmark::State& state)
{
    Fixture f;
    RECT client;
    f.ctl.GetClientRect(&client);
    for (auto _ : state)
    {
        // The same full draw into the control's surface, one cell at a time, with no idle pass.
        for (int p = 0; p < Columns * Rows; ++p)
        {
            const RECT cell = PagePositionRect(client, Columns, Rows, p);
            CDC* dc = f.ctl.GetDC();
            f.owner.DrawCell(&f.ctl, dc, p, cell, cell, COwnerCellCtl::FullDraw);
            f.ctl.ReleaseDC(dc);
        }
    }
    state.counters["cells"] = double(Columns * Rows);
}
BENCHMARK(FullDrawsAlone)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetSystemInfo(ClassicSystemInfo());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
