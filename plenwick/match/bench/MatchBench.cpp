// The Match mode's speed on jobs of 300, 3,000 and 30,000 camera-like pictures (shading with
// grain, compressed as photographs are) and 5,000 subjects:
// - BM_FirstScreen/n: the match view made on the open job and shown (filled as the frame shows
//   the mode: Create, then SetActive) and its first screen of 12 cells drawn
//   with their pictures (the image cache emptied first), against decoding the previews those
//   cells show with the engine and nothing else (x_decode); "pictures" counts the cells drawn
//   with one, and the last size prints the growth of both against the first;
// (processor time of the benchmark's thread on both sides)
// - BM_TypeAhead: one keystroke of the subject lookup (offer rebuilt from the index) over 5,000
//   subjects, against a plain prefix scan of the same folded texts (x_scan).
// PW_BENCH_JOBS names a folder where the jobs are kept for the next run (made when missing).
#include "platform/engine/Engine.h"
#include "plenwick/document/DetailsField.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/match/FindAndMatchDlg.h"
#include "plenwick/match/MatchView.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/window/DC.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <random>

namespace
{
constexpr int kSubjects = 5000;

// The thread's own processor time: the figures hold on a machine that other work shares.
struct Clock
{
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec));
    }
};

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<CTheDocument> document;
    std::unique_ptr<QWidget> host;
};

const char* const kNames[] = {"Adams", "Baker", "Clark", "Davis", "Evans", "Foster", "Green", "Harris",
                              "Irwin", "Jones", "King",  "Lewis", "Moore", "Nolan",  "Owens", "Parker"};

// A camera-like portrait: smooth shading that differs per picture, with grain.
QImage CameraPicture(int startValue)
{
    QImage picture(300, 400, QImage::Format_RGB32);
    std::mt19937 grainSource{unsigned(startValue)};
    for (int y = 0; y < picture.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
        {
            const int grain = int(grainSource() % 24);
            line[x] = qRgb((x / 3 + startValue + grain) & 0xFF, (y / 2 + grain) & 0xFF,
                           ((x + y) / 5 + startValue * 7 + grain) & 0xFF);
        }
    }
    return picture;
}

void RegisterBackEnd()
{
    static const bool registered = []
    {
        jvxImage::RegisterEngineClasses();
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                      [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
        return true;
    }();
    (void)registered;
}

void MakeJob(CTheDocument& doc, const QString& path, int images)
{
    PropertyMap properties;
    properties.insert(QStringLiteral("DraftSize"), 0x10000);
    doc.NewFile(path, 0, properties, false);
    const DetailsFields fields = doc.GetSubjectFields();
    const QString last = fields.GetSpecialField(DetailSpecialLastName).key;
    const QString first = fields.GetSpecialField(DetailSpecialFirstName).key;
    for (int i = 0; i < kSubjects; ++i)
    {
        DetailsValues values;
        values.SetValue(
            last,
            Variant(QStringLiteral("%1%2").arg(QString::fromLatin1(kNames[i % 16])).arg(i).toStdU16String()));
        values.SetValue(first, Variant(QStringLiteral("Pupil").toStdU16String()));
        doc.AddSubject(ObjectID(), QString(), values);
    }
    // A few hundred different pictures, each used again further on, as retakes look alike; the
    // pictures are linked (the job holds their previews), as a studio's camera files are.
    std::vector<BitmapPtr> pictures;
    for (int i = 0; i < std::min(images, 300); ++i)
        pictures.push_back(jvxImage::BitmapFromImage(CameraPicture(i)));
    for (int i = 0; i < images; ++i)
        doc.ImportBitmap(i + 1, pictures[size_t(i) % pictures.size()],
                         QStringLiteral("IMG_%1.JPG").arg(i + 1), 1, ImageAdjustments());
}

// The job of `images` pictures, made once (kept under PW_BENCH_JOBS when that is set) and open.
Fixture& GetFixture(int images)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    std::unique_ptr<Fixture>& fixture = fixtures[images];
    if (fixture)
        return *fixture;
    RegisterBackEnd();
    fixture = std::make_unique<Fixture>();
    Fixture& f = *fixture;
    f.document = std::make_unique<CTheDocument>(BackEndJobFile, 3);
    const QString kept = qEnvironmentVariable("PW_BENCH_JOBS");
    f.path = (kept.isEmpty() ? f.dir.path() : kept) + QStringLiteral("/match-%1.zqb").arg(images);
    if (!QFile::exists(f.path) || !f.document->OpenFile(f.path, 0))
    {
        MakeJob(*f.document, f.path, images);
        f.document->Save();
    }
    f.host = std::make_unique<QWidget>();
    f.host->resize(1600, 1000);
    return f;
}

// The job opened afresh: nothing of its pictures is in the image cache.
std::unique_ptr<CTheDocument> Reopen(Fixture& f)
{
    f.document.reset();
    auto document = std::make_unique<CTheDocument>(BackEndJobFile, 3);
    document->OpenFile(f.path, 0);
    return document;
}

