// Sharing between openers through file locks, and access denial through the open seam.
#include "platform/storage/tests/StorageTestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace storage_test;

namespace
{
// In the cases below a writer refuses a reader even though its own mode denies only further
// writers: the reader also asks to deny writing, and a writer is already there. The conflict
// therefore holds in either order.
constexpr DWORD kWriteTransacted = STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE;
constexpr DWORD kReadDenyWrite = STGM_READ | STGM_SHARE_DENY_WRITE;
constexpr DWORD kReadExclusive = STGM_READ | STGM_SHARE_EXCLUSIVE;

// One pair of opens: expected is the result of the second while the first is still held.
struct ShareCase
{
    // Also becomes the test's name, so it must differ from case to case and hold only letters and
    // spaces.
    const char* what;
    DWORD first;
    DWORD second;
    HRESULT expected;
};

// Anything root still holds is released before the open starts, so a lock held through the same
// pointer cannot get in the way.
HRESULT OpenIn(const std::string& path, DWORD mode, ComPtr<IStorage>& root)
{
    return StgOpenStorage(Wide(path).c_str(), nullptr, mode, nullptr, 0, root.ReleaseAndGetAddressOf());
}
} // namespace

class ShareTest : public ::testing::TestWithParam<ShareCase>
{
};

// Each open has its own open file description, so the locks conflict as between processes.
TEST_P(ShareTest, SecondOpenGetsTheLockViolationOrSucceeds)
{
    TempFolder dir;
    std::string path = dir.Path("job.cfb");
    // The returned storage is dropped at the end of this statement, so the creator holds no lock
    // when the first open comes.
    CreateFile(path);
    ComPtr<IStorage> first, second;
    ASSERT_EQ(OpenIn(path, GetParam().first, first), S_OK);
    EXPECT_EQ(OpenIn(path, GetParam().second, second), GetParam().expected);
    // Both go, because the second open may have succeeded too. The same mode must then open, which
    // shows that only the first opener stood in its way.
    first = nullptr;
    second = nullptr;
    EXPECT_EQ(OpenIn(path, GetParam().second, second), S_OK) << "the lock goes with the release";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ShareTest,
    ::testing::Values(
        ShareCase{"writer then writer", kWriteTransacted, kWriteTransacted, STG_E_LOCKVIOLATION},
        ShareCase{"writer then reader", kWriteTransacted, kReadDenyWrite, STG_E_LOCKVIOLATION},
        ShareCase{"reader then writer", kReadDenyWrite, kWriteTransacted, STG_E_LOCKVIOLATION},
        ShareCase{"reader then reader", kReadDenyWrite, kReadDenyWrite, S_OK},
        ShareCase{"exclusive reader then reader", kReadExclusive, kReadDenyWrite, STG_E_LOCKVIOLATION}),
    [](const ::testing::TestParamInfo<ShareCase>& param)
    {
        // GoogleTest allows only letters, digits and underscores here: "writer then reader"
        // becomes "writer_then_reader".
        std::string name = param.param.what;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(Lock, AnotherProcessHoldingTheFileGivesLockViolation)
{
    TempFolder dir;
    std::string path = dir.Path("job.cfb");
    CreateFile(path);
    // The child reports on ready once its open is over, then blocks on done, so its lock is held
    // during both of the parent's attempts.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ComPtr<IStorage> root;
        char c = OpenIn(path, kWriteTransacted, root) == S_OK ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        // Skips destructors, so the child's copy of dir is not torn down under the parent; the
        // kernel closes the file and drops the lock.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    ComPtr<IStorage> root;
    EXPECT_EQ(OpenIn(path, kWriteTransacted, root), STG_E_LOCKVIOLATION);
    EXPECT_EQ(OpenIn(path, kReadDenyWrite, root), STG_E_LOCKVIOLATION);
    (void)!write(done[1], "x", 1);
    int status = 0;
    // The lock is sure to be gone only when the child has ended, so this wait must come before the
    // last open.
    waitpid(child, &status, 0);
    EXPECT_EQ(OpenIn(path, kWriteTransacted, root), S_OK);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

namespace
{
// A file system that lets nobody write, as a read-only mount or a file without write permission
// would for a user other than root.
int DenyWrites(const char* path, int flags, unsigned mode)
{
    // The mask leaves out flags such as O_CREAT, so O_WRONLY and O_RDWR are both refused whatever
    // comes with them.
    if ((flags & O_ACCMODE) != O_RDONLY)
    {
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags, mode_t(mode));
}

// Restores the previous function at scope end, also when an ASSERT returns early; otherwise later
// tests in this process would still open through the replacement.
struct OpenSeam
{
    explicit OpenSeam(StorageOpenFunction f) : previous(SetStorageOpenFunction(f)) {}
    ~OpenSeam() { SetStorageOpenFunction(previous); }
    StorageOpenFunction previous;
};
} // namespace

TEST(Lock, UnwritableFileGivesAccessDeniedAndOpensReadOnly)
{
    TempFolder dir;
    std::string path = dir.Path("job.cfb");
    {
        // Built and released before the seam goes in, since creating the file needs write access.
        auto root = CreateFile(path);
        WriteStream(root.Get(), u"@Header", Pattern(40, 1));
    }
    OpenSeam seam(&DenyWrites);
    ComPtr<IStorage> root;
    ASSERT_EQ(OpenIn(path, kWriteTransacted, root), STG_E_ACCESSDENIED);
    // The folder itself is writable, so this refusal comes from the seam alone.
    EXPECT_EQ(StgCreateDocfile(Wide(dir.Path("new.cfb")).c_str(),
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                               root.ReleaseAndGetAddressOf()),
              STG_E_ACCESSDENIED);
    // The caller's retry: the same transacted open with read access.
    ASSERT_EQ(OpenIn(path, STGM_TRANSACTED | STGM_READ | STGM_SHARE_DENY_WRITE, root), S_OK);
    EXPECT_EQ(ReadStream(root.Get(), u"@Header"), Pattern(40, 1));
    ComPtr<IStream> stream;
    // A read-only root refuses the new element at once, not first at Commit.
    EXPECT_EQ(root->CreateStream(u"x", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                 stream.ReleaseAndGetAddressOf()),
              STG_E_ACCESSDENIED);
}
