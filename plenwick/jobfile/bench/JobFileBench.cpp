// Benchmarks of the job file on a generated job of 3,000 images with previews: opening (the
// image records and lists included; with the peak memory it takes), saving after one image
// record changed, and compacting, each reported beside plain I/O (counter "x_plain": the time
// of one operation divided by the time of reading the whole file, of one write and fsync of the
// bytes the save wrote, or of reading and writing the whole file).
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/jobfile/bench/PlainIo.h"

#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "platform/storage/StorageApi.h"
#include "plenwick/document/DocumentTypes.h"
#include "shared/imaging/ImageAdjustments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kImages = 3000;
constexpr int kSourceWidth = 600; // a school portrait, shrunk to the preview budget on import
constexpr int kSourceHeight = 800;
constexpr int kPreviewBudget = 0x10000;

using Clock = std::chrono::steady_clock;

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    QString copy;
    std::vector<char> block;
    ObjectID changed;     // the image whose record the save benchmark changes
    bool records = false; // whether the job holds image records (else only bitmaps)
    double plainRead = 0;
    double plainWrite = 0;
};

BitmapPtr MakePortrait(int shade)
{
    BitmapPtr bitmap = jvxImage::CreateBitmap();
    jvxImage::PixelBuffer buffer;
    buffer.Allocate(kSourceWidth, kSourceHeight, jvxImage::PixelFormat::Bgr24);
    for (size_t i = 0; i < buffer.pixels.size(); ++i)
        buffer.pixels[i] = static_cast<uint8_t>((i / 3 + static_cast<size_t>(shade)) % 251 + (i % 3) * 2);
    jvxImage::AsEngineBitmap(bitmap.Get())->Assign(std::move(buffer), -1, false, {});
    return bitmap;
}

// A figure of /proc/self/status in bytes ("VmRSS:", "VmHWM:"), 0 where there is none.
double StatusBytes(const char* name)
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return 0;
    char line[256];
    double kib = 0;
    const size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, name, length) == 0)
            kib = std::atof(line + length);
    std::fclose(file);
    return kib * 1024;
}

// Starts the peak resident size again from the present one.
void ResetPeakMemory()
{
    if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w"))
    {
        std::fputs("5", file);
        std::fclose(file);
    }
}

Fixture& GetFixture()
{
    static std::unique_ptr<Fixture> fixture = []
    {
        jvxImage::RegisterEngineClasses();
        auto f = std::make_unique<Fixture>();
        f->path = f->dir.filePath(QStringLiteral("big.zqb"));
        f->copy = f->dir.filePath(QStringLiteral("copy.bin"));
        {
            CTheDocumentZQB doc(nullptr);
            PropertyMap properties;
            properties.insert(QStringLiteral("DraftSize"), kPreviewBudget);
            doc.NewFile(f->path, 0, properties, false);
            for (int i = 0; i < kImages; ++i)
            {
                ImageImportItem item;
                item.bitmap = MakePortrait(i);
                item.name = QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
                // Every fourth picture is linked: the job keeps only its preview.
                const bool linked = i % 4 == 3;
                ObjectID id = doc.AddImage(IndividualImageType, -1, item, linked ? 1 : 0, ImageAdjustments());
                if (id.IsEmpty())
                {
                    // A back end without image records: the bitmaps alone.
                    QString key;
                    doc.StoreImportedImage(IndividualImageType, item.bitmap, id, key, linked,
                                           ImageAdjustments(), true);
                }
                else
                {
                    f->records = true;
                }
                if (i == kImages / 2)
                    f->changed = id;
            }
            doc.SetDirty();
            doc.Save();
            doc.Close();
        }
        f->block.resize(static_cast<size_t>(QFileInfo(f->path).size()));
        f->plainRead = BestOf([&] { ReadWhole(f->path, f->block); });
        f->plainWrite = BestOf([&] { WriteWhole(f->copy, f->block); });
        return f;
    }();
    return *fixture;
}

void Report(benchmark::State& state, const Fixture& f, double seconds, double plain)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.block.size()));
    state.counters["file_MB"] = static_cast<double>(f.block.size()) / 1e6;
    state.counters["records"] = f.records ? 1 : 0;
    state.counters["x_plain"] = seconds / static_cast<double>(state.iterations()) / plain;
}

void BM_PlainRead(benchmark::State& state)
{
    Fixture& f = GetFixture();
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        ReadWhole(f.path, f.block);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    Report(state, f, seconds, f.plainRead);
}

void BM_PlainWrite(benchmark::State& state)
{
    Fixture& f = GetFixture();
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        WriteWhole(f.copy, f.block);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    Report(state, f, seconds, f.plainWrite);
}

// Opening reads the root records, the image records and their lists; bitmaps stay in the file.
void BM_Open(benchmark::State& state)
{
    Fixture& f = GetFixture();
    double seconds = 0;
    double peak = 0;
    for (auto _ : state)
    {
        CTheDocumentZQB doc(nullptr);
        malloc_trim(0); // give freed memory back, so what the open takes shows in the resident size
        ResetPeakMemory();
        const double before = StatusBytes("VmRSS:");
        const auto start = Clock::now();
        doc.OpenFile(f.path, 0);
        benchmark::DoNotOptimize(doc.GetImageCount(IndividualImageType));
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        peak = std::max(peak, StatusBytes("VmHWM:") - before);
        doc.Close();
    }
    Report(state, f, seconds, f.plainRead);
    // What opening the job added to the peak resident size, against the file's size.
    state.counters["x_peak_memory"] = peak / static_cast<double>(f.block.size());
}

void BM_SaveAfterOneImageChange(benchmark::State& state)
{
    Fixture& f = GetFixture();
    CTheDocumentZQB doc(nullptr);
    doc.OpenFile(f.path, 0);
    double seconds = 0;
    double written = 0;
    for (auto _ : state)
    {
        const double before = WrittenBytes();
        const auto start = Clock::now();
        doc.SetImageTagged(f.changed, !doc.IsImageTagged(f.changed));
        if (!doc.IsModified())
            doc.RenewFileKey(); // no image records: a change of the job's own record
        doc.Save();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        written += WrittenBytes() - before;
    }
    doc.Close();
    Report(state, f, seconds, f.plainWrite);
    // The peer the save is measured against: one write and fsync of as many bytes as a save
    // wrote, not of the whole file.
    const double perSave = written / static_cast<double>(state.iterations());
    const std::vector<char> block(static_cast<size_t>(perSave), 'x');
    const double plain = BestOf([&] { WriteWhole(f.copy, block); });
    state.counters["written_KB"] = perSave / 1e3;
    state.counters["x_plain"] = seconds / static_cast<double>(state.iterations()) / plain;
}

void BM_CloseAndCompact(benchmark::State& state)
{
    Fixture& f = GetFixture();
    double seconds = 0;
    for (auto _ : state)
    {
        CTheDocumentZQB doc(nullptr);
        doc.OpenFile(f.path, 0);
        const auto start = Clock::now();
        doc.CloseAndCompact();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    Report(state, f, seconds, f.plainRead + f.plainWrite);
}
} // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAfterOneImageChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseAndCompact)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
