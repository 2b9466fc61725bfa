// Sorting 5,000 subjects by a tag-template sort text: the document's sort, which works each
// subject's sort texts and their collation keys out once per sort, against a sort that expands
// them again for every comparison, and against the peers: the same keys made once and sorted
// with std::sort, and std::sort of keys made beforehand. The document's sort prints its ratio
// to each peer.
#include "plenwick/document/SortText.h"
#include "plenwick/document/SortTextCache.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/tests/InfoTestJob.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr int kSubjects = 5000;

const char* const kFirst[] = {"Anna", "Ben", "Cleo", "Dev", "Ella", "Finn", "Gus", "Hana"};
const char* const kLast[] = {"Berg", "Adler", "Cole", "Dahl", "Lind", "Moss", "Nash", "Orr", "Park"};

// A job of 5,000 subjects in 40 class folders under one school, sorted by "@Grade @Surname
// @First" so that the sort text is an expanded template with a leading number.
struct SortJob
{
    SortJob()
    {
        auto backEnd = std::make_shared<InfoTestJob>(&document);
        job = backEnd.get();
        document.SetBackEnd(backEnd);
        DetailsSetup& setup = job->m_setup;
        setup.subjectFields.Add(InfoTestJob::Field("s1", "First", DetailFieldText, DetailSpecialFirstName));
        setup.subjectFields.Add(InfoTestJob::Field("s2", "Surname", DetailFieldText, DetailSpecialLastName));
        setup.subjectFields.Add(InfoTestJob::Field("s3", "Grade", DetailFieldInteger));
        setup.folderFields.Add(InfoTestJob::Field("f1", "Room"));
        setup.subjectTags[3].text = "@Grade @Surname @First";
        job->folders["school"].name = "Hillside";
        for (int f = 0; f < 40; ++f)
        {
            InfoTestJob::Folder& folder = job->folders["class" + QString::number(f)];
            folder.name = "Class " + QString::number(f);
            folder.parent = "school";
            InfoTestJob::Set(folder.values, "f1", InfoTestJob::Text(QString::number(100 + f)));
        }
        for (int i = 0; i < kSubjects; ++i)
        {
            const QString id = QString::number(10000 + (i * 7919) % 90000);
            InfoTestJob::Subject& s = job->subjects[id];
            s.key = "K" + id;
            s.nameKey = kLast[i % 9] + QString(kFirst[i % 8]);
            s.folder = "class" + QString::number(i % 40);
            InfoTestJob::Set(s.values, "s1", InfoTestJob::Text(kFirst[(i / 9) % 8]));
            InfoTestJob::Set(s.values, "s2", InfoTestJob::Text(kLast[(i / 3) % 9]));
            InfoTestJob::Set(s.values, "s3", Variant(LONG(1 + i % 12)));
            subjects.insert(id);
        }
        sort.keys[0] = {1, "{sort}", true};
    }

    CTheDocument document{0};
    InfoTestJob* job = nullptr;
    ObjectIDSet subjects;
    CItemsSort sort;
};

SortJob& Job()
{
    static SortJob job;
    return job;
}

// The same Shell sort with every comparison working both subjects' texts out afresh.
void BM_SortSubjectsExpandPerComparison(benchmark::State& state)
{
    SortJob& job = Job();
    const PreparedSort keys = job.document.PrepareSubjectSort(job.sort);
    int64_t comparisons = 0;
    for (auto _ : state)
    {
        ObjectIDList list(job.subjects.begin(), job.subjects.end());
        const int n = static_cast<int>(list.size());
        for (int gap = n / 2; gap > 0; gap /= 2)
        {
            for (int i = 0; i < n - gap; ++i)
            {
                for (int j = i; j >= 0; j -= gap)
                {
                    SortTextCache fresh;
                    ++comparisons;
                    if (job.document.CompareSubjects(list[j], list[j + gap], keys, {}, fresh) <= 0)
                        break;
                    list.swapItemsAt(j, j + gap);
                }
            }
        }
        benchmark::DoNotOptimize(list);
    }
    state.counters["comparisons"] =
        benchmark::Counter(static_cast<double>(comparisons) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * kSubjects);
}
BENCHMARK(BM_SortSubjectsExpandPerComparison)->Unit(benchmark::kMillisecond)->Iterations(1);

