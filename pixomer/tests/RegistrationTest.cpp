// Self-registration into a private class registry file: the entries equal a table written from
// the registration rules, unregistration takes them away and nothing else, and a file or folder
// that others may write is refused.
#include "pixomer/tests/ModuleHost.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace pixomer::test
{
namespace
{
namespace fs = std::filesystem;

// Reads value data as UTF-16 whatever its registry type, and drops trailing NULs, so a string
// stored with its terminator equals the plain text in the expected table. Empty data gives an
// empty string.
std::string Text(const std::vector<BYTE>& data)
{
    std::u16string text(reinterpret_cast<const char16_t*>(data.data()), data.size() / 2);
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return Utf16ToUtf8(text);
}

// Walks the store depth first from the given key and flattens it into lines of the form
// key|name=value, with @ for a key's default value, such as
// CLSID\{...}\InprocServer32|ThreadingModel=Apartment. A key without values adds no line of its
// own, and the value's type is not recorded.
void Dump(const RegistryStore& store, const std::u16string& key, std::set<std::string>& out)
{
    for (const std::u16string& name : store.ValueNames(key))
    {
        DWORD type = 0;
        std::vector<BYTE> data;
        store.QueryValue(key, name, type, data);
        out.insert(Utf16ToUtf8(key) + "|" + (name.empty() ? "@" : Utf16ToUtf8(name)) + "=" + Text(data));
    }
    // The root is the empty key, so its subkeys are taken as they are; joining them as well would
    // put a backslash in front of every path.
    for (const std::u16string& sub : store.SubKeyNames(key))
        Dump(store, key.empty() ? sub : key + u"\\" + sub, out);
}

class PixomerRegistration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/pixomer-registry-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        m_temp = pattern;
        // The folder is only named here. It comes into being with the first write, which lets a
        // test check the mode it is created with.
        m_folder = m_temp / "Corvane";
        ::setenv(RegistryFolderVariable, m_folder.c_str(), 1);
        // The expected entries contain the module's path, so it is made canonical: a relative path
        // or a symbolic link would not compare equal.
        m_module = fs::canonical(Module::Get().Path()).string();
    }
    void TearDown() override
    {
        ::unsetenv(RegistryFolderVariable);
        // Removing the tree needs the owner's full rights on the directory, so they are set again
        // first.
        fs::permissions(m_temp, fs::perms::owner_all);
        fs::remove_all(m_temp);
    }
    std::set<std::string> Entries() const
    {
        // Each snapshot opens a store of its own, so it does not lean on one opened before the
        // module changed the file.
        RegistryStore store(RegistryApplication, m_folder);
        std::set<std::string> out;
        Dump(store, u"", out);
        return out;
    }
    fs::path File() const { return m_folder / "Classes.conf"; }
    // Writes one entry that does not belong to the module. It also creates the folder and the
    // file, which must exist before a test can change their permissions.
    void AddOthersEntry() const
    {
        RegistryStore store(RegistryApplication, m_folder);
        // REG_SZ data carries its terminator and the size is given in bytes: 15 characters and the
        // NUL are 16 units, so 32 bytes.
        const std::u16string value = std::u16string(u"Another program") + u'\0';
        ASSERT_EQ(ERROR_SUCCESS, store.SetValue(u"CLSID\\{00000000-1111-2222-3333-444444444444}", u"", REG_SZ,
                                                value.data(), value.size() * 2));
    }

    fs::path m_temp;
    fs::path m_folder;
    std::string m_module;
};

