// Sorted insertion of image cells into the cell control, against sorted insertion into a plain
// std::vector of the same values (the ratio shows the cost of the keys and the selection).
#include "shared/controls/OwnerCellCtlCore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
// The smallest concrete cell control: its drawing, timer and notification hooks are empty and its
// window answers are constants, so the time measured is that of the core's own work and of the
// comparison.
class BenchCells : public COwnerCellCtlCore
{
public:
    BenchCells() : COwnerCellCtlCore(6, 8, OCS_DEFERDRAW | OCS_MULTISELECT) {}

protected:
    // The cell data are integers stored in the pointers themselves and are never dereferenced.
    // Comparing them, instead of returning a difference, avoids narrowing to int.
    int RaiseCompareCells(int, void* d1, int, void* d2) override
    {
        auto a = reinterpret_cast<intptr_t>(d1), b = reinterpret_cast<intptr_t>(d2);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    void RaiseCellInserted(int, void*) override {}
    void RaiseDeleteCell(void*) override {}
    void RaiseCellSelChanged(int) override {}
    void RaiseTopIndexChanged() override {}
    void RaiseUpdateScrollBars() override {}
    void RaiseDrawCellNow(int, const RECT&) override {}
    void RaiseDrawCellDeferred(int, const RECT&, const RECT&) override {}
    RECT CoreClientRect() const override { return RECT{0, 0, 960, 1024}; }
    void CoreInvalidateRect(const RECT&) override {}
    void CoreRedraw() override { DropPendingDraws(); }
    bool CoreWindowExists() const override { return true; }
    CellScrollMode CoreScrollMode() const override { return CellScrollMode::RowWise; }
    void CoreSetTimedRedrawTimer(UINT) override {}
    void CoreKillTimedRedrawTimer() override {}
};

// The fixed seed gives both benchmarks the same values in the same order. They lie from 0 to
// 999999, and duplicates can occur.
std::vector<intptr_t> Values(int n)
{
    std::mt19937 random(20240601);
    std::vector<intptr_t> values(n);
    for (auto& v : values)
        v = intptr_t(random() % 1000000);
    return values;
}

void InsertCellSorted(benchmark::State& state)
{
    const auto values = Values(int(state.range(0)));
    for (auto _ : state)
    {
        // Each iteration starts from an empty control, so the list grows from 0 to the full count
        // within the timed part.
        BenchCells cells;
        cells.SelectCell(COwnerCellCtlCore::CELLREF::Index(-1), false);
        for (intptr_t v : values)
            cells.InsertCellSorted(reinterpret_cast<void*>(v), Variant());
        benchmark::DoNotOptimize(cells.GetCellCount());
    }
}
BENCHMARK(InsertCellSorted)->Arg(10000)->Unit(benchmark::kMillisecond);

void VectorInsertSorted(benchmark::State& state)
{
    const auto values = Values(int(state.range(0)));
    for (auto _ : state)
    {
        std::vector<intptr_t> cells;
        // The position is found by binary search, then the tail is shifted by one; a duplicate
        // goes in front of its equals.
        for (intptr_t v : values)
            cells.insert(std::lower_bound(cells.begin(), cells.end(), v), v);
        benchmark::DoNotOptimize(cells.data());
    }
}
// The count must match the one of InsertCellSorted, or the ratio of the two times means nothing.
BENCHMARK(VectorInsertSorted)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
