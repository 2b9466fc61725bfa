// The ICC folders and the completion of profile names.
#include "platform/icm/ColorProfiles.h"

#include "platform/win/Files.h"
#include "platform/win/HResult.h"
#include "platform/win/LastError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace
{
// Sets an environment variable for one test and puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may not
        // outlive a change to the variable. An unset variable leaves m_old without a value, which
        // keeps it distinct from one set to empty text.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

std::u16string U16(const std::string& text)
{
    return FromNativePath(text);
}

class ColorProfilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep test processes that run side by side out of each
        // other's folders.
        m_root = std::filesystem::temp_directory_path() /
                 ("icm-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_root / "home/icc");
        std::filesystem::create_directories(m_root / "sys1/icc");
        std::filesystem::create_directories(m_root / "sys2/icc");
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    // The temporary stream closes at the end of the statement, so the file is on disk when the
    // call returns.
    static void Touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

    std::filesystem::path m_root;
};
} // namespace

TEST_F(ColorProfilesTest, FoldersArePersonalFirstThenEachSystemFolder)
{
    const std::string home = (m_root / "home").string();
    // Holds two special cases: a relative entry that must vanish, and a trailing slash that must
    // not show up as "sys2//icc".
    const std::string dirs =
        (m_root / "sys1").string() + ":relative/ignored:" + (m_root / "sys2").string() + "/";
    ScopedEnv dataHome("XDG_DATA_HOME", home.c_str());
    ScopedEnv dataDirs("XDG_DATA_DIRS", dirs.c_str());
    const std::vector<std::u16string> folders = GetColorDirectories();
    // ASSERT rather than EXPECT, since the lines below index the list and must not run when it is
    // shorter.
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], U16(home + "/icc"));
    EXPECT_EQ(folders[1], U16((m_root / "sys1/icc").string()));
    EXPECT_EQ(folders[2], U16((m_root / "sys2/icc").string()));
}

TEST_F(ColorProfilesTest, DefaultsFollowHomeAndTheStandardSystemFolders)
{
    const std::string home = (m_root / "home").string();
    ScopedEnv homeVar("HOME", home.c_str());
    // A null value unsets the variable, so the result rests on HOME and the built-in system
    // folders, whatever the environment of the test run holds.
    ScopedEnv dataHome("XDG_DATA_HOME", nullptr);
    ScopedEnv dataDirs("XDG_DATA_DIRS", nullptr);
    const std::vector<std::u16string> folders = GetColorDirectories();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], U16(home + "/.local/share/icc"));
    EXPECT_EQ(folders[1], u"/usr/local/share/icc");
    EXPECT_EQ(folders[2], u"/usr/share/icc");
}

TEST_F(ColorProfilesTest, BareNamesAreFoundInTheFirstFolderThatHoldsThem)
{
    const std::string home = (m_root / "home").string();
    // sys1 stands before sys2, which decides the winner for both.icc; print.icc exists in sys2
    // alone, so the search has to pass two folders without a match.
    const std::string dirs = (m_root / "sys1").string() + ":" + (m_root / "sys2").string();
    ScopedEnv dataHome("XDG_DATA_HOME", home.c_str());
    ScopedEnv dataDirs("XDG_DATA_DIRS", dirs.c_str());
    Touch(m_root / "sys2/icc/print.icc");
    Touch(m_root / "sys1/icc/both.icc");
    Touch(m_root / "sys2/icc/both.icc");
    std::filesystem::create_directories(m_root / "sys2/icc/vendor");
    Touch(m_root / "sys2/icc/vendor/deep.icc");

    struct Case
    {
        std::u16string name;
        std::u16string expected;
    };
    const std::string absolute = (m_root / "sys2/icc/print.icc").string();
    // The personal folder stays empty, so a match there can't hide the system folders. The
    // missing.icc case also needs no file of that name in the current folder, which is tried
    // before the name is completed with the first ICC folder.
    const Case cases[] = {
        {u"print.icc", U16(absolute)},
        {u"both.icc", U16((m_root / "sys1/icc/both.icc").string())},
        {u"missing.icc", U16(home + "/icc/missing.icc")}, // completed, and fails to open later
        {u"vendor/deep.icc", U16((m_root / "sys2/icc/vendor/deep.icc").string())}, // below a folder
        {U16(absolute), U16(absolute)},                                            // an existing path is kept
        {u"/no/such/file.icc", u"/no/such/file.icc"}, // a path is never searched for
    };
    for (const Case& c : cases)
    {
        // The call rewrites its argument, so each case works on a copy and keeps the name for the
        // failure message.
        std::u16string profile = c.name;
        EXPECT_TRUE(ResolveColorProfilePath(profile)) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(profile, c.expected) << std::string(c.name.begin(), c.name.end());
    }
}

TEST_F(ColorProfilesTest, AnEmptyNameFailsWithInvalidName)
{
    // Clears the error first, so that the code checked below must come from this call and not from
    // an earlier one.
    SetLastError(0);
    std::u16string profile;
    EXPECT_FALSE(ResolveColorProfilePath(profile));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}
