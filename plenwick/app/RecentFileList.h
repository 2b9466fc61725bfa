// CMyRecentFileList: the four most recently used jobs, in the profile section "Recent File List"
// ("File1" .. "File4"). Database job references ("SQL:...") are kept as they are.
#pragma once

#include <QString>
#include <QStringList>

class CMyRecentFileList
{
public:
    static constexpr int Size = 4;

    /// Puts `name` at the top. A job file's path is made absolute first and moved up when it is
    /// listed already (the same file name: Linux names differ in case). A database job reference
    /// goes in unchanged; the first equal entry (case-sensitive) among the first three is moved
    /// up, else the last entry drops out.
    void Add(const QString& name);
    /// Takes an entry out (one that did not open).
    void Remove(const QString& name) { m_entries.removeAll(name); }
    /// Reads the list ("File%d"; empty entries are not kept).
    void ReadList();
    /// Writes the list; the values of entries that are gone are deleted.
    void WriteList() const;

    const QStringList& Entries() const { return m_entries; }

private:
    QStringList m_entries;
};
