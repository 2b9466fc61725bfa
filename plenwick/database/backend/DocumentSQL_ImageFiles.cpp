// The search for the files of a database job's linked images: a stored path that exists on this
// system, else its file name in the job's image folders, matched without regard to case; paths
// written by Windows clients ("\" and drive letters) fall through to the folders by their file
// names. Files are only looked at, never opened, moved or deleted.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/document/DocumentPaths.h"
#include "plenwick/document/LinkedFileSearch.h"
#include "shared/foundation/PathFunctions.h"

namespace
{
// A path of this system: one leading "/" (drive letters and server shares cannot exist here).
bool IsLocalAbsolutePath(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) && !path.startsWith(QStringLiteral("//"));
}
} // namespace

QString CTheDocumentSQL::FindImageFile(const QString& path) const
{
    if (path.isEmpty())
        return {};
    if (IsLocalAbsolutePath(path))
    {
        const QString found = FindExistingFileIgnoringCase(path);
        if (!found.isEmpty())
            return found;
    }
    const QString name = FileNameOf(path);
    if (name.isEmpty())
        return {};
    for (const QString& folder : m_imagePaths)
    {
        if (!IsAbsolutePath(folder) || IsUncServerOnly(folder))
            continue;
        const QString found = FindExistingFileIgnoringCase(CombinePath(folder, name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString CTheDocumentSQL::FindRenamedImageFile(const QString& path) const
{
    const QString found = FindImageFile(path);
    if (!found.isEmpty() || path.isEmpty())
        return found;
    return FindWithOtherPictureExtension(path, [this](const QString& candidate)
                                         { return FindImageFile(candidate); });
}
