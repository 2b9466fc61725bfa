// CTheDocumentZQB: finding the files of linked pictures. Names come from the job file, so they
// are only ever looked up: nothing here writes, moves or deletes a file.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/document/LinkedFileSearch.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/PathFunctions.h"

#include <QDir>
#include <QFileInfo>

namespace
{
bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool HasDriveLetter(const QString& path)
{
    return path.size() >= 2 && path.at(0).isLetter() && path.at(0).unicode() < 128 &&
           path.at(1) == QLatin1Char(':');
}

// Absolute: a leading separator (a Linux path, or two for a server share) or a drive letter
// with a separator.
bool IsAbsolutePath(const QString& path)
{
    if (!path.isEmpty() && IsSeparator(path.at(0)))
        return true;
    return HasDriveLetter(path) && path.size() >= 3 && IsSeparator(path.at(2));
}

// "C:folder": relative to the current folder of a drive, which has no meaning here.
bool IsDriveRelativePath(const QString& path)
{
    return HasDriveLetter(path) && (path.size() == 2 || !IsSeparator(path.at(2)));
}

// "\\server" or "\\server\" without a share.
bool IsUncServerOnly(const QString& path)
{
    if (path.size() < 3 || !IsSeparator(path.at(0)) || !IsSeparator(path.at(1)))
        return false;
    const QString rest = RemoveTrailingSeparator(path.mid(2));
    return !rest.isEmpty() && !rest.contains(QLatin1Char('/')) && !rest.contains(QLatin1Char('\\'));
}

QString StripDotPrefix(const QString& path)
{
    if (path.size() >= 2 && path.at(0) == QLatin1Char('.') && IsSeparator(path.at(1)))
        return path.mid(2);
    return path;
}

} // namespace

QString CTheDocumentZQB::ResolveLinkedImagePath(const QString& name) const
{
    if (name.isEmpty())
        return {};
    if (IsAbsolutePath(name) && !HasDriveLetter(name) && !(name.size() > 1 && IsSeparator(name.at(1))))
    {
        // Only a path of this system can exist here; Windows paths go on to the search.
        const QString found = FindExistingFileIgnoringCase(name);
        if (!found.isEmpty())
            return found;
    }
    const QString fileName = FileNameOf(name);
    const QString title = m_path.isEmpty() ? QString() : FileTitleOf(m_path);
    QString folder = m_path.isEmpty() ? QString() : FolderOf(m_path);
    if (!folder.isEmpty())
        ExpandFullPath(folder);

    for (QString entry : GetOptions().paths.images)
    {
        if (IsUncServerOnly(entry))
            continue;
        entry.replace(QStringLiteral("@+"), title);
        if (!IsAbsolutePath(entry))
        {
            if (IsDriveRelativePath(entry) || folder.isEmpty())
                continue; // an untitled job has no folder to be relative to
            entry = CombinePath(folder, StripDotPrefix(entry));
        }
        const QString found = FindExistingFileIgnoringCase(CombinePath(entry, fileName));
        if (!found.isEmpty())
            return found;
    }
    if (folder.isEmpty())
        return {};
    QString found = FindExistingFileIgnoringCase(CombinePath(folder, fileName));
    if (!found.isEmpty())
        return found;
    return FindExistingFileIgnoringCase(CombinePath(folder, title) + QStringLiteral("#images/") + fileName);
}

QString CTheDocumentZQB::ResolveLinkedImageAnyExtension(const QString& name) const
{
    const QString found = ResolveLinkedImagePath(name);
    if (!found.isEmpty() || name.isEmpty())
        return found;
    return FindWithOtherPictureExtension(name, [this](const QString& candidate)
                                         { return ResolveLinkedImagePath(candidate); });
}
