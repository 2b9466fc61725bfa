// Folder enumeration with wildcard matching over opendir and fnmatch.
#include "shared/foundation/FileFinder.h"

#include "shared/foundation/PathFunctions.h"

#include <QFile>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

// Holds an open folder stream with the folder and pattern split from the search text. First
// replaces the former search and hands over to Next, which reads on from where the stream stands
// until an entry passes all filters.
struct FileFinder::Search
{
    DIR* dir = nullptr;
    QByteArray folder;
    QByteArray pattern;
    ~Search()
    {
        if (dir)
            closedir(dir);
    }
};

FileFinder::FileFinder() = default;

FileFinder::~FileFinder() = default;

QString FileFinder::First(const QString& pattern)
{
    m_search.reset();
    const QString path = ToSystemPath(pattern);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    auto search = std::make_unique<Search>();
    search->folder = QFile::encodeName(slash < 0    ? QStringLiteral(".")
                                       : slash == 0 ? QStringLiteral("/")
                                                    : path.left(slash));
    search->pattern = QFile::encodeName(path.mid(slash + 1));
    search->dir = opendir(search->folder.constData());
    if (!search->dir)
        return QString();
    m_search = std::move(search);
    return Next();
}

QString FileFinder::Next()
{
    if (!m_search)
        return QString();
    while (dirent* entry = readdir(m_search->dir))
    {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue; // hidden, and the "." and ".." entries
        if (fnmatch(m_search->pattern.constData(), name, FNM_CASEFOLD | FNM_PERIOD) != 0)
            continue;
        struct stat info;
        const QByteArray full = m_search->folder + '/' + name;
        // stat follows symbolic links, so a link to a plain file is listed, while a broken link is
        // skipped.
        if (stat(full.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        return QFile::decodeName(name);
    }
    return QString();
}
