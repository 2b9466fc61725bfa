// ItemRelationships: the relationships of subjects to folders and their archive record.
#include "plenwick/document/ItemRelationships.h"

#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentErrorsInternal.h"

namespace
{
// Keeps the links between subjects and folders in two maps, one from folder to subject to text and
// one from subject to its folders, so that both directions can be looked up directly. Set and
// Remove change single links and update both maps together; the bulk removals and Read go through
// them. Only the folder map is written to the archive, since reading it back through Set rebuilds
// the other.
constexpr const char* kSource = "ItemRelationships";
} // namespace

void ItemRelationships::Set(const ObjectID& subject, const ObjectID& folder,
                            const std::optional<QString>& text)
{
    // The lookup creates the folder's entry when it is missing; the subject added below then keeps
    // it from staying empty.
    SubjectTexts& subjects = m_byFolder[folder];
    const auto it = subjects.find(subject);
    if (it != subjects.end())
    {
        // No text and an empty text differ here: for a link holding "a", no text leaves "a" and an
        // empty one clears it.
        if (text)
            it->second = *text;
        return;
    }
    subjects.emplace(subject, text.value_or(QString()));
    // This is reached only for a new pair, so the multimap holds one link per pair. Equal keys
    // keep their insertion order, which gives GetSubjectFolders its order.
    m_bySubject.emplace(subject, folder);
}

bool ItemRelationships::HasRelationship(const ObjectID& subject, const ObjectID& folder) const
{
    const auto it = m_byFolder.find(folder);
    return it != m_byFolder.end() && it->second.count(subject) != 0;
}

QString ItemRelationships::GetRelationship(const ObjectID& subject, const ObjectID& folder) const
{
    const auto it = m_byFolder.find(folder);
    if (it == m_byFolder.end())
        doc_errors::ThrowInvalidArg(kSource, 68);
    const auto entry = it->second.find(subject);
    if (entry == it->second.end())
        doc_errors::ThrowInvalidArg(kSource, 73);
    return entry->second;
}

void ItemRelationships::Remove(const ObjectID& subject, const ObjectID& folder)
{
    const auto it = m_byFolder.find(folder);
    if (it == m_byFolder.end() || it->second.erase(subject) == 0)
        return;
    // A folder without subjects must go, or GetFolders would still list it and Write would store
    // it with a count of 0.
    if (it->second.empty())
        m_byFolder.erase(it);
    const auto [first, last] = m_bySubject.equal_range(subject);
    for (auto link = first; link != last; ++link)
    {
        if (link->second == folder)
        {
            // Erasing invalidates `link`, so the loop has to stop here; it also may, as a pair has
            // only one link.
            m_bySubject.erase(link);
            break;
        }
    }
}

ObjectIDList ItemRelationships::GetFolderSubjects(const ObjectID& folder) const
{
    ObjectIDList subjects;
    if (const auto it = m_byFolder.find(folder); it != m_byFolder.end())
        for (const auto& entry : it->second)
            subjects.append(entry.first);
    return subjects;
}

ObjectIDList ItemRelationships::GetSubjectFolders(const ObjectID& subject) const
{
    ObjectIDList folders;
    const auto [first, last] = m_bySubject.equal_range(subject);
    for (auto link = first; link != last; ++link)
        folders.append(link->second);
    return folders;
}

void ItemRelationships::RemoveFolder(const ObjectID& folder)
{
    // The loop runs over a copied list because Remove erases from the very map the subjects come
    // from.
    for (const ObjectID& subject : GetFolderSubjects(folder))
        Remove(subject, folder);
}

void ItemRelationships::RemoveSubject(const ObjectID& subject)
{
    for (const ObjectID& folder : GetSubjectFolders(subject))
        Remove(subject, folder);
}

void ItemRelationships::Clear()
{
    m_byFolder.clear();
    m_bySubject.clear();
}

void ItemRelationships::Read(Archive& ar)
{
    doc_archive::ReadKnownSchema(ar, kSource, 195);
    // The schema has been accepted by now, so an unknown one leaves the old relationships in
    // place.
    Clear();
    const int32_t folders = doc_archive::ReadInt32(ar);
    for (int32_t f = 0; f < folders; ++f)
    {
        ObjectID folder;
        ObjectID::Read(ar, folder);
        const int32_t count = doc_archive::ReadInt32(ar);
        for (int32_t i = 0; i < count; ++i)
        {
            ObjectID subject;
            ObjectID::Read(ar, subject);
            // A folder stored with a count of 0 never reaches this call and gets no entry. A pair
            // stored twice keeps the later text.
            Set(subject, folder, doc_archive::ReadString(ar));
        }
    }
}

// Folders and subjects go out in ObjectID order, and the order in which a subject was related to
// its folders is not stored. A subject related to F2 and then F1 lists F1 first after a reload, if
// F1 sorts first.
void ItemRelationships::Write(Archive& ar) const
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteInt32(ar, static_cast<int32_t>(m_byFolder.size()));
    for (const auto& [folder, subjects] : m_byFolder)
    {
        ObjectID::Write(ar, folder);
        doc_archive::WriteInt32(ar, static_cast<int32_t>(subjects.size()));
        for (const auto& [subject, text] : subjects)
        {
            ObjectID::Write(ar, subject);
            doc_archive::WriteString(ar, text);
        }
    }
}

ObjectIDList ItemRelationships::GetFolders() const
{
    ObjectIDList folders;
    for (const auto& entry : m_byFolder)
        folders.append(entry.first);
    return folders;
}

ObjectIDList ItemRelationships::GetSubjects() const
{
    ObjectIDList subjects;
    // Jumping to upper_bound skips the remaining links of the same subject, so one with three
    // folders is listed once.
    for (auto it = m_bySubject.begin(); it != m_bySubject.end(); it = m_bySubject.upper_bound(it->first))
        subjects.append(it->first);
    return subjects;
}
