// The path table: splitting, joining and cleaning names with both separators; folder creation
// on a temporary tree; file enumeration, temporary files and random numbers.
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/FileFinder.h"
#include "shared/foundation/SystemFunctions.h"

#include "platform/win/Random.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// One row for any of the functions that map a path to a string. `name` repeats the function's name
// as text, since a function pointer says nothing useful in a failure message.
struct PathCase
{
    QString (*function)(const QString&);
    const char* name;
    const char* path;
    const char* expected;
};

TEST(PathFunctions, SplitsNamesAtEitherSeparator)
{
    // A dot starts an extension only after the last separator, so "a/b.c/d" has none, and a dot
    // that begins the name does not count: ".profile" keeps its whole name as title. FolderOf
    // drops the separator except at the root, where "/file" gives "/". RemoveTrailingSeparator
    // takes off a single separator, leaving one of two.
    const PathCase cases[] = {
        {FileTitleOf, "FileTitleOf", R"(C:\a.b\file)", "file"},
        {FileTitleOf, "FileTitleOf", R"(C:\dir\photo.jpg)", "photo"},
        {FileTitleOf, "FileTitleOf", "archive.tar.gz", "archive.tar"},
        {FileTitleOf, "FileTitleOf", ".profile", ".profile"},
        {FileTitleOf, "FileTitleOf", "/home/u/.config", ".config"},
        {FileTitleOf, "FileTitleOf", "/srv/a.b/c.d/shot.PNG", "shot"},
        {FileNameOf, "FileNameOf", R"(C:\dir\)", R"(dir\)"},
        {FileNameOf, "FileNameOf", "name", "name"},
        {FileNameOf, "FileNameOf", "/srv/jobs/job.zqb", "job.zqb"},
        {FolderOf, "FolderOf", R"(C:\dir\file)", R"(C:\dir)"},
        {FolderOf, "FolderOf", R"(C:\file)", "C:"},
        {FolderOf, "FolderOf", "/srv/file", "/srv"},
        {FolderOf, "FolderOf", "/file", "/"},
        {FolderOf, "FolderOf", "file", ""},
        {FileExtensionOf, "FileExtensionOf", R"(C:\dir\photo.jpg)", "jpg"},
        {FileExtensionOf, "FileExtensionOf", R"(C:\dir.x\photo)", ""},
        {FileExtensionOf, "FileExtensionOf", "a/b.c/d", ""},
        {AddTrailingSeparator, "AddTrailingSeparator", "/srv", "/srv/"},
        {AddTrailingSeparator, "AddTrailingSeparator", R"(C:\x\)", R"(C:\x\)"},
        {AddTrailingSeparator, "AddTrailingSeparator", "", ""},
        {RemoveTrailingSeparator, "RemoveTrailingSeparator", "/srv/", "/srv"},
        {RemoveTrailingSeparator, "RemoveTrailingSeparator", R"(C:\x\\)", R"(C:\x\)"},
        {MakeValidFileName, "MakeValidFileName", "a:b?c", "a_b_c"},
        {MakeValidFileName, "MakeValidFileName", R"("x\y/z|<>*")", "_x_y_z_____"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.function(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected))
            << c.name << "(" << c.path << ")";
}

TEST(PathFunctions, CombinePathJoinsWithExactlyOneSeparator)
{
    // At most one separator is dropped from each side of the joint: "/srv//" and "/x" become
    // "/srv/" and "x", and joining them gives "/srv//x". An empty side adds no separator, so "a"
    // with "" stays "a".
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {R"(C:\dir\)", R"(\x)", R"(C:\dir\x)"},
        {"a", "b", "a/b"},
        {"", "b", "b"},
        {"a", "", "a"},
        {"/srv/", "job", "/srv/job"},
        {"/srv", "/job", "/srv/job"},
        {"C:", R"(\x)", R"(C:x)"},
        {"/srv//", "/x", "/srv//x"},
    };
    for (auto [first, second, expected] : cases)
        EXPECT_EQ(CombinePath(QString::fromUtf8(first), QString::fromUtf8(second)),
                  QString::fromUtf8(expected))
            << first << " + " << second;
}

