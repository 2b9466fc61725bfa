// Throughput of compound files against plain file I/O (200 MB in 2,000 streams), and the bytes a
// commit writes after one small stream of a 200 MB file changed.
#include "platform/storage/StorageApi.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Measures writing and reading the same payload once through a plain file and once through a
// compound file, then the cost of committing a small change. The two throughput runs share stream
// count, stream size and chunk size, so their rates can be compared directly. The commit run
// builds its file first, reopens it through CountingBytes and reports the bytes that pass through
// WriteAt. The runs keep their files in the one folder that Folder returns.
constexpr size_t kStreams = 2000;
constexpr size_t kStreamSize = 100 * 1024; // 2,000 x 100 KiB = 200 MB
// A stream is written in two pieces, 65,536 and 36,864 bytes.
constexpr size_t kChunk = 64 * 1024;

std::string Folder()
{
    static std::string folder = []
    {
        // A writable array, because mkdtemp puts the real name in place of the X characters. The
        // static above runs this once, so later calls get the same folder.
        char templ[] = "/tmp/pw-storage-bench-XXXXXX";
        const char* made = mkdtemp(templ);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// Widens char by char without decoding, so the input must be ASCII.
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}
std::u16string StreamName(size_t i)
{
    return u"-image" + Wide(std::to_string(i));
}

std::vector<uint8_t> Payload()
{
    std::vector<uint8_t> bytes(kStreamSize);
    // The product alone repeats every 256 bytes, which would make all 512-byte blocks equal. The
    // shifted term adds one per block: byte 0 is 0, byte 512 is 1.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 131 + (i >> 9));
    return bytes;
}

// Marks the run as failed but does not leave the caller's scope; the statements after it still
// run.
void Check(bool ok, benchmark::State& state, const char* what)
{
    if (!ok)
        state.SkipWithError(what);
}

void BM_PlainFileWriteRead(benchmark::State& state)
{
    const auto payload = Payload();
    const std::string path = Folder() + "/plain.bin";
    std::vector<uint8_t> buffer(kChunk);
    for (auto _ : state)
    {
        int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0644);
        // The streams are laid end to end in one file, in the same pieces the compound file run
        // uses.
        for (size_t s = 0; s < kStreams; ++s)
            for (size_t at = 0; at < kStreamSize; at += kChunk)
                Check(::write(fd, payload.data() + at, std::min(kChunk, kStreamSize - at)) > 0, state,
                      "write");
        ::fdatasync(fd);
        ::close(fd);
        // Reopened so that reading starts at offset 0. Nothing here drops the page cache, so the
        // reads need not reach the disk.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        uint64_t sum = 0;
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
            sum += buffer[size_t(n) - 1];
        ::close(fd);
        // Keeps the compiler from discarding the sum, and with it the use of the data read.
        benchmark::DoNotOptimize(sum);
    }
    // The factor 2 counts a byte once written and once read: 2 x 2,000 x 102,400 = 409,600,000
    // bytes per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * kStreams * kStreamSize));
    std::filesystem::remove(path);
}

void BM_CompoundFileWriteRead(benchmark::State& state)
{
    const auto payload = Payload();
    const std::u16string path = Wide(Folder() + "/job.cfb");
    std::vector<uint8_t> buffer(kChunk);
    for (auto _ : state)
    {
        {
            // The inner block releases this exclusive root before the same path is opened for
            // reading.
            ComPtr<IStorage> root;
            Check(StgCreateDocfile(path.c_str(),
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, 0,
                                   root.ReleaseAndGetAddressOf()) == S_OK,
                  state, "create");
            for (size_t s = 0; s < kStreams; ++s)
            {
                ComPtr<IStream> stream;
                root->CreateStream(StreamName(s).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                   0, 0, stream.ReleaseAndGetAddressOf());
                for (size_t at = 0; at < kStreamSize; at += kChunk)
                    stream->Write(payload.data() + at, ULONG(std::min(kChunk, kStreamSize - at)), nullptr);
            }
            // The root is transacted, so the commit belongs to the write being timed, as fdatasync
            // does in the plain run.
            Check(root->Commit(STGC_DEFAULT) == S_OK, state, "commit");
        }
        ComPtr<IStorage> root;
        Check(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                             root.ReleaseAndGetAddressOf()) == S_OK,
              state, "open");
        uint64_t sum = 0;
        for (size_t s = 0; s < kStreams; ++s)
        {
            ComPtr<IStream> stream;
            root->OpenStream(StreamName(s).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                             stream.ReleaseAndGetAddressOf());
            ULONG got = 0;
            // Read gives S_OK at the end of the stream too; the zero count is what ends the loop.
            while (stream->Read(buffer.data(), ULONG(buffer.size()), &got) == S_OK && got > 0)
                sum += buffer[got - 1];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * kStreams * kStreamSize));
}

