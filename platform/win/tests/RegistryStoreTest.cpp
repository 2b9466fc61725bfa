/*
 * Exercises the file-backed registry store against a fresh temporary folder for each test. Most
 * tests write through one store and then check the result through a second store on the same
 * folder or in the raw file text, so they cover the file format as well as the calls. Others
 * prepare the file or folder by hand before the store is built, to see how it treats content it
 * cannot parse or read.
 */
#include "platform/win/RegistryStore.h"
#include "platform/win/HResult.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace
{
class RegistryStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in this string, so the string must be writable and
        // the folder path may only be built from it afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "pw-registry-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // This subfolder is only named, not created: the first write has to create it, and one
        // test checks the permissions it gets.
        m_folder = std::filesystem::path(pattern) / "Corvane";
    }
    // The parent is the unique temporary folder, so removing it takes the store's folder along.
    void TearDown() override { std::filesystem::remove_all(m_folder.parent_path()); }

    std::string FileText() const
    {
        std::ifstream in(m_folder / "Plenwick.conf", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_folder;
};
} // namespace

TEST_F(RegistryStoreTest, ValuesSurviveReopening)
{
    const std::vector<BYTE> blob = {0x00, 0x01, 0xFF, 0x7F, 0x0A};
    // Holds what a file of name=value lines could easily lose: a line break, an equals sign, a
    // percent sign, characters outside ASCII and a space at the end.
    const std::u16string awkward = u"line\nwith = and %, caf\u00E9, \u20AC ";
    {
        // The inner scope destroys this store before the next one opens, so the reads below can
        // only be answered from the file.
        RegistryStore store(u"Plenwick", m_folder);
        EXPECT_EQ(store.RootKey(), u"Software\\Corvane\\Plenwick");
        EXPECT_TRUE(store.WriteProfileString(u"General", u"FilesPath", u"/home/x/jobs"));
        EXPECT_TRUE(store.WriteProfileString(u"General", u"Odd = name", awkward));
        EXPECT_TRUE(store.WriteProfileString(u"General", u"", u"default value"));
        EXPECT_TRUE(store.WriteProfileInt(u"Window State", u"LastMode", -3));
        EXPECT_TRUE(store.WriteProfileBinary(u"General\\Details", u"Items", blob.data(), blob.size()));
        // A null pointer is accepted with length zero. The entry then exists and is empty: reading
        // it back succeeds, unlike reading an absent one.
        EXPECT_TRUE(store.WriteProfileBinary(u"General\\Details", u"Empty", nullptr, 0));
    }
    RegistryStore store(u"Plenwick", m_folder);
    EXPECT_EQ(store.GetProfileString(u"General", u"FilesPath"), u"/home/x/jobs");
    EXPECT_EQ(store.GetProfileString(u"general", u"filespath"), u"/home/x/jobs") << "names ignore case";
    EXPECT_EQ(store.GetProfileString(u"General", u"Odd = name"), awkward);
    EXPECT_EQ(store.GetProfileString(u"General", u""), u"default value");
    // The getter returns an unsigned number. -3 is kept as 0xFFFFFFFD, and the cast brings the
    // sign back.
    EXPECT_EQ(int(store.GetProfileInt(u"Window State", u"LastMode", 0)), -3);
    std::vector<BYTE> read;
    EXPECT_TRUE(store.GetProfileBinary(u"General\\Details", u"Items", read));
    EXPECT_EQ(read, blob);
    EXPECT_TRUE(store.GetProfileBinary(u"General\\Details", u"Empty", read));
    EXPECT_TRUE(read.empty());

    // Absent entries and entries of another type give the defaults.
    EXPECT_EQ(store.GetProfileString(u"General", u"Missing", u"dflt"), u"dflt");
    EXPECT_EQ(store.GetProfileInt(u"General", u"FilesPath", 17), 17u);
    EXPECT_FALSE(store.GetProfileBinary(u"Window State", u"LastMode", read));
    // Only the last part of a direct subkey's path is listed, so General\Details appears as
    // Details.
    EXPECT_EQ(store.SubKeyNames(u"General"), std::vector<std::u16string>{u"Details"});
    EXPECT_EQ(store.ValueNames(u"Window State"), std::vector<std::u16string>{u"LastMode"});
}

TEST_F(RegistryStoreTest, FileIsPrivateAndReadable)
{
    RegistryStore store(u"Plenwick", m_folder);
    ASSERT_TRUE(store.WriteProfileInt(u"Masks", u"Size", 10));
    struct stat st
    {
    };
    ASSERT_EQ(stat(store.FilePath().c_str(), &st), 0);
    // The mask drops the file-type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(m_folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Numbers are stored as eight lowercase hexadecimal digits, so 10 becomes 0000000a.
    EXPECT_NE(FileText().find("[Masks]\nSize=dword:0000000a\n"), std::string::npos) << FileText();
    // Only the store and its lock file are left: the temporary file was renamed over the store.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        names.insert(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are compared as a set.
    EXPECT_EQ(names, (std::set<std::string>{"Plenwick.conf", "Plenwick.lock"}));
}

