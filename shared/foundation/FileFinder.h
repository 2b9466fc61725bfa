// FileFinder: the plain files of a folder that match a wildcard pattern.
#pragma once

#include <QString>

#include <memory>

/// Lists the files of a folder matching "folder/pattern" ("*" and "?", without regard to
/// case), skipping folders, hidden files (names that begin with ".") and special files.
class FileFinder
{
public:
    FileFinder();
    ~FileFinder();
    FileFinder(const FileFinder&) = delete;
    FileFinder& operator=(const FileFinder&) = delete;

    /// Starts a search; the first matching name, or empty when there is none (or the folder
    /// cannot be read).
    QString First(const QString& pattern);
    /// The next matching name; empty at the end or when no search is open.
    QString Next();

private:
    struct Search;
    std::unique_ptr<Search> m_search;
};
