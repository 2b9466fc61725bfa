// Importing camera JPEG files of 3000 × 2000 (grain, EXIF with a thumbnail) as linked images
// into a job file through the real dialog and its worker, on one core and on four (the process
// pinned to that many of its processors, its peers too), at three numbers of files. The peers:
// djpeg decoding the files one after the other (the floor of one core), and over the same cores
// `djpeg -scale 1/8` and vipsthumbnail making a 512-pixel thumbnail, one process per core.
// Prints each time and each ratio. Usage: ImportBench [files...] (30 100 300 by default); the
// files are written to a temporary folder and removed after.
#include "platform/engine/Engine.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/images/import/ImportSettings.h"
#include "plenwick/images/import/dialogs/ImagesFromDiskDlg.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/testsupport/BenchProcess.h"
#include "shared/testsupport/CameraFiles.h"
#include "shared/testsupport/EventWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <vector>

// Times the dialog's import of one camera picture, written out under many names, against djpeg and
// vipsthumbnail on the same files. main registers the engine and the job-file back end, fixes the
// settings and writes the files, then for one core and for four runs the peers and Import at each
// file count. The settings must be in place before Import builds its dialog. An image count that
// differs from the number of files makes the exit status 1, while the ratios and their goals are
// printed and decide nothing.
extern char** environ;

