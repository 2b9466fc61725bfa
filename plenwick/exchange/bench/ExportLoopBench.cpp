// The school export as the program runs it (the export loop over a job file whose camera
// pictures of 3000 x 2000 are linked files matched to their subjects, into the school target
// with its pool), on one core and on four (the process pinned to that many of its processors,
// its peer too), at three numbers of subjects, against vipsthumbnail making the same 400 x 500
// pictures over the same cores (package libvips-tools). Prints the times, the export's CPU/wall
// and the ratios. Usage: ExportLoopBench [subjects...] (100 250 500 by default).
#include "platform/engine/Engine.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/ExportLoop.h"
#include "plenwick/exchange/ExportToSchool.h"
#include "plenwick/exchange/ExportValues.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/SystemFunctions.h"
#include "shared/foundation/UiServices.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/testsupport/BenchProcess.h"
#include "shared/testsupport/CameraFiles.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
// Answers a message box with IDOK at once, so the benchmark runs without anyone at the screen.
class QuietUi : public UiServices
{
public:
    int MessageBox(const QString&, const QString&, unsigned) override { return IDOK; }
};

// Drops status lines and previews, so drawing them adds nothing to the measured export.
class QuietView : public ExportLoopView
{
public:
    void ShowStatus(const QString&, const QString&, int) override {}
    void ShowPreview(const BitmapPtr&) override {}
    void ShowFinished() override {}
};

// The view refers to a temporary string that lives until the end of the return statement, long
// enough for the constructor to read it.
Variant Text(const QString& text)
{
    return Variant(std::u16string_view(text.toStdU16String()));
}

} // namespace

