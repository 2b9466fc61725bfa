/*
 * Checks how colour settings travel to and from the registry store, how profile paths are
 * classified, and how profiles are found and loaded from the user's and system's colour folders.
 * The settings test writes raw values, loads them, saves them again and reads the raw values back,
 * so both directions of the encoding are pinned. The folder tests share a fixture that points the
 * XDG data variables at a temporary tree, which must happen before a folder is looked up. Stub
 * profiles of 132 bytes stand in that tree for real ones.
 */
#include "shared/color/ColorSettings.h"
#include "shared/color/ColorProfile.h"
#include "shared/color/ProfilePaths.h"

#include "platform/win/Files.h"
#include "shared/foundation/MyException.h"

#include "platform/win/HResult.h"
#include "platform/win/LastError.h"
#include "platform/win/RegistryStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
// The process id keeps parallel runs apart, and removing the folder first clears what an aborted
// run with the same id left behind. The caller removes the folder at the end.
std::filesystem::path TempFolder(const char* name)
{
    const auto p = std::filesystem::temp_directory_path() /
                   (std::string("color-") + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}
} // namespace

TEST(ColorManagementSettings, RegistryEncoding)
{
    const auto folder = TempFolder("settings");
    RegistryStore store(u"Plenwick", folder);
    // Stored values 1 and 2 trade places in memory: a stored 1 loads as intent 2 and is saved as 1
    // again. Values outside 0 to 3, such as 7 and -1, load as 0, and the save then writes that 0
    // over them.
    const struct
    {
        int storedIntent, intent, storedBack;
    } intents[] = {{0, 0, 0}, {1, 2, 1}, {2, 1, 2}, {3, 3, 3}, {7, 0, 0}, {-1, 0, 0}};
    for (const auto& c : intents)
    {
        store.WriteProfileInt(u"Color Management", u"Intent", c.storedIntent);
        ColorManagementSettings s;
        LoadColorManagementSettings(store, s);
        EXPECT_EQ(s.Intent, c.intent) << c.storedIntent;
        SaveColorManagementSettings(store, s);
        // The default of 99 is no valid intent, so a value missing from the store can't pass for a
        // stored 0.
        EXPECT_EQ(int(store.GetProfileInt(u"Color Management", u"Intent", 99)), c.storedBack)
            << c.storedIntent;
    }

    // BitmapSpace says what kind of space it is, and BitmapSpaceStd counts only for kind 0. There
    // 2 and 9 are taken as they are, while 0 and 10 lie outside 1 to 9 and become 1. Kind 1 gives
    // -2, kind -1 gives -1 even beside a standard of 3, and the unknown kind 5 falls back to 1.
    const struct
    {
        int space, standard, id;
    } spaces[] = {{0, 0, 1}, {0, 1, 1}, {0, 10, 1}, {0, 2, 2}, {0, 9, 9}, {5, 0, 1}, {1, 0, -2}, {-1, 3, -1}};
    for (const auto& c : spaces)
    {
        store.WriteProfileInt(u"Color Management", u"BitmapSpace", c.space);
        store.WriteProfileInt(u"Color Management", u"BitmapSpaceStd", c.standard);
        ColorManagementSettings s;
        LoadColorManagementSettings(store, s);
        EXPECT_EQ(s.BitmapSpace, c.id) << c.space << "," << c.standard;
    }

    // These three values aren't part of what is saved now; saving has to delete them, not just
    // leave them alone.
    store.WriteProfileInt(u"Color Management", u"BitmapSpaceStdCustom", 1);
    store.WriteProfileString(u"Color Management", u"BitmapSpaceIccLink", u"x");
    store.WriteProfileInt(u"Color Management", u"BitmapSpaceIcmBlob", 1);
    ColorManagementSettings s;
    s.Enabled = true;
    s.SoftProof = true;
    // The id -2 goes out as kind 1 with standard 0, the reverse of the {1, 0, -2} row above.
    s.BitmapSpace = -2;
    s.BitmapSpaceIccFile = u"studio.icc";
    s.MonitorProfileFile = u"/home/studio/.local/share/icc/monitor.icc";
    SaveColorManagementSettings(store, s);
    EXPECT_EQ(store.GetProfileInt(u"Color Management", u"BitmapSpace", 9), 1u);
    EXPECT_EQ(store.GetProfileInt(u"Color Management", u"BitmapSpaceStd", 9), 0u);
    const auto names = store.ValueNames(u"Color Management");
    for (const char16_t* gone : {u"BitmapSpaceStdCustom", u"BitmapSpaceIccLink", u"BitmapSpaceIcmBlob"})
        EXPECT_EQ(std::find(names.begin(), names.end(), gone), names.end());
    ColorManagementSettings back;
    // Set to true beforehand so that the false expected below proves the load resets it; a default
    // of false would prove nothing.
    back.SoftProof = true;
    LoadColorManagementSettings(store, back);
    EXPECT_TRUE(back.Enabled);
    EXPECT_FALSE(back.SoftProof); // never stored
    EXPECT_EQ(back.BitmapSpace, -2);
    EXPECT_EQ(back.BitmapSpaceIccFile, u"studio.icc");
    EXPECT_EQ(back.MonitorProfileFile, u"/home/studio/.local/share/icc/monitor.icc");
    std::filesystem::remove_all(folder);
}

