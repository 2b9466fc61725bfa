// The speed of the school export, each the best of a few runs:
//   pictures: 500 subjects whose 3000 x 2000 JPEG files are decoded and handed to the school
//             target (crop, cut to 4:5, resize to 400 x 500, JPEG at 300 dpi, the rows) with one
//             thread and with its pool over the machine's cores, each decoded at the reduced
//             scale the export loop takes and whole, against a plain loop over the
//             engine that decodes, resizes to 400 x 500 and encodes the same files, and against
//             vipsthumbnail (package libvips-tools; left out without it) making the same
//             pictures on one thread and over every core;
//   rows:     school.db's rows for PW_BENCH_ROWS (20000) subjects by the writer, against the
//             sqlite3 shell inserting the same rows in one transaction and against its .import
//             of the same rows from CSV files.
// Prints each time and the ratios; the goals are 1.3, 2 and 1.5 or less. PW_BENCH_SUBJECTS sets
// the picture count.
#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "platform/engine/JpegReduction.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/ExportImages.h"
#include "plenwick/exchange/ExportToSchool.h"
#include "plenwick/exchange/ExportValues.h"
#include "plenwick/exchange/SchoolDb.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/UiServices.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// The whole callable is timed, so anything a run sets up or destroys inside it counts.
double Seconds(const std::function<void()>& run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Keeps the fastest of the runs, as disturbances from the rest of the system only add time.
double Best(int runs, const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, Seconds(run));
    return best;
}

Variant Text(const QString& text)
{
    return Variant(std::u16string_view(text.toStdU16String()));
}

// Confirms message boxes itself, so an export never waits for a user.
class QuietUi : public UiServices
{
public:
    int MessageBox(const QString&, const QString&, unsigned) override { return IDOK; }
};

// A smooth 3000 x 2000 picture that differs per subject.
std::vector<uint8_t> MakeJpeg(int i)
{
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
    jvxImage::PixelBuffer buffer;
    // Three bytes per pixel in the order blue, green, red, which is why the loop below writes at 3
    // * x, + 1 and + 2.
    buffer.Allocate(3000, 2000, jvxImage::PixelFormat::Bgr24);
    for (int y = 0; y < buffer.height; ++y)
    {
        uint8_t* row = buffer.Row(y);
        for (int x = 0; x < buffer.width; ++x)
        {
            // The sums are computed as int and wrap when stored in a byte: at x = 2999 the
            // gradient is 249, so picture 10 stores 259 - 256 = 3. The index thus shifts the
            // colours without needing a range check.
            row[3 * x] = uint8_t(x / 12 + i);
            row[3 * x + 1] = uint8_t(y / 8);
            row[3 * x + 2] = uint8_t((x + y) / 20 + 3 * i);
        }
    }
    // The pixels are moved into the bitmap, so buffer must not be used after this.
    jvxImage::AsEngineBitmap(bitmap.Get())->Assign(std::move(buffer), -1, false, {});
    std::vector<uint8_t> bytes;
    // The same quality, 90, as the plain loop and vipsthumbnail use for their output.
    jvxImage::EncodeBitmapFile(bitmap.Get(), jvxImage::EncodedFileKind::Jpeg, 90, bytes);
    return bytes;
}
} // namespace