TEST(PathFunctions, ExpandFullPathMakesAbsoluteCleanPaths)
{
    // The path is rewritten in place and the return value tells whether there was anything to
    // expand. A relative name is taken from the current folder, which is why the expected text is
    // computed and not written out.
    QString path = "/srv/a/../b/./c";
    EXPECT_TRUE(ExpandFullPath(path));
    EXPECT_EQ(path, "/srv/b/c");
    QString relative = "x";
    EXPECT_TRUE(ExpandFullPath(relative));
    EXPECT_EQ(relative, QDir::current().absoluteFilePath("x"));
    QString empty;
    EXPECT_FALSE(ExpandFullPath(empty));
}

TEST(PathFunctions, CreateDirectoryPathMakesEveryMissingFolder)
{
    QTemporaryDir dir;
    // Mixes both separators on purpose: the backslashes must split folders here as well, or a
    // single folder with backslashes in its name would appear and the isDir check below would
    // fail.
    const QString deep = dir.path() + R"(\one\two/three)";
    EXPECT_TRUE(CreateDirectoryPath(deep));
    EXPECT_TRUE(QFileInfo(dir.path() + "/one/two/three").isDir());
    // An existing folder counts as success, with or without a separator at the end, so callers may
    // ask for the same path again.
    EXPECT_TRUE(CreateDirectoryPath(deep + "/")); // all exist already
    EXPECT_TRUE(CreateDirectoryPath("/"));
    EXPECT_FALSE(CreateDirectoryPath(R"(\\server)"));
    // A plain file where a folder is needed: nothing can be made below it, so the call must report
    // failure.
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(CreateDirectoryPath(dir.path() + "/file/sub"));
}

TEST(FileFinder, ListsOnlyVisiblePlainFilesMatchingThePattern)
{
    QTemporaryDir dir;
    // Matches the pattern by name but is a folder, so the finder must leave it out.
    QDir(dir.path()).mkdir("sub.jpg");
    for (const char* name : {".hidden.jpg", "a.JPG", "b.jpg", "c.png"})
    {
        // Opening for writing creates the empty file, and the destructor closes it at the end of
        // each round.
        QFile file(dir.path() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FileFinder finder;
    QStringList found;
    // First starts the search and Next continues it. An empty name ends the loop, which works as
    // an end mark because no file has an empty name.
    for (QString name = finder.First(dir.path() + R"(\*.jpg)"); !name.isEmpty(); name = finder.Next())
        found.append(name);
    // Sorted before comparing, so that the test does not depend on the order in which the file
    // system lists the files.
    found.sort();
    EXPECT_EQ(found, (QStringList{"a.JPG", "b.jpg"}));
    // Asking again after the end goes on giving an empty name.
    EXPECT_EQ(finder.Next(), "");

    QTemporaryDir onlyFolders;
    QDir(onlyFolders.path()).mkdir("x");
    QFile hidden(onlyFolders.path() + "/.h");
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    // Even "*" passes over folders and names that begin with a dot, so First already gives the end
    // mark. The same finder is then started again on another folder.
    EXPECT_EQ(finder.First(onlyFolders.path() + "/*"), "");
    EXPECT_EQ(finder.First("/no/such/folder/*"), "");
    FileFinder idle;
    EXPECT_EQ(idle.Next(), "");
}

TEST(SystemFunctions, TempFilesAreNewPrivateFiles)
{
    QTemporaryDir dir;
    QString first, second;
    // The prefix is longer than three characters here, and the check below asks only for its first
    // three at the start of the name.
    ASSERT_TRUE(MakeTempFileName(dir.path(), "ICMxyz", 0, first));
    ASSERT_TRUE(MakeTempFileName(dir.path(), "ICM", 0, second));
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith("ICM"));
    struct stat info;
    // Read through stat to see the permission bits: 0600 lets only the owner read and write. The
    // file exists already and is empty, so the name is reserved, not just proposed.
    ASSERT_EQ(stat(QFile::encodeName(first).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 0);

    int fd = -1;
    QString open;
    // With the last argument the file is handed over open, and the caller has to close the
    // descriptor. An empty folder name still yields a file, but outside `dir`, so the test must
    // delete it itself.
    ASSERT_TRUE(MakeTempFileName(QString(), "~vj", 0, open, &fd));
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, "x", 1), 1);
    close(fd);
    QFile::remove(open);

    // A given number names the file; a second request for the same number finds it taken.
    QString numbered;
    // The number appears in the name in upper-case hexadecimal: 0x2A gives "~vj2A.TMP".
    ASSERT_TRUE(MakeTempFileName(dir.path(), "~vj", 0x2A, numbered));
    EXPECT_TRUE(numbered.endsWith("/~vj2A.TMP"));
    EXPECT_TRUE(QFileInfo(numbered).isFile());
    QString again;
    EXPECT_FALSE(MakeTempFileName(dir.path(), "~vj", 0x2A, again));

    // No file can be made: false and an empty name, never success with "".
    QString none = "stale";
    EXPECT_FALSE(MakeTempFileName("/no/such/folder", "~vj", 0, none));
    // The name held "stale" before the call, so this shows that a failure clears it.
    EXPECT_TRUE(none.isEmpty());
}

