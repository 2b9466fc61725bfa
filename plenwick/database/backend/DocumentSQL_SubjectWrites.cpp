// CTheDocumentSQL: creating and deleting subjects, their keys, flags and labels, with the cache
// upkeep and the events of each change. The detail values are written in
// DocumentSQL_SubjectDetails.cpp.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

#include "plenwick/database/backend/DocumentSQLInternal.h"

#include "platform/com/Guid.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/document/DocumentEvents.h"

#include <algorithm>

namespace
{
// A fresh global id: the URL-safe Base64 of a new GUID (22 characters).
QByteArray NewGid()
{
    GUID guid;
    CoCreateGuid(&guid);
    return GidFromBytes(reinterpret_cast<const uint8_t*>(&guid));
}

// Rolls back without hiding the error that made the caller give up.
void RollbackQuietly(sql::Server& server)
{
    try
    {
        server.Rollback();
    }
    catch (...)
    {
        LogSwallowedException(DatabaseBackEndLog(), "the rollback after a failed subject write failed too");
    }
}
} // namespace

ObjectID CTheDocumentSQL::AddSubject(const ObjectID& homeFolder, const QString& label,
                                     const DetailsValues& values)
{
    SubjectRecord record;
    record.label = label;
    record.details = values;
    return InsertSubject(record, homeFolder);
}

ObjectID CTheDocumentSQL::AddEmptySubject(const ObjectID& homeFolder, int flag)
{
    SubjectRecord record;
    record.flag = flag;
    return InsertSubject(record, homeFolder);
}

ObjectID CTheDocumentSQL::InsertSubject(const SubjectRecord& given, const ObjectID& homeFolder)
{
    SubjectRecord record = given;
    sql::Server& server = Server();
    // The id and the key are read inside the transaction, where no reconnect can lose them.
    ObjectID subject;
    QString storedKey;
    server.BeginTransaction();
    try
    {
        auto insert =
            server.Prepare("INSERT INTO Subjects (SubjectGID,SubjectKey,JobID,FolderID) VALUES (?,?,?,?)", 4);
        if (record.gid.isEmpty() && !record.id.IsEmpty())
            record.gid = GidToText(record.id);
        if (record.gid.isEmpty())
            record.gid = NewGid();
        insert->SetParam(0, sql::Value(QString::fromLatin1(record.gid)));
        insert->SetParam(1, sql::Value(record.key.isEmpty() ? RandomUserKey() : record.key));
        insert->SetParam(2, sql::Value(m_jobId));
        insert->SetParam(3, sql::Value(homeFolder.Text()));
        subject = InsertedId(*insert->Execute());
        InsertSubjectDetails(SplitSubjectColumns(record.details, false));
        if (!record.label.isEmpty())
        {
            auto label = m_statements->Prepare(
                "INSERT INTO SubjectLabels (SubjectID,Label) VALUES (LAST_INSERT_ID(),?)", 1);
            label->SetParam(0, sql::Value(record.label));
            label->Execute();
        }
        // The database may have given the row another key than the one bound.
        auto key = m_statements->Prepare("SELECT SubjectKey FROM Subjects WHERE SubjectID=?", 1);
        key->SetParam(0, sql::Value(subject.Text()));
        storedKey = key->Execute()->GetScalar().ToString();
        server.Commit();
    }
    catch (...)
    {
        RollbackQuietly(server);
        throw;
    }

    m_subjects.ids.Add(subject);
    record.id = subject;
    record.key = storedKey;
    const QString label = record.label;
    m_subjects.records[subject] = std::move(record);

    // Folder caches: the new subject's home folder, its folder set, and the member lists cached.
    m_subjects.homeFolders[subject] = homeFolder;
    m_subjects.homeFolderMembers.PutIfCached(homeFolder, subject);
    m_subjects.subjectFolderSets.Create(subject);
    if (!homeFolder.IsEmpty())
    {
        m_subjects.folderMembers.PutIfCached(homeFolder, subject);
        m_subjects.subjectFolderSets.Put(subject, homeFolder);
    }
    if (!label.isEmpty())
        AddSubjectToLabelIndex(subject, label);
    InvalidateSubjectNameKey(subject);

    FireEvent(AddItemEvent(subject));
    FireEvent(ItemEvent());
    if (!homeFolder.IsEmpty())
        FireEvent(FolderEvent());
    return subject;
}

