// CTheDocumentZQB: finding the files of graphics by name. Names come from the job file, so
// they are only ever looked up: nothing here writes, moves or deletes a file.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/document/DocumentPaths.h"
#include "plenwick/document/LinkedFileSearch.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/PathFunctions.h"

// The existing file a graphic's name stands for: the name itself when it is an absolute
// path here, else in the "Graphics" search folders ("@+" is the job's title, "@\" the
// job's folder, relative entries lie in the job's folder), the job's folder and the
// folders "<title>#graphics" and "<title>#images" beside the job file. Names are matched
// exactly first, then without regard to case. Names come from the job and are only read.
QString CTheDocumentZQB::FindGraphicFile(const QString& name) const
{
    if (name.isEmpty())
        return {};
    if (IsAbsolutePath(name) && !IsWindowsOnlyPath(name))
    {
        const QString found = FindExistingFileIgnoringCase(name);
        if (!found.isEmpty())
            return found;
    }

    const QString path = GetPathName();
    const bool untitled = path.isEmpty();
    QString folder = untitled ? QString() : FolderOf(path);
    if (!folder.isEmpty())
        ExpandFullPath(folder);
    const QString title = untitled ? QString() : FileTitleOf(path);

    QStringList candidates{FileNameOf(name)};
    if (candidates.front() != name)
        candidates.append(name);

    const QStringList& searchFolders = GetOptions().paths.graphics;
    for (const QString& candidate : candidates)
    {
        for (QString entry : searchFolders)
        {
            if (IsUncServerOnly(entry))
                continue;
            if (entry.contains(QStringLiteral("@+")))
            {
                if (untitled)
                    continue;
                entry.replace(QStringLiteral("@+"), title);
            }
            if (entry.contains(QStringLiteral("@\\")))
            {
                if (untitled)
                    continue;
                entry.replace(QStringLiteral("@\\"), AddTrailingSeparator(folder));
            }
            if (!IsAbsolutePath(entry))
            {
                if (IsDriveRelativePath(entry) || untitled)
                    continue; // an untitled job has no folder to be relative to
                entry = CombinePath(folder, StripDotPrefix(entry));
            }
            const QString found = FindExistingFileIgnoringCase(CombinePath(entry, candidate));
            if (!found.isEmpty())
                return found;
        }
        if (untitled)
            continue;
        for (const QString& place : {folder, CombinePath(folder, title + QStringLiteral("#graphics")),
                                     CombinePath(folder, title + QStringLiteral("#images"))})
        {
            const QString found = FindExistingFileIgnoringCase(CombinePath(place, candidate));
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}
