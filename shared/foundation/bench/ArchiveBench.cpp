// Throughput of the archive on a large record set (100,000 detail values with strings), beside
// a plain copy of the same bytes, and of MD5 (compare with md5sum on the same amount of data).
#include "shared/foundation/Archive.h"
#include "shared/foundation/Md5.h"

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kValues = 100000;

// One detail value as the job file stores it: the field key, then the value (texts for most
// fields, numbers for some).
void WriteRecords(Archive& archive)
{
    archive.WriteSchema(0x0100);
    archive.WriteValue(static_cast<DWORD>(kValues));
    VARIANT value;
    VariantInit(&value);
    for (int i = 0; i < kValues; ++i)
    {
        archive.WriteString(QString::number(1000 + i % 50));
        if (i % 4 == 3)
        {
            value.vt = VT_I4;
            value.lVal = i;
            archive.WriteVariant(value);
        }
        else
        {
            const std::u16string text = u"Subject value " + std::u16string(1, char16_t(u'A' + i % 26)) + u" of the school";
            value.vt = VT_BSTR;
            value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            archive.WriteVariant(value);
            VariantClear(&value);
        }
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

const ArchiveMemory& RecordSet()
{
    static ArchiveMemory archive = [] {
        ArchiveMemory written(4000);
        WriteRecords(written);
        return written;
    }();
    return archive;
}

void BM_ArchiveWrite(benchmark::State& state)
{
    const int64_t bytes = RecordSet().Size();
    for (auto _ : state)
    {
        ArchiveMemory archive(4000);
        WriteRecords(archive);
        benchmark::DoNotOptimize(archive.Data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ArchiveWrite)->Unit(benchmark::kMillisecond);

void BM_ArchiveRead(benchmark::State& state)
{
    const ArchiveMemory& set = RecordSet();
    for (auto _ : state)
    {
        ArchiveMemory archive(const_cast<BYTE*>(set.Data()), set.Size());
        ReadRecords(archive);
    }
    state.SetBytesProcessed(state.iterations() * set.Size());
}
BENCHMARK(BM_ArchiveRead)->Unit(benchmark::kMillisecond);

// The baseline: copying the same bytes into a fresh buffer.
void BM_CopySameBytes(benchmark::State& state)
{
    const ArchiveMemory& set = RecordSet();
    for (auto _ : state)
    {
        std::vector<BYTE> copy(static_cast<size_t>(set.Size()));
        std::memcpy(copy.data(), set.Data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * set.Size());
}
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond);

void BM_Md5(benchmark::State& state)
{
    std::vector<uint8_t> data(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 131 + 7);
    uint8_t digest[16];
    for (auto _ : state)
    {
        MD5Digest(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Md5)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