/// The entries the module writes, from the rules of control, property-page and type-library
/// registration.
std::set<std::string> ExpectedEntries(const std::string& m)
{
    // The controls and the interfaces below all point to this type library id.
    const std::string lib = "{B196139A-C2F2-11D0-B5DD-A0332E90214F}";
    std::set<std::string> e;
    // Twelve entries for one control: ten below its CLSID, and two below its ProgID that lead from
    // the name back to the CLSID.
    const auto control = [&](const std::string& clsid, const std::string& progId, const std::string& name,
                             const std::string& bitmap)
    {
        const std::string k = "CLSID\\" + clsid;
        e.insert(k + "|@=" + name);
        e.insert(k + "\\InprocServer32|@=" + m);
        e.insert(k + "\\InprocServer32|ThreadingModel=Apartment");
        e.insert(k + "\\ProgID|@=" + progId);
        // The key needs an empty default value written explicitly; a key without any value would
        // be missing from the dump.
        e.insert(k + "\\Control|@=");
        e.insert(k + "\\MiscStatus|@=0");
        e.insert(k + "\\MiscStatus\\1|@=131473");
        e.insert(k + "\\ToolboxBitmap32|@=" + m + ", " + bitmap);
        e.insert(k + "\\TypeLib|@=" + lib);
        e.insert(k + "\\Version|@=1.0");
        e.insert(progId + "|@=" + name);
        e.insert(progId + "\\CLSID|@=" + clsid);
    };
    control("{B19613A5-C2F2-11D0-B5DD-A0332E90214F}", "Corvane.ImageCompositeCtl",
            "Corvane ImageComposite Control", "200");
    control("{D63BD7AE-7512-11D1-91F1-004F4900CEEC}", "Corvane.TextImageCtrl2", "Corvane TextImage Control",
            "201");
    // A property page gets just its name and its server path, with no threading model, ProgID or
    // type library.
    const auto page = [&](const std::string& clsid, const std::string& name)
    {
        e.insert("CLSID\\" + clsid + "|@=" + name);
        e.insert("CLSID\\" + clsid + "\\InprocServer32|@=" + m);
    };
    page("{B19613A6-C2F2-11D0-B5DD-A0332E90214F}", "Corvane ImageComposite Control Property Page");
    page("{D63BD7AF-7512-11D1-91F1-004F4900CEEC}", "Corvane TextImage Control Property Page");
    const std::string t = "TypeLib\\" + lib + "\\1.0";
    e.insert(t + "|@=jvxImageControl ActiveX Control module");
    e.insert(t + "\\0\\linux|@=" + m);
    e.insert(t + "\\FLAGS|@=2");
    e.insert(t + "\\HELPDIR|@=");
    // Four entries for one interface; the proxy class depends on whether the interface is dual or
    // dispatch only. With two controls, two pages, four library entries and six interfaces the
    // table holds 24 + 4 + 4 + 24 = 56 entries.
    const auto itf = [&](const std::string& iid, const std::string& name, bool dual)
    {
        const std::string k = "Interface\\" + iid;
        e.insert(k + "|@=" + name);
        e.insert(k + "\\ProxyStubClsid32|@=" +
                 std::string(dual ? "{00020424-0000-0000-C000-000000000046}"
                                  : "{00020420-0000-0000-C000-000000000046}"));
        e.insert(k + "\\TypeLib|@=" + lib);
        e.insert(k + "\\TypeLib|Version=1.0");
    };
    itf("{B19613A3-C2F2-11D0-B5DD-A0332E90214F}", "_DJvxImageComposite", false);
    itf("{B19613A4-C2F2-11D0-B5DD-A0332E90214F}", "_DJvxImageCompositeEvents", false);
    itf("{C8DE67D0-6534-11D1-95D7-A0332E90214F}", "IImageCollection", true);
    itf("{D63BD7AD-7512-11D1-91F1-004F4900CEEC}", "ITextImageCtrlEvents", false);
    itf("{D63BD7AC-7512-11D1-91F1-004F4900CEEC}", "ITextImageCtrl", true);
    itf("{D63BD7AB-7512-11D1-91F1-004F4900CEEC}", "ITextImageCtrl2", true);
    return e;
}
} // namespace

TEST_F(PixomerRegistration, WritesTheTableAndRemovesOnlyItsOwnEntries)
{
    AddOthersEntry();
    const std::set<std::string> before = Entries();
    ASSERT_EQ(1u, before.size());

    ASSERT_EQ(S_OK, Module::Get().RegisterServer());
    std::set<std::string> expected = ExpectedEntries(m_module);
    // The other program's entry has to survive registration too, so 57 entries are expected in
    // all.
    expected.insert(before.begin(), before.end());
    EXPECT_EQ(expected, Entries());

    // Registering again changes nothing.
    ASSERT_EQ(S_OK, Module::Get().RegisterServer());
    EXPECT_EQ(expected, Entries());

    ASSERT_EQ(S_OK, Module::Get().UnregisterServer());
    EXPECT_EQ(before, Entries());
}

TEST_F(PixomerRegistration, KeepsTheFilePrivate)
{
    ASSERT_EQ(S_OK, Module::Get().RegisterServer());
    struct stat folder
    {
    }, file{};
    ASSERT_EQ(0, ::stat(m_folder.c_str(), &folder));
    ASSERT_EQ(0, ::stat(File().c_str(), &file));
    // st_mode also holds the file type, so the mask leaves just the permission bits to compare.
    EXPECT_EQ(0700u, folder.st_mode & 0777);
    EXPECT_EQ(0600u, file.st_mode & 0777);
    EXPECT_EQ(S_OK, Module::Get().UnregisterServer());
}

TEST_F(PixomerRegistration, RefusesAFileOrFolderOthersMayWrite)
{
    AddOthersEntry();
    const std::set<std::string> before = Entries();
    const struct
    {
        const char* what;
        fs::perms folder;
        fs::perms file;
    } cases[] = {
        {"file writable by the group", fs::perms::owner_all, fs::perms(0620)},
        {"file writable by everyone", fs::perms::owner_all, fs::perms(0666)},
        {"folder writable by everyone", fs::perms(0777), fs::perms(0600)},
    };
    // Each case loosens either the folder or the file and keeps the other private, so a refusal
    // can come from one cause alone. Both calls must fail and leave the entries as they were.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::permissions(m_folder, c.folder);
        fs::permissions(File(), c.file);
        EXPECT_EQ(SELFREG_E_TYPELIB, Module::Get().RegisterServer());
        EXPECT_EQ(SELFREG_E_TYPELIB, Module::Get().UnregisterServer());
        EXPECT_EQ(before, Entries());
    }
    // A relative folder is refused too: hosts would resolve it elsewhere.
    fs::permissions(m_folder, fs::perms::owner_all);
    // With both modes private again, the relative path is the only reason left for a refusal.
    fs::permissions(File(), fs::perms(0600));
    ::setenv(RegistryFolderVariable, "relative/folder", 1);
    EXPECT_EQ(SELFREG_E_TYPELIB, Module::Get().RegisterServer());
}
} // namespace pixomer::test
