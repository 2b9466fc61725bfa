// Edits of large link tables: 50,000 images linked to one folder, then linked or unlinked one
// by one in a shuffled order, or all at once through their folder. Each figure is also given
// as x_map, its ratio to the same insertions or erasures of the 50,000 ids in one std::map; the
// linking ones also give the heap bytes the links take, per link.
#include "plenwick/document/ObjectLinks.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <vector>

namespace
{
constexpr int kImages = 50000;

using Clock = std::chrono::steady_clock;

struct Ids
{
    Ids()
    {
        std::mt19937 random(7);
        for (int i = 0; i < kImages; ++i)
            images.append(
                ObjectID(QStringLiteral("IMG%1").arg(random() % 100000000u, 8, 10, QLatin1Char('0'))));
        shuffled = images;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        // The peer: one map node per link, inserted in link order and erased in the shuffled order.
        mapInsert = Best(
            [&](std::map<ObjectID, ObjectID, ObjectIDLess>& map)
            {
                for (const ObjectID& image : images)
                    map.emplace(image, folder);
            },
            false);
        mapErase = Best(
            [&](std::map<ObjectID, ObjectID, ObjectIDLess>& map)
            {
                for (const ObjectID& image : shuffled)
                    map.erase(image);
            },
            true);
    }

    template <class Action> double Best(Action action, bool filled)
    {
        double best = 1e9;
        for (int run = 0; run < 5; ++run)
        {
            std::map<ObjectID, ObjectID, ObjectIDLess> map;
            if (filled)
                for (const ObjectID& image : images)
                    map.emplace(image, folder);
            const auto start = Clock::now();
            action(map);
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        }
        return best;
    }

    ObjectIDList images;   // in link order
    ObjectIDList shuffled; // the order of the edits
    ObjectID folder{"FOLDER01"};
    double mapInsert = 0;
    double mapErase = 0;
};

const Ids& GetIds()
{
    static const Ids ids;
    return ids;
}

// Times `edit` on links made by `fill`, once per iteration, and reports the ratio to `peer`.
template <class Links, class Fill, class Edit>
void TimeEdits(benchmark::State& state, Fill fill, Edit edit, double peer)
{
    double seconds = 0;
    double heapBytes = 0; // the heap in use after the edit less before it
    for (auto _ : state)
    {
        state.PauseTiming();
        Links links;
        fill(links);
        const double heapBefore = static_cast<double>(mallinfo2().uordblks);
        state.ResumeTiming();
        const auto start = Clock::now();
        edit(links);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(links.GetCount());
        heapBytes = static_cast<double>(mallinfo2().uordblks) - heapBefore;
        state.PauseTiming();
        links.Clear();
        state.ResumeTiming();
    }
    state.counters["x_map"] = seconds / static_cast<double>(state.iterations()) / peer;
    if (heapBytes > 0)
        state.counters["bytes_per_link"] = heapBytes / kImages;
    state.SetItemsProcessed(state.iterations() * kImages);
}

template <class Links> void LinkAll(Links& links)
{
    const Ids& ids = GetIds();
    for (const ObjectID& image : ids.images)
        links.Link(image, ids.folder);
}

void BM_OneManyLinkEach(benchmark::State& state)
{
    TimeEdits<ObjectLinksOneMany>(
        state, [](ObjectLinksOneMany&) {}, LinkAll<ObjectLinksOneMany>, GetIds().mapInsert);
}
BENCHMARK(BM_OneManyLinkEach)->Unit(benchmark::kMillisecond);

void BM_OneManyUnlinkEach(benchmark::State& state)
{
    TimeEdits<ObjectLinksOneMany>(
        state, LinkAll<ObjectLinksOneMany>,
        [](ObjectLinksOneMany& links)
        {
            for (const ObjectID& image : GetIds().shuffled)
                links.Unlink(image);
        },
        GetIds().mapErase);
}
BENCHMARK(BM_OneManyUnlinkEach)->Unit(benchmark::kMillisecond);

void BM_OneManyUnlinkOne(benchmark::State& state)
{
    TimeEdits<ObjectLinksOneMany>(
        state, LinkAll<ObjectLinksOneMany>,
        [](ObjectLinksOneMany& links) { links.UnlinkOne(GetIds().folder); }, GetIds().mapErase);
}
BENCHMARK(BM_OneManyUnlinkOne)->Unit(benchmark::kMillisecond);

void BM_ManyManyLinkEach(benchmark::State& state)
{
    TimeEdits<ObjectLinksManyMany>(
        state, [](ObjectLinksManyMany&) {}, LinkAll<ObjectLinksManyMany>, GetIds().mapInsert);
}
BENCHMARK(BM_ManyManyLinkEach)->Unit(benchmark::kMillisecond);

void BM_ManyManyUnlinkEach(benchmark::State& state)
{
    TimeEdits<ObjectLinksManyMany>(
        state, LinkAll<ObjectLinksManyMany>,
        [](ObjectLinksManyMany& links)
        {
            const Ids& ids = GetIds();
            for (const ObjectID& image : ids.shuffled)
                links.Unlink(image, ids.folder);
        },
        GetIds().mapErase);
}
BENCHMARK(BM_ManyManyUnlinkEach)->Unit(benchmark::kMillisecond);

void BM_ManyManyUnlinkTarget(benchmark::State& state)
{
    TimeEdits<ObjectLinksManyMany>(
        state, LinkAll<ObjectLinksManyMany>,
        [](ObjectLinksManyMany& links) { links.UnlinkTarget(GetIds().folder); }, GetIds().mapErase);
}
BENCHMARK(BM_ManyManyUnlinkTarget)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
