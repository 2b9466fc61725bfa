// Benchmarks of the details of a job file on a generated job of 5,000 subjects in 200 folders
// and 500 families: opening the job against a plain read of the file, saving it after one
// change against one write and fsync of the bytes the save wrote, and the file's size after 100
// such saves against its compacted size.
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/jobfile/bench/PlainIo.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Generates one job file and measures opening it, saving it after a change, and how much 100 saves
// make it grow. GetFixture builds the job on its first call, and the benchmarks share its file and
// its plain-read time. Opening and saving are reported as ratios to plain I/O on as many bytes.
// BM_SaveAfterOneChange saves into the shared file itself, while BM_HundredSaves works on copies
// of it.
constexpr int kFolders = 200;
constexpr int kSubjects = 5000;
constexpr int kFamilies = 500;

using Clock = std::chrono::steady_clock;

// The temporary directory deletes the job file when it is destroyed, so the fixture has to outlive
// every benchmark that opens the file.
struct Fixture
{
    QTemporaryDir dir;
    QString path;
    double plainRead = 0; // seconds, best of five
};

DetailsFields SubjectFields()
{
    DetailsFields fields;
    // GetFixture fills the values by position, 0 for the first name up to 4 for the teacher, so
    // the order here must match its SetValue calls.
    const char* names[] = {"First name", "Last name", "Pupil ID", "Grade", "Teacher"};
    for (const char* name : names)
    {
        DetailsField field;
        field.name = QString::fromLatin1(name);
        fields.Add(field);
    }
    return fields;
}

Fixture& GetFixture()
{
    // The static is initialised once, by whichever benchmark runs first, and the benchmarks call
    // this before their timing loops, so building the job is not timed.
    static std::unique_ptr<Fixture> fixture = []
    {
        auto f = std::make_unique<Fixture>();
        f->path = f->dir.filePath(QStringLiteral("details.zqb"));
        CTheDocumentZQB doc(nullptr);
        PropertyMap properties;
        properties.insert(QStringLiteral("Empty"), true);
        doc.NewFile(f->path, 0, properties, false);
        doc.SetSubjectFields(SubjectFields());
        // SubjectFields sets only names; the keys that the values are stored under are taken from
        // the document's own setup.
        const DetailsFields& fields = doc.GetDetailsSetup().subjectFields;
        const ObjectID school = doc.AddFolder(ObjectID(), QStringLiteral("School"), {});
        ObjectIDList folders;
        // Starts at 1 because the school folder counts towards kFolders: 199 classes and the
        // school make 200.
        for (int i = 1; i < kFolders; ++i)
            folders.append(doc.AddFolder(school, QStringLiteral("Class %1").arg(i), {}));
        const ObjectID set = doc.AddFamilySet(QStringLiteral("2026"));
        ObjectIDList families;
        // The families go round the 199 classes in turn, so family 199 lands in the first class
        // again.
        for (int i = 0; i < kFamilies; ++i)
            families.append(
                doc.AddFamily(set, folders[i % folders.size()], QStringLiteral("Family %1").arg(i), {}));
        for (int i = 0; i < kSubjects; ++i)
        {
            DetailsValues values;
            values.SetValue(fields.GetAt(0).key, Variant(QStringLiteral("First%1").arg(i).toStdU16String()));
            // Last names repeat on purpose of the modulus: subjects 0, 700, 1400 and so on up to
            // 4900 are all "Last0", whereas the pupil IDs run from P100000 to P104999 without a
            // repeat.
            values.SetValue(fields.GetAt(1).key,
                            Variant(QStringLiteral("Last%1").arg(i % 700).toStdU16String()));
            values.SetValue(fields.GetAt(2).key,
                            Variant(QStringLiteral("P%1").arg(100000 + i).toStdU16String()));
            values.SetValue(fields.GetAt(3).key, Variant(static_cast<LONG>(i % 12)));
            values.SetValue(fields.GetAt(4).key, Variant(u"Ms Brown"));
            const ObjectID home = folders[i % folders.size()];
            const ObjectID subject = doc.AddSubject(home, QStringLiteral("S%1").arg(i), values);
            // Each subject is put in the school folder besides its own class, and in one family,
            // which gives every family 5000 / 500 = 10 members.
            doc.AddSubjectFolder(subject, school);
            doc.AddFamilyMember(families[i % kFamilies], subject);
        }
        doc.Save();
        doc.Close();
        // The size is taken after Save and Close, so the buffer and the plain read cover the
        // finished file.
        std::vector<char> block(static_cast<size_t>(QFileInfo(f->path).size()));
        f->plainRead = BestOf([&] { ReadWhole(f->path, block); });
        return f;
    }();
    return *fixture;
}

