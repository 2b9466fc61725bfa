// Sorting a grid of 5,000 rows x 20 columns by one text column: the grid's shell sort with
// SwapRows against std::stable_sort of the row order with the same comparison.
#include "shared/controls/GridCore.h"

#include <benchmark/benchmark.h>

#include <QLocale>

#include <algorithm>
#include <numeric>
#include <random>

namespace
{

constexpr int Rows = 5000;
constexpr int Columns = 20;
constexpr int SortColumn = 3;

// Counts how often the sort column's text is read while leaving the sorting itself to the base
// class. The counter is mutable because the overridden method is const.
class CountingGrid : public CGridCore
{
public:
    mutable long long keyReads = 0;
    QString GetItemSortText(int row, int col) const override
    {
        if (col == SortColumn)
            ++keyReads;
        return CGridCore::GetItemSortText(row, col);
    }
};

void Fill(CountingGrid& grid)
{
    grid.SetColumnCount(Columns);
    grid.SetRowCount(Rows + 1);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    // The fixed seed gives the same rows on each call, so both benchmarks and their iterations
    // sort the same data.
    std::mt19937 random(20261217);
    static const char* const names[] = {"Smith",    "Jones",   "Taylor", "Brown",    "Williams",
                                        "Wilson",   "Johnson", "Davies", "Robinson", "Wright",
                                        "Thompson", "Evans",   "Walker", "White",    "Roberts"};
    for (int row = 1; row <= Rows; ++row)
        for (int col = 0; col < Columns; ++col)
            grid.SetItemText(
                row, col,
                QStringLiteral("%1 %2").arg(QLatin1String(names[random() % 15])).arg(random() % 1000));
}

void BM_GridShellSort(benchmark::State& state)
{
    // Both benchmarks set the same default locale, so the machine's own setting cannot make their
    // text comparisons differ.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    long long comparisons = 0;
    for (auto _ : state)
    {
        // The grid is built anew with the clock stopped, since a second sort of the same grid
        // would start from sorted rows.
        state.PauseTiming();
        CountingGrid grid;
        Fill(grid);
        // Drops any reads made during the fill.
        grid.keyReads = 0;
        state.ResumeTiming();
        grid.SortByColumn(SortColumn, true);
        // A comparison reads the key of two rows, hence the half. The last iteration's count is
        // reported.
        comparisons = grid.keyReads / 2;
    }
    state.counters["comparisons"] = double(comparisons);
}
BENCHMARK(BM_GridShellSort)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StableSortSameComparison(benchmark::State& state)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    long long comparisons = 0;
    const std::vector<CGridCore::SORTKEY> keys{{SortColumn, true}};
    for (auto _ : state)
    {
        state.PauseTiming();
        CountingGrid grid;
        Fill(grid);
        grid.keyReads = 0;
        std::vector<int> order(Rows);
        // The order starts at row 1, because row 0 is the fixed heading and takes no part in the
        // sort.
        std::iota(order.begin(), order.end(), 1);
        state.ResumeTiming();
        // Only the row numbers move and the grid stays as filled, so the difference to the shell
        // sort includes the cost of SwapRows.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return grid.CompareRows(a, b, keys) < 0; });
        benchmark::DoNotOptimize(order.data());
        comparisons = grid.keyReads / 2;
    }
    state.counters["comparisons"] = double(comparisons);
}
BENCHMARK(BM_StableSortSameComparison)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
