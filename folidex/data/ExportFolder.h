// The files and folders of a school export as the viewer finds them: the export writes
// "images", "graphics" and "templates" in lower case, exports made on Windows may spell them
// "Images" or "SCHOOL.DB"; the exact name wins, another spelling is found when it is missing.
#pragma once

#include <string>

struct ExportFolder
{
    std::string databaseFolder;
    /// "school.db" in the folder (the exact name, else another spelling of it).
    std::string databasePath;
    std::string imagesDir, templatesDir, graphicsDir;
};

/// The export's files below `databaseFolder` (made absolute against the current folder).
ExportFolder FindExportFolder(const std::string& databaseFolder);
