// Temporary files, code pages, packed text lists, the list column rule and the lookup of names
// whatever their case.
#include "SchoolFiles.h"

#include "folidex/data/CodePage.h"
#include "folidex/data/ExportFolder.h"
#include "folidex/data/ListColumns.h"
#include "folidex/data/PackedStrings.h"
#include "folidex/data/TempFile.h"

#include <fstream>
#include <sys/stat.h>

using namespace fxtest;

namespace
{
// Uses lstat, so a symbolic link counts as present even when its target is gone.
bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed at the
// end of the statement and the next line of a test can already read the file.
void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened reads as "", so comparing with a text that isn't empty also proves
// that the file is there.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

TEST(TempFileTest, TemporaryFilesGoUnlessReleasedOrMovedIntoPlace)
{
    ScratchFolder dir;
    std::string first, second;
    {
        // Both files live only as long as this block; the check after it relies on the destructors
        // deleting them.
        TempFile a, b;
        a.create(dir.path(), "");
        b.create(dir.path(), "jpg");
        first = a.path();
        second = b.path();
        EXPECT_NE(first, second);
        const std::string name = first.substr(first.rfind('/') + 1);
        // An empty extension gives "TMP": "~", seven more characters and ".TMP" make 1 + 7 + 4 =
        // 12, which is why the extension starts at position 8.
        EXPECT_EQ(name.size(), 12u);
        EXPECT_EQ(name.substr(0, 1), "~");
        EXPECT_EQ(name.substr(8), ".TMP");
        EXPECT_EQ(second.substr(second.size() - 4), ".jpg");
        struct stat st;
        ASSERT_EQ(::stat(first.c_str(), &st), 0);
        // The mask drops the file type bits that stat puts into the same field.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(Exists(first) && Exists(second));
    }
    EXPECT_FALSE(Exists(first) || Exists(second));

    // With the plain name and "(1)" both taken, the first free name is "photo(2).jpg".
    Write(dir / "photo.jpg", "old");
    Write(dir / "photo(1).jpg", "old");
    Write(dir / "source.jpg", "new picture");
    TempFile picture;
    // Only the last part of the second path matters: the picture ends up in the scratch folder,
    // not in "/elsewhere".
    picture.createFor(dir.path(), "/elsewhere/photo.jpg");
    picture.copyFrom(dir / "source.jpg");
    // The result is a bare name without its folder, so callers have to join it to the folder
    // themselves.
    EXPECT_EQ(picture.moveToTarget(), "photo(2).jpg");
    // Gives up ownership, so that the destructor has no claim on the finished picture.
    picture.release();
    EXPECT_EQ(Read(dir / "photo(2).jpg"), "new picture");
    EXPECT_EQ(Read(dir / "photo.jpg"), "old");

    TempFile kept;
    kept.create(dir.path(), "TMP");
    // The path must be copied first, because release() empties it.
    const std::string keptPath = kept.path();
    kept.release();
    EXPECT_TRUE(Exists(keptPath));
    EXPECT_EQ(kept.path(), "");
}

TEST(TempFileTest, APictureGivenItsNameGetsTheModeOfTheUsersNewFiles)
{
    ScratchFolder dir;
    Write(dir / "source.jpg", "picture");
    // The expected mode is 0666 without the bits of the mask: 027 takes write from the group and
    // everything from others, leaving 0640.
    const struct
    {
        mode_t umask;
        unsigned mode;
    } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}, {002, 0664}};
    // umask can only be read by setting it, so this call is there for its return value; the loop
    // sets its own masks.
    const mode_t before = ::umask(022);
    for (const auto& c : cases)
    {
        ::umask(c.umask);
        // Four masks in one process give four answers, so the mode has to follow the current umask
        // and can't be worked out once and kept.
        EXPECT_EQ(NewFileMode(), c.mode);
        TempFile picture;
        picture.createFor(dir.path(), "/elsewhere/photo.jpg");
        struct stat st;
        ASSERT_EQ(::stat(picture.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the temporary file stays private";
        picture.copyFrom(dir / "source.jpg");
        const std::string name = picture.moveToTarget();
        picture.release();
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
        // The file began as 0600, so its mode must have been changed by the time it has its final
        // name. With mask 077 the two modes are the same.
        EXPECT_EQ(st.st_mode & 0777, c.mode) << std::oct << c.umask;
    }
    ::umask(before);
}

TEST(TempFileTest, ANameIsNeverTakenThroughALinkOrOverAFile)
{
    ScratchFolder dir;
    Write(dir / "target", "keep");
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
    // A taken name gives -1, and a link counts as taken: the file behind it is neither opened nor
    // emptied. Other failures, such as the missing folder below, throw instead.
    EXPECT_EQ(CreateNewFile(dir / "link"), -1);
    EXPECT_EQ(Read(dir / "target"), "keep");
    Write(dir / "a", "a");
    // A refused move returns false and leaves the source where it was, which is why "a" can still
    // be moved to "b" afterwards.
    EXPECT_FALSE(MoveFileNoReplace(dir / "a", dir / "target"));
    EXPECT_EQ(Read(dir / "target"), "keep");
    EXPECT_TRUE(MoveFileNoReplace(dir / "a", dir / "b"));
    EXPECT_THROW(CreateNewFile(dir / "no/such/folder"), win32_error);
    TempFile file;
    EXPECT_THROW(file.create(dir / "missing", "x"), win32_error);
}

TEST(CodePageTest, TextsConvertBetweenCodePages)
{
    // 65001 is UTF-8. In code page 1252 the byte E9 is "é", which takes two bytes in UTF-8.
    EXPECT_EQ(ConvertCodePage("\xE9", 1252, 65001), "é");
    // Code page 0 on either side means no conversion: the bytes come back as they were.
    EXPECT_EQ(ConvertCodePage("\xE9", 0, 65001), "\xE9");
    EXPECT_EQ(ConvertCodePage("\xE9", 1252, 0), "\xE9");
    EXPECT_EQ(ConvertCodePage("\xE9", 1252, 1252), "\xE9");
    EXPECT_EQ(ConvertCodePage("", 1252, 65001), "");
    EXPECT_EQ(ToDbCodePage("Zoë €", 1252), "Zo\xEB \x80");
    // A character that the target page lacks becomes one "?", though "Ж" is two bytes in UTF-8.
    EXPECT_EQ(ToDbCodePage("Ж and é", 1252), "? and \xE9");
    // 1252 assigns no character to 81, so it becomes the control character U+0081, which is C2 81
    // in UTF-8.
    EXPECT_EQ(FromDbCodePage("\x81", 1252), "\xC2\x81");
    EXPECT_EQ(FromDbCodePage("\xC6", 1251), "Ж");
    // Text already marked as UTF-8 passes through unchecked, even with the invalid byte FF. The
    // literal is split because "b" would otherwise be read as another hex digit.
    EXPECT_EQ(FromDbCodePage("a\xFF"
                             "b",
                             65001),
              "a\xFF"
              "b");
    // Here a real conversion takes place, so the invalid byte turns into "?".
    EXPECT_EQ(ConvertCodePage("a\xFF"
                              "b",
                              65001, 1252),
              "a?b");
    // An unknown code page leaves the text alone rather than failing or emptying it.
    EXPECT_EQ(ConvertCodePage("\xE9", 1252, 99999), "\xE9");
}

TEST(PackedStringsTest, TextsPackAndParseBack)
{
    // An empty list is still one byte long: the zero that closes every list.
    PackedStrings list = PackedStrings::EmptyList();
    EXPECT_EQ(list.size(), 1u);
    list.append("a");
    list.append("bc");
    // Each text takes its length plus a zero, and the closing zero stays last: 2 + 3 + 1 = 6.
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(std::string(list.data(), 6), std::string("a\0bc\0\0", 6));
    // The old entry shows that parse replaces the contents of the vector instead of adding to
    // them.
    std::vector<std::string> texts{"old"};
    EXPECT_TRUE(PackedStrings::parse(list.size(), list.data(), texts));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "bc"}));
    EXPECT_TRUE(PackedStrings::parse(5, list.data(), texts)); // without the final zero byte
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "bc"}));
    EXPECT_FALSE(PackedStrings::parse(4, list.data(), texts)); // "bc" without its zero byte
    // No data at all is a valid empty list, but a null pointer with a size above zero is refused.
    EXPECT_TRUE(PackedStrings::parse(0, nullptr, texts));
    EXPECT_TRUE(texts.empty());
    EXPECT_FALSE(PackedStrings::parse(3, nullptr, texts));
    PackedStrings none;
    EXPECT_EQ(none.size(), 0u);
}