// Lock bytes that count what is written through them.
class CountingBytes final : public ComObject<ILockBytes>
{
public:
    explicit CountingBytes(ILockBytes* inner) : m_inner(inner) {}
    HRESULT ReadAt(ULARGE_INTEGER o, void* pv, ULONG cb, ULONG* r) override
    {
        return m_inner->ReadAt(o, pv, cb, r);
    }
    HRESULT WriteAt(ULARGE_INTEGER o, const void* pv, ULONG cb, ULONG* w) override
    {
        // Counts the bytes asked for, before the inner call and whatever its result. Growth
        // through SetSize is not counted.
        written += cb;
        return m_inner->WriteAt(o, pv, cb, w);
    }
    HRESULT Flush() override { return m_inner->Flush(); }
    HRESULT SetSize(ULARGE_INTEGER cb) override { return m_inner->SetSize(cb); }
    HRESULT LockRegion(ULARGE_INTEGER o, ULARGE_INTEGER cb, DWORD t) override
    {
        return m_inner->LockRegion(o, cb, t);
    }
    HRESULT UnlockRegion(ULARGE_INTEGER o, ULARGE_INTEGER cb, DWORD t) override
    {
        return m_inner->UnlockRegion(o, cb, t);
    }
    HRESULT Stat(STATSTG* st, DWORD flag) override { return m_inner->Stat(st, flag); }
    uint64_t written = 0;

private:
    ComPtr<ILockBytes> m_inner;
};

// The 200 MB file of the throughput run, opened transacted; each iteration rewrites one stream of
// `state.range(0)` bytes and commits.
void BM_SmallChangeCommit(benchmark::State& state)
{
    // Must lie between 1 and kStreamSize: the loop below copies this many payload bytes and then
    // sets the first of them.
    const size_t changed = size_t(state.range(0));
    const auto payload = Payload();
    const std::u16string path = Wide(Folder() + "/commit.cfb");
    {
        ComPtr<IStorage> root;
        StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED,
                         0, root.ReleaseAndGetAddressOf());
        for (size_t s = 0; s < kStreams; ++s)
        {
            ComPtr<IStream> stream;
            root->CreateStream(StreamName(s).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               0, stream.ReleaseAndGetAddressOf());
            // Stream 0 has its final size from the start, so each iteration overwrites it in place
            // of equal length.
            stream->Write(payload.data(), ULONG(s == 0 ? changed : kStreamSize), nullptr);
        }
        root->Commit(STGC_DEFAULT);
    }
    ComPtr<ILockBytes> file;
    Check(CreateILockBytesOnFile(path.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                 file.ReleaseAndGetAddressOf()) == S_OK,
          state, "file");
    ComPtr<CountingBytes> counting(new CountingBytes(file.Get()));
    ComPtr<IStorage> root;
    Check(StgOpenStorageOnILockBytes(counting.Get(), nullptr,
                                     STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                     root.ReleaseAndGetAddressOf()) == S_OK,
          state, "open");
    uint64_t commits = 0;
    // Drops anything written while opening, so that the counters cover the commits alone.
    counting->written = 0;
    for (auto _ : state)
    {
        ComPtr<IStream> stream;
        root->OpenStream(StreamName(0).c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                         stream.ReleaseAndGetAddressOf());
        std::vector<uint8_t> bytes(payload.begin(), payload.begin() + std::ptrdiff_t(changed));
        // Changes the first byte from one commit to the next.
        bytes[0] = uint8_t(commits);
        stream->Write(bytes.data(), ULONG(bytes.size()), nullptr);
        // Closes the stream, so the commit runs with none open and the next iteration can open it
        // exclusively again.
        stream = nullptr;
        Check(root->Commit(STGC_DEFAULT) == S_OK, state, "commit");
        ++commits;
    }
    // If 20 commits of a 200-byte change wrote 40,960 bytes, this gives 2,048 per commit and a
    // ratio of 10.24.
    state.counters["written_per_commit"] = double(counting->written) / double(commits);
    state.counters["ratio_to_changed"] = double(counting->written) / double(commits) / double(changed);
    root = nullptr;
    std::filesystem::remove(std::filesystem::path(Folder() + "/commit.cfb"));
}
} // namespace

// Wall-clock time, because waiting for the disk does not show up as CPU time.
BENCHMARK(BM_PlainFileWriteRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CompoundFileWriteRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// 200 bytes lie below the 4,096-byte cut-off and go to the mini stream; 20,000 bytes take ordinary
// sectors.
BENCHMARK(BM_SmallChangeCommit)
    ->Arg(200)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