// Setup failures return 1 at once, while a failed export only sets the exit status, so the
// remaining sizes are still measured.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    // Text that is not a number, zero and negative values all become 1, so each size has at least
    // one subject.
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty())
        sizes = {100, 250, 500};
    jvxImage::RegisterEngineClasses();
    QuietUi quiet;
    // The previous handler is kept and put back at the end, because quiet is a local that ends
    // with main.
    UiServices* previous = SetUiServices(&quiet);
    QTemporaryDir dir(QStringLiteral("/tmp/export_loop_bench_XXXXXX"));
    // The files are written once for the largest size, and smaller sizes use the first of them.
    // The default list above guarantees that sizes is not empty here.
    const int most = *std::max_element(sizes.begin(), sizes.end());

    // Camera files, a few different ones over and over (making 500 distinct ones would take
    // longer than the export).
    std::vector<std::vector<uint8_t>> pictures;
    // Eight pictures made with the seeds 11 to 18.
    for (uint32_t i = 0; i < 8; ++i)
        pictures.push_back(testsupport::CameraJpeg(3000, 2000, 11 + i));
    QStringList files;
    for (int i = 0; i < most; ++i)
    {
        // Numbers are padded to four digits, so the first file is IMG_0001.JPG.
        files << dir.filePath(QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0')));
        QFile f(files.back());
        // The pictures repeat in turn: files 1 and 9 hold the same bytes under different names.
        const std::vector<uint8_t>& bytes = pictures[size_t(i) % pictures.size()];
        if (!f.open(QIODevice::WriteOnly) || f.write(reinterpret_cast<const char*>(bytes.data()),
                                                     qsizetype(bytes.size())) != qsizetype(bytes.size()))
            return 1;
    }
    std::printf("camera files of 3000 x 2000 with EXIF, %zu bytes each\n", pictures[0].size());

    GetOptions().filesPath = dir.path() + QStringLiteral("/");
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    // Empty when the tool is not installed; the export is then still timed and the comparison is
    // left out.
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    // The run number names the output folders across all sizes and core counts, and while it is 0
    // it also marks that the warm-up is still due.
    int status = 0, run = 0;
    for (int count : sizes)
    {
        // A job of `count` subjects, each with its linked picture as primary.
        CTheDocument doc(BackEndJobFile);
        PropertyMap properties;
        properties.insert(QStringLiteral("Empty"), true);
        if (!doc.NewFile(dir.filePath(QStringLiteral("job%1.zqb").arg(count)), 0, properties, false))
            return 1;
        DetailsFields fields;
        QStringList keys;
        // Fixes the order of keys: 0 is Last, 1 is First and 2 is ID, as the values and the
        // engine's settings below rely on.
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
        const BitmapPtr preview = testsupport::MakeBitmap(120, 80, 90);
        for (int i = 0; i < count; ++i)
        {
            DetailsValues values;
            values.SetValue(keys[0], Text(QStringLiteral("Last%1").arg(i)));
            values.SetValue(keys[1], Text(QStringLiteral("First%1").arg(i)));
            values.SetValue(keys[2], Text(QStringLiteral("%1").arg(i)));
            const ObjectID subject = doc.AddSubject(folder, QString(), values);
            ImageImportItem item;
            item.bitmap = preview;
            // Only the file name is stored, without its folder; the pictures lie in the folder
            // that filesPath was set to.
            item.name = QFileInfo(files[i]).fileName();
            const ObjectID image = doc.AddImage(IndividualImageType, -1, item, 1, ImageAdjustments());
            // The image has to be added first, as its number is what ties it to the subject; it is
            // made primary after that.
            doc.MatchImageNumberToSubject(doc.GetImageNumber(image), subject);
            doc.SetImagePrimary(image);
        }
        CSchool engine(&doc);
        engine.SetNameFields(keys[0], keys[1]);
        engine.SetIdField(keys[2]);
        engine.SetSubjectFields(keys);
        engine.SetFolderName(QStringLiteral("Bench"));
        // Zero selects the pool, where 1 would keep the pictures on a single thread.
        CExportToSchool::SetPictureThreads(0);
        // The same files the subjects are linked to, so both programs work on the same pictures.
        const QStringList subjectFiles = files.mid(0, count);
        if (run == 0)
        {
            // One export first, untimed: the viewer's installer and the files come into the cache.
            GetExportValues().path = dir.filePath(QStringLiteral("warm"));
            QuietView view;
            bool abort = false;
            CExportToSchool target(&engine);
            RunExport(doc, target, view, abort);
        }
        // The pinning holds for the export and for vipsthumbnail after it, so both get the same
        // number of processors.
        for (int cores : {1, 4})
        {
            if (!testsupport::PinToProcessors(cores))
            {
                std::printf("%d cores: this machine lets the process use fewer, left out\n", cores);
                continue;
            }
            // A new folder for each measured run, so no export meets the output of an earlier one.
            GetExportValues().path = dir.filePath(QStringLiteral("school%1").arg(++run));
            QuietView view;
            bool abort = false;
            CExportToSchool target(&engine);
            // Processor time is read just outside the wall clock. Their quotient is the number of
            // cores kept busy: 6 s of CPU in 2 s of wall time is 3.
            const double cpu0 = testsupport::ProcessorSeconds();
            QElapsedTimer timer;
            timer.start();
            const bool ok = RunExport(doc, target, view, abort);
            const double wall = double(timer.nsecsElapsed()) / 1e9;
            const double cpu = testsupport::ProcessorSeconds() - cpu0;
            // The figures of a failed export are still printed, but the program ends with status
            // 1.
            if (!ok)
                status = 1;
            const QString vipsFolder = dir.filePath(QStringLiteral("vips%1").arg(run));
            QDir().mkpath(vipsFolder);
            // The value -1 stands for a missing tool, and the output below tests for a negative
            // number to print words instead of a ratio.
            const double peer =
                vips.isEmpty() ? -1
                               : testsupport::XargsSeconds(
                                     {vips, QStringLiteral("--size"), QStringLiteral("400x500"),
                                      QStringLiteral("--smartcrop"), QStringLiteral("centre"),
                                      QStringLiteral("-o"), vipsFolder + QStringLiteral("/%s.jpg[Q=90]")},
                                     subjectFiles, cores, 4);
            // The goal for CPU/wall is 80% of the cores, so 3.2 on four. The texts built inside
            // the call are temporaries that last until printf returns, which keeps their pointers
            // valid.
            std::printf("%d cores (pool of %d), %d subjects: export %.2f s wall, %.2f s CPU, CPU/wall %.2f "
                        "(goal >= %.1f); vipsthumbnail over the cores %s; ratio %s (goal <= 1.2)\n",
                        cores, UsableProcessors(), count, wall, cpu, cpu / wall, 0.8 * cores,
                        peer < 0 ? "not installed (package libvips-tools)"
                                 : QByteArray::number(peer, 'f', 2).append(" s").constData(),
                        peer < 0 ? "-" : QByteArray::number(wall / peer, 'f', 2).constData());
        }
        // Lifts the limit before the next size, so building its job is not held to four
        // processors.
        testsupport::UnpinProcessors();
        doc.Close();
    }
    CTheDocument::UnregisterBackEnds();
    SetUiServices(previous);
    return status;
}