void CTheDocumentSQL::DeleteSubject(const ObjectID& subject)
{
    sql::Server& server = Server();
    server.BeginTransaction();
    try
    {
        for (const char* text :
             {"DELETE FROM OrderItems WHERE SubjectID=?", "DELETE FROM Subjects WHERE SubjectID=?"})
        {
            auto statement = m_statements->Prepare(text, 1);
            statement->SetParam(0, sql::Value(subject.Text()));
            statement->Execute();
        }
        server.Commit();
    }
    catch (...)
    {
        RollbackQuietly(server);
        throw;
    }

    m_subjects.ids.Remove(subject);
    m_subjects.records.erase(subject);
    m_subjects.homeFolders.erase(subject);
    m_subjects.homeFolderMembers.RemoveEverywhere(subject);
    m_subjects.folderMembers.RemoveEverywhere(subject);
    m_subjects.subjectFolderSets.Drop(subject);
    m_subjects.relationshipsBySubject.Drop(subject);
    m_subjects.relationshipsByFolder.RemoveEverywhere(subject);
    // The schema takes its family memberships with it.
    m_families.members.RemoveEverywhere(subject);
    m_families.subjectFamilies.Drop(subject);
    for (auto& [family, members] : m_families.memberInfo)
        members.erase(subject);
    RemoveSubjectFromLabelIndex(subject);
    // A deleted subject is no longer found by its ID value.
    m_subjects.nameKeys.erase(subject);
    RemoveSubjectFromIdIndex(subject);

    FireEvent(RemoveItemEvent(subject));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

QString CTheDocumentSQL::RenewSubjectKey(const ObjectID& subject)
{
    const QString key = RandomUserKey();
    auto statement = m_statements->Prepare("UPDATE Subjects SET SubjectKey=? WHERE SubjectID=?", 2);
    statement->SetParam(0, sql::Value(key));
    statement->SetParam(1, sql::Value(subject.Text()));
    statement->Execute();
    const auto cached = m_subjects.records.find(subject);
    if (cached != m_subjects.records.end())
        cached->second.key = key;
    return key;
}

// The job file stores a key given here, so the database does too: the change that the events
// announce is the one that is stored.
void CTheDocumentSQL::SetSubjectKey(const ObjectID& subject, const QString& key)
{
    auto statement = m_statements->Prepare("UPDATE Subjects SET SubjectKey=? WHERE SubjectID=?", 2);
    statement->SetParam(0, sql::Value(key));
    statement->SetParam(1, sql::Value(subject.Text()));
    statement->Execute();
    const auto cached = m_subjects.records.find(subject);
    if (cached != m_subjects.records.end())
        cached->second.key = key;
    FireEvent(ChangeItemEvent(subject));
    FireEvent(ItemEvent());
}

// The database has no place for the flag: like the flag given to AddEmptySubject it lives in
// the cached record until the next reset.
void CTheDocumentSQL::SetSubjectFlag(const ObjectID& subject, int value)
{
    const auto cached = m_subjects.records.find(subject);
    if (cached != m_subjects.records.end())
        cached->second.flag = value;
    FireEvent(ChangeItemEvent(subject));
    FireEvent(ItemEvent());
}

// One statement: a subject has one label row (its key is unique), so a new label replaces the
// old one in place and an empty label deletes it; a failure keeps the old label, and the cache
// follows only what was stored.
void CTheDocumentSQL::SetSubjectLabel(const ObjectID& subject, const QString& label)
{
    if (label.isEmpty())
    {
        auto remove = m_statements->Prepare("DELETE FROM SubjectLabels WHERE SubjectID=?", 1);
        remove->SetParam(0, sql::Value(subject.Text()));
        remove->Execute();
    }
    else
    {
        auto upsert = m_statements->Prepare("INSERT INTO SubjectLabels (SubjectID,Label) VALUES (?,?) ON "
                                            "DUPLICATE KEY UPDATE Label=VALUES(Label)",
                                            2);
        upsert->SetParam(0, sql::Value(subject.Text()));
        upsert->SetParam(1, sql::Value(label));
        upsert->Execute();
    }
    LoadSubject(subject);
    m_subjects.records.find(subject)->second.label = label;
    RemoveSubjectFromLabelIndex(subject);
    if (!label.isEmpty())
        AddSubjectToLabelIndex(subject, label);
    FireEvent(ChangeItemEvent(subject));
    FireEvent(ItemEvent());
}
