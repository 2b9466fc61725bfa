// The case-insensitive search of linked picture files.
#include "plenwick/document/LinkedFileSearch.h"

#include "shared/foundation/PathFunctions.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace
{
// Swaps only the extension: folder and title come from the stored name, so each candidate differs
// from it in nothing else.
QString WithExtension(const QString& name, const char* extension)
{
    return AddTrailingSeparator(FolderOf(name)) + FileTitleOf(name) + QLatin1Char('.') +
           QString::fromLatin1(extension);
}

// No time for an empty path, so a file that was not found stays distinct from one with a time to
// compare.
std::optional<QDateTime> LastModified(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return QFileInfo(ToSystemPath(path)).lastModified();
}
} // namespace

QString FindExistingFileIgnoringCase(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo exact(ToSystemPath(path));
    if (exact.isFile())
        return path;
    const QString name = exact.fileName();
    // A path that ends in a separator has no file name to match.
    if (name.isEmpty())
        return {};
    // Only the file name is matched loosely: the folder must exist as written, and an unknown one
    // lists no entries.
    const QDir folder(exact.absolutePath());
    // Hidden files are left out by QDir unless asked for; folders are not listed, so one of the
    // same name cannot match.
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries)
    {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    }
    return {};
}

QString FindWithOtherPictureExtension(const QString& name, const LinkedFileFinder& find)
{
    if (name.isEmpty())
        return {};
    const QString ownExtension = FileExtensionOf(name);
    for (const char* extension : kPictureExtensions)
    {
        // For "photo.jpg" this leaves PNG and then JPEG to try.
        if (ownExtension.compare(QLatin1String(extension), Qt::CaseInsensitive) == 0)
            continue;
        const QString found = find(WithExtension(name, extension));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString FindNewerPictureExtension(const QString& name, const LinkedFileFinder& find)
{
    std::optional<QDateTime> newest = LastModified(find(name));
    QString best;
    for (const char* extension : kPictureExtensions)
    {
        const QString found = find(WithExtension(name, extension));
        const std::optional<QDateTime> time = LastModified(found);
        // The bar rises with each hit, so the latest file wins and a tie keeps the earlier
        // extension: with the stored file at 10:00 and PNG and JPG both at 10:05, PNG is returned.
        // The stored file, found again under its own extension, cannot beat itself.
        if (time && (!newest || *time > *newest))
        {
            best = found;
            newest = time;
        }
    }
    return best;
}
