/*
 * Checks path conversion, temporary files, moving and deleting, and the system names, against the
 * real file system. The fixture gives each file test its own temporary folder and deletes it
 * afterwards, so tests do not meet each other's files. Helpers convert between the UTF-16 paths of
 * the functions under test and the native paths used to prepare and inspect files. Failing calls
 * are followed at once by a look at GetLastError, before another call can change it.
 */
#include "platform/win/Files.h"
#include "platform/win/HResult.h"
#include "platform/win/LastError.h"
#include "platform/win/Random.h"
#include "platform/win/SystemNames.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A private folder for one test, removed with everything in it afterwards.
class FilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pw-files-XXXXXX").string();
        // mkdtemp replaces the X characters in `pattern` itself, so the folder name can be stored
        // only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::u16string Path(const std::string& name) const { return FromNativePath((m_folder / name).string()); }
    std::u16string Folder() const { return FromNativePath(m_folder.string()); }
    static void Write(const std::u16string& path, const std::string& bytes)
    {
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before the next step reads or moves it.
        std::ofstream(ToNativePath(path), std::ios::binary) << bytes;
    }
    static std::string Read(const std::u16string& path)
    {
        std::ifstream in(ToNativePath(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool Exists(const std::u16string& path) { return std::filesystem::exists(ToNativePath(path)); }

    std::filesystem::path m_folder;
};
} // namespace

TEST(Paths, BackslashesBecomeSlashes)
{
    // A trailing separator is converted too, not dropped.
    EXPECT_EQ(ToSlashPath(u"a\\b/c\\"), u"a/b/c/");
    EXPECT_EQ(ToBackslashPath(u"/a/b"), u"\\a\\b");
    EXPECT_EQ(ToNativePath(u"dir\\caf\u00E9"), "dir/caf\xC3\xA9");
    EXPECT_EQ(FromNativePath("dir/caf\xC3\xA9"), u"dir/caf\u00E9");
}

TEST_F(FilesTest, TempFileNamesAreCreatedExclusivelyWithMode0600)
{
    // A fixed seed makes the names the same on each run.
    ScopedRandomSource random(DeterministicRandomSource(7));
    std::u16string first, second;
    UINT a = GetTempFileNameW(Folder(), u"~vjx", 0, first);
    ASSERT_NE(a, 0u);
    // The folder ends in a slash this time; the name check in the loop allows just one slash
    // before the prefix, so a doubled one would fail.
    UINT b = GetTempFileNameW(Folder() + u"/", u"~vjx", 0, second);
    ASSERT_NE(b, 0u);
    EXPECT_NE(first, second) << "the same start number must skip the existing file";
    for (const std::u16string& name : {first, second})
    {
        std::string native = ToNativePath(name);
        // A reverse search limited to position 0 tests for a prefix. Only the first three
        // characters of "~vjx" are required in the name.
        EXPECT_EQ(native.rfind(m_folder.string() + "/~vj", 0), 0u) << native;
        EXPECT_EQ(native.substr(native.size() - 4), ".TMP");
        struct stat st
        {
        };
        // lstat looks at the entry itself, so a symbolic link would fail the check for a regular
        // file.
        ASSERT_EQ(lstat(native.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
    }
}

TEST_F(FilesTest, TempFileNameWithANumberOnlyMakesTheName)
{
    std::u16string name;
    // A number other than 0 is returned as it is and written in hexadecimal into the name, and no
    // file is created.
    EXPECT_EQ(GetTempFileNameW(Folder(), u"ICM", 0x1A2B, name), 0x1A2Bu);
    EXPECT_EQ(name, Folder() + u"/ICM1A2B.TMP");
    EXPECT_FALSE(Exists(name));
}

TEST_F(FilesTest, TempFileFailureNeverGivesAName)
{
    std::u16string name = u"stale";
    EXPECT_EQ(GetTempFileNameW(Path("missing-folder"), u"~vj", 0, name), 0u);
    EXPECT_TRUE(name.empty());
    // The missing folder must be reported as a bad directory, not as a missing file.
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST_F(FilesTest, TempFileDoesNotFollowAPlantedLink)
{
    // Every name the deterministic source will try first is a link planted by someone else.
    std::u16string probe;
    {
        // This run only finds out which name seed 99 leads to. The file is then deleted to make
        // room for the link.
        ScopedRandomSource random(DeterministicRandomSource(99));
        ASSERT_NE(GetTempFileNameW(Folder(), u"~vj", 0, probe), 0u);
    }
    ASSERT_TRUE(DeleteFileW(probe));
    std::string target = (m_folder / "victim").string();
    // The link points to a file that does not exist, so opening through it for creation would make
    // "victim" appear.
    ASSERT_EQ(symlink(target.c_str(), ToNativePath(probe).c_str()), 0);
    // The same seed leads to the same first name, which the link now occupies. The call must pass
    // over it and return another path.
    ScopedRandomSource random(DeterministicRandomSource(99));
    std::u16string path;
    UniqueFd fd = CreateTempFile(Folder(), u"~vj", path);
    ASSERT_TRUE(fd);
    EXPECT_NE(path, probe);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(FilesTest, MoveRefusesAnExistingTargetUnlessReplacing)
{
    std::u16string from = Path("from"), to = Path("to");
    Write(from, "new");
    Write(to, "old");
    // A refused move must leave both files as they were, so the old target content and the source
    // are checked as well.
    EXPECT_FALSE(MoveFileW(from, to));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Read(to), "old");
    EXPECT_TRUE(Exists(from));

    EXPECT_TRUE(MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Read(to), "new");
    EXPECT_FALSE(Exists(from));

    // With no file at the target, the plain move works without the replace flag.
    EXPECT_TRUE(MoveFileW(to, Path("moved")));
    EXPECT_EQ(Read(Path("moved")), "new");
    EXPECT_FALSE(MoveFileW(Path("nothing"), Path("x")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, MoveAcceptsBackslashPaths)
{
    Write(Path("a"), "x");
    std::u16string from = ToBackslashPath(Path("a"));
    // Both paths use backslashes, while the check reads the result through the path with slashes.
    EXPECT_TRUE(MoveFileExW(from, ToBackslashPath(Path("b")), 0));
    EXPECT_EQ(Read(Path("b")), "x");
}

TEST_F(FilesTest, AWriteThroughMoveSyncsTheFoldersOfTargetAndSourceAfterTheRename)
{
    std::vector<std::string> events;
    // Records the steps in the order they happen. The observer captures the local `events`, so the
    // previous one must be put back before the test ends.
    const FileMoveObserver previous = SetFileMoveObserver([&](const char* what, const std::string& path)
                                                          { events.push_back(what + (" " + path)); });
    std::filesystem::create_directories(m_folder / "sub");
    const std::string folder = m_folder.string(), sub = (m_folder / "sub").string();
    Write(Path("a"), "x");
    EXPECT_TRUE(MoveFileExW(Path("a"), Path("sub/b"), MOVEFILE_WRITE_THROUGH));
    EXPECT_TRUE(MoveFileExW(Path("sub/b"), Path("sub/c"), 0)); // no write-through: no sync
    SetFileMoveObserver(previous);
    // The folder that gained the file is synced before the one that lost it, and both only after
    // the rename. The second move adds nothing but its rename.
    EXPECT_EQ(events, (std::vector<std::string>{"rename " + sub + "/b", "sync " + sub, "sync " + folder,
                                                "rename " + sub + "/c"}));
    EXPECT_EQ(Read(Path("sub/c")), "x");
}

TEST_F(FilesTest, MoveAcrossFileSystemsCopiesWhenAllowed)
{
    // /dev/shm is a separate file system on Linux; skip where it is not.
    std::string shm = "/dev/shm";
    struct stat a
    {
    }, b{};
    // Different device numbers show that a rename between the two folders cannot work, which is
    // the case this test needs.
    if (stat(shm.c_str(), &a) != 0 || stat(m_folder.c_str(), &b) != 0 || a.st_dev == b.st_dev ||
        access(shm.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second file system to move to";
    // The process number keeps test runs at the same time from using the same file in the shared
    // folder.
    std::u16string source = FromNativePath(shm + "/pw-move-" + std::to_string(getpid()));
    Write(source, "payload");
    std::u16string target = Path("arrived");
    // Without leave to copy, the move must fail and the source must still be there for the second
    // attempt.
    EXPECT_FALSE(MoveFileExW(source, target, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    EXPECT_TRUE(Exists(source));
    ASSERT_TRUE(MoveFileExW(source, target, MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(Read(target), "payload");
    EXPECT_FALSE(Exists(source));
    // Only the target is left in the folder: the temporary copy was renamed into place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 1);
}

TEST_F(FilesTest, DeleteRemovesFilesOnly)
{
    Write(Path("f"), "x");
    EXPECT_TRUE(DeleteFileW(Path("f")));
    EXPECT_FALSE(Exists(Path("f")));
    // The second deletion finds nothing and must report that, not succeed quietly.
    EXPECT_FALSE(DeleteFileW(Path("f")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    std::filesystem::create_directory(m_folder / "dir");
    // A folder is refused even when it is empty.
    EXPECT_FALSE(DeleteFileW(Path("dir")));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(SystemNames, ComputerNameIsCutToFifteenCharacters)
{
    std::u16string name;
    ASSERT_TRUE(GetComputerNameW(name));
    EXPECT_LE(name.size(), 15u);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // The expected name is cut in bytes and the function cuts in UTF-16 units; both agree for an
    // ASCII host name.
    EXPECT_EQ(Utf16ToUtf8(name), std::string(host).substr(0, 15));
    std::u16string user;
    // Needs an entry in the password database for the effective user, since GetUserNameW fails
    // without one.
    ASSERT_TRUE(GetUserNameW(user));
    EXPECT_FALSE(user.empty());
}
