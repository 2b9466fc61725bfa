// Colour-management settings and the ICC folders.
#include "platform/icm/ColorProfiles.h"

#include "platform/win/Files.h"
#include "platform/win/HResult.h"
#include "platform/win/LastError.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace
{
// Works out, on each call, where ICC profiles may live from the XDG variables and the home folder,
// and completes profile names against that list. GetColorDirectories builds the ordered list, and
// both GetColorProfileFolders and ResolveColorProfilePath start from it, so a change in its order
// changes which file a name resolves to. No folder is cached, so a changed environment variable
// counts from the next call; the settings object is the one piece of shared state.
std::u16string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? FromNativePath(value) : std::u16string();
}

bool IsAbsolute(const std::u16string& path)
{
    return !path.empty() && path.front() == u'/';
}

std::u16string HomeFolder()
{
    // An empty HOME counts as unset; the password entry of the effective user is asked next, and
    // an empty result means that no home is known.
    std::u16string home = Environment("HOME");
    if (!home.empty())
        return home;
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir)
        return FromNativePath(entry->pw_dir);
    return {};
}

std::u16string WithoutTrailingSlash(std::u16string path)
{
    // The size check keeps the root "/" whole; "/usr/share//" becomes "/usr/share".
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    return path;
}

bool FileExists(const std::u16string& path)
{
    struct stat info
    {
    };
    // stat follows symbolic links, so a link to a regular file counts, while a folder named like a
    // profile does not.
    return ::stat(ToNativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

ColorManagementSettings& GetColorManagementSettings()
{
    static ColorManagementSettings settings;
    return settings;
}

std::vector<std::u16string> GetColorDirectories()
{
    std::vector<std::u16string> folders;
    std::u16string dataHome = Environment("XDG_DATA_HOME");
    if (!IsAbsolute(dataHome))
    {
        const std::u16string home = HomeFolder();
        dataHome = home.empty() ? std::u16string() : WithoutTrailingSlash(home) + u"/.local/share";
    }
    if (!dataHome.empty())
        folders.push_back(WithoutTrailingSlash(dataHome) + u"/icc");

    std::u16string dataDirs = Environment("XDG_DATA_DIRS");
    if (dataDirs.empty())
        dataDirs = u"/usr/local/share:/usr/share";
    size_t start = 0;
    // The bound includes size() so that a trailing colon ends in one last empty entry, which
    // IsAbsolute drops. "/a::/b/" yields "/a/icc" and "/b/icc".
    while (start <= dataDirs.size())
    {
        const size_t end = dataDirs.find(u':', start);
        const std::u16string entry =
            dataDirs.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (IsAbsolute(entry))
            folders.push_back(WithoutTrailingSlash(entry) + u"/icc");
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return folders;
}

std::vector<std::u16string> GetColorProfileFolders()
{
    std::vector<std::u16string> folders;
    auto add = [&folders](const std::u16string& folder)
    {
        for (const std::u16string& f : folders)
            if (f == folder)
                return;
        folders.push_back(folder);
    };
    const std::vector<std::u16string> icc = GetColorDirectories();
    if (!icc.empty())
        add(icc.front());
    const std::u16string home = HomeFolder();
    if (!home.empty())
        add(WithoutTrailingSlash(home) + u"/.color/icc");
    for (size_t i = 1; i < icc.size(); ++i)
    {
        const std::u16string& folder = icc[i]; // ".../icc"
        // Cuts the four characters of "/icc", so "/usr/share/icc" gives "/usr/share/color/icc".
        // This relies on the suffix that GetColorDirectories appends.
        add(folder.substr(0, folder.size() - 4) + u"/color/icc");
        add(folder);
    }
    return folders;
}

bool ResolveColorProfilePath(std::u16string& profile)
{
    if (profile.empty())
    {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    const std::u16string path = ToSlashPath(profile);
    if (IsAbsolute(path))
    {
        profile = path;
        return true;
    }
    // A relative name ("x.icc", or "sub/x.icc" as shortened for a file in a sub-folder) is
    // taken from the colour folders.
    const std::vector<std::u16string> folders = GetColorDirectories();
    for (const std::u16string& folder : folders)
    {
        if (FileExists(folder + u'/' + path))
        {
            profile = folder + u'/' + path;
            return true;
        }
    }
    if (FileExists(path))
    {
        profile = path;
        return true;
    }
    // Still answers true, so success does not mean that the file exists. With no folders at all
    // the caller's text stays as it was passed.
    if (!folders.empty())
        profile = folders.front() + u'/' + path;
    return true;
}
