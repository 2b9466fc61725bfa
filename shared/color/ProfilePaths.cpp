// Profile folders and paths.
#include "shared/color/ProfilePaths.h"

#include "shared/color/Icc.h"

#include "platform/icm/ColorProfiles.h"
#include "platform/win/Files.h"
#include "platform/win/HResult.h"
#include "platform/win/LastError.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace
{
bool IsSep(char16_t c)
{
    return c == u'\\' || c == u'/';
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

int Invalid()
{
    SetLastError(ERROR_INVALID_NAME);
    return 0;
}

// The comparison ignores ASCII case, so "A.ICC" passes as well. The cast to unsigned char matters
// because tolower is undefined for negative values.
bool HasProfileExtension(const std::filesystem::path& p)
{
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".icc" || ext == ".icm";
}

// The header's data colour space is 'RGB ' (and the signature is there).
bool IsRgbProfile(const std::filesystem::path& p)
{
    // Reads just the 128 header bytes; a file that cannot be opened or is shorter counts as no RGB
    // profile.
    iccFileReader reader;
    if (!reader.open(FromNativePath(p.string())))
        return false;
    uint8_t header[128];
    const uint8_t* h = header;
    if (reader.read(0, h, 128) != jvx::iccOk)
        return false;
    auto be32 = [h](int at)
    { return uint32_t(h[at]) << 24 | uint32_t(h[at + 1]) << 16 | uint32_t(h[at + 2]) << 8 | h[at + 3]; };
    return be32(36) == IccSig("acsp") && be32(16) == IccSig("RGB ");
}

void Scan(const std::filesystem::path& folder, int depth, std::set<std::filesystem::path>& visited,
          std::vector<std::u16string>& out)
{
    std::error_code ec;
    // The canonical path resolves symbolic links, so the visited set recognises a folder reached
    // by two routes and ends link loops. A folder that does not exist fails here and is passed
    // over.
    const std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
    // The starting folder has depth 0, so sub-folders are scanned down to four levels below it.
    if (ec || !visited.insert(canonical).second || depth > 4)
        return;
    std::vector<std::filesystem::path> files, folders;
    // The error_code forms do not throw; an error during the walk ends the loop, and the entries
    // gathered so far are still used.
    for (std::filesystem::directory_iterator it(canonical, ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code typeError;
        if (it->is_directory(typeError))
            folders.push_back(it->path());
        else if (it->is_regular_file(typeError) && HasProfileExtension(it->path()))
            files.push_back(it->path());
    }
    // Directory iteration has no defined order, so sorting makes the result repeatable. A folder's
    // own files come before those of its sub-folders.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const auto& f : files)
        if (IsRgbProfile(f))
            out.push_back(FromNativePath(f.string()));
    for (const auto& f : folders)
        Scan(f, depth + 1, visited, out);
}
} // namespace

bool GetColorDirectory(std::u16string& folder)
{
    const std::vector<std::u16string> folders = GetColorDirectories();
    if (folders.empty())
    {
        folder.clear();
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    folder = folders.front();
    return true;
}

bool EnumRgbColorProfiles(std::vector<std::u16string>& paths)
{
    paths.clear();
    const std::vector<std::u16string> folders = GetColorProfileFolders();
    if (folders.empty())
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // One set serves all the starting folders, so a folder nested in or linked from another is not
    // listed twice.
    std::set<std::filesystem::path> visited;
    for (const std::u16string& folder : folders)
        Scan(ToNativePath(folder), 0, visited, paths);
    return true;
}

int NormalizeProfilePath(std::u16string& path, bool fixSeparators, bool trimTrailing)
{
    if (path.empty())
        return 1;
    bool absolute = false, unc = false;
    // Only a leading backslash starts a UNC path; "//server/a" falls to the next branch as a plain
    // absolute path, and its double slash is collapsed if separators are fixed.
    if (path.size() >= 2 && path[0] == u'\\' && IsSep(path[1]))
    {
        if (path.size() < 5 || IsSep(path[2]))
            return Invalid();
        if (path[2] == u'?')
        {
            if (!IsSep(path[3]))
                return Invalid();
            return -1; // "\\?\": taken as it stands
        }
        absolute = unc = true;
    }
    else if (path[0] == u'/')
        absolute = true;
    else if (path[0] == u':' || path[0] == u'\\')
        return Invalid();
    else if (path.size() >= 2 && path[1] == u':')
    {
        // "C:\a" is absolute, while "C:", "C:a" and "1:\a" are refused.
        if (!IsAsciiLetter(path[0]) || path.size() <= 2 || !IsSep(path[2]))
            return Invalid();
        absolute = true;
    }

    if (fixSeparators)
    {
        std::u16string fixed;
        fixed.reserve(path.size());
        for (char16_t c : path)
        {
            const char16_t s = c == u'\\' ? u'/' : c;
            if (s == u'/' && !fixed.empty() && fixed.back() == u'/')
                continue;
            fixed.push_back(s);
        }
        // The loop has collapsed the two leading separators into one, so one is put back:
        // "\\srv\\a" becomes "/srv/a" and then "//srv/a".
        if (unc)
            fixed.insert(fixed.begin(), u'/');
        path = std::move(fixed);
    }
    if (trimTrailing)
    {
        // The size test keeps a lone "/" from being trimmed to an empty path, which would read as
        // relative.
        while (path.size() > 1 && IsSep(path.back()))
            path.pop_back();
    }
    return absolute ? -1 : 1;
}

bool MakeProfilePathRelative(std::u16string& path)
{
    std::u16string folder;
    if (!GetColorDirectory(folder))
        return false;
    // Folder and path get the same tidying, because the prefix test below compares them character
    // by character.
    NormalizeProfilePath(folder, true, true);
    // Works on a copy, so an invalid or relative path goes back to the caller unchanged.
    std::u16string tidy = path;
    const int kind = NormalizeProfilePath(tidy, true, true);
    if (kind == 0)
    {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    if (kind == 1)
        return true;
    // Set first as the result for paths outside the folder. With folder "/d/icc",
    // "/d/icc//sub/a.icc" becomes "sub/a.icc", while "/d/icc" itself stays absolute because no
    // name would remain.
    path = tidy;
    // The folder must be followed by a separator: ".../iccx/a.icc" is not inside ".../icc".
    if (tidy.size() > folder.size() + 1 && tidy.compare(0, folder.size(), folder) == 0 &&
        tidy[folder.size()] == u'/')
        path = tidy.substr(folder.size() + 1);
    return true;
}
