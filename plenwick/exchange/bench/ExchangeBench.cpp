// The speed of the subjects text import and export on a roster of 10,000 subjects with 12
// columns (ten detail fields, the folder and the family), each the best of three runs:
//   import: ImportSubjectsFile into a new job file, against creating the same folders,
//           families and subjects with their values through the job document directly;
//   export: ExportSubjectsFile of that job, against reading the same values through the job
//           document and writing the same bytes with a plain buffered writer (and, for
//           scale, the write of the finished bytes alone);
//   export growth: the export of 1,000, 5,000 and 20,000 subjects, the last against its peer;
//   open quote: imports of 10,000 and 40,000 lines whose first line opens a quotation that it
//           never closes, against the same files without it (the time should grow as the lines).
// Prints each time and the ratios; the goal is 2 or less for the import and 1.5 for the export.
#include "platform/engine/Engine.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/ObjectsSort.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/SubjectsExport.h"
#include "plenwick/exchange/SubjectsImport.h"
#include "plenwick/exchange/TextFile.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace
{
// The loops over the full roster, the import's row check and the printed heading all take the
// count from here.
constexpr int kSubjects = 10000;
// The position in this list is the field's identity throughout: Cell picks its value by it, NewJob
// gives 1 and 2 the name codes and 3 the integer type, and the roster's columns follow the same
// order. Moving a name means changing those places too.
const char* const kFields[] = {"ID",       "Last",    "First",  "Grade", "Sex",
                               "HomeRoom", "Teacher", "Period", "Track", "Email"};
// Has to match the length of kFields, since the loops index that array up to this number.
constexpr int kFieldCount = 10;

using Clock = std::chrono::steady_clock;

// Each run returns its own seconds instead of being timed from here, so a run can create and close
// its job without that counting. The smallest result is kept because other load on the machine can
// only lengthen a run.
double Best(int runs, const std::function<double()>& run)
{
    // Larger than any real time, so the first run replaces it.
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, run());
    return best;
}

QString Cell(int row, int field)
{
    switch (field)
    {
    case 0:
        return QStringLiteral("S%1").arg(100000 + row);
    case 1:
        // Surnames repeat after 977 rows and first names after 211. The two cycles only meet again
        // after 206,147 rows, so even 20,000 subjects hold no equal pair of names, while the sort
        // still meets many equal surnames.
        return QStringLiteral("Lastname%1").arg(row % 977);
    case 2:
        return QStringLiteral("First%1").arg(row % 211);
    case 3:
        // The remainder is taken before the addition, so grades run from 1 to 12.
        return QString::number(row % 12 + 1);
    case 4:
        return row % 2 ? QStringLiteral("F") : QStringLiteral("M");
    case 9:
        return QStringLiteral("pupil%1@school.example").arg(row);
    default:
        return QStringLiteral("V%1-%2").arg(field).arg(row % 37);
    }
}

// Each run starts from a job of its own that has the ten fields and no roster data, so no run
// finds the subjects of an earlier one.
std::unique_ptr<CTheDocument> NewJob(const QString& path)
{
    auto job = std::make_unique<CTheDocument>(BackEndJobFile);
    PropertyMap properties;
    properties.insert(QStringLiteral("Empty"), true);
    // Without a job there is nothing to time, so a failed creation ends the program at once.
    if (!job->NewFile(path, 0, properties, false))
        std::abort();
    DetailsFields fields;
    for (int f = 0; f < kFieldCount; ++f)
    {
        DetailsField field;
        field.name = QString::fromLatin1(kFields[f]);
        // The keys are made anew for each job, which is why callers read them back through
        // GetSubjectFields and never carry them from one job to another.
        field.key = NewUniqueKey();
        // The grade is the one integer field, and the direct fills match it by storing a LONG
        // there and text elsewhere.
        field.type = f == 3 ? DetailFieldInteger : DetailFieldText;
        field.specialCode = f == 1   ? DetailSpecialLastName
                            : f == 2 ? DetailSpecialFirstName
                                     : DetailSpecialNone;
        fields.Add(field);
    }
    job->SetSubjectFields(fields);
    return job;
}

