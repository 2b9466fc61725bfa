// CMyRecentFileList: the four most recently used files of a program, in the profile section
// "Recent File List" ("File1" .. "File4") of the program's settings. References that name no
// file (the main program's database jobs, "SQL:...") are kept as they are.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <utility>

class CMyRecentFileList
{
public:
    static constexpr int Size = 4;

    /// The list of the program whose settings are `application` ("Plenwick"); `isReference`
    /// tells the entries that name no file (none without it).
    explicit CMyRecentFileList(std::u16string application,
                               std::function<bool(const QString&)> isReference = {})
        : m_application(std::move(application)), m_isReference(std::move(isReference))
    {
    }

    /// Puts `name` at the top. A file's path is made absolute first and moved up when it is
    /// listed already (the same file name: Linux names differ in case). A reference goes in
    /// unchanged; the first equal entry (case-sensitive) among the first three is moved up, else
    /// the last entry drops out.
    void Add(const QString& name);
    /// Takes an entry out (one that did not open).
    void Remove(const QString& name) { m_entries.removeAll(name); }
    /// Reads the list ("File%d"; empty entries are not kept).
    void ReadList();
    /// Writes the list; the values of entries that are gone are deleted.
    void WriteList() const;

    const QStringList& Entries() const { return m_entries; }

private:
    std::u16string m_application;
    std::function<bool(const QString&)> m_isReference;
    QStringList m_entries;
};