// The keys the sort compares (sort text, name key, full sort text), made once per subject.
struct SubjectKeys
{
    QCollatorSortKey shortText;
    QCollatorSortKey nameKey;
    QCollatorSortKey fullText;
};

std::vector<SubjectKeys> MakeKeys(SortJob& job)
{
    std::vector<SubjectKeys> keys;
    keys.reserve(job.subjects.size());
    for (const ObjectID& id : job.subjects)
        keys.push_back({MakeCollationKey(job.document.GetSubjectSortText(id, false)),
                        MakeCollationKey(job.document.GetSubjectNameKey(id)),
                        MakeCollationKey(job.document.GetSubjectSortText(id, true))});
    return keys;
}

bool KeysLess(const SubjectKeys& a, const SubjectKeys& b)
{
    if (const int r = a.shortText.compare(b.shortText))
        return r < 0;
    if (const int r = a.nameKey.compare(b.nameKey))
        return r < 0;
    return a.fullText.compare(b.fullText) < 0;
}

// Peer: the keys made once, then std::sort.
void BM_MakeKeysThenStdSort(benchmark::State& state)
{
    SortJob& job = Job();
    for (auto _ : state)
    {
        std::vector<SubjectKeys> keys = MakeKeys(job);
        std::sort(keys.begin(), keys.end(), KeysLess);
        benchmark::DoNotOptimize(keys);
    }
    state.SetItemsProcessed(state.iterations() * kSubjects);
}
BENCHMARK(BM_MakeKeysThenStdSort)->Unit(benchmark::kMillisecond);

// Peer: std::sort of keys made beforehand (the sort alone).
void BM_StdSortOfPrecomputedKeys(benchmark::State& state)
{
    SortJob& job = Job();
    const std::vector<SubjectKeys> made = MakeKeys(job);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<SubjectKeys> keys = made;
        state.ResumeTiming();
        std::sort(keys.begin(), keys.end(), KeysLess);
        benchmark::DoNotOptimize(keys);
    }
    state.SetItemsProcessed(state.iterations() * kSubjects);
}
BENCHMARK(BM_StdSortOfPrecomputedKeys)->Unit(benchmark::kMillisecond);
using Clock = std::chrono::steady_clock;

// The best of five runs of `action`, in seconds.
double BestOf(const std::function<void()>& action)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i)
    {
        const auto start = Clock::now();
        action();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// The document's sort, with its ratios to both peers timed in the same run: x_std_sort_keys
// against std::sort of keys made beforehand (the sort alone), x_make_keys_std_sort against
// making the keys once and then std::sort (what the document's sort does as a whole).
void BM_SortSubjectsCachedSortTexts(benchmark::State& state)
{
    SortJob& job = Job();
    double best = 1e9;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(job.document.SortSubjects(job.subjects, job.sort));
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    const std::vector<SubjectKeys> made = MakeKeys(job);
    std::vector<SubjectKeys> keys;
    const double sortAlone = BestOf(
        [&]
        {
            keys = made;
            std::sort(keys.begin(), keys.end(), KeysLess);
        });
    const double copyAlone = BestOf([&] { keys = made; });
    const double makeAndSort = BestOf(
        [&]
        {
            std::vector<SubjectKeys> fresh = MakeKeys(job);
            std::sort(fresh.begin(), fresh.end(), KeysLess);
            benchmark::DoNotOptimize(fresh);
        });
    state.counters["x_std_sort_keys"] = best / std::max(1e-9, sortAlone - copyAlone);
    state.counters["x_make_keys_std_sort"] = best / makeAndSort;
    state.SetItemsProcessed(state.iterations() * kSubjects);
}
BENCHMARK(BM_SortSubjectsCachedSortTexts)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
