/*
 * Opens the per-user class registry after checking who can change it, and writes or removes the
 * keys of a type library, a control class and a property page. Registering passes one store
 * through SetText calls chained with &&, so the first failed write ends the work and leaves the
 * earlier entries in place. Removal goes through RemoveKey, which also clears parents left empty.
 * GuidText and the decimal major.minor text build the key names on both sides, so a change to
 * either makes existing entries unreachable. Registering needs an absolute module path; removing
 * does not use the path.
 */
#include "pixomer/Registration.h"

#include "pixomer/PixomerHost.h"
#include "pixomer/PixomerLogInternal.h"
#include "pixomer/TypeLibrary.h"
#include "platform/win/Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace pixomer
{
namespace
{
// The standard OLE Automation marshalers: RegisterTypeLibrary writes the first for dispatch-only
// interfaces and the second for dual ones.
constexpr char16_t ProxyStubDispatch[] = u"{00020420-0000-0000-C000-000000000046}";
constexpr char16_t ProxyStubAutomation[] = u"{00020424-0000-0000-C000-000000000046}";

// Stores the text with its terminating NUL and gives the size in bytes, so "0" takes 4 bytes and
// an empty value 2. A reader has to strip the NUL again, as UnregisterTypeLibrary does.
bool SetText(RegistryStore& store, const std::u16string& key, const std::u16string& name,
             const std::u16string& value)
{
    std::u16string data = value;
    data.push_back(u'\0');
    return store.SetValue(key, name, REG_SZ, data.data(), data.size() * sizeof(char16_t)) == ERROR_SUCCESS;
}

/// Removes the key, then each key above it that is left with no value and no key below it.
bool RemoveKey(RegistryStore& store, std::u16string key)
{
    // A key that is already gone is no error at this step; the keys above it are still looked at.
    const LONG result = store.DeleteKey(key);
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
        return false;
    // For TypeLib\{id}\1.0 the loop tries TypeLib\{id}, then TypeLib, and stops at the first
    // parent that still holds a value or another subkey, such as a second version.
    for (size_t slash = key.rfind(u'\\'); slash != std::u16string::npos; slash = key.rfind(u'\\'))
    {
        key.resize(slash);
        if (!store.ValueNames(key).empty() || !store.SubKeyNames(key).empty())
            break;
        if (store.DeleteKey(key) != ERROR_SUCCESS)
            return false;
    }
    if (key.find(u'\\') == std::u16string::npos && store.KeyExists(key) && store.ValueNames(key).empty() &&
        store.SubKeyNames(key).empty())
        return store.DeleteKey(key) == ERROR_SUCCESS;
    return true;
}

std::u16string ModuleText(const std::filesystem::path& module)
{
    return Utf8ToUtf16(module.string());
}

/// True when the path is absent, or is of the kind wanted, owned by this user and writable by
/// no one else.
bool PrivateOrAbsent(const std::filesystem::path& path, bool folder)
{
    struct stat info
    {
    };
    // lstat does not follow a symbolic link, so a link in place of the folder or file fails the
    // kind test below. Only ENOENT counts as absent; another error means refusal.
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    const bool kindOk = folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
    // Of the permission bits only group and other write are tested: mode 0644 passes, 0664 is
    // refused.
    if (!kindOk || info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    {
        pw::DebugLine(kPixomerLog, "The class registry %s is refused: it is not the user's own",
                      path.c_str());
        return false;
    }
    return true;
}
} // namespace

std::filesystem::path ClassRegistryFolder()
{
    // A variable that is set but empty counts as unset.
    if (const char* folder = std::getenv(RegistryFolderVariable); folder && *folder)
        return std::filesystem::path(folder);
    return RegistryStore::DefaultFolder();
}

std::unique_ptr<RegistryStore> OpenClassRegistry()
{
    const std::filesystem::path folder = ClassRegistryFolder();
    // A relative folder would depend on the host's working directory; it is refused without a log
    // line.
    if (!folder.is_absolute())
        return nullptr;
    const std::filesystem::path file = folder / (Utf16ToUtf8(RegistryApplication) + ".conf");
    // An absent folder or file passes, so a first registration can go ahead. The folder is tested
    // too because whoever can write to it can replace the file.
    if (!PrivateOrAbsent(folder, true) || !PrivateOrAbsent(file, false))
        return nullptr;
    return std::make_unique<RegistryStore>(RegistryApplication, folder);
}

std::u16string GuidText(const GUID& g)
{
    // The text is 38 characters, 39 with the NUL.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return Utf8ToUtf16(text);
}

bool RegisterTypeLibrary(RegistryStore& store, const TypeLibrary& library,
                         const std::filesystem::path& module)
{
    if (!module.is_absolute())
        return false;
    const std::u16string version =
        Utf8ToUtf16(std::to_string(library.majorVersion) + "." + std::to_string(library.minorVersion));
    const std::u16string key = u"TypeLib\\" + GuidText(library.libid) + u"\\" + version;
    bool ok = SetText(store, key, u"", library.helpString) &&
              SetText(store, key + u"\\0\\linux", u"", ModuleText(module)) &&
              SetText(store, key + u"\\FLAGS", u"", Utf8ToUtf16(std::to_string(library.flags))) &&
              SetText(store, key + u"\\HELPDIR", u"", u"");
    for (const TypeEntry& type : library.types)
    {
        if (!ok)
            break;
        if (type.kind != TypeKind::DispatchInterface && type.kind != TypeKind::DualInterface)
            continue;
        const std::u16string itf = u"Interface\\" + GuidText(type.guid);
        const std::u16string stub =
            type.kind == TypeKind::DualInterface ? ProxyStubAutomation : ProxyStubDispatch;
        // The TypeLib subkey is what UnregisterTypeLibrary reads to find the interfaces of this
        // library.
        ok = SetText(store, itf, u"", type.name) && SetText(store, itf + u"\\ProxyStubClsid32", u"", stub) &&
             SetText(store, itf + u"\\TypeLib", u"", GuidText(library.libid)) &&
             SetText(store, itf + u"\\TypeLib", u"Version", version);
    }
    return ok;
}

bool UnregisterTypeLibrary(RegistryStore& store, const GUID& libid, WORD major, WORD minor)
{
    const std::u16string version = Utf8ToUtf16(std::to_string(major) + "." + std::to_string(minor));
    const std::u16string key = u"TypeLib\\" + GuidText(libid) + u"\\" + version;
    // Without the locale key 0 the interface entries are left alone: a leftover version key is
    // removed, and a version that is not there counts as success.
    if (!store.KeyExists(key + u"\\0"))
        return store.KeyExists(key) ? RemoveKey(store, key) : true;
    // The interfaces whose entries name this library go with it.
    bool ok = true;
    for (const std::u16string& name : store.SubKeyNames(u"Interface"))
    {
        const std::u16string itf = u"Interface\\" + name;
        DWORD type = 0;
        std::vector<BYTE> data;
        // An interface whose TypeLib value is missing or is not text cannot be matched and stays.
        if (store.QueryValue(itf + u"\\TypeLib", u"", type, data) != ERROR_SUCCESS || type != REG_SZ)
            continue;
        // The size is in bytes, hence the division. The NUL that SetText stored would make 39
        // units of a 38-unit id, and the comparison below would fail.
        std::u16string text(reinterpret_cast<const char16_t*>(data.data()), data.size() / sizeof(char16_t));
        while (!text.empty() && text.back() == u'\0')
            text.pop_back();
        // RemoveKey stands before ok so that one failure does not keep later interfaces from being
        // removed; the failure still reaches the result.
        if (text == GuidText(libid))
            ok = RemoveKey(store, itf) && ok;
    }
    return RemoveKey(store, key) && ok;
}

bool RegisterControlClass(RegistryStore& store, const ControlClassEntry& e,
                          const std::filesystem::path& module, bool reg)
{
    const std::u16string clsid = GuidText(e.clsid);
    const std::u16string key = u"CLSID\\" + clsid;
    if (!reg)
        return RemoveKey(store, key) && RemoveKey(store, e.progId);
    if (!module.is_absolute())
        return false;
    const std::u16string name = LoadModuleString(e.userTypeNameId);
    const std::u16string path = ModuleText(module);
    const std::u16string version = Utf8ToUtf16(std::to_string(e.major) + "." + std::to_string(e.minor));
    // The class key and the ProgID key name each other, so either one leads to the other. The
    // Control key marks the class as a control by its presence, MiscStatus\1 holds the flags for
    // the content aspect beside a default of 0, and ToolboxBitmap32 has the form "path, id".
    return SetText(store, key, u"", name) && SetText(store, key + u"\\InprocServer32", u"", path) &&
           SetText(store, key + u"\\InprocServer32", u"ThreadingModel", u"Apartment") &&
           SetText(store, key + u"\\ProgID", u"", e.progId) && SetText(store, key + u"\\Control", u"", u"") &&
           SetText(store, key + u"\\MiscStatus", u"", u"0") &&
           SetText(store, key + u"\\MiscStatus\\1", u"", Utf8ToUtf16(std::to_string(e.miscStatus))) &&
           SetText(store, key + u"\\ToolboxBitmap32", u"",
                   path + u", " + Utf8ToUtf16(std::to_string(e.toolboxBitmapId))) &&
           SetText(store, key + u"\\TypeLib", u"", GuidText(e.libid)) &&
           SetText(store, key + u"\\Version", u"", version) && SetText(store, e.progId, u"", name) &&
           SetText(store, std::u16string(e.progId) + u"\\CLSID", u"", clsid);
}

bool RegisterPropertyPageClass(RegistryStore& store, const CLSID& clsid, UINT userTypeNameId,
                               const std::filesystem::path& module, bool reg)
{
    const std::u16string key = u"CLSID\\" + GuidText(clsid);
    // A page has no ProgID, so there is a single key to remove.
    if (!reg)
        return RemoveKey(store, key);
    if (!module.is_absolute())
        return false;
    return SetText(store, key, u"", LoadModuleString(userTypeNameId)) &&
           SetText(store, key + u"\\InprocServer32", u"", ModuleText(module));
}

// An id that is not listed gives an empty string, which the registering functions write as an
// empty name rather than failing.
std::u16string LoadModuleString(UINT id)
{
    switch (id)
    {
    case 1:
        return u"Corvane ImageComposite Control";
    case 2:
        return u"Corvane ImageComposite Control Property Page";
    case 3:
        return u"Corvane TextImage Control";
    case 4:
        return u"Corvane TextImage Control Property Page";
    case 16:
    case 17:
        return u"General";
    default:
        return {};
    }
}
} // namespace pixomer
