// CTheDocumentSQL: the folders of subjects (home folder in Subjects.FolderID, further folders and
// relationships in SubjectFolders), their six caches and events.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/document/DocumentEvents.h"

namespace
{
// The first column of every row, as ids.
ObjectIDList IdColumn(sql::PreparedStmt& statement)
{
    ObjectIDList ids;
    auto result = statement.Execute();
    sql::Value value;
    while (result->Next())
    {
        result->Get(0, &value);
        ids.append(ObjectID(value.ToString()));
    }
    return ids;
}

// Every row as (id, text); a NULL text reads as empty.
std::vector<std::pair<ObjectID, QString>> IdTextColumns(sql::PreparedStmt& statement)
{
    std::vector<std::pair<ObjectID, QString>> rows;
    auto result = statement.Execute();
    sql::Value value;
    while (result->Next())
    {
        result->Get(0, &value);
        ObjectID id(value.ToString());
        result->Get(1, &value);
        rows.emplace_back(std::move(id), value.IsNull() ? QString() : value.ToString());
    }
    return rows;
}
} // namespace

// ---- Home folder

ObjectID CTheDocumentSQL::GetSubjectHomeFolder(const ObjectID& subject) const
{
    // Whatever the query returns is remembered, so a subject is asked for once until
    // SetSubjectHomeFolder or GetHomeFolderSubjects sets its entry anew.
    const auto cached = m_subjects.homeFolders.find(subject);
    if (cached != m_subjects.homeFolders.end())
        return cached->second;
    auto statement = m_statements->Prepare("SELECT FolderID FROM Subjects WHERE SubjectID=?", 1);
    statement->SetParam(0, sql::Value(subject.Text()));
    const ObjectID folder(statement->Execute()->GetScalar().ToString());
    m_subjects.homeFolders[subject] = folder;
    return folder;
}

void CTheDocumentSQL::SetSubjectHomeFolder(const ObjectID& subject, const ObjectID& folder)
{
    // No home folder is stored as NULL, not as an empty id, since GetHomeFolderSubjects looks for
    // these subjects with IS NULL.
    if (!folder.IsEmpty())
    {
        auto statement = m_statements->Prepare("UPDATE Subjects SET FolderID=? WHERE SubjectID=?", 2);
        statement->SetParam(0, sql::Value(folder.Text()));
        statement->SetParam(1, sql::Value(subject.Text()));
        statement->Execute();
    }
    else
    {
        auto statement = m_statements->Prepare("UPDATE Subjects SET FolderID=NULL WHERE SubjectID=?", 1);
        statement->SetParam(0, sql::Value(subject.Text()));
        statement->Execute();
    }
    // A subject has one home folder, so it leaves every cached list before it joins the new one.
    // The empty id has a list too, that of the subjects without a home folder.
    m_subjects.homeFolderMembers.RemoveEverywhere(subject);
    m_subjects.homeFolders[subject] = folder;
    m_subjects.homeFolderMembers.PutIfCached(folder, subject);
    // Whether the old home folder stays one of the subject's folders depends on memberships
    // not necessarily cached: read both lists again on their next use.
    m_subjects.subjectFolderSets.Drop(subject);
    // When the home moves from A to B, the cached list of A holds the subject and is dropped. A
    // cached list of B that lacked the subject survives this and gets it from the next line; one
    // not cached is left to be read in full.
    m_subjects.folderMembers.DropHolding(subject);
    m_subjects.folderMembers.PutIfCached(folder, subject);
    FireEvent(ItemFolderEvent(subject, folder));
}

// Lists the subjects whose home is this folder; those that have it only as a further folder come
// from GetFolderSubjects. An empty id asks for the subjects with no home folder.
ObjectIDList CTheDocumentSQL::GetHomeFolderSubjects(const ObjectID& folder) const
{
    if (!m_subjects.homeFolderMembers.Has(folder))
    {
        m_subjects.homeFolderMembers.Create(folder);
        ObjectIDList subjects;
        if (folder.IsEmpty())
        {
            // "FolderID=?" would never match NULL in SQL, so the empty folder needs a statement of
            // its own.
            auto statement =
                m_statements->Prepare("SELECT SubjectID FROM Subjects WHERE JobID=? AND FolderID IS NULL", 1);
            statement->SetParam(0, sql::Value(m_jobId));
            subjects = IdColumn(*statement);
        }
        else
        {
            auto statement =
                m_statements->Prepare("SELECT SubjectID FROM Subjects WHERE JobID=? AND FolderID=?", 2);
            statement->SetParam(0, sql::Value(m_jobId));
            statement->SetParam(1, sql::Value(folder.Text()));
            subjects = IdColumn(*statement);
        }
        for (const ObjectID& subject : subjects)
        {
            m_subjects.homeFolderMembers.Put(folder, subject);
            // The rows also tell each subject's home folder, which spares GetSubjectHomeFolder a
            // query per subject later.
            m_subjects.homeFolders[subject] = folder;
        }
    }
    return m_subjects.homeFolderMembers.List(folder);
}

