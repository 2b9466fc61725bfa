// Path splitting and joining over both separators, and folder creation.
#include "shared/foundation/PathFunctions.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Splits, joins and creates paths by working on their text, with both slashes counted as
// separators. The splitting functions search backwards with LastSeparator and cut around the index
// it returns; its -1 for "none" makes index + 1 the start of the text. CreateDirectoryPath skips
// the root and hands MakeFolder one longer prefix after another. Paths reach the system through
// ToSystemPath, so callers may pass either separator.
bool IsSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

bool IsSeparatorOrColon(QChar c)
{
    return IsSeparator(c) || c == QLatin1Char(':');
}

// Position of the last "\", "/" or ":" before `end`, or -1.
int LastSeparator(const QString& path, int end)
{
    for (int i = end - 1; i >= 0; --i)
        if (IsSeparatorOrColon(path[i]))
            return i;
    return -1;
}

bool MakeFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(ToSystemPath(folder));
    if (::access(native.constData(), F_OK) == 0)
        return true;
    // EEXIST counts as success because another process can make the folder between the access test
    // and this call.
    return ::mkdir(native.constData(), 0777) == 0 || errno == EEXIST;
}
} // namespace

QString ToSystemPath(const QString& path)
{
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

QString ProgramFolder()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating NUL, so the count n alone bounds the name.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return QString();
    const QString path = QFile::decodeName(QByteArray(buffer, static_cast<int>(n)));
    int at = path.lastIndexOf(QLatin1Char('/'));
    if (at < 0)
        return QString();
    return at == 0 ? QStringLiteral("/") : path.left(at);
}

QString FolderOf(const QString& path)
{
    // The search includes the last character, so "a/b/" gives "a/b".
    int at = LastSeparator(path, path.size());
    if (at > 0)
        return path.left(at);
    if (at == 0 && path[0] == QLatin1Char('/'))
        return QStringLiteral("/"); // the root of a Linux path
    return QString();
}

QString FileNameOf(const QString& path)
{
    // The search starts before the last character, so "a/b/" gives "b/" and not an empty name.
    int at = LastSeparator(path, path.size() - 1);
    return at < 0 ? path : path.mid(at + 1);
}

QString FileTitleOf(const QString& path)
{
    int start = LastSeparator(path, path.size()) + 1;
    int dot = path.lastIndexOf(QLatin1Char('.'));
    // The last dot may belong to a folder: in "a.b/c" it is at 1 and the name starts at 4, so the
    // title is "c". "x.tar.gz" loses only ".gz".
    if (dot <= start)
        return path.mid(start); // no dot in the name, or the name begins with its only dot
    return path.mid(start, dot - start);
}

QString FileExtensionOf(const QString& path)
{
    int start = LastSeparator(path, path.size()) + 1;
    int dot = path.lastIndexOf(QLatin1Char('.'));
    // Unlike in FileTitleOf, a dot at the very start of the name counts here: ".abc" has the
    // extension "abc".
    if (dot < start)
        return QString();
    return path.mid(dot + 1);
}

QString AddTrailingSeparator(const QString& path)
{
    if (path.isEmpty() || IsSeparator(path.back()))
        return path;
    return path + QLatin1Char('/');
}

QString RemoveTrailingSeparator(const QString& path)
{
    if (!path.isEmpty() && IsSeparator(path.back()))
        return path.left(path.size() - 1);
    return path;
}

QString CombinePath(const QString& first, const QString& second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    const bool firstEnds = IsSeparatorOrColon(first.back());
    const bool secondStarts = IsSeparator(second.front());
    // One of the two separators at the seam is dropped: "a/" and "/b" give "a/b".
    if (firstEnds && secondStarts)
        return first + second.mid(1);
    if (firstEnds || secondStarts)
        return first + second;
    return first + QLatin1Char('/') + second;
}

bool ExpandFullPath(QString& path)
{
    if (path.isEmpty())
        return false;
    // Backslashes are turned first, since Qt takes them as ordinary characters on Linux. With "/w"
    // as current folder, "sub\..\x" becomes "/w/x".
    path = QDir::cleanPath(QDir::current().absoluteFilePath(ToSystemPath(path)));
    return true;
}

QString MakeValidFileName(const QString& name)
{
    QString result = name;
    for (QChar& c : result)
        if (QStringLiteral("\"\\/:|><?*").contains(c))
            c = QLatin1Char('_');
    return result;
}

bool CreateDirectoryPath(const QString& path)
{
    int i = 0;
    const int n = path.size();
    // Sets i past the part that cannot be created. The double separator must be tested before the
    // single one, which would match it too.
    if (n >= 3 && path[1] == QLatin1Char(':') && IsSeparator(path[2]))
    {
        i = 3; // "X:\": a drive root
    }
    else if (n >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
    {
        // "\\server\share": skip up to the separator after the server name.
        int j = 2;
        while (j < n && !IsSeparator(path[j]))
            ++j;
        if (j >= n)
            return false;
        i = j + 1;
    }
    else if (n >= 1 && IsSeparator(path[0]))
    {
        i = 1; // the Linux root
    }
    while (i < n)
    {
        int j = i;
        while (j < n && !IsSeparator(path[j]))
            ++j;
        // "a/b" asks for "a/", then "a/b", so parents come first. A doubled separator only asks
        // again for a folder that exists. After a failure the folders already made stay.
        if (!MakeFolder(path.left(j < n ? j + 1 : j)))
            return false;
        i = j + 1;
    }
    return true;
}