TEST(ListColumnsTest, ColumnsFillTheListsWidth)
{
    EXPECT_EQ(FitColumnWidths({50, 50, 50}, 300), (std::vector<int>{100, 100, 100}));
    // Each width is scaled by 302 / 150 and rounded, 100.67 to 101, and the last column takes what
    // is left: 302 - 202 = 100. So the widths add up to the list's width exactly.
    EXPECT_EQ(FitColumnWidths({50, 50, 50}, 302), (std::vector<int>{101, 101, 100}));
    // The remainder can also make the last column wider: 83.33 becomes 83 twice, and 250 - 166 =
    // 84.
    EXPECT_EQ(FitColumnWidths({100, 100, 100}, 250), (std::vector<int>{83, 83, 84}));
    EXPECT_EQ(FitColumnWidths({}, 100), std::vector<int>{});
}

TEST(ResolveIgnoringCaseTest, ExactNamesWinAndOtherSpellingsAreFound)
{
    ScratchFolder dir;
    ::mkdir((dir / "Images").c_str(), 0700);
    Write(dir / "SCHOOL.DB", "x");
    Write(dir / "school.mdb", "x");
    EXPECT_EQ(ResolveIgnoringCase(dir.path(), "images"), dir / "Images");
    EXPECT_EQ(ResolveIgnoringCase(dir.path(), "school.db"), dir / "SCHOOL.DB");
    EXPECT_EQ(ResolveIgnoringCase(dir.path(), "school.mdb"), dir / "school.mdb");
    // A name found in no spelling comes back as it was asked for, so the caller still gets a path
    // but can't take it as proof that the file exists.
    EXPECT_EQ(ResolveIgnoringCase(dir.path(), "graphics"), dir / "graphics");
    // "." goes, ".." cancels "b", and the double slash becomes one.
    EXPECT_EQ(AbsolutePath("/a/./b/../c//d"), "/a/c/d");
}

TEST(ExportFolderTest, OlderSpellingsOfTheExportsFoldersAreFound)
{
    ScratchFolder dir;
    ::mkdir((dir / "images").c_str(), 0700);
    ::mkdir((dir / "Images").c_str(), 0700);
    ::mkdir((dir / "Graphics").c_str(), 0700);
    ::mkdir((dir / "TEMPLATES").c_str(), 0700);
    Write(dir / "School.db", "x");
    // The added "/./" must not show up in any of the resulting paths.
    const ExportFolder folder = FindExportFolder(dir.path() + "/./");
    EXPECT_EQ(folder.databaseFolder, dir.path());
    EXPECT_EQ(folder.databasePath, dir / "School.db");
    // Both "images" and "Images" were asked for above; the lower-case one is chosen.
    EXPECT_EQ(folder.imagesDir, dir / "images");
    EXPECT_EQ(folder.graphicsDir, dir / "Graphics");
    EXPECT_EQ(folder.templatesDir, dir / "TEMPLATES");
}
