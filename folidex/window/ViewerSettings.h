// The viewer's settings from its INI file folidex.ini: the folder of the school database with
// the export's images, templates and graphics folders, the school's title and the import aspect
// ratio of captured pictures.
#pragma once

#include <memory>
#include <string>

class wxConfigBase;

struct ViewerSettings
{
    std::string databaseFolder;
    std::string imagesFolder, templatesFolder, graphicsFolder;
    std::string title;
    double importAspectRatio = 0;
};

/// "Database/Path" (required; trailing white space removed, "\" read as "/", a relative path
/// taken from `baseFolder`), "Database/Title" (the database folder's own name when empty) and
/// "Images/ImportAR" (0 unless the whole text is a number). Throws std::runtime_error "Database
/// path missing from <iniPath>!" when the path is missing or empty.
ViewerSettings LoadViewerSettings(const wxConfigBase& config, const std::string& iniPath,
                                  const std::string& baseFolder);

/// The number of a whole text, 0 for anything else (empty, "abc", "1.5x", out of range).
double ParseImportAspectRatio(const std::string& text);

/// The INI file as the viewer reads it: a local file only, backslashes kept as they stand.
std::unique_ptr<wxConfigBase> OpenViewerIni(const std::string& path);

/// The INI file the viewer reads: the argument given on the command line (a folder: its
/// folidex.ini in any spelling; else the file named), or folidex.ini beside the program.
std::string ViewerIniPath(const std::string& argument, const std::string& programFolder);
