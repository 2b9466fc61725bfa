/*
 * Finds and opens the ini file and turns its entries into settings with absolute folders.
 * ViewerIniPath gives the path, OpenViewerIni the configuration, and LoadViewerSettings reads it.
 * Only a missing database path is an error; a missing title or aspect ratio gets a default.
 */
#include "folidex/window/ViewerSettings.h"

#include "folidex/data/TempFile.h"
#include "folidex/data/Variant.h"

#include <wx/confbase.h>
#include <wx/fileconf.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace
{
std::string ReadText(const wxConfigBase& config, const char* key)
{
    wxString value;
    // A missing key and an empty value both come back as an empty string, so callers treat them
    // alike.
    if (!config.Read(wxString::FromUTF8(key), &value))
        return std::string();
    return value.ToStdString(wxConvUTF8);
}

std::string LastFolderName(const std::string& folder)
{
    std::filesystem::path path(folder);
    // A trailing slash leaves an empty last part: "/data/School/" is first cut to "/data/School",
    // which gives "School". The root is its own parent, so without the last test "/" would loop
    // forever.
    while (!path.empty() && path.filename().empty() && path.has_relative_path())
        path = path.parent_path();
    return path.filename().string();
}

std::string SubFolder(const std::string& folder, const char* name)
{
    return ResolveIgnoringCase(folder, name);
}
} // namespace

double ParseImportAspectRatio(const std::string& text)
{
    if (text.empty())
        return 0;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text has to be a number: "0.8" gives 0.8, while "4:3" stops at the colon and gives
    // 0, as do overflow, "inf" and "nan".
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value))
        return 0;
    return value;
}

ViewerSettings LoadViewerSettings(const wxConfigBase& config, const std::string& iniPath,
                                  const std::string& baseFolder)
{
    ViewerSettings settings;
    std::string path = ReadText(config, "Database/Path");
    // Only trailing blanks are cut, and a path made of blanks alone counts as missing.
    while (!path.empty() && std::isspace(static_cast<unsigned char>(path.back())))
        path.pop_back();
    if (path.empty())
    {
        std::vector<char> text(2048);
        std::snprintf(text.data(), text.size(), Translate("Database path missing from %s!").c_str(),
                      iniPath.c_str());
        throw std::runtime_error(text.data());
    }
    // Exports made on Windows may write the path with backslashes.
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::filesystem::path folder(path);
    // A relative path counts from `baseFolder`, not from the directory the program was started in.
    if (folder.is_relative())
        folder = std::filesystem::path(baseFolder) / folder;
    settings.databaseFolder = AbsolutePath(folder.string());
    settings.title = ReadText(config, "Database/Title");
    // Needs databaseFolder to be set already, since its last part becomes the title.
    if (settings.title.empty())
        settings.title = LastFolderName(settings.databaseFolder);
    settings.imagesFolder = SubFolder(settings.databaseFolder, "images");
    settings.templatesFolder = SubFolder(settings.databaseFolder, "templates");
    settings.graphicsFolder = SubFolder(settings.databaseFolder, "graphics");
    settings.importAspectRatio = ParseImportAspectRatio(ReadText(config, "Images/ImportAR"));
    return settings;
}

std::string ViewerIniPath(const std::string& argument, const std::string& programFolder)
{
    if (argument.empty())
        return ResolveIgnoringCase(AbsolutePath(programFolder), "folidex.ini");
    const std::string given = AbsolutePath(argument);
    std::error_code error;
    // A path that does not exist is no directory either and raises no error here, so it is
    // returned as the ini file itself.
    if (std::filesystem::is_directory(given, error))
        return ResolveIgnoringCase(given, "folidex.ini");
    return given;
}

std::unique_ptr<wxConfigBase> OpenViewerIni(const std::string& path)
{
    // Without the no-escape flag, backslashes in values would be read as escapes, and the "\n" in
    // a path like "C:\new" would become a line break.
    return std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxString::FromUTF8(path),
                                          wxEmptyString,
                                          wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_NO_ESCAPE_CHARACTERS);
}
