// Commit atomicity: a child killed at random instants while it commits, and a medium whose n-th
// write or flush fails, never leave a file that fails to open or mixes two states.
#include "platform/storage/tests/StorageTestSupport.h"

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace storage_test;

namespace
{
// State k of the test file: every stream's size and bytes follow from k, the sub-storage's
// stream crosses the mini-stream cut-off back and forth, and one element comes and goes.
struct StateShape
{
    size_t small, big, inner;
};
StateShape ShapeOf(uint32_t k)
{
    return {100 + k % 50, 40000 + (k % 7) * 9000, (k % 2) ? size_t(3000) : size_t(6000)};
}

void WriteState(IStorage* root, uint32_t k)
{
    StateShape shape = ShapeOf(k);
    WriteStream(root, u"Small", Pattern(shape.small, k));
    WriteStream(root, u"Big", Pattern(shape.big, k + 1));
    ComPtr<IStorage> sub;
    if (FAILED(root->OpenStorage(u"Sub", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                 sub.ReleaseAndGetAddressOf())))
        sub = MakeStorage(root, u"Sub");
    WriteStream(sub.Get(), u"Inner", Pattern(shape.inner, k + 2));
    if (k % 3 == 0)
        WriteStream(root, u"Sometimes", Pattern(5000, k));
    else
        root->DestroyElement(u"Sometimes");
    std::vector<uint8_t> count(4);
    for (int i = 0; i < 4; ++i)
        count[size_t(i)] = uint8_t(k >> (8 * i));
    WriteStream(root, u"Count", count);
}

// The state the file holds, checked to be one whole state; -1 when it is not.
int64_t CheckState(IStorage* root)
{
    auto count = ReadStream(root, u"Count");
    if (count.size() != 4)
        return -1;
    uint32_t k = uint32_t(count[0]) | (uint32_t(count[1]) << 8) | (uint32_t(count[2]) << 16) |
                 (uint32_t(count[3]) << 24);
    StateShape shape = ShapeOf(k);
    bool whole = ReadStream(root, u"Small") == Pattern(shape.small, k) &&
                 ReadStream(root, u"Big") == Pattern(shape.big, k + 1);
    ComPtr<IStorage> sub;
    whole = whole &&
            SUCCEEDED(root->OpenStorage(u"Sub", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                        sub.ReleaseAndGetAddressOf())) &&
            ReadStream(sub.Get(), u"Inner") == Pattern(shape.inner, k + 2);
    auto names = ElementNames(root);
    bool hasSometimes = std::find(names.begin(), names.end(), u"Sometimes") != names.end();
    whole = whole && hasSometimes == (k % 3 == 0);
    return whole ? int64_t(k) : -1;
}

// A killed process loses nothing that reached the page cache, so a memory file system (where a
// flush costs nothing) shows the same states as a disk, only faster.
std::string FastFolder()
{
    return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int kKills = 12; // forking a sanitized process is slow
#else
constexpr int kKills = 100;
#endif
} // namespace

TEST(Crash, ChildKilledDuringCommitsLeavesOneWholeState)
{
    TempFolder dir(FastFolder());
    std::string path = dir.Path("crash.cfb");
    {
        auto root = CreateFile(path, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED);
        WriteState(root.Get(), 0);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    std::mt19937 random(20240611u); // fixed start value: the same kill times on every run
    int64_t last = 0;
    for (int round = 0; round < kKills; ++round)
    {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ComPtr<IStorage> root;
            if (FAILED(StgOpenStorage(Wide(path).c_str(), nullptr,
                                      STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE, nullptr, 0,
                                      root.ReleaseAndGetAddressOf())))
                _exit(2);
            int64_t k = CheckState(root.Get());
            for (;;)
            {
                WriteState(root.Get(), uint32_t(++k));
                if (FAILED(root->Commit(STGC_DEFAULT)))
                    _exit(3);
                (void)!write(ready[1], "c", 1); // one byte per commit
            }
        }
        // After two commits the child is in its loop and one loop's time is known; the kill comes
        // within about one more loop, whatever the machine's speed, so it lands in writes and commits.
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        auto loop =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                .count();
        usleep(useconds_t(
            std::uniform_int_distribution<long>(0, std::max<long>(100, long(loop) * 3 / 2))(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(ready[0]);
        close(ready[1]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);
        ASSERT_EQ(ValidateFile(path), S_OK) << "round " << round;
        auto root = OpenFile(path);
        ASSERT_TRUE(root) << "round " << round;
        int64_t k = CheckState(root.Get());
        ASSERT_GE(k, last) << "round " << round << ": a mixed or older state";
        last = k;
    }
}

namespace
{
// Memory lock bytes whose n-th write or flush fails, as a full or failing disk would.
class FailingBytes final : public ComObject<ILockBytes>
{
public:
    FailingBytes(ILockBytes* inner, int failAt) : m_inner(inner), m_failAt(failAt) {}
    HRESULT ReadAt(ULARGE_INTEGER o, void* pv, ULONG cb, ULONG* r) override
    {
        return m_inner->ReadAt(o, pv, cb, r);
    }
    HRESULT WriteAt(ULARGE_INTEGER o, const void* pv, ULONG cb, ULONG* w) override
    {
        return Fails() ? STG_E_MEDIUMFULL : m_inner->WriteAt(o, pv, cb, w);
    }
    HRESULT Flush() override { return Fails() ? STG_E_WRITEFAULT : m_inner->Flush(); }
    HRESULT SetSize(ULARGE_INTEGER cb) override { return m_inner->SetSize(cb); }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
    HRESULT Stat(STATSTG* st, DWORD flag) override { return m_inner->Stat(st, flag); }
    /// Calls are counted from here on.
    void Arm() { m_armed = true; }
    int Calls() const { return m_calls; }

private:
    bool Fails() { return m_armed && ++m_calls == m_failAt; }
    ComPtr<ILockBytes> m_inner;
    int m_failAt;
    int m_calls = 0;
    bool m_armed = false;
};
} // namespace

TEST(Crash, FailedWriteOrFlushDuringCommitKeepsTheCommittedState)
{
    ComPtr<ILockBytes> memory;
    ASSERT_EQ(CreateILockBytesOnMemory(nullptr, 0, memory.ReleaseAndGetAddressOf()), S_OK);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(
                      memory.Get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, 0,
                      root.ReleaseAndGetAddressOf()),
                  S_OK);
        WriteState(root.Get(), 0);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    for (int failAt = 1;; ++failAt)
    {
        ComPtr<FailingBytes> failing(new FailingBytes(memory.Get(), failAt));
        HRESULT hr;
        {
            ComPtr<IStorage> root;
            ASSERT_EQ(StgOpenStorageOnILockBytes(failing.Get(), nullptr,
                                                 STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE,
                                                 nullptr, 0, root.ReleaseAndGetAddressOf()),
                      S_OK);
            WriteState(root.Get(), 1);
            failing->Arm();
            hr = root->Commit(STGC_DEFAULT);
        }
        ComPtr<IStorage> root;
        ASSERT_EQ(StgOpenStorageOnILockBytes(memory.Get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                                             nullptr, 0, root.ReleaseAndGetAddressOf()),
                  S_OK);
        // A failure before the header write keeps state 0; the flush after it may fail with
        // state 1 already in place. Success always means state 1.
        int64_t state = CheckState(root.Get());
        EXPECT_TRUE(state == 1 || (state == 0 && FAILED(hr)))
            << "failing call " << failAt << " state " << state;
        root = nullptr;
        EXPECT_EQ(ValidateCompoundFile(memory.Get()), S_OK) << "failing call " << failAt;
        if (SUCCEEDED(hr))
            break; // the failure came after the last call: nothing more to try
        EXPECT_TRUE(hr == STG_E_MEDIUMFULL || hr == STG_E_WRITEFAULT) << hr;
        ASSERT_LT(failAt, 10000);
    }
}

TEST(Crash, CopyToIntoADirectRootReportsAFailedWriteOfItsDirectory)
{
    ComPtr<ILockBytes> sourceBytes, memory;
    ASSERT_EQ(CreateILockBytesOnMemory(nullptr, 0, sourceBytes.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(CreateILockBytesOnMemory(nullptr, 0, memory.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IStorage> source;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(sourceBytes.Get(),
                                           STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                           source.ReleaseAndGetAddressOf()),
              S_OK);
    WriteState(source.Get(), 4);
    // Count the calls of a copy that succeeds, then fail each of the last ones: the directory,
    // FAT and header writes and the flushes come after all data writes.
    int calls = 0;
    for (int failAt = 1 << 30, round = 0; round < 2; ++round)
    {
        ComPtr<FailingBytes> failing(new FailingBytes(memory.Get(), failAt));
        ComPtr<IStorage> target;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(failing.Get(),
                                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                               target.ReleaseAndGetAddressOf()),
                  S_OK);
        failing->Arm();
        HRESULT hr = source->CopyTo(0, nullptr, nullptr, target.Get());
        if (round == 0)
        {
            ASSERT_EQ(hr, S_OK);
            calls = failing->Calls();
            failAt = calls; // the flush after the header: the copy is complete but not known durable
        }
        else
            EXPECT_EQ(hr, STG_E_WRITEFAULT);
    }
    ASSERT_GT(calls, 3);
}