void BM_OpenJob(benchmark::State& state)
{
    Fixture& f = GetFixture();
    double seconds = 0;
    for (auto _ : state)
    {
        CTheDocumentZQB doc(nullptr);
        const auto start = Clock::now();
        if (!doc.OpenFile(f.path, 0))
            state.SkipWithError("open failed");
        // Using the count keeps the compiler from dropping the call, which belongs to the measured
        // time.
        benchmark::DoNotOptimize(doc.GetSubjects().size());
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        doc.Close();
    }
    state.counters["open_ms"] = seconds / static_cast<double>(state.iterations()) * 1e3;
    // Both figures are means over the iterations: 0.6 s for 2 iterations gives open_ms 300, and
    // with a plain read of 0.1 s x_plain is 3.
    state.counters["x_plain"] = seconds / static_cast<double>(state.iterations()) / f.plainRead;
}
BENCHMARK(BM_OpenJob)->Unit(benchmark::kMillisecond);

void BM_SaveAfterOneChange(benchmark::State& state)
{
    Fixture& f = GetFixture();
    CTheDocumentZQB doc(nullptr);
    doc.OpenFile(f.path, 0);
    const ObjectID subject = doc.GetSubjects().first();
    int n = 0;
    double seconds = 0;
    double written = 0;
    for (auto _ : state)
    {
        // The counter makes each label differ from the last, so every save has a real change to
        // write. The change is made before the clock starts, so only Save is timed.
        doc.SetSubjectLabel(subject, QStringLiteral("Changed %1").arg(++n));
        const double before = WrittenBytes();
        const auto start = Clock::now();
        if (!doc.Save())
            state.SkipWithError("save failed");
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        written += WrittenBytes() - before;
    }
    doc.Close();
    // The mean bytes per save set the size of the block for the plain write, which is therefore
    // measured only after the loop.
    const double perSave = written / static_cast<double>(state.iterations());
    // The peer: one write and fsync of as many bytes as a save wrote.
    const std::vector<char> block(static_cast<size_t>(perSave), 'x');
    const QString copy = f.dir.filePath(QStringLiteral("plain-write.bin"));
    const double plain = BestOf([&] { WriteWhole(copy, block); });
    state.counters["written_KB"] = perSave / 1e3;
    state.counters["x_plain"] = seconds / static_cast<double>(state.iterations()) / plain;
}
BENCHMARK(BM_SaveAfterOneChange)->Unit(benchmark::kMillisecond);

// 100 saves of one change each on a copy of the job, then the file's size against the size of
// the same job compacted.
void BM_HundredSaves(benchmark::State& state)
{
    Fixture& f = GetFixture();
    const QString copy = f.dir.filePath(QStringLiteral("saved.zqb"));
    const QString compacted = f.dir.filePath(QStringLiteral("compacted.zqb"));
    double grown = 0;
    double compact = 0;
    for (auto _ : state)
    {
        // QFile::copy does not overwrite an existing file, so copies left by an earlier pass have
        // to go first.
        QFile::remove(copy);
        QFile::remove(compacted);
        QFile::copy(f.path, copy);
        CTheDocumentZQB doc(nullptr);
        doc.OpenFile(copy, 0);
        const ObjectID subject = doc.GetSubjects().first();
        for (int n = 1; n <= 100; ++n)
        {
            doc.SetSubjectLabel(subject, QStringLiteral("Changed %1").arg(n));
            if (!doc.Save())
                state.SkipWithError("save failed");
        }
        doc.Close();
        grown = static_cast<double>(QFileInfo(copy).size());
        // Compacting works on a second copy, taken after Close, so the grown file stays as the
        // saves left it.
        QFile::copy(copy, compacted);
        CTheDocumentZQB again(nullptr);
        again.OpenFile(compacted, 0);
        again.CloseAndCompact();
        compact = static_cast<double>(QFileInfo(compacted).size());
    }
    state.counters["file_MB"] = grown / 1e6;
    // A grown file of 30 MB whose compacted copy has 24 MB gives 1.25.
    state.counters["x_compacted"] = grown / compact;
}
// The result is a pair of sizes, so one pass is enough; without a fixed count the library would
// choose how often to repeat the 100 saves.
BENCHMARK(BM_HundredSaves)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

BENCHMARK_MAIN();
