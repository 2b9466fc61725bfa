/*
 * Locates the parts of an export: the folder is made absolute first, because all four lookups that
 * ignore case start from that result and not from the argument.
 */
#include "folidex/data/ExportFolder.h"

#include "folidex/data/TempFile.h"

ExportFolder FindExportFolder(const std::string& databaseFolder)
{
    ExportFolder folder;
    folder.databaseFolder = AbsolutePath(databaseFolder);
    folder.databasePath = ResolveIgnoringCase(folder.databaseFolder, "school.db");
    folder.imagesDir = ResolveIgnoringCase(folder.databaseFolder, "images");
    folder.templatesDir = ResolveIgnoringCase(folder.databaseFolder, "templates");
    folder.graphicsDir = ResolveIgnoringCase(folder.databaseFolder, "graphics");
    return folder;
}
