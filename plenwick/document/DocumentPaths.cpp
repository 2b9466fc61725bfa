// Tests on path texts of linked pictures and graphic files.
#include "plenwick/document/DocumentPaths.h"

namespace
{
bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}
} // namespace

bool IsAbsolutePath(const QString& path)
{
    // One leading "/" is the absolute form on this system; without it every such path would
    // be joined to the job's folder.
    if (!path.isEmpty() && path.at(0) == QLatin1Char('/'))
        return true;
    if (path.size() < 3)
        return false;
    if (IsSeparator(path.at(0)) && IsSeparator(path.at(1)))
        return true;
    return path.at(1) == QLatin1Char(':') && IsSeparator(path.at(2));
}

bool IsDriveRelativePath(const QString& path)
{
    if (path.size() < 2 || path.at(1) != QLatin1Char(':'))
        return false;
    return path.size() == 2 || !IsSeparator(path.at(2));
}

bool IsUncServerOnly(const QString& path)
{
    if (path.size() < 2 || !IsSeparator(path.at(0)) || !IsSeparator(path.at(1)))
        return false;
    if (path.size() == 2 || IsSeparator(path.at(2)))
        return true;
    for (int i = 3; i < path.size(); ++i)
    {
        if (IsSeparator(path.at(i)))
            return i + 1 < path.size() && IsSeparator(path.at(i + 1));
    }
    return true;
}

QString StripDotPrefix(const QString& path)
{
    if (path.isEmpty() || path.at(0) != QLatin1Char('.'))
        return path;
    if (path.size() > 1 && !IsSeparator(path.at(1)))
        return path; // "..\x" and ".name" are names of their own
    int end = 1;
    while (end < path.size() && IsSeparator(path.at(end)))
        ++end;
    return path.mid(end);
}

bool IsWindowsOnlyPath(const QString& path)
{
    const bool drive = path.size() >= 2 && path.at(0).isLetter() && path.at(0).unicode() < 128 &&
                       path.at(1) == QLatin1Char(':');
    return drive || (path.size() > 1 && IsSeparator(path.at(0)) && IsSeparator(path.at(1)));
}