TEST(NormalizeProfilePath, ClassifiesAndTidies)
{
    const struct
    {
        std::u16string in;
        int kind;
        std::u16string out;
    } cases[] = {
        {u"", 1, u""},
        {u"C:/Windows//System32/", -1, u"C:/Windows/System32"},
        {u"C:\\Windows\\\\x.icc", -1, u"C:/Windows/x.icc"},
        {u"\\\\server\\\\share", -1, u"//server/share"},
        {u"\\\\?\\C:\\x.icc", -1, u"\\\\?\\C:\\x.icc"},
        {u"/usr/share//color/icc/", -1, u"/usr/share/color/icc"},
        {u"sRGB Color Space Profile.icm", 1, u"sRGB Color Space Profile.icm"},
        {u"sub\\x.icc", 1, u"sub/x.icc"},
        {u"1:\\x", 0, u"1:\\x"},
        {u"C:", 0, u"C:"},
        {u":x", 0, u":x"},
        {u"\\x.icc", 0, u"\\x.icc"},
        {u"\\\\ab", 0, u"\\\\ab"},
        {u"\\\\\\server", 0, u"\\\\\\server"},
        {u"\\\\?x\\y", 0, u"\\\\?x\\y"},
    };
    for (const auto& c : cases)
    {
        std::u16string p = c.in;
        // Cleared for each case, so that ERROR_INVALID_NAME must come from this call and not from
        // the refused path before it.
        SetLastError(0);
        EXPECT_EQ(NormalizeProfilePath(p, true, true), c.kind);
        // For refused paths the expected text equals the input: a failing call leaves the caller's
        // string as it was.
        EXPECT_EQ(p, c.out);
        if (c.kind == 0)
        {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
        }
    }
}

// Each test gets a fresh tree with one user folder and one system folder. The environment belongs
// to the whole process, so both variables are put back afterwards for the tests that follow.
class ProfileFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = TempFolder("folders");
        std::filesystem::create_directories(m_root / "home/icc/sub");
        std::filesystem::create_directories(m_root / "sys/color/icc");
        // Both old values must be read before setenv overwrites them, or TearDown would restore
        // the test's own paths.
        m_oldHome = Get("XDG_DATA_HOME");
        m_oldDirs = Get("XDG_DATA_DIRS");
        setenv("XDG_DATA_HOME", (m_root / "home").c_str(), 1);
        setenv("XDG_DATA_DIRS", (m_root / "sys").c_str(), 1);
    }
    void TearDown() override
    {
        Restore("XDG_DATA_HOME", m_oldHome);
        Restore("XDG_DATA_DIRS", m_oldDirs);
        std::filesystem::remove_all(m_root);
    }
    static std::string Get(const char* name)
    {
        const char* v = std::getenv(name);
        // The "\x01" text marks a variable that was not set, which Restore must unset again; an
        // empty string would be confused with a variable set to nothing.
        return v ? v : std::string("\x01");
    }
    static void Restore(const char* name, const std::string& v)
    {
        if (v == "\x01")
            unsetenv(name);
        else
            setenv(name, v.c_str(), 1);
    }
    // A header of 128 bytes with the data colour space, then an empty directory.
    void Profile(const std::filesystem::path& p, const char* space)
    {
        // 128 header bytes plus a tag count of four zero bytes make 132. That size fits in the
        // lowest byte of the big-endian size field, so setting b[3] is enough.
        std::string b(132, '\0');
        b.replace(16, 4, space);
        b.replace(36, 4, "acsp");
        b[3] = char(132);
        std::ofstream(p, std::ios::binary) << b;
    }
    std::filesystem::path m_root;
    std::string m_oldHome, m_oldDirs;
};

