/*
 * Holds the entries newest first in memory; only ReadList and WriteList touch the registry, so a
 * change outlives the program only once the list is written.
 */
#include "shared/shell/RecentFileList.h"

#include "platform/win/RegistryStore.h"

#include <QFileInfo>

namespace
{
constexpr char16_t kSection[] = u"Recent File List";

std::u16string EntryName(int i)
{
    return QStringLiteral("File%1").arg(i + 1).toStdU16String();
}
} // namespace

void CMyRecentFileList::Add(const QString& name)
{
    if (name.isEmpty())
        return;
    if (!m_isReference || !m_isReference(name))
    {
        const QString path = QFileInfo(name).absoluteFilePath();
        m_entries.removeAll(path);
        m_entries.prepend(path);
        while (m_entries.size() > Size)
            m_entries.removeLast();
        return;
    }
    // Filled up to four so that the shift below can index each slot; trailing blanks come off
    // again at the end.
    while (m_entries.size() < Size)
        m_entries.append(QString());
    // The last slot serves a new name: with A, B, C, D, adding C stops at i = 2 and gives C, A, B,
    // D, while E keeps i = 3 and gives E, A, B, C.
    int i = Size - 1;
    for (int k = 0; k < Size - 1; ++k)
        if (m_entries[k] == name)
        {
            i = k;
            break;
        }
    for (int k = i; k > 0; --k)
        m_entries[k] = m_entries[k - 1];
    m_entries[0] = name;
    while (!m_entries.isEmpty() && m_entries.last().isEmpty())
        m_entries.removeLast();
}

void CMyRecentFileList::ReadList()
{
    m_entries.clear();
    for (int i = 0; i < Size; ++i)
    {
        const QString entry = QString::fromStdU16String(
            RegistryStore::ForApplication(m_application).GetProfileString(kSection, EntryName(i)));
        if (!entry.isEmpty())
            m_entries.append(entry);
    }
}

void CMyRecentFileList::WriteList() const
{
    RegistryStore& profile = RegistryStore::ForApplication(m_application);
    // Goes over all four slots, so that a list grown shorter leaves no old value for ReadList.
    for (int i = 0; i < Size; ++i)
    {
        if (i < m_entries.size() && !m_entries[i].isEmpty())
            profile.WriteProfileString(kSection, EntryName(i), m_entries[i].toStdU16String());
        else
            profile.DeleteValue(QStringLiteral("Recent File List").toStdU16String(), EntryName(i));
    }
}
