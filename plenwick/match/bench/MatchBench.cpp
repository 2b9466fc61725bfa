// The Match mode's speed on a job of 3,000 images and 5,000 subjects:
// - BM_FirstScreen: the match view filled for the job and its first screen of cells drawn with
//   the pictures loaded (the image cache emptied first), against decoding the same cells' stored
//   previews with the engine in a loop (x_decode);
// (processor time of the benchmark's thread on both sides)
// - BM_TypeAhead: one keystroke of the subject lookup (offer rebuilt from the index) over 5,000
//   subjects, against a plain prefix scan of the same folded texts (x_scan).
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
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include <chrono>
#include <ctime>
#include <memory>

namespace
{
constexpr int kImages = 3000;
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
    std::unique_ptr<CTheDocument> document;
    std::unique_ptr<QWidget> host;
};

const char* const kNames[] = {"Adams", "Baker", "Clark", "Davis", "Evans", "Foster", "Green", "Harris",
                              "Irwin", "Jones", "King",  "Lewis", "Moore", "Nolan",  "Owens", "Parker"};

Fixture& GetFixture()
{
    static std::unique_ptr<Fixture> fixture = []
    {
        jvxImage::RegisterEngineClasses();
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                      [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
        auto f = std::make_unique<Fixture>();
        f->document = std::make_unique<CTheDocument>(BackEndJobFile, 3);
        CTheDocument& doc = *f->document;
        PropertyMap properties;
        properties.insert(QStringLiteral("DraftSize"), 0x10000);
        doc.NewFile(f->dir.filePath(QStringLiteral("bench.zqb")), 0, properties, false);
        const DetailsFields fields = doc.GetSubjectFields();
        const QString last = fields.GetSpecialField(DetailSpecialLastName).key;
        const QString first = fields.GetSpecialField(DetailSpecialFirstName).key;
        for (int i = 0; i < kSubjects; ++i)
        {
            DetailsValues values;
            values.SetValue(
                last,
                Variant(
                    QStringLiteral("%1%2").arg(QString::fromLatin1(kNames[i % 16])).arg(i).toStdU16String()));
            values.SetValue(first, Variant(QStringLiteral("Pupil").toStdU16String()));
            doc.AddSubject(ObjectID(), QString(), values);
        }
        QImage picture(600, 800, QImage::Format_RGB32);
        for (int i = 0; i < kImages; ++i)
        {
            picture.fill(QColor::fromHsv(i % 360, 150, 200));
            doc.ImportBitmap(i + 1, jvxImage::BitmapFromImage(picture),
                             QStringLiteral("IMG_%1.JPG").arg(i + 1), 0, ImageAdjustments());
        }
        f->host = std::make_unique<QWidget>();
        f->host->resize(1600, 1000);
        return f;
    }();
    return *fixture;
}

// The cells of the first screen of a 4 x 3 grid.
constexpr int kAcross = 4;
constexpr int kDown = 3;

void BM_FirstScreen(benchmark::State& state)
{
    Fixture& f = GetFixture();
    CTheDocument& doc = *f.document;
    double viewSeconds = 0;
    double fillSeconds = 0;
    double decodeSeconds = 0;
    QImage surface(1600, 1000, QImage::Format_RGB32);
    for (auto _ : state)
    {
        doc.FlushImageCache();
        const auto start = Clock::now();
        CMatchView view(doc, nullptr, f.host.get());
        view.Create();
        view.setGeometry(0, 0, 1600, 1000);
        view.Layout().Arrange = true;
        view.Layout().NoAcross = kAcross;
        view.Layout().NoDown = kDown;
        view.SetActive(true);
        view.Refill();
        fillSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        CDC dc(&surface);
        for (int i = 0; i < kAcross * kDown; ++i)
        {
            const RECT cell = view.Cells()->CellRect(i);
            view.DrawCell(view.Cells(), &dc, i, cell, cell, 0);
        }
        viewSeconds += std::chrono::duration<double>(Clock::now() - start).count();

        // The peer: the same cells' previews decoded by the engine, nothing else.
        doc.FlushImageCache();
        const auto peerStart = Clock::now();
        const MatchRowList rows = doc.GetMatchRows();
        for (int i = 0; i < kAcross * kDown && i < rows.size(); ++i)
            benchmark::DoNotOptimize(doc.GetImageBitmap(doc.GetMatchImage(rows[i].key), 4));
        decodeSeconds += std::chrono::duration<double>(Clock::now() - peerStart).count();
    }
    state.counters["view_ms"] = viewSeconds * 1e3 / double(state.iterations());
    state.counters["fill_ms"] = fillSeconds * 1e3 / double(state.iterations());
    state.counters["decode_ms"] = decodeSeconds * 1e3 / double(state.iterations());
    state.counters["x_decode"] = viewSeconds / decodeSeconds;
}
BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_TypeAhead(benchmark::State& state)
{
    Fixture& f = GetFixture();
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