TEST_F(ProfileFolders, EnumeratesRgbProfilesOfEveryFolderOnce)
{
    Profile(m_root / "home/icc/b.icc", "RGB ");
    Profile(m_root / "home/icc/a.ICM", "RGB ");
    Profile(m_root / "home/icc/sub/c.icc", "RGB ");
    Profile(m_root / "home/icc/cmyk.icc", "CMYK");
    Profile(m_root / "home/icc/rgb.txt", "RGB ");
    // The extension is right but the content is shorter than a profile header, so a search going
    // by names alone would list it.
    std::ofstream(m_root / "home/icc/fake.icc") << "this is text, not a profile";
    Profile(m_root / "sys/color/icc/system.icc", "RGB ");
    // The link leads back to its own parent folder. A walk that followed it without a check would
    // list the same profiles again or not end.
    std::filesystem::create_directory_symlink(m_root / "home/icc", m_root / "home/icc/sub/loop");

    std::vector<std::u16string> found;
    ASSERT_TRUE(EnumRgbColorProfiles(found));
    std::vector<std::string> names;
    for (const auto& f : found)
        names.push_back(std::filesystem::path(std::string(f.begin(), f.end())).filename().string());
    // Comparing whole vectors checks order and duplicates as well as presence. The upper-case .ICM
    // counts as a profile; the CMYK profile, the .txt file and the fake are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"a.ICM", "b.icc", "c.icc", "system.icc"}));
}

TEST_F(ProfileFolders, MakeRelativeNeedsASeparatorAfterTheFolder)
{
    std::u16string folder;
    ASSERT_TRUE(GetColorDirectory(folder));
    // Two separators follow the folder, and both must go: stripping just one would leave "/x.icc".
    std::u16string inside = folder + u"//x.icc";
    ASSERT_TRUE(MakeProfilePathRelative(inside));
    EXPECT_EQ(inside, u"x.icc");
    std::u16string sibling = folder + u"ful/x.icc"; // ".../iccful/x.icc" is not in ".../icc"
    // A path outside the folder is no failure: the call returns true and leaves the path alone.
    // The relative path below likewise keeps its backslash.
    ASSERT_TRUE(MakeProfilePathRelative(sibling));
    EXPECT_EQ(sibling, folder + u"ful/x.icc");
    std::u16string relative = u"sub\\y.icc";
    ASSERT_TRUE(MakeProfilePathRelative(relative));
    EXPECT_EQ(relative, u"sub\\y.icc");
    std::u16string bad = u"1:\\x";
    EXPECT_FALSE(MakeProfilePathRelative(bad));
}

// A bare profile name is found in the colour folder and shown relative to it; the bytes are
// held in memory. A missing file is an error with the system's code.
TEST_F(ProfileFolders, ColorProfileFromNameHoldsTheBytes)
{
    Profile(m_root / "home/icc/studio.icc", "RGB ");
    const auto profile = ColorProfile::FromName(u"studio.icc");
    EXPECT_EQ(profile->DisplayName(), u"studio.icc");
    EXPECT_EQ(profile->Path(), FromNativePath((m_root / "home/icc/studio.icc").string()));
    EXPECT_EQ(profile->Bytes().size(), 132u);
    try
    {
        ColorProfile::FromName(FromNativePath((m_root / "gone.icc").string()));
        // FAIL ends the test by returning, not by throwing, so the handler below can't swallow it.
        FAIL() << "no exception";
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    }
}