// Forty folders in rotation: rows 0 and 40 both go to Class 1, so 10,000 subjects make 250 in
// each.
QString FolderOf(int row)
{
    return QStringLiteral("Class %1").arg(row % 40 + 1);
}

// One row in four has a family. As 1500 is itself a multiple of 4, only 375 names occur: row 1504
// joins Family 4 beside row 4. The other rows return an empty string, which the callers read as no
// family.
QString FamilyOf(int row)
{
    return row % 4 == 0 ? QStringLiteral("Family %1").arg(row % 1500) : QString();
}

// `count` subjects of the roster made through the job document directly.
void FillJob(CTheDocument& job, int count)
{
    const DetailsFields fields = job.GetSubjectFields();
    // Names map to the ids already created, so a folder or family is added once and later rows
    // reuse it.
    std::map<QString, ObjectID> folders, families;
    for (int row = 0; row < count; ++row)
    {
        DetailsValues values;
        for (int f = 0; f < kFieldCount; ++f)
        {
            const QString cell = Cell(row, f);
            if (f == 3)
                values.SetValue(fields.GetAt(f).key, Variant(LONG(cell.toInt())));
            else
                values.SetValue(fields.GetAt(f).key, Variant(cell.toStdU16String()));
        }
        // The reference points into the map: a new name starts with an empty id, and assigning the
        // created folder through the reference stores it for the following rows.
        ObjectID& folder = folders[FolderOf(row)];
        if (folder.IsEmpty())
            folder = job.AddFolder(ObjectID(), FolderOf(row), DetailsValues());
        const ObjectID subject = job.AddSubject(folder, QString(), values);
        // The family can only be joined once AddSubject has returned the subject's id, so this
        // step comes last.
        if (const QString name = FamilyOf(row); !name.isEmpty())
        {
            ObjectID& family = families[name];
            if (family.IsEmpty())
                family = job.AddFamily(ObjectID(), ObjectID(), name, DetailsValues());
            job.AddFamilyMember(family, subject);
        }
    }
}

// The export's peer: the same values read through the document (in the export's order) and
// the same bytes written through stdio.
double PlainExport(CTheDocument& job, const QString& path)
{
    // The clock covers opening, sorting, reading and closing, so the peer pays for the same stages
    // as an export.
    const auto start = Clock::now();
    std::FILE* out = std::fopen(qPrintable(path), "wb");
    // The UTF-8 byte order mark, three bytes, which the export's file is expected to carry too for
    // the two to be equal.
    std::fwrite("\xEF\xBB\xBF", 1, 3, out);
    const DetailsFields fields = job.GetSubjectFields();
    ObjectIDSet all;
    for (const ObjectID& s : job.GetSubjects())
        all.insert(s);
    CItemsSort sort;
    // Names come first and the home folder second, so the subjects are read in the same sequence
    // as in the export.
    sort.keys[0].kind = 1;
    sort.keys[1].kind = 2;
    for (const ObjectID& subject : job.SortSubjects(all, sort))
    {
        const DetailsValues values = job.GetSubjectDetails(subject);
        QString line;
        // Values are joined without any quoting, which holds only because Cell makes no commas,
        // quotes or line breaks. A change to Cell that adds one would need quoting here and in the
        // roster text.
        for (int f = 0; f < kFieldCount; ++f)
            line += VariantToText(values.GetValue(fields.GetAt(f).key)) + QLatin1Char(',');
        const ObjectID family = job.GetSubjectFamily(subject);
        // A subject outside any family has an empty id, so the name lookup is skipped and the line
        // ends right after the folder's comma.
        line += job.GetFolderName(job.GetSubjectHomeFolder(subject)) + QLatin1Char(',') +
                (family.IsEmpty() ? QString() : job.GetFamilyName(family)) + QStringLiteral("\r\n");
        const QByteArray utf8 = line.toUtf8();
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), out);
    }
    // Closing flushes what stdio still buffers, so it has to happen before the time is read.
    std::fclose(out);
    return std::chrono::duration<double>(Clock::now() - start).count();
}
} // namespace