TEST(SystemFunctions, RandomIntStaysInItsRange)
{
    InitRandom();
    // Both ends must turn up to show that the range includes them. If the ten values are equally
    // likely, 2000 draws miss a given one with a chance of 0.9 to the power 2000, which is
    // practically nil.
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i)
    {
        // The flag moves the low end from 0 to 1 and leaves the high end: 1 to 10 here, against 0
        // to 3 for RandomInt(3) below.
        int one = RandomInt(10, true);
        ASSERT_GE(one, 1);
        ASSERT_LE(one, 10);
        sawLow |= one == 1;
        sawHigh |= one == 10;
        int zero = RandomInt(3);
        ASSERT_GE(zero, 0);
        ASSERT_LE(zero, 3);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(RandomInt(0), 0);
}

TEST(SystemFunctions, RandomIntHandlesTheExtremeDraws)
{
    // The smallest signed draw (0x80000000) has no absolute value in 32 bits.
    const std::pair<uint32_t, int> draws[] = {
        {0x80000000u, 0}, {0xFFFFFFFFu, 10}, {0x7FFFFFFFu, 10}, {0u, 0}, {0x40000000u, 5}};
    for (auto [draw, expected] : draws)
    {
        // Replaces the random source by one that supplies the row's fixed draw. `draw` is copied
        // by an initialiser because C++17 does not let a lambda capture a structured binding by
        // name.
        ScopedRandomSource source(
            [draw = draw](void* buffer, size_t size)
            {
                // RandomInt must ask for exactly four bytes, or the copy below would not supply
                // one whole draw.
                ASSERT_EQ(size, sizeof(uint32_t));
                std::memcpy(buffer, &draw, size);
            });
        EXPECT_EQ(RandomInt(10), expected) << std::hex << draw;
        // 1 to 11 has as many values as 0 to 10, so the same draw must give the same step, one
        // higher.
        EXPECT_EQ(RandomInt(11, true), expected + 1) << std::hex << draw;
    }
}

TEST(SystemFunctions, NamesOfTheMachineAndUser)
{
    // 15 characters is the Windows limit for a NetBIOS computer name.
    EXPECT_LE(QueryComputerName().size(), 15);
    EXPECT_FALSE(QueryUserName().isEmpty());
    EXPECT_FALSE(ProgramFolder().isEmpty());
    EXPECT_TRUE(QFileInfo(ProgramFolder()).isDir());
}
} // namespace
