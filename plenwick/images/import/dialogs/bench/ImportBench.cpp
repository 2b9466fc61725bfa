// Importing JPEG files of 3000 × 2000 as linked images into a job file through the real
// dialog and its worker, against djpeg decoding the same files one after the other (the decode
// is the floor). Prints both wall times, the CPU times and the ratios. Usage: ImportBench
// [files] (300 by default); the files are written to a temporary folder and removed after.
#include "platform/engine/Engine.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/images/import/ImportSettings.h"
#include "plenwick/images/import/dialogs/ImagesFromDiskDlg.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <random>
#include <vector>

extern char** environ;

namespace
{
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A camera-like 3000 × 2000 picture: smooth shading with grain, so that it compresses as a
// photograph does (about 1.5 bits a pixel), not as a flat test pattern.
QByteArray CameraJpeg()
{
    ComPtr<jvxImage::IBitmap> bitmap = testsupport::MakeBitmap(3000, 2000, 0, 0);
    jvxImage::BitmapData data;
    bitmap->GetData(&data);
    auto* pixels = const_cast<BYTE*>(data.pixels);
    std::mt19937 random(7);
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 3000; ++x)
        {
            BYTE* p = pixels + size_t(y) * data.stride + size_t(x) * 3;
            const int grain = int(random() % 24);
            p[0] = BYTE((x / 12 + grain) & 0xFF);
            p[1] = BYTE((y / 8 + grain) & 0xFF);
            p[2] = BYTE(((x + y) / 20 + grain) & 0xFF);
        }
    std::vector<uint8_t> bytes;
    jvxImage::EncodeBitmapFile(bitmap.Get(), jvxImage::EncodedFileKind::Jpeg, 90, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

// djpeg over every file, one after the other: wall seconds.
double Djpeg(const QStringList& files)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files)
    {
        QByteArray path = QFile::encodeName(file);
        char djpeg[] = "djpeg", out[] = "-outfile", null[] = "/dev/null";
        char* argv[] = {djpeg, out, null, path.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv, environ) != 0)
            return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    jvxImage::RegisterEngineClasses();
    QTemporaryDir dir;
    GetOptions().filesPath = dir.path() + QStringLiteral("/");
    const QByteArray jpeg = CameraJpeg();
    QStringList files;
    for (int i = 1; i <= count; ++i)
    {
        files << dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile f(files.back());
        if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size())
            return 1;
    }
    std::printf("%d files of 3000 x 2000, %lld bytes each\n", count, static_cast<long long>(jpeg.size()));

    const double djpegChildren0 = CpuSeconds(RUSAGE_CHILDREN);
    const double djpeg = Djpeg(files);
    const double djpegCpu = CpuSeconds(RUSAGE_CHILDREN) - djpegChildren0;
    if (djpeg < 0)
    {
        std::printf("djpeg is missing (package libjpeg-turbo-progs)\n");
        return 1;
    }

    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    CTheDocument doc(BackEndJobFile);
    PropertyMap properties;
    properties.insert(QStringLiteral("Empty"), true);
    if (!doc.NewFile(dir.filePath(QStringLiteral("bench.zqb")), 0, properties, false))
        return 1;
    GetImportFromDiskSettings().reference = true; // linked images
    ImagesImportSwitches& s = GetImagesImportSwitches();
    s.useBarcode = false;
    s.useMasks = false;
    s.useExif = true;
    double import = 0, importCpu = 0;
    {
        CImagesFromDiskDlg dialog(doc);
        dialog.AddFiles(files);
        const double cpu0 = CpuSeconds(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        dialog.Start();
        // The loop waits for the worker's calls (processEvents with a time limit would spin and
        // bill its polling to the import's processor time); a slow timer looks for the end.
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, &loop,
                         [&]
                         {
                             if (dialog.IsIdle())
                                 loop.quit();
                         });
        poll.start();
        if (!dialog.IsIdle())
            loop.exec();
        import = double(timer.nsecsElapsed()) / 1e9;
        importCpu = CpuSeconds(RUSAGE_SELF) - cpu0;
    }
    const int imported = doc.GetImageCount(CTheDocument::IndividualImageType());
    doc.Close();
    CTheDocument::UnregisterBackEnds();
    std::printf("djpeg, one file after the other: %.2f s wall, %.2f s CPU\n", djpeg, djpegCpu);
    std::printf("import through the dialog (%d images): %.2f s wall, %.2f s CPU\n", imported, import,
                importCpu);
    std::printf("ratio import / djpeg: %.2f wall, %.2f CPU (goal <= 1.5)\n", import / djpeg,
                importCpu / djpegCpu);
    return imported == count ? 0 : 1;
}