// The picture files are made once and read by all three competitors: the plain loop, the school
// target and vipsthumbnail. The rows part then stands alone and needs neither the pictures nor the
// job.
int main()
{
    jvxImage::RegisterEngineClasses();
    QuietUi quiet;
    UiServices* previous = SetUiServices(&quiet);
    QTemporaryDir dir(QStringLiteral("/tmp/school_bench_XXXXXX"));
    // An unset variable, text that is no number, zero and negative values all lead to 500.
    const int count = qEnvironmentVariableIntValue("PW_BENCH_SUBJECTS") > 0
                          ? qEnvironmentVariableIntValue("PW_BENCH_SUBJECTS")
                          : 500;

    // The picture files.
    QStringList files;
    for (int i = 0; i < count; ++i)
    {
        // Each picture is encoded, written and released in turn, so memory holds one of them
        // however many are asked for.
        const std::vector<uint8_t> bytes = MakeJpeg(i);
        const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        files << path;
    }

    // The plain loop: decode, resize to 400 x 500, encode, write.
    const QString plainFolder = dir.filePath(QStringLiteral("plain"));
    QDir().mkpath(plainFolder);
    // Reading, decoding, resizing, encoding and writing are all inside the clock, and the second
    // run overwrites the files of the first.
    const double plain =
        Best(2,
             [&]
             {
                 for (int i = 0; i < count; ++i)
                 {
                     ComPtr<jvxImage::IBitmap> b = jvxImage::CreateBitmap();
                     // The path goes over as the string's own UTF-16 data, which utf16() ends with
                     // a zero. The 24 is the colour depth in bits, matching the pictures made
                     // above.
                     b->LoadFile(reinterpret_cast<const OLECHAR*>(files[i].utf16()), 24);
                     // There is no crop before this resize, so the loop does less work per picture
                     // than the school target, which also cuts to 4:5 and writes rows.
                     b->ResizeAlt(400, 500, 24);
                     std::vector<uint8_t> bytes;
                     jvxImage::EncodeBitmapFile(b.Get(), jvxImage::EncodedFileKind::Jpeg, 90, bytes);
                     QFile f(plainFolder + QStringLiteral("/%1.jpg").arg(i));
                     f.open(QIODevice::WriteOnly);
                     f.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
                 }
             });

    // The school target on a job of the same subjects.
    GetOptions().filesPath = dir.path() + QStringLiteral("/");
    // Comes before the document is constructed, since that names this back end.
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    CTheDocument doc(BackEndJobFile);
    PropertyMap properties;
    properties.insert(QStringLiteral("Empty"), true);
    doc.NewFile(dir.filePath(QStringLiteral("job.zqb")), 0, properties, false);
    DetailsFields fields;
    QStringList keys;
    // The keys are collected in this order, and the values and name settings below address them as
    // 0, 1 and 2.
    for (const char* name : {"Last", "First", "ID"})
    {
        DetailsField field;
        field.name = QString::fromLatin1(name);
        field.key = NewUniqueKey();
        fields.Add(field);
        keys << field.key;
    }
    doc.SetSubjectFields(fields);
    const ObjectID folder = doc.AddFolder(ObjectID(), QStringLiteral("Grade 1"), {});
    // Kept in step with files: entry i of both belongs together, and the export loop below pairs
    // them by that index.
    std::vector<ObjectID> subjects;
    for (int i = 0; i < count; ++i)
    {
        DetailsValues values;
        values.SetValue(keys[0], Text(QStringLiteral("Last%1").arg(i)));
        values.SetValue(keys[1], Text(QStringLiteral("First%1").arg(i)));
        values.SetValue(keys[2], Text(QStringLiteral("%1").arg(i)));
        subjects.push_back(doc.AddSubject(folder, QString(), values));
    }
    CSchool engine(&doc);
    engine.SetNameFields(keys[0], keys[1]);
    engine.SetIdField(keys[2]);
    engine.SetSubjectFields(keys);
    engine.SetFolderName(QStringLiteral("Bench"));
    GetExportValues().path = dir.filePath(QStringLiteral("school"));
    // The files decoded as the export loop decodes them: at the largest reduced scale that still
    // covers the target's pictures, or whole (as before that).
    auto schoolRun = [&](int threads, bool reduced)
    {
        // A static setting: 1 keeps the pictures on one thread and 0 uses the pool. It outlasts
        // the call, so it is set back to 0 after the four runs.
        CExportToSchool::SetPictureThreads(threads);
        return Best(2,
                    [&]
                    {
                        // Each run has a new target that lives inside the clock. Whatever End or
                        // the destructor waits for is therefore part of the time, with the pool as
                        // well.
                        CExportToSchool target(&engine);
                        target.Begin();
                        const QSize size = target.GetPictureSize();
                        for (int i = 0; i < count; ++i)
                        {
                            // Empty for whole decodes. When filled, the reduction is in force from
                            // emplace to reset, so it covers this one LoadFile.
                            std::optional<jvxImage::ScopedJpegReduction> reduction;
                            if (reduced)
                                reduction.emplace(
                                    [&](int32_t w, int32_t h) {
                                        // The choice is made from the file's own width and height.
                                        // For 400 x 500 pictures, a quarter of 3000 x 2000 is 750
                                        // x 500, whose 4:5 cut is exactly 400 x 500; an eighth
                                        // would be 375 x 250 and too small.
                                        return ExportJpegReduction(w, h, MakeCropScale(0, 0, 1.0),
                                                                   size.width(), size.height());
                                    });
                            BitmapPtr b = jvxImage::CreateBitmap();
                            b->LoadFile(reinterpret_cast<const OLECHAR*>(files[i].utf16()), 24);
                            // Ended before the picture is handed over, so the reduction cannot
                            // affect anything the target does. With whole decodes there is nothing
                            // to end.
                            reduction.reset();
                            target.ExportSubject(subjects[size_t(i)], b, {}, {}, MakeCropScale(0, 0, 1.0),
                                                 ChromaKey(), 0);
                        }
                        // Closes the run as successful; it belongs to the time, as an export is
                        // not finished before it.
                        target.End(true);
                    });
    };
    // At least 1, so the process count passed to xargs below is valid even if the system reports
    // none.
    const int cores = std::max(1, QThread::idealThreadCount());
    // Whole decodes are measured on their own because the plain loop decodes whole files too; the
    // ratio to it would otherwise mostly show the gain from reduced decoding.
    const double wholeSchool = schoolRun(1, false);
    const double wholePooled = schoolRun(0, false);
    const double school = schoolRun(1, true);
    const double pooled = schoolRun(0, true);
    CExportToSchool::SetPictureThreads(0);
    // The printed ratio divides the one-thread run with whole decodes by the plain loop, so both
    // sides do a full decode on a single caller's thread.
    std::printf("pictures: %d subjects of 3000 x 2000: school target %.3f s on one thread, %.3f s with its "
                "pool of %d (whole decodes: %.3f s and %.3f s); "
                "plain engine loop %.3f s, ratio %.2f to whole decodes (goal 1.3)\n",
                count, school, pooled, cores, wholeSchool, wholePooled, plain, wholeSchool / plain);

    // vipsthumbnail making the same 400 x 500 pictures (centre cut, quality 90): one process on
    // one thread, and one process per few files over every core.
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty())
        std::printf("vipsthumbnail: not installed (package libvips-tools), its ratios are left out\n");
    else
    {
        const QString vipsFolder = dir.filePath(QStringLiteral("vips"));
        QDir().mkpath(vipsFolder);
        // vipsthumbnail puts the input's base name in place of %s, so p7.jpg becomes vips/p7.jpg,
        // and the bracket passes the JPEG quality to its writer.
        const QString output = vipsFolder + QStringLiteral("/%s.jpg[Q=90]");
        const QStringList options = {QStringLiteral("--size"),      QStringLiteral("400x500"),
                                     QStringLiteral("--smartcrop"), QStringLiteral("centre"),
                                     QStringLiteral("-o"),          output};
        auto runVips = [&](int processes)
        {
            return Best(2,
                        [&]
                        {
                            QStringList args;
                            QString program;
                            // A single process gets all the files as arguments and starts up once.
                            // On a machine with one core the second measurement takes this branch
                            // too.
                            if (processes == 1)
                            {
                                program = vips;
                                args = options + files;
                            }
                            else
                            {
                                program = QStringLiteral("xargs");
                                // xargs keeps the given number of processes running with four
                                // files each, so 500 pictures start 125 processes. Their start-up
                                // is part of the measured time.
                                args << QStringLiteral("-P") << QString::number(processes)
                                     << QStringLiteral("-n") << QStringLiteral("4") << vips << options;
                            }
                            QProcess p;
                            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                            // Limits each process to one worker thread, so the parallel work comes
                            // from xargs alone and the one-thread figure really means one thread.
                            env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
                            p.setProcessEnvironment(env);
                            p.start(program, args);
                            p.waitForStarted();
                            if (processes != 1)
                            {
                                // The names go in one per line. xargs splits its input at blanks
                                // as well, which is harmless as long as the temporary folder's
                                // path holds none.
                                p.write(files.join(QLatin1Char('\n')).toUtf8() + "\n");
                                // xargs reads until its input ends; with the channel left open it
                                // would wait for more names and the run would last until the
                                // timeout.
                                p.closeWriteChannel();
                            }
                            // The limit is in milliseconds, ten minutes, in place of the 30
                            // seconds Qt waits by default.
                            p.waitForFinished(600000);
                        });
        };
        const double vipsOne = runVips(1);
        const double vipsAll = runVips(cores);
        // Like is set against like: one thread against one process, and the pool against the
        // processes over all cores. Below 1 means that the school target is faster.
        std::printf("vipsthumbnail: %.3f s on one thread, %.3f s over %d cores (xargs -P); school target "
                    "%.2fx on one thread, %.2fx with its pool (goal 1.5); with whole decodes %.2fx and "
                    "%.2fx\n",
                    vipsOne, vipsAll, cores, school / vipsOne, pooled / vipsAll, wholeSchool / vipsOne,
                    wholePooled / vipsAll);
    }

    // The rows alone.
    const int kRows = qEnvironmentVariableIntValue("PW_BENCH_ROWS") > 0
                          ? qEnvironmentVariableIntValue("PW_BENCH_ROWS")
                          : 20000;
    const QString rowsDb = dir.filePath(QStringLiteral("rows.db"));
    const double writer = Best(
        3,
        [&]
        {
            // The database object lives inside the timed run, so work done when it is destroyed
            // counts as the writer's.
            SchoolSqliteDb db;
            db.Open(rowsDb);
            db.CreateTables({}, {{VT_BSTR, QStringLiteral("Last"), 4},
                                 {VT_BSTR, QStringLiteral("First"), 2},
                                 {VT_BSTR, QStringLiteral("ID"), 6}});
            // Gives each subject a key, an empty folder, a picture name and three values, the same
            // data that the two shell scripts insert.
            for (int i = 0; i < kRows; ++i)
                db.AddSubject(QStringLiteral("K%1").arg(i), QString(), QStringLiteral("%1.jpg").arg(i),
                              {Text(QStringLiteral("Last%1").arg(i)), Text(QStringLiteral("First%1").arg(i)),
                               Text(QStringLiteral("%1").arg(i))});
        });
    // The unique indexes are created before the rows, so the shell pays for keeping them up to
    // date with each insert. The begin at the end opens the single transaction that holds them
    // all.
    QByteArray script =
        "create table Subjects (_key_ text not null,_folder_ text,\"Last\" text,\"First\" text,"
        "\"ID\" text);create unique index Subjects_key on Subjects(_key_);create table Images "
        "(_key_ text not null,_filename_ text null,_image_ blob);create unique index Images_key "
        "on Images(_key_);begin;\n";
    // One arg call replaces all six places marked %1, so the text for row 7 has K7 twice, Last7,
    // First7, 7 and 7.jpg. The script is finished before the clock starts.
    for (int i = 0; i < kRows; ++i)
        script += QStringLiteral("insert into Subjects(_key_,_folder_,\"Last\",\"First\",\"ID\") values "
                                 "('K%1',null,'Last%1','First%1','%1');insert into Images(_key_,_filename_) "
                                 "values ('K%1','%1.jpg');\n")
                      .arg(i)
                      .toUtf8();
    // Without this the shell would end with the transaction open and the rows would be rolled
    // back.
    script += "commit;\n";
    const QString shellDb = dir.filePath(QStringLiteral("shell.db"));
    const double shell = Best(3,
                              [&]
                              {
                                  // The script creates its tables, which would fail in the file
                                  // left by the run before.
                                  QFile::remove(shellDb);
                                  QProcess p;
                                  p.start(QStringLiteral("sqlite3"), {shellDb});
                                  p.waitForStarted();
                                  p.write(script);
                                  // The end of its input is what makes the shell finish; otherwise
                                  // the wait below would run to its two-minute limit.
                                  p.closeWriteChannel();
                                  p.waitForFinished(120000);
                              });
    // sqlite3's .import of the same rows from CSV files, into the same tables.
    const QString subjectsCsv = dir.filePath(QStringLiteral("subjects.csv"));
    const QString imagesCsv = dir.filePath(QStringLiteral("images.csv"));
    {
        // Both files close at the end of this block, so they are complete on disk before the shell
        // reads them.
        QFile subjectsFile(subjectsCsv), imagesFile(imagesCsv);
        subjectsFile.open(QIODevice::WriteOnly);
        imagesFile.open(QIODevice::WriteOnly);
        for (int i = 0; i < kRows; ++i)
        {
            // The empty second value is the folder. .import stores it as an empty string, where
            // the insert script stores null.
            subjectsFile.write(QStringLiteral("K%1,,Last%1,First%1,%1\n").arg(i).toUtf8());
            // Two values for a table of three columns: .import fills the missing _image_ with
            // null.
            imagesFile.write(QStringLiteral("K%1,%1.jpg\n").arg(i).toUtf8());
        }
    }
    // The tables are created first, so .import takes the first CSV line as data and not as column
    // names. Dot commands must begin a line of their own, hence the line break before .mode.
    const QByteArray importScript =
        "create table Subjects (_key_ text not null,_folder_ text,\"Last\" text,\"First\" text,"
        "\"ID\" text);create unique index Subjects_key on Subjects(_key_);create table Images "
        "(_key_ text not null,_filename_ text null,_image_ blob);create unique index Images_key "
        "on Images(_key_);\n.mode csv\n.import " +
        subjectsCsv.toUtf8() + " Subjects\n.import " + imagesCsv.toUtf8() + " Images\n";
    const double dotImport = Best(3,
                                  [&]
                                  {
                                      // Reuses the file name of the previous measurement, so its
                                      // database has to go before the tables are created again.
                                      QFile::remove(shellDb);
                                      QProcess p;
                                      p.start(QStringLiteral("sqlite3"), {shellDb});
                                      p.waitForStarted();
                                      p.write(importScript);
                                      p.closeWriteChannel();
                                      p.waitForFinished(120000);
                                  });
    // Both ratios have the writer on top, so a value below 1 means it beat the shell.
    std::printf("rows: %d subjects: writer %.3f s, sqlite3 in one transaction %.3f s, ratio %.2f (goal 2); "
                "sqlite3 .import %.3f s, ratio %.2f (goal 1.5)\n",
                kRows, writer, shell, writer / shell, dotImport, writer / dotImport);
    // The earlier handler goes back in before quiet is destroyed at the end of main.
    SetUiServices(previous);
    CTheDocument::UnregisterBackEnds();
    return 0;
}