// The cells of the first screen of a 4 x 3 grid.
constexpr int kAcross = 4;
constexpr int kDown = 3;

// The view and decode times per size, for the growth printed after the last size.
std::map<int, std::pair<double, double>> g_firstScreen;

void BM_FirstScreen(benchmark::State& state)
{
    const int images = int(state.range(0));
    Fixture& f = GetFixture(images);
    double viewSeconds = 0;
    double fillSeconds = 0;
    double decodeSeconds = 0;
    int pictures = 0;
    QImage surface(1600, 1000, QImage::Format_RGB32);
    for (auto _ : state)
    {
        std::vector<ObjectID> shown;
        {
            std::unique_ptr<CTheDocument> opened = Reopen(f);
            CTheDocument& doc = *opened;
            const auto start = Clock::now();
            CMatchView view(doc, nullptr, f.host.get());
            view.Create();
            view.setGeometry(0, 0, 1600, 1000);
            view.Layout().Arrange = true;
            view.Layout().NoAcross = kAcross;
            view.Layout().NoDown = kDown;
            view.ApplyLayout();
            // Shown as the frame shows the mode: the view made on the open job fills when active.
            view.SetActive(true);
            fillSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            CDC dc(&surface);
            const int top = view.Cells()->GetTopIndex();
            const int end = std::min(top + kAcross * kDown, view.Cells()->GetCellCount());
            for (int i = top; i < end; ++i)
            {
                const RECT cell = view.Cells()->CellRect(i);
                view.DrawCell(view.Cells(), &dc, i, cell, cell, 0);
            }
            viewSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            for (int i = top; i < end; ++i)
            {
                const ObjectID row = view.RowOfCell(i);
                if (!row.IsEmpty() && !doc.GetMatchImage(row).IsEmpty())
                    shown.push_back(doc.GetMatchImage(row));
            }
        }
        pictures = int(shown.size());

        // The peer: the previews of the same cells decoded by the engine from a job opened
        // afresh, nothing else.
        std::unique_ptr<CTheDocument> opened = Reopen(f);
        const auto peerStart = Clock::now();
        for (const ObjectID& image : shown)
            benchmark::DoNotOptimize(opened->GetImageBitmap(image, 4));
        decodeSeconds += std::chrono::duration<double>(Clock::now() - peerStart).count();
        f.document = std::move(opened);
    }
    const double n = double(state.iterations());
    state.counters["view_ms"] = viewSeconds * 1e3 / n;
    state.counters["fill_ms"] = fillSeconds * 1e3 / n;
    state.counters["decode_ms"] = decodeSeconds * 1e3 / n;
    state.counters["pictures"] = pictures;
    state.counters["x_decode"] = viewSeconds / decodeSeconds;
    g_firstScreen[images] = {viewSeconds / n, decodeSeconds / n};
    if (g_firstScreen.size() == 3)
    {
        const auto& small = g_firstScreen.begin()->second;
        const auto& large = g_firstScreen.rbegin()->second;
        std::printf("first screen, %d to %d images: the view grows x%.1f, the decode x%.1f\n",
                    g_firstScreen.begin()->first, g_firstScreen.rbegin()->first, large.first / small.first,
                    large.second / small.second);
    }
}
BENCHMARK(BM_FirstScreen)
    ->Arg(300)
    ->Arg(3000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_TypeAhead(benchmark::State& state)
{
    Fixture& f = GetFixture(3000);
    CTheDocument& doc = *f.document;
    CFindAndMatchDlg bar(doc, nullptr, f.host.get());
    bar.Create();
    QLineEdit* edit = bar.MatchEdit(LookupKind::Subjects);
    ObjectLookup& lookup = bar.Lookup(LookupKind::Subjects);
    lookup.Rebuild();
    // The peer: the folded texts of the index in a plain list, scanned for the prefix.
    std::vector<QString> texts;
    for (const auto& entry : lookup.Index())
        texts.push_back(entry.first);
    const QString typed[] = {QStringLiteral("a"), QStringLiteral("ad"), QStringLiteral("ada"),
                             QStringLiteral("adams1"), QStringLiteral("adams12")};
    double lookupSeconds = 0;
    double scanSeconds = 0;
    int keystrokes = 0;
    for (auto _ : state)
    {
        for (const QString& text : typed)
        {
            const auto start = Clock::now();
            lookup.Update(text, edit);
            lookupSeconds += std::chrono::duration<double>(Clock::now() - start).count();
            const auto scanStart = Clock::now();
            const QString folded = FoldLookupText(text);
            QStringList offered;
            for (const QString& candidate : texts)
                if (candidate.startsWith(folded))
                    offered.push_back(candidate);
            benchmark::DoNotOptimize(offered);
            scanSeconds += std::chrono::duration<double>(Clock::now() - scanStart).count();
            ++keystrokes;
        }
    }
    state.counters["keystroke_us"] = lookupSeconds * 1e6 / keystrokes;
    state.counters["scan_us"] = scanSeconds * 1e6 / keystrokes;
    state.counters["x_scan"] = lookupSeconds / scanSeconds;
}
BENCHMARK(BM_TypeAhead)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
