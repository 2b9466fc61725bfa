// Throughput of the archive on a large record set (100,000 detail values with strings), beside
// a plain copy of the same bytes, and of MD5 (compare with md5sum on the same amount of data).
// The archive's benchmarks also time the copy in the same run: x_memcpy is the best copy time
// over the best archive time (1 would be the speed of memcpy). The copy goes into a buffer that
// is already allocated and touched, as the archive's own buffers are after the first record. A
// second record set has texts that change length from one record to the next, so reading it
// cannot keep reusing one string's storage.
#include "shared/foundation/Archive.h"
#include "shared/foundation/Md5.h"

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr int kValues = 100000;

// The record set: per detail value the field key, then the value (texts for most fields,
// numbers for some), built once so that the write benchmark times the archive alone.
struct Values
{
    std::vector<QString> keys;
    std::vector<VARIANT> values;
    explicit Values(bool changingLengths)
    {
        for (int i = 0; i < kValues; ++i)
        {
            // Keys and texts of 4 and 26 characters, or of 1 to 40 and 5 to 68 characters.
            keys.push_back(changingLengths ? QString(1 + (i * 7) % 40, QChar(u'k'))
                                           : QString::number(1000 + i % 50));
            VARIANT value;
            VariantInit(&value);
            if (i % 4 == 3)
            {
                value.vt = VT_I4;
                value.lVal = i;
            }
            else
            {
                const std::u16string text =
                    changingLengths
                        ? std::u16string(5 + (i * 13) % 64, char16_t(u'A' + i % 26))
                        : u"Subject value " + std::u16string(1, char16_t(u'A' + i % 26)) + u" of the school";
                value.vt = VT_BSTR;
                value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            }
            values.push_back(value);
        }
    }
    ~Values()
    {
        for (VARIANT& value : values)
            VariantClear(&value);
    }
};

const Values& TheValues(bool changingLengths = false)
{
    static const Values same(false);
    static const Values changing(true);
    return changingLengths ? changing : same;
}

void WriteRecords(Archive& archive, bool changingLengths = false)
{
    const Values& set = TheValues(changingLengths);
    archive.WriteSchema(0x0100);
    archive.WriteValue(static_cast<DWORD>(kValues));
    for (int i = 0; i < kValues; ++i)
    {
        archive.WriteString(set.keys[static_cast<size_t>(i)]);
        archive.WriteVariant(set.values[static_cast<size_t>(i)]);
    }
}

void ReadRecords(Archive& archive)
{
    if (archive.ReadSchema() >> 8 != 1)
        throw Archive::BadSchema(__FILE__, __LINE__);
    DWORD count = 0;
    archive.ReadValue(count);
    QString key;
    VARIANT value;
    VariantInit(&value);
    for (DWORD i = 0; i < count; ++i)
    {
        archive.ReadString(key);
        archive.ReadVariant(value);
    }
    VariantClear(&value);
}

const ArchiveMemory& RecordSet(bool changingLengths = false)
{
    static ArchiveMemory same = []
    {
        ArchiveMemory written(4000);
        WriteRecords(written);
        return written;
    }();
    static ArchiveMemory changing = []
    {
        ArchiveMemory written(4000);
        WriteRecords(written, true);
        return written;
    }();
    return changingLengths ? changing : same;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Copies the record set's bytes into a warm buffer: allocated and written once before, so the
// copy pays neither the allocation nor the first touch of its pages.
void CopyRecordSet(bool changingLengths = false)
{
    const ArchiveMemory& set = RecordSet(changingLengths);
    static std::vector<BYTE> copy;
    if (copy.size() < static_cast<size_t>(set.Size()))
        copy.assign(static_cast<size_t>(set.Size()), 1);
    std::memcpy(copy.data(), set.Data(), static_cast<size_t>(set.Size()));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
}

// The best time of `runs` copies of the record set.
double BestCopySeconds(int runs, bool changingLengths = false)
{
    CopyRecordSet(changingLengths); // warms the buffer
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
    {
        const Clock::time_point start = Clock::now();
        CopyRecordSet(changingLengths);
        best = std::min(best, Seconds(Clock::now() - start));
    }
    return best;
}

// Runs `work` once an iteration and sets x_memcpy from its best time.
template <class Work>
void TimeAgainstTheCopy(benchmark::State& state, Work work, bool changingLengths = false)
{
    double best = 1e9;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        work();
        best = std::min(best, Seconds(Clock::now() - start));
    }
    state.counters["x_memcpy"] = BestCopySeconds(50, changingLengths) / best;
    state.SetBytesProcessed(state.iterations() * RecordSet(changingLengths).Size());
}

void BM_ArchiveWrite(benchmark::State& state)
{
    TimeAgainstTheCopy(state,
                       []
                       {
                           ArchiveMemory archive(4000);
                           WriteRecords(archive);
                           benchmark::DoNotOptimize(archive.Data());
                       });
}
BENCHMARK(BM_ArchiveWrite)->Unit(benchmark::kMillisecond);

void BM_ArchiveRead(benchmark::State& state)
{
    const ArchiveMemory& set = RecordSet();
    TimeAgainstTheCopy(state,
                       [&]
                       {
                           ArchiveMemory archive(const_cast<BYTE*>(set.Data()), set.Size());
                           ReadRecords(archive);
                       });
}
BENCHMARK(BM_ArchiveRead)->Unit(benchmark::kMillisecond);

void BM_ArchiveReadChangingLengths(benchmark::State& state)
{
    const ArchiveMemory& set = RecordSet(true);
    TimeAgainstTheCopy(
        state,
        [&]
        {
            ArchiveMemory archive(const_cast<BYTE*>(set.Data()), set.Size());
            ReadRecords(archive);
        },
        true);
}
BENCHMARK(BM_ArchiveReadChangingLengths)->Unit(benchmark::kMillisecond);

// The baseline: copying the same bytes into a warm buffer.
void BM_CopySameBytes(benchmark::State& state)
{
    for (auto _ : state)
        CopyRecordSet();
    state.SetBytesProcessed(state.iterations() * RecordSet().Size());
}
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> Md5Data(size_t size)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 131 + 7 + (i >> 13));
    return data;
}

void BM_Md5(benchmark::State& state)
{
    const std::vector<uint8_t> data = Md5Data(static_cast<size_t>(state.range(0)));
    uint8_t digest[16];
    for (auto _ : state)
    {
        MD5Digest(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Md5)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

// The peer: md5sum over a file holding the same bytes (its time includes starting and reading
// the file, which is small beside hashing 64 MiB).
void BM_Md5sumSameData(benchmark::State& state)
{
    const std::vector<uint8_t> data = Md5Data(static_cast<size_t>(state.range(0)));
    char path[] = "/tmp/md5bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
    {
        state.SkipWithError("cannot write the data file");
        return;
    }
    close(fd);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char program[] = "md5sum";
    char* argv[] = {program, path, nullptr};
    for (auto _ : state)
    {
        pid_t pid = 0;
        int status = 0;
        rusage usage{};
        if (posix_spawnp(&pid, program, &actions, nullptr, argv, environ) != 0 ||
            wait4(pid, &status, 0, &usage) != pid || status != 0)
        {
            state.SkipWithError("md5sum failed");
            break;
        }
        // The child's processor time, comparable with the processor time of BM_Md5 on a busy
        // machine.
        state.SetIterationTime(static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
    }
    posix_spawn_file_actions_destroy(&actions);
    unlink(path);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Md5sumSameData)->Arg(64 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