// The stages depend on each other: the roster file feeds the imports, the last imported job feeds
// the first exports, and the exported file feeds the write of the bytes alone. A failed import or
// export therefore ends the program with status 1 instead of printing a time.
int main()
{
    jvxImage::RegisterEngineClasses();
    QTemporaryDir dir;
    GetOptions().filesPath = dir.path() + QStringLiteral("/");
    // Has to run before the first NewJob, which constructs its document for this back end.
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });

    // The roster: ten fields, then the folder and the family.
    QString text;
    for (int row = 0; row < kSubjects; ++row)
    {
        for (int f = 0; f < kFieldCount; ++f)
            text += Cell(row, f) + QLatin1Char(',');
        text += FolderOf(row) + QLatin1Char(',') + FamilyOf(row) + QStringLiteral("\r\n");
    }
    const QString roster = dir.filePath(QStringLiteral("roster.txt"));
    {
        // The inner block closes the file, and so flushes it, before an import opens it by name.
        QFile file(roster);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8().prepend("\xEF\xBB\xBF"));
    }
    // The last number of each entry is the column counted from one: field 0 reads column 1 and
    // field 9 column 10, which leaves 11 for the folder and 12 for the family.
    DetailsImportSettings import;
    for (int f = 0; f < kFieldCount; ++f)
        import.fieldMapItem.Set(QString::fromLatin1(kFields[f]), {0, 0, f + 1});
    import.fieldFolder = {0, 0, 11};
    import.fieldFamily = {0, 0, 12};

    // Shared by the peer, the imports and the later quotation runs, so no two of their jobs get
    // the same file name: peer0 to peer2, then import3 to import5, then quotes6 onwards.
    int n = 0;
    const double peerImport =
        Best(3,
             [&]
             {
                 auto job = NewJob(dir.filePath(QStringLiteral("peer%1.zqb").arg(n++)));
                 const DetailsFields fields = job->GetSubjectFields();
                 // The clock starts once the empty job exists. Making the cell texts stays inside,
                 // as the import likewise has to produce its values from the file.
                 const auto start = Clock::now();
                 std::map<QString, ObjectID> folders, families;
                 for (int row = 0; row < kSubjects; ++row)
                 {
                     DetailsValues values;
                     for (int f = 0; f < kFieldCount; ++f)
                     {
                         const QString cell = Cell(row, f);
                         if (f == 3)
                             values.SetValue(fields.GetAt(f).key, Variant(LONG(cell.toInt())));
                         else
                             values.SetValue(fields.GetAt(f).key, Variant(cell.toStdU16String()));
                     }
                     // The same create-once lookup as in FillJob, written out here so that only
                     // the filling is timed.
                     ObjectID& folder = folders[FolderOf(row)];
                     if (folder.IsEmpty())
                         folder = job->AddFolder(ObjectID(), FolderOf(row), DetailsValues());
                     const ObjectID subject = job->AddSubject(folder, QString(), values);
                     if (const QString name = FamilyOf(row); !name.isEmpty())
                     {
                         ObjectID& family = families[name];
                         if (family.IsEmpty())
                             family = job->AddFamily(ObjectID(), ObjectID(), name, DetailsValues());
                         job->AddFamilyMember(family, subject);
                     }
                 }
                 // Taken before Close, so neither side of the import comparison includes closing
                 // the job.
                 const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                 job->Close();
                 return seconds;
             });

    // Holds the job of the latest import run, because the exports below need one that is filled
    // and still open.
    std::unique_ptr<CTheDocument> imported;
    const double importTime =
        Best(3,
             [&]
             {
                 auto job = NewJob(dir.filePath(QStringLiteral("import%1.zqb").arg(n++)));
                 const auto start = Clock::now();
                 const SubjectsImportResult result = ImportSubjectsFile(*job, roster, import);
                 const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                 // An import that lost rows would look fast, so the subjects are counted before
                 // its time is accepted. The check comes after the clock is read and costs the
                 // result nothing.
                 if (!result.ok || job->GetSubjects().size() != kSubjects)
                 {
                     std::fprintf(stderr, "import failed: %s\n", qPrintable(result.error));
                     std::exit(1);
                 }
                 // The job of the run before is closed before it is replaced, so only the last of
                 // the three stays open.
                 if (imported)
                     imported->Close();
                 imported = std::move(job);
                 return seconds;
             });

    // The columns are added in the roster's order, fields first and then folder and family, which
    // is also the order PlainExport writes.
    DetailsExportSettings exportSettings;
    for (int f = 0; f < kFieldCount; ++f)
        exportSettings.columns.AddField(QString::fromLatin1(kFields[f]), 0);
    exportSettings.columns.AddToken(QStringLiteral("{folder}"), 0);
    exportSettings.columns.AddToken(QStringLiteral("{family}"), 0);
    exportSettings.utf8TextFiles = true;
    const QString exported = dir.filePath(QStringLiteral("export.txt"));
    // All three runs write to the same path, and the file of the last one is read back below.
    const double exportTime = Best(3,
                                   [&]
                                   {
                                       const auto start = Clock::now();
                                       if (!ExportSubjectsFile(*imported, exported, exportSettings).ok)
                                           std::exit(1);
                                       return std::chrono::duration<double>(Clock::now() - start).count();
                                   });
    QByteArray bytes;
    {
        QFile file(exported);
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll();
    }

    // The peer: the same values through the document, the same bytes through stdio.
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    // Reads the very job the export used, so the ratio compares two ways of writing the same
    // subjects.
    const double peerExport = Best(3, [&] { return PlainExport(*imported, plain); });
    // A lower bound for the export: the finished bytes go out in a single call, with no reading,
    // sorting or formatting.
    const double bytesOnly = Best(3,
                                  [&]
                                  {
                                      const auto start = Clock::now();
                                      std::FILE* out = std::fopen(qPrintable(plain), "wb");
                                      std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
                                      std::fclose(out);
                                      return std::chrono::duration<double>(Clock::now() - start).count();
                                  });

    std::printf("subjects text import and export, %d subjects, 12 columns (best of 3)\n", kSubjects);
    std::printf("import: %.3f s, facade directly: %.3f s, ratio %.2f (goal <= 2)\n", importTime, peerImport,
                importTime / peerImport);
    std::printf("export: %.3f s, facade reads + plain buffered writer: %.3f s, ratio %.2f (goal <= 2)\n",
                exportTime, peerExport, exportTime / peerExport);
    std::printf("        the export's %lld bytes written alone: %.4f s\n",
                static_cast<long long>(bytes.size()), bytesOnly);
    imported->Close();

    // The export's growth: 1,000, 5,000 and 20,000 subjects, and the peer at 20,000.
    std::printf("export growth (best of 3):\n");
    // Zero means there is no smaller size to compare with yet, so the first line prints no growth.
    double previous = 0;
    int previousCount = 0;
    for (const int count : {1000, 5000, 20000})
    {
        auto job = NewJob(dir.filePath(QStringLiteral("growth%1.zqb").arg(count)));
        // Filling is not timed; only the exports of the finished job are.
        FillJob(*job, count);
        const double seconds = Best(3,
                                    [&]
                                    {
                                        const auto start = Clock::now();
                                        if (!ExportSubjectsFile(*job, exported, exportSettings).ok)
                                            std::exit(1);
                                        return std::chrono::duration<double>(Clock::now() - start).count();
                                    });
        // The export's sort alone: by name keys, then by home folder.
        ObjectIDSet all;
        // The set is built outside the clock, so the figure is the sort alone, unlike in
        // PlainExport, where building it counts.
        for (const ObjectID& s : job->GetSubjects())
            all.insert(s);
        CItemsSort sort;
        sort.keys[0].kind = 1;
        sort.keys[1].kind = 2;
        const double sortSeconds =
            Best(3,
                 [&]
                 {
                     const auto start = Clock::now();
                     // A sort that dropped subjects would make the time meaningless, so the count
                     // is checked inside the run.
                     if (job->SortSubjects(all, sort).size() != count)
                         std::exit(1);
                     return std::chrono::duration<double>(Clock::now() - start).count();
                 });
        // Time per subject shows growth directly: 0.2 s for 5,000 subjects is 40 us each, and a
        // linear export keeps that figure level.
        std::printf("  %6d subjects: %.3f s (its sort %.3f s), %.2f us per subject", count, seconds,
                    sortSeconds, seconds * 1e6 / count);
        // The two factors should be close for linear growth: from 5,000 to 20,000 subjects is
        // 4.0x, so a time factor well above 4 means the cost per subject rises.
        if (previous > 0)
            std::printf(", %.2fx the time for %.1fx the subjects", seconds / previous,
                        double(count) / previousCount);
        // The peer runs only at the largest size, and before the job is closed, since it reads
        // from it.
        if (count == 20000)
        {
            const double peer = Best(3, [&] { return PlainExport(*job, plain); });
            std::printf("; facade reads + plain writer %.3f s, ratio %.2f (goal <= 1.5)", peer,
                        seconds / peer);
        }
        std::printf("\n");
        previous = seconds;
        previousCount = count;
        job->Close();
    }

    // A quotation never closed in the first line: every line stays a row of its own, and the
    // import's time grows with the lines as it does without the quote.
    std::printf("import with a quotation never closed in line 1 (best of 2):\n");
    DetailsImportSettings twoColumns;
    twoColumns.fieldMapItem.Set(QStringLiteral("ID"), {0, 0, 1});
    twoColumns.fieldMapItem.Set(QStringLiteral("Last"), {0, 0, 2});
    double quotedSmall = 0;
    for (const int lines : {10000, 40000})
    {
        double times[2] = {0, 0};
        // The flag doubles as the index into times: 0 holds the closed first line and 1 the open
        // quotation.
        for (const bool open : {false, true})
        {
            QByteArray file = open ? "S0,\"Open\r\n" : "S0,Closed\r\n";
            for (int row = 1; row < lines; ++row)
                file += "S" + QByteArray::number(row) + ",Last" + QByteArray::number(row) + "\r\n";
            const QString path = dir.filePath(QStringLiteral("quotes.txt"));
            {
                QFile out(path);
                out.open(QIODevice::WriteOnly);
                out.write(file);
            }
            times[open] =
                Best(2,
                     [&]
                     {
                         auto job = NewJob(dir.filePath(QStringLiteral("quotes%1.zqb").arg(n++)));
                         const auto start = Clock::now();
                         const SubjectsImportResult result = ImportSubjectsFile(*job, path, twoColumns);
                         const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                         // If the open quotation swallowed the lines after it, fewer rows would
                         // come back. The row count and the one reported open quote together prove
                         // that the case meant to be timed really ran.
                         if (!result.ok || result.rows != lines || result.openQuoteRows != (open ? 1 : 0))
                             std::exit(1);
                         job->Close();
                         return seconds;
                     });
        }
        std::printf("  %6d lines: %.3f s with the open quote, %.3f s without, ratio %.2f", lines, times[1],
                    times[0], times[1] / times[0]);
        // Skipped for 10,000 lines, where there is no earlier time to divide by.
        if (quotedSmall > 0)
            std::printf("; %.2fx the time of 10,000 lines for 4x the lines (linear: about 4)",
                        times[1] / quotedSmall);
        std::printf("\n");
        // Set once, by the first size, and kept as the base for the later one.
        quotedSmall = quotedSmall > 0 ? quotedSmall : times[1];
    }
    // Comes after each stage has closed its jobs.
    CTheDocument::UnregisterBackEnds();
    return 0;
}