ObjectIDList CTheDocumentSQL::GetSubjectsWithoutHomeFolder() const
{
    return GetHomeFolderSubjects(ObjectID());
}

// ---- Further folders

void CTheDocumentSQL::AddSubjectFolder(const ObjectID& subject, const ObjectID& folder)
{
    // An empty folder is ignored without a row or an event; having no folder is expressed through
    // the home folder alone.
    if (folder.IsEmpty())
        return;
    // Type tells the two uses of SubjectFolders apart: 0 and above is a folder membership, -1 a
    // relationship. IGNORE lets a membership that already exists pass without an error.
    auto statement = m_statements->Prepare(
        "INSERT IGNORE INTO SubjectFolders (SubjectID,FolderID,Type) VALUES (?,?,0)", 2);
    statement->SetParam(0, sql::Value(subject.Text()));
    statement->SetParam(1, sql::Value(folder.Text()));
    statement->Execute();
    // The link is kept in both directions and both must change together. PutIfCached leaves a list
    // that was never read alone, because a list holding just this entry would pass for a complete
    // one.
    m_subjects.subjectFolderSets.PutIfCached(subject, folder);
    m_subjects.folderMembers.PutIfCached(folder, subject);
    FireEvent(ItemAddFolderEvent(subject, folder));
    FireEvent(ItemFolderEvent(subject, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

// Takes away the further folder and, if the same folder is also the home, the home as well; that
// comes last and fires its own ItemFolderEvent with an empty folder. A relationship to the folder
// stays, since only rows with Type>=0 are deleted.
void CTheDocumentSQL::RemoveSubjectFolder(const ObjectID& subject, const ObjectID& folder)
{
    auto statement =
        m_statements->Prepare("DELETE FROM SubjectFolders WHERE SubjectID=? AND FolderID=? AND Type>=0", 2);
    statement->SetParam(0, sql::Value(subject.Text()));
    statement->SetParam(1, sql::Value(folder.Text()));
    statement->Execute();
    m_subjects.subjectFolderSets.Remove(subject, folder);
    m_subjects.folderMembers.Remove(folder, subject);
    FireEvent(ItemRemoveFolderEvent(subject, folder));
    FireEvent(ItemFolderEvent(subject, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
    // Leaving the home folder also clears it.
    if (GetSubjectHomeFolder(subject).Text() == folder.Text())
        SetSubjectHomeFolder(subject, ObjectID());
}

// Gives the home folder and the further folders together; ReadSubjectFolders gives only the
// latter.
ObjectIDList CTheDocumentSQL::GetSubjectFolders(const ObjectID& subject)
{
    if (!m_subjects.subjectFolderSets.Has(subject))
    {
        // The home folder is kept in Subjects and not in SubjectFolders, so it has to be fetched
        // separately.
        const ObjectID home = GetSubjectHomeFolder(subject);
        auto statement =
            m_statements->Prepare("SELECT FolderID FROM SubjectFolders WHERE SubjectID=? AND Type>=0", 1);
        statement->SetParam(0, sql::Value(subject.Text()));
        const ObjectIDList further = IdColumn(*statement);
        // The entry is created only after both reads, so a query that throws does not leave an
        // empty list that later calls would take as the answer.
        m_subjects.subjectFolderSets.Create(subject);
        if (!home.IsEmpty())
            m_subjects.subjectFolderSets.Put(subject, home);
        for (const ObjectID& folder : further)
            m_subjects.subjectFolderSets.Put(subject, folder);
    }
    return m_subjects.subjectFolderSets.List(subject);
}

bool CTheDocumentSQL::IsSubjectInFolder(const ObjectID& subject, const ObjectID& folder) const
{
    // Called to fill the cache; the returned list is not used. The cast is needed because
    // GetSubjectFolders is not const.
    const_cast<CTheDocumentSQL*>(this)->GetSubjectFolders(subject);
    const LinkCache::Links* folders = m_subjects.subjectFolderSets.Find(subject);
    return folders && folders->count(folder) != 0;
}

// Reads the database each time and neither uses nor fills the cache. The home folder is not
// included.
ObjectIDList CTheDocumentSQL::ReadSubjectFolders(const ObjectID& subject) const
{
    auto statement =
        m_statements->Prepare("SELECT FolderID FROM SubjectFolders WHERE SubjectID=? AND Type>=0", 1);
    statement->SetParam(0, sql::Value(subject.Text()));
    return IdColumn(*statement);
}

ObjectIDList CTheDocumentSQL::GetFolderSubjects(const ObjectID& folder) const
{
    if (!m_subjects.folderMembers.Has(folder))
    {
        // UNION drops duplicates, so a subject that has the folder both as its home and as a
        // further folder comes back once.
        auto statement =
            m_statements->Prepare("(SELECT SubjectID FROM Subjects WHERE FolderID=?) UNION (SELECT "
                                  "SubjectID FROM SubjectFolders WHERE FolderID=? AND Type>=0)",
                                  2);
        statement->SetParam(0, sql::Value(folder.Text()));
        statement->SetParam(1, sql::Value(folder.Text()));
        const ObjectIDList subjects = IdColumn(*statement);
        // Created after the query for the same reason as in GetSubjectFolders: a failed read must
        // not leave an empty list behind.
        m_subjects.folderMembers.Create(folder);
        for (const ObjectID& subject : subjects)
            m_subjects.folderMembers.Put(folder, subject);
    }
    return m_subjects.folderMembers.List(folder);
}

// ---- Relationships

void CTheDocumentSQL::AddSubjectRelationship(const ObjectID& subject, const ObjectID& folder)
{
    // REPLACE puts a new row in place of one with the same key. Relationship is not named, so the
    // column takes its default and an earlier text is not carried over.
    auto statement =
        m_statements->Prepare("REPLACE INTO SubjectFolders (SubjectID,FolderID,Type) VALUES (?,?,-1)", 2);
    statement->SetParam(0, sql::Value(subject.Text()));
    statement->SetParam(1, sql::Value(folder.Text()));
    statement->Execute();
    // As with the folders, both directions are updated, and only where their lists were read
    // before.
    m_subjects.relationshipsBySubject.PutIfCached(subject, folder);
    m_subjects.relationshipsByFolder.PutIfCached(folder, subject);
    FireEvent(ItemAddRelationshipEvent(subject, folder));
    FireEvent(ItemRelationshipEvent(subject, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::SetSubjectRelationship(const ObjectID& subject, const ObjectID& folder,
                                             const QString& text)
{
    auto statement = m_statements->Prepare(
        "REPLACE INTO SubjectFolders (SubjectID,FolderID,Type,Relationship) VALUES (?,?,-1,?)", 3);
    statement->SetParam(0, sql::Value(subject.Text()));
    statement->SetParam(1, sql::Value(folder.Text()));
    // An empty text is stored as an empty text, not NULL.
    const QByteArray utf8 = text.toUtf8();
    sql::Value relationship;
    // 65001 is the code page number of UTF-8, and the length counts bytes, not characters: a text
    // of one "ü" has length 2.
    relationship.SetText(65001, utf8.constData(), int(utf8.size()));
    statement->SetParam(2, relationship);
    statement->Execute();
    // The text is stored in both caches, because FindRelationship may answer from either.
    m_subjects.relationshipsBySubject.PutIfCached(subject, folder, text);
    m_subjects.relationshipsByFolder.PutIfCached(folder, subject, text);
    FireEvent(ItemSetRelationshipEvent(subject, folder));
    FireEvent(ItemRelationshipEvent(subject, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::RemoveSubjectRelationship(const ObjectID& subject, const ObjectID& folder)
{
    // Type=-1 limits the delete to the relationship; if the subject also has the folder as a
    // further folder, that row stays.
    auto statement =
        m_statements->Prepare("DELETE FROM SubjectFolders WHERE SubjectID=? AND FolderID=? AND Type=-1", 2);
    statement->SetParam(0, sql::Value(subject.Text()));
    statement->SetParam(1, sql::Value(folder.Text()));
    statement->Execute();
    m_subjects.relationshipsBySubject.Remove(subject, folder);
    m_subjects.relationshipsByFolder.Remove(folder, subject);
    FireEvent(ItemRemoveRelationshipEvent(subject, folder));
    FireEvent(ItemFolderEvent(subject, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::RemoveSubjectRelationships(const ObjectID& subject)
{
    auto statement = m_statements->Prepare("DELETE FROM SubjectFolders WHERE SubjectID=? AND Type=-1", 1);
    statement->SetParam(0, sql::Value(subject.Text()));
    statement->Execute();
    // The two sides are treated differently: the subject's own entry goes and is read again on its
    // next use, while the folders' lists stay cached and just lose this subject.
    m_subjects.relationshipsBySubject.Drop(subject);
    m_subjects.relationshipsByFolder.RemoveEverywhere(subject);
    // The empty folder id tells listeners that no single folder is meant.
    FireEvent(ItemRemoveRelationshipEvent(subject, ObjectID()));
    FireEvent(ItemFolderEvent(subject, ObjectID()));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

ObjectIDList CTheDocumentSQL::GetSubjectRelationshipFolders(const ObjectID& subject)
{
    if (!m_subjects.relationshipsBySubject.Has(subject))
    {
        // The texts are fetched along with the ids, so that a later GetSubjectRelationship finds
        // them in the cache without another query.
        auto statement = m_statements->Prepare(
            "SELECT FolderID,Relationship FROM SubjectFolders WHERE SubjectID=? AND Type=-1", 1);
        statement->SetParam(0, sql::Value(subject.Text()));
        const auto rows = IdTextColumns(*statement);
        m_subjects.relationshipsBySubject.Create(subject);
        for (const auto& [folder, text] : rows)
            m_subjects.relationshipsBySubject.Put(subject, folder, text);
    }
    return m_subjects.relationshipsBySubject.List(subject);
}

ObjectIDList CTheDocumentSQL::GetFolderRelatedSubjects(const ObjectID& folder) const
{
    // The same links seen from the folder. FindRelationship relies on an entry being present after
    // this call, even when the folder has no related subjects.
    if (!m_subjects.relationshipsByFolder.Has(folder))
    {
        auto statement = m_statements->Prepare(
            "SELECT SubjectID,Relationship FROM SubjectFolders WHERE FolderID=? AND Type=-1", 1);
        statement->SetParam(0, sql::Value(folder.Text()));
        const auto rows = IdTextColumns(*statement);
        m_subjects.relationshipsByFolder.Create(folder);
        for (const auto& [subject, text] : rows)
            m_subjects.relationshipsByFolder.Put(folder, subject, text);
    }
    return m_subjects.relationshipsByFolder.List(folder);
}

namespace
{
// The relationship of the pair from whichever cache has it, the folder's first; reads the
// folder's entry when neither has one. Null when the pair has no relationship.
const QString* FindRelationship(const CTheDocumentSQL& document, const SubjectCaches& caches,
                                const ObjectID& subject, const ObjectID& folder)
{
    // The key to look for depends on the side: in a folder's entry it is the subject, in a
    // subject's entry the folder. So "other" has to change whenever "links" does.
    const LinkCache::Links* links = caches.relationshipsByFolder.Find(folder);
    ObjectID other = subject;
    if (!links)
    {
        links = caches.relationshipsBySubject.Find(subject);
        other = folder;
    }
    // Reached only when neither side is cached. An entry that exists holds all links of its owner,
    // so a key missing from it already means that there is no relationship and no query is needed.
    if (!links)
    {
        // Called for its effect on the cache: it creates the folder's entry, so the Find that
        // follows has one to return.
        document.GetFolderRelatedSubjects(folder);
        links = caches.relationshipsByFolder.Find(folder);
        other = subject;
    }
    // The result points into the cache and holds only until the entry changes. Both callers copy
    // or test it at once.
    const auto found = links->find(other);
    return found == links->end() ? nullptr : &found->second;
}
} // namespace

QString CTheDocumentSQL::GetSubjectRelationship(const ObjectID& subject, const ObjectID& folder) const
{
    // An empty result can mean an empty text or no relationship at all; IsSubjectRelatedToFolder
    // tells the two apart.
    const QString* text = FindRelationship(*this, m_subjects, subject, folder);
    return text ? *text : QString();
}

bool CTheDocumentSQL::IsSubjectRelatedToFolder(const ObjectID& subject, const ObjectID& folder) const
{
    return FindRelationship(*this, m_subjects, subject, folder) != nullptr;
}

ObjectIDList CTheDocumentSQL::ReadSubjectRelationshipFolders(const ObjectID& subject) const
{
    // Goes past the cache in both directions, as ReadSubjectFolders does for memberships.
    auto statement =
        m_statements->Prepare("SELECT FolderID FROM SubjectFolders WHERE SubjectID=? AND Type=-1", 1);
    statement->SetParam(0, sql::Value(subject.Text()));
    return IdColumn(*statement);
}