namespace
{
// djpeg over every file, one after the other: wall seconds.
double Djpeg(const QStringList& files)
{
    // The clock spans starting and awaiting each process, so the process start-up is part of the
    // floor the import is compared with.
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files)
    {
        // The spawn call takes pointers to writable text, hence the local arrays; `path` has to
        // outlive the call because argv points into it.
        QByteArray path = QFile::encodeName(file);
        char djpeg[] = "djpeg", out[] = "-outfile", null[] = "/dev/null";
        char* argv[] = {djpeg, out, null, path.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv, environ) != 0)
            return -1;
        int status = 0;
        // Waiting here before the next spawn keeps a single djpeg running at a time. A signal, a
        // non-zero exit or a failed wait ends the whole measurement with -1.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

// A wall time of -1 with no images means the job file could not be made; main then sees a wrong
// count, since it asks for at least one file.
struct ImportTimes
{
    double wall = -1;
    double cpu = 0;
    int imported = 0;
};

ImportTimes Import(const QStringList& files, const QString& folder)
{
    ImportTimes times;
    CTheDocument doc(BackEndJobFile);
    PropertyMap properties;
    properties.insert(QStringLiteral("Empty"), true);
    // An earlier run in the same folder leaves its job file behind; removing it lets each
    // measurement begin with a new one.
    QFile::remove(folder + QStringLiteral("/bench.zqb"));
    if (!doc.NewFile(folder + QStringLiteral("/bench.zqb"), 0, properties, false))
        return times;
    {
        // The inner block destroys the dialog before the document it refers to is counted and
        // closed. Building the dialog and listing the files come before both clocks start.
        CImagesFromDiskDlg dialog(doc);
        dialog.AddFiles(files);
        const double cpu0 = testsupport::ProcessorSeconds();
        QElapsedTimer timer;
        timer.start();
        dialog.Start();
        // Start returns while the worker is still reading, so events have to be pumped here for
        // the import to move on and reach idle.
        testsupport::RunEventsUntil([&] { return dialog.IsIdle(); });
        times.wall = double(timer.nsecsElapsed()) / 1e9;
        times.cpu = testsupport::ProcessorSeconds() - cpu0;
    }
    times.imported = doc.GetImageCount(CTheDocument::IndividualImageType());
    doc.Close();
    return times;
}
} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    // Text that is no number, zero and negative values all become 1, which keeps the divisions by
    // the counts below valid.
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty())
        sizes = {30, 100, 300};
    jvxImage::RegisterEngineClasses();
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    GetImportFromDiskSettings().reference = true; // linked images
    ImagesImportSwitches& s = GetImagesImportSwitches();
    s.useBarcode = false;
    s.useMasks = false;
    s.useExif = true;

    QTemporaryDir dir;
    GetOptions().filesPath = dir.path() + QStringLiteral("/");
    const std::vector<uint8_t> camera = testsupport::CameraJpeg(3000, 2000, 7);
    const QByteArray jpeg(reinterpret_cast<const char*>(camera.data()), qsizetype(camera.size()));
    // Files are written for the largest count alone; smaller counts take the front of the list.
    // With 30, 100 and 300, 300 files exist and the first run uses IMG_0001.JPG to IMG_0030.JPG.
    const int most = *std::max_element(sizes.begin(), sizes.end());
    QStringList all;
    for (int i = 1; i <= most; ++i)
    {
        all << dir.filePath(QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
        QFile f(all.back());
        if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size())
            return 1;
    }
    std::printf("camera files of 3000 x 2000 with EXIF and a thumbnail, %lld bytes each\n",
                static_cast<long long>(jpeg.size()));
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    const QString thumbs = dir.filePath(QStringLiteral("thumbs"));
    QDir().mkpath(thumbs);

    int status = 0;
    for (int cores : {1, 4})
    {
        // A core count the machine cannot give is skipped without touching the exit status.
        if (!testsupport::PinToProcessors(cores))
        {
            std::printf("%d cores: this machine lets the process use fewer, left out\n", cores);
            continue;
        }
        double first = 0;
        int firstCount = 0;
        for (int count : sizes)
        {
            const QStringList files = all.mid(0, count);
            // Processor time of child processes adds up over the whole run, so the difference
            // around Djpeg leaves out the peers started earlier.
            const double djpegChildren0 = testsupport::ProcessorSeconds(true);
            const double djpeg = Djpeg(files);
            const double djpegCpu = testsupport::ProcessorSeconds(true) - djpegChildren0;
            if (djpeg < 0)
            {
                std::printf("djpeg is missing (package libjpeg-turbo-progs)\n");
                return 1;
            }
            const double scaled = testsupport::XargsSeconds(
                {QStringLiteral("djpeg"), QStringLiteral("-scale"), QStringLiteral("1/8"),
                 QStringLiteral("-outfile"), QStringLiteral("/dev/null")},
                files, cores, 1);
            const double thumb =
                vips.isEmpty()
                    ? -1
                    : testsupport::XargsSeconds({vips, QStringLiteral("--size"), QStringLiteral("512"),
                                                 QStringLiteral("-o"), thumbs + QStringLiteral("/%s.jpg")},
                                                files, cores, 4);
            const ImportTimes import = Import(files, dir.path());
            if (import.imported != count)
                status = 1;
            // Counts are at least 1, so 0 marks that no base exists yet. The first count on each
            // number of cores becomes the base for growth.
            if (firstCount == 0)
            {
                first = import.wall;
                firstCount = count;
            }
            // The temporary byte arrays behind constData() live until the full printf call ends,
            // so their text is still valid when it is printed.
            std::printf(
                "%d cores, %d files: import %.2f s wall, %.2f s CPU (%d images); djpeg one after the "
                "other %.2f s wall, %.2f s CPU; djpeg -scale 1/8 over the cores %.2f s; vipsthumbnail "
                "over the cores %s\n",
                cores, count, import.wall, import.cpu, import.imported, djpeg, djpegCpu, scaled,
                thumb < 0 ? "not installed (package libvips-tools)"
                          : QByteArray::number(thumb, 'f', 2).append(" s").constData());
            // Growth compares with the base run: if 30 files took 2 s and 300 take 21 s, this
            // prints x10.50 for x10.00 files.
            std::printf(
                "  ratio import / djpeg %.2f wall, %.2f CPU (goal <= 1.2 on one core); / djpeg -scale "
                "1/8 %.2f; / vipsthumbnail %s (goal <= 3 over four cores); growth x%.2f for x%.2f "
                "files\n",
                import.wall / djpeg, import.cpu / djpegCpu, import.wall / scaled,
                thumb < 0 ? "-" : QByteArray::number(import.wall / thumb, 'f', 2).constData(),
                import.wall / first, double(count) / firstCount);
        }
    }
    CTheDocument::UnregisterBackEnds();
    return status;
}
