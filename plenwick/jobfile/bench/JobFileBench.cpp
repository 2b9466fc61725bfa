// Benchmarks of the job file on a generated job of 3,000 images with previews: opening, saving
// after one change, and compacting, each beside reading or writing the file's bytes with plain I/O.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/storage/StorageApi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kImages = 3000;
constexpr int kPreviewBytes = 20000; // a preview JPEG of a school portrait
constexpr int kFinalBytes = 2000;    // a linked image keeps only a small stored record here

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    QString copy;
    std::vector<char> block;
};

Fixture& GetFixture()
{
    static std::unique_ptr<Fixture> fixture = [] {
        auto f = std::make_unique<Fixture>();
        f->path = f->dir.filePath(QStringLiteral("big.zqb"));
        f->copy = f->dir.filePath(QStringLiteral("copy.bin"));
        {
            CTheDocumentZQB doc(nullptr);
            doc.NewFile(f->path, 0, {}, false);
            doc.Save();
            IStorage* root = doc.GetRootStorage();
            ComPtr<IStorage> images = doc.OpenSubStorage(root, QStringLiteral("@Images-Individual"), true);
            std::vector<uint8_t> preview(kPreviewBytes);
            std::vector<uint8_t> stored(kFinalBytes);
            for (int i = 0; i < kImages; ++i)
            {
                for (size_t b = 0; b < preview.size(); ++b)
                    preview[b] = static_cast<uint8_t>(b * 31 + static_cast<size_t>(i));
                ComPtr<IStorage> image = doc.OpenSubStorage(images.Get(), QStringLiteral("-%1").arg(i + 1), true);
                ULONG written = 0;
                doc.OpenSubStream(image.Get(), QStringLiteral("@Bitmap-Draft"), true)
                    ->Write(preview.data(), static_cast<ULONG>(preview.size()), &written);
                doc.OpenSubStream(image.Get(), QStringLiteral("@Bitmap-Final"), true)
                    ->Write(stored.data(), static_cast<ULONG>(stored.size()), &written);
            }
            images.Reset();
            doc.SetDirty();
            doc.Save();
            doc.Close();
        }
        f->block.resize(static_cast<size_t>(QFileInfo(f->path).size()));
        return f;
    }();
    return *fixture;
}

void ReadWhole(const QString& path, std::vector<char>& block)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    size_t done = 0;
    ssize_t n = 0;
    while (done < block.size() && (n = ::read(fd, block.data() + done, block.size() - done)) > 0)
        done += static_cast<size_t>(n);
    ::close(fd);
}

void WriteWhole(const QString& path, const std::vector<char>& block)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    size_t done = 0;
    ssize_t n = 0;
    while (done < block.size() && (n = ::write(fd, block.data() + done, block.size() - done)) > 0)
        done += static_cast<size_t>(n);
    ::fsync(fd);
    ::close(fd);
}

void SetBytes(benchmark::State& state, const Fixture& f)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.block.size()));
    state.counters["file_MB"] = static_cast<double>(f.block.size()) / 1e6;
}

void BM_PlainRead(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
        ReadWhole(f.path, f.block);
    SetBytes(state, f);
}

void BM_PlainWrite(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
        WriteWhole(f.copy, f.block);
    SetBytes(state, f);
}

void BM_Open(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
    {
        CTheDocumentZQB doc(nullptr);
        doc.OpenFile(f.path, 0);
        benchmark::DoNotOptimize(doc.GetSaveCount());
        doc.Close();
    }
    SetBytes(state, f);
}

void BM_SaveAfterOneChange(benchmark::State& state)
{
    Fixture& f = GetFixture();
    CTheDocumentZQB doc(nullptr);
    doc.OpenFile(f.path, 0);
    for (auto _ : state)
    {
        doc.RenewFileKey();
        doc.Save();
    }
    doc.Close();
    SetBytes(state, f);
}

void BM_CloseAndCompact(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
    {
        state.PauseTiming();
        CTheDocumentZQB doc(nullptr);
        doc.OpenFile(f.path, 0);
        state.ResumeTiming();
        doc.CloseAndCompact();
    }
    SetBytes(state, f);
}
} // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAfterOneChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseAndCompact)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