TEST_F(RegistryStoreTest, DeletesAndRawValues)
{
    RegistryStore store(u"Plenwick", m_folder);
    store.WriteProfileInt(u"A\\B\\C", u"x", 1);
    store.WriteProfileInt(u"A\\B", u"y", 2);
    // AB begins with the same letter as A but is a separate key. Deleting below A must compare
    // whole path parts, or this value would be lost too.
    store.WriteProfileInt(u"AB", u"z", 3);
    EXPECT_TRUE(store.KeyExists(u"A"));
    // Deleting A\B ignores case and takes its subkey C along, while the parent A stays.
    EXPECT_EQ(store.DeleteKey(u"a\\b"), LONG(ERROR_SUCCESS));
    EXPECT_FALSE(store.KeyExists(u"A\\B\\C"));
    EXPECT_TRUE(store.KeyExists(u"A"));
    EXPECT_EQ(store.GetProfileInt(u"AB", u"z", 0), 3u);
    EXPECT_EQ(store.DeleteValue(u"AB", u"z"), LONG(ERROR_SUCCESS));
    // Deleting the same value a second time reports that it is not there.
    EXPECT_EQ(store.DeleteValue(u"AB", u"z"), LONG(ERROR_FILE_NOT_FOUND));

    // A text value without its terminating NUL is kept byte for byte.
    const BYTE raw[] = {'h', 0, 'i', 0};
    ASSERT_EQ(store.SetValue(u"Raw", u"t", REG_SZ, raw, sizeof raw), LONG(ERROR_SUCCESS));
    // The first store is still alive here, so this also shows that a write reaches the file during
    // the call and does not wait for the destructor.
    RegistryStore reopened(u"Plenwick", m_folder);
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(reopened.QueryValue(u"Raw", u"t", type, data), LONG(ERROR_SUCCESS));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(data, std::vector<BYTE>(raw, raw + sizeof raw));
    // A missing key gives the same error as a missing value in an existing key.
    EXPECT_EQ(reopened.QueryValue(u"Nope", u"t", type, data), LONG(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryStoreTest, UnreadableLinesAreKept)
{
    std::filesystem::create_directories(m_folder);
    {
        // The scope closes the stream, so the text is on disk before the store opens it.
        std::ofstream out(m_folder / "Plenwick.conf", std::ios::binary);
        out << "[General]\nGood=dword:00000005\nBroken=dword:zz\nno equals sign\nBad=sz:%G0\n";
    }
    RegistryStore store(u"Plenwick", m_folder);
    EXPECT_EQ(store.GetProfileInt(u"General", u"Good", 0), 5u);
    // A number that does not parse reads like an absent one and gives the caller's default, 9.
    EXPECT_EQ(store.GetProfileInt(u"General", u"Broken", 9), 9u);
    // Adding a value makes the store write its file again, which is when lines it could not parse
    // might be dropped.
    ASSERT_TRUE(store.WriteProfileInt(u"General", u"New", 1));
    std::string text = FileText();
    for (const char* line :
         {"Broken=dword:zz\n", "no equals sign\n", "Bad=sz:%G0\n", "Good=dword:00000005\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(RegistryStoreTest, TestsPointTheApplicationStoresAtAFolder)
{
    RegistryStore::SetFolderForTesting(m_folder);
    // The folder is set first, so that this store is created in it. Asking again for the same name
    // returns the same object, not a second store on one file.
    RegistryStore& store = RegistryStore::ForApplication(u"Designer");
    EXPECT_EQ(store.FilePath(), m_folder / "Designer.conf");
    EXPECT_EQ(&store, &RegistryStore::ForApplication(u"Designer"));
    // The folder setting is static and would outlive this test, so it is cleared with an empty
    // path.
    RegistryStore::SetFolderForTesting({});
    EXPECT_EQ(RegistryStore::DefaultFolder().filename(), "Corvane");
}

TEST_F(RegistryStoreTest, TwoStoresOfOneApplicationKeepEachOthersValues)
{
    // Two processes of the same program: each change rereads the file before writing it.
    RegistryStore first(u"Plenwick", m_folder);
    // Both stores are built before any write, so neither has seen the other's values at
    // construction. The third write must pick up B, which the second store added in between, or C
    // would be saved without it.
    RegistryStore second(u"Plenwick", m_folder);
    ASSERT_TRUE(first.WriteProfileInt(u"General", u"A", 1));
    ASSERT_TRUE(second.WriteProfileInt(u"General", u"B", 2));
    ASSERT_TRUE(first.WriteProfileInt(u"General", u"C", 3));
    RegistryStore reopened(u"Plenwick", m_folder);
    EXPECT_EQ(reopened.GetProfileInt(u"General", u"A", 0), 1u);
    EXPECT_EQ(reopened.GetProfileInt(u"General", u"B", 0), 2u);
    EXPECT_EQ(reopened.GetProfileInt(u"General", u"C", 0), 3u);
}

TEST_F(RegistryStoreTest, AFileThatCannotBeReadIsNeverReplaced)
{
    // A store "file" that is a folder cannot be read, by the root user either.
    std::filesystem::create_directories(m_folder / "Plenwick.conf");
    // The inner file is the witness: if it still exists at the end, the folder was neither removed
    // nor replaced.
    std::ofstream(m_folder / "Plenwick.conf" / "inside") << "x";
    RegistryStore store(u"Plenwick", m_folder);
    EXPECT_FALSE(store.WriteProfileInt(u"General", u"Other", 2));
    // The four bytes are a little-endian 1. This call reports failure as an error code, where
    // WriteProfileInt returns false.
    EXPECT_NE(store.SetValue(u"General", u"Other", REG_DWORD, "\1\0\0\0", 4), LONG(ERROR_SUCCESS));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "Plenwick.conf" / "inside"));
}
