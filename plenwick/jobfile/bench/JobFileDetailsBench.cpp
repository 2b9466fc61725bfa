// Benchmarks of the details of a job file on a generated job of 5,000 subjects in 200 folders
// and 500 families: opening the job, and saving it after one change.
#include "plenwick/jobfile/DocumentZQB.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int kFolders = 200;
constexpr int kSubjects = 5000;
constexpr int kFamilies = 500;

struct Fixture
{
    QTemporaryDir dir;
    QString path;
};

DetailsFields SubjectFields()
{
    DetailsFields fields;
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
    static std::unique_ptr<Fixture> fixture = []
    {
        auto f = std::make_unique<Fixture>();
        f->path = f->dir.filePath(QStringLiteral("details.zqb"));
        CTheDocumentZQB doc(nullptr);
        PropertyMap properties;
        properties.insert(QStringLiteral("Empty"), true);
        doc.NewFile(f->path, 0, properties, false);
        doc.SetSubjectFields(SubjectFields());
        const DetailsFields& fields = doc.GetDetailsSetup().subjectFields;
        const ObjectID school = doc.AddFolder(ObjectID(), QStringLiteral("School"), {});
        ObjectIDList folders;
        for (int i = 1; i < kFolders; ++i)
            folders.append(doc.AddFolder(school, QStringLiteral("Class %1").arg(i), {}));
        const ObjectID set = doc.AddFamilySet(QStringLiteral("2026"));
        ObjectIDList families;
        for (int i = 0; i < kFamilies; ++i)
            families.append(
                doc.AddFamily(set, folders[i % folders.size()], QStringLiteral("Family %1").arg(i), {}));
        for (int i = 0; i < kSubjects; ++i)
        {
            DetailsValues values;
            values.SetValue(fields.GetAt(0).key, Variant(QStringLiteral("First%1").arg(i).toStdU16String()));
            values.SetValue(fields.GetAt(1).key,
                            Variant(QStringLiteral("Last%1").arg(i % 700).toStdU16String()));
            values.SetValue(fields.GetAt(2).key,
                            Variant(QStringLiteral("P%1").arg(100000 + i).toStdU16String()));
            values.SetValue(fields.GetAt(3).key, Variant(static_cast<LONG>(i % 12)));
            values.SetValue(fields.GetAt(4).key, Variant(u"Ms Brown"));
            const ObjectID home = folders[i % folders.size()];
            const ObjectID subject = doc.AddSubject(home, QStringLiteral("S%1").arg(i), values);
            doc.AddSubjectFolder(subject, school);
            doc.AddFamilyMember(families[i % kFamilies], subject);
        }
        doc.Save();
        doc.Close();
        return f;
    }();
    return *fixture;
}

void BM_OpenJob(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
    {
        CTheDocumentZQB doc(nullptr);
        if (!doc.OpenFile(f.path, 0))
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(doc.GetSubjects().size());
        doc.Close();
    }
}
BENCHMARK(BM_OpenJob)->Unit(benchmark::kMillisecond);

void BM_SaveAfterOneChange(benchmark::State& state)
{
    Fixture& f = GetFixture();
    CTheDocumentZQB doc(nullptr);
    doc.OpenFile(f.path, 0);
    const ObjectID subject = doc.GetSubjects().first();
    int n = 0;
    for (auto _ : state)
    {
        doc.SetSubjectLabel(subject, QStringLiteral("Changed %1").arg(++n));
        if (!doc.Save())
            state.SkipWithError("save failed");
    }
    doc.Close();
}
BENCHMARK(BM_SaveAfterOneChange)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
