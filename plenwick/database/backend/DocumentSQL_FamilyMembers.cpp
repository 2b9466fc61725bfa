// CTheDocumentSQL: the members of the families of a database job (sort order, the one responsible
// member), the families of a subject, the home folder and the further folders of a family, and
// the images of a family.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/document/BackEndQueries.h"
#include "plenwick/document/DocumentEvents.h"

namespace
{
// Ids are bound as their text form, and the reads below rebuild them with
// ObjectID(value.ToString()), so both directions have to agree on that one format.
sql::Value IdValue(const ObjectID& id)
{
    return sql::Value(id.Text());
}

// The folders of the family's FamilyFolders rows that count as links, in the order returned.
ObjectIDList ReadLinkedFolders(StatementCache& statements, const ObjectID& family)
{
    // Rows with a negative Type are filtered out here, and the DELETE in RemoveFamilyFolder uses
    // the same condition. The two must stay in step, or a folder could be listed that cannot be
    // unlinked.
    auto statement = statements.Prepare("SELECT FolderID FROM FamilyFolders WHERE FamilyID=? AND Type>=0", 1);
    statement->SetParam(0, IdValue(family));
    auto result = statement->Execute();
    ObjectIDList folders;
    sql::Value value;
    while (result->Next())
    {
        result->Get(0, &value);
        folders.append(ObjectID(value.ToString()));
    }
    return folders;
}
} // namespace

// ---- Members

ObjectIDList CTheDocumentSQL::GetFamilyMembers(const ObjectID& family) const
{
    // One query fills two caches: the member list, and memberInfo with the sort order and
    // responsibility of each subject. GetFamilyMember relies on this and calls here just for that
    // side effect. A family already in the member cache is answered without touching the database.
    if (!m_families.members.Has(family))
    {
        auto statement =
            m_statements->Prepare("SELECT SubjectID,SortOrder,Responsibility FROM FamilyMembers WHERE "
                                  "FamilyID=? AND SubjectID IS NOT NULL",
                                  1);
        statement->SetParam(0, IdValue(family));
        auto result = statement->Execute();
        // The entry is created before the rows are read, so a family with no members is cached
        // too. It comes after Execute, so a query that throws leaves no empty entry behind to pass
        // for a real result.
        m_families.members.Create(family);
        auto& info = m_families.memberInfo[family];
        info.clear();
        sql::Value value;
        while (result->Next())
        {
            result->Get(0, &value);
            const ObjectID subject(value.ToString());
            m_families.members.Put(family, subject);
            FamilyMember member;
            // A NULL SortOrder leaves the member's default in place. The same value object is
            // reused for each column, so it has to be consumed before the next Get.
            if (result->Get(1, &value) && !value.IsNull())
                member.sortOrder = value.ToString();
            // NULL and 0 both mean not responsible; any other number means responsible.
            // SetFamilyMember writes just 1 or NULL.
            member.responsible = result->Get(2, &value) && !value.IsNull() && value.ToInt() != 0;
            info[subject] = member;
        }
    }
    return m_families.members.List(family);
}

// Loads the whole family on first use, then answers from memberInfo. The lookup goes through
// operator[], so a subject without an entry yields a default-constructed FamilyMember instead of
// an error, and that default stays in the cache.
FamilyMember CTheDocumentSQL::GetFamilyMember(const ObjectID& family, const ObjectID& subject) const
{
    if (m_families.memberInfo.count(family) == 0)
        GetFamilyMembers(family);
    return m_families.memberInfo[family][subject];
}

// Adding a pair that violates a unique key is skipped by INSERT IGNORE, yet the events still fire.
// The new row sets neither SortOrder nor Responsibility; SetFamilyMember fills those in.
void CTheDocumentSQL::AddFamilyMember(const ObjectID& family, const ObjectID& subject)
{
    auto statement =
        m_statements->Prepare("INSERT IGNORE INTO FamilyMembers (FamilyID,SubjectID) VALUES (?,?)", 2);
    statement->SetParam(0, IdValue(family));
    statement->SetParam(1, IdValue(subject));
    statement->Execute();
    // The membership is cached from both ends, family to subjects and subject to families, so both
    // must change together. PutIfCached extends a list that was already loaded; starting a new one
    // with this single entry would make the getters take it for the complete list.
    m_families.members.PutIfCached(family, subject);
    m_families.subjectFamilies.PutIfCached(subject, family);
    FireEvent(FamilyItemsEvent(family));
    FireEvent(FamilyEvent());
}

void CTheDocumentSQL::RemoveFamilyMember(const ObjectID& family, const ObjectID& subject)
{
    auto statement = m_statements->Prepare("DELETE FROM FamilyMembers WHERE FamilyID=? AND SubjectID=?", 2);
    statement->SetParam(0, IdValue(family));
    statement->SetParam(1, IdValue(subject));
    statement->Execute();
    // Both directions are dropped before the events fire, so a listener that reads the members or
    // the subject's families back no longer finds the pair.
    m_families.members.Remove(family, subject);
    m_families.subjectFamilies.Remove(subject, family);
    FireEvent(FamilyItemsEvent(family));
    FireEvent(FamilyEvent());
}

// The sort order and the responsibility in one transaction. A responsible member is the only one
// of its family; a member that is no longer responsible loses the mark in the database too, as it
// does in the cache.
void CTheDocumentSQL::SetFamilyMember(const ObjectID& family, const ObjectID& subject,
                                      const FamilyMember& member)
{
    sql::Server& server = Server();
    // Two UPDATE statements must take effect together: without the transaction, a failure in the
    // second would leave the new sort order stored with the old responsibility.
    server.BeginTransaction();
    try
    {
        auto order =
            m_statements->Prepare("UPDATE FamilyMembers SET SortOrder=? WHERE FamilyID=? AND SubjectID=?", 3);
        order->SetParam(0, sql::Value(member.sortOrder));
        order->SetParam(1, IdValue(family));
        order->SetParam(2, IdValue(subject));
        order->Execute();
        if (member.responsible)
        {
            // One statement over the whole family sets the new mark and clears the others. With A
            // responsible among A, B and C, a call for B leaves A at NULL, B at 1 and C at NULL.
            auto only = m_statements->Prepare(
                "UPDATE FamilyMembers SET Responsibility=IF(SubjectID=?,1,NULL) WHERE FamilyID=?", 2);
            only->SetParam(0, IdValue(subject));
            only->SetParam(1, IdValue(family));
            only->Execute();
        }
        else
        {
            // Restricted to this one subject, so that saving a member who is not responsible does
            // not take the mark from the one who is.
            auto none = m_statements->Prepare(
                "UPDATE FamilyMembers SET Responsibility=NULL WHERE FamilyID=? AND SubjectID=?", 2);
            none->SetParam(0, IdValue(family));
            none->SetParam(1, IdValue(subject));
            none->Execute();
        }
        server.Commit();
    }
    catch (...)
    {
        // After the rollback the exception goes on to the caller, so the cache update and the
        // events below are skipped and the cache keeps its earlier values.
        RollBackAfterFailure(server);
        throw;
    }
    // An uncached family is left alone: an entry holding just this subject would stop
    // GetFamilyMember from loading the others. For a cached one, the loop repeats in memory what
    // the family-wide UPDATE did in the table.
    const auto cached = m_families.memberInfo.find(family);
    if (cached != m_families.memberInfo.end())
    {
        cached->second[subject] = member;
        if (member.responsible)
            for (auto& [other, info] : cached->second)
                info.responsible = other.Text() == subject.Text();
    }
    FireEvent(FamilyItemsEvent(family));
    FireEvent(FamilyEvent());
}

// The reverse of GetFamilyMembers, with its own cache keyed by subject. A subject in no family is
// cached as an empty list, and AddFamilyMember and RemoveFamilyMember keep loaded lists current.
ObjectIDList CTheDocumentSQL::GetSubjectFamilies(const ObjectID& subject) const
{
    if (!m_families.subjectFamilies.Has(subject))
    {
        auto statement = m_statements->Prepare("SELECT FamilyID FROM FamilyMembers WHERE SubjectID=?", 1);
        statement->SetParam(0, IdValue(subject));
        auto result = statement->Execute();
        m_families.subjectFamilies.Create(subject);
        sql::Value value;
        while (result->Next())
        {
            result->Get(0, &value);
            m_families.subjectFamilies.Put(subject, ObjectID(value.ToString()));
        }
    }
    return m_families.subjectFamilies.List(subject);
}

// The subject's families of one set (the empty id: without a set), ordered by name, then id.
ObjectIDList CTheDocumentSQL::GetSubjectFamiliesInSet(const ObjectID& subject, const ObjectID& set) const
{
    return SubjectFamiliesInSetOf(*this, subject, set);
}

// ---- The home folder

ObjectID CTheDocumentSQL::GetFamilyFolder(const ObjectID& family) const
{
    // An empty id is a valid cached answer meaning no home folder, so the test is for the presence
    // of the entry, not for a non-empty id.
    const auto cached = m_families.homeFolder.find(family);
    if (cached != m_families.homeFolder.end())
        return cached->second;
    auto statement = m_statements->Prepare("SELECT FolderID FROM Families WHERE FamilyID=?", 1);
    statement->SetParam(0, IdValue(family));
    const sql::Value folder = statement->Execute()->GetScalar();
    const ObjectID id = folder.IsNull() ? ObjectID() : ObjectID(folder.ToString());
    m_families.homeFolder[family] = id;
    return id;
}

// Updates the cache alone; SetFamilyFolder calls it once the database has been written. The family
// is first taken out of every folder's list, because it has at most one home folder, and then
// added to the new folder's list if that one is loaded. An empty folder id works as a key too,
// standing for the families without a folder.
void CTheDocumentSQL::NoteFamilyHomeFolder(const ObjectID& family, const ObjectID& folder)
{
    m_families.folderFamilies.RemoveEverywhere(family);
    m_families.homeFolder[family] = folder;
    m_families.folderFamilies.PutIfCached(folder, family);
}

void CTheDocumentSQL::SetFamilyFolder(const ObjectID& family, const ObjectID& folder)
{
    // The empty id is stored as NULL, which is what GetFamilyFolder turns back into an empty id
    // and what GetFolderFamilies looks for with IS NULL.
    if (folder.IsEmpty())
    {
        auto statement = m_statements->Prepare("UPDATE Families SET FolderID=NULL WHERE FamilyID=?", 1);
        statement->SetParam(0, IdValue(family));
        statement->Execute();
    }
    else
    {
        auto statement = m_statements->Prepare("UPDATE Families SET FolderID=? WHERE FamilyID=?", 2);
        statement->SetParam(0, IdValue(folder));
        statement->SetParam(1, IdValue(family));
        statement->Execute();
    }
    NoteFamilyHomeFolder(family, folder);
    FireEvent(FamilyFolderEvent(family, folder));
}

// Lists the families of this job whose home folder is the given one; links in FamilyFolders play
// no part.
ObjectIDList CTheDocumentSQL::GetFolderFamilies(const ObjectID& folder) const
{
    if (!m_families.folderFamilies.Has(folder))
    {
        std::shared_ptr<sql::PreparedStmt> statement;
        // NULL needs its own statement, since in SQL a comparison FolderID=? is never true for a
        // NULL column.
        if (folder.IsEmpty())
        {
            statement =
                m_statements->Prepare("SELECT FamilyID FROM Families WHERE JobID=? AND FolderID IS NULL", 1);
            statement->SetParam(0, sql::Value(m_jobId));
        }
        else
        {
            statement =
                m_statements->Prepare("SELECT FamilyID FROM Families WHERE JobID=? AND FolderID=?", 2);
            statement->SetParam(0, sql::Value(m_jobId));
            statement->SetParam(1, IdValue(folder));
        }
        auto result = statement->Execute();
        m_families.folderFamilies.Create(folder);
        sql::Value value;
        while (result->Next())
        {
            result->Get(0, &value);
            const ObjectID family(value.ToString());
            m_families.folderFamilies.Put(folder, family);
            // Each row also tells the family's home folder, so a later GetFamilyFolder for it
            // needs no query.
            m_families.homeFolder[family] = folder;
        }
    }
    return m_families.folderFamilies.List(folder);
}

ObjectIDList CTheDocumentSQL::GetFamiliesWithoutFolder() const
{
    return GetFolderFamilies(ObjectID());
}

// ---- Further folders

ObjectIDList CTheDocumentSQL::GetFamilyFolders(const ObjectID& family) const
{
    // Reads the table on each call and neither uses nor fills linkedFolders, which serves
    // IsFamilyInFolder.
    return ReadLinkedFolders(*m_statements, family);
}

bool CTheDocumentSQL::IsFamilyInFolder(const ObjectID& family, const ObjectID& folder) const
{
    if (!m_families.linkedFolders.Has(family))
    {
        // A family without links gets no entry, so it is asked again the next time.
        for (const ObjectID& linked : ReadLinkedFolders(*m_statements, family))
            m_families.linkedFolders.Put(family, linked);
    }
    // Find gives null for a family without an entry, which here means it has no links, so the
    // answer is false.
    const LinkCache::Links* links = m_families.linkedFolders.Find(family);
    return links && links->count(folder) != 0;
}

void CTheDocumentSQL::AddFamilyFolder(const ObjectID& family, const ObjectID& folder)
{
    if (folder.IsEmpty())
        return;
    // The link is stored with Type 0, which passes the Type>=0 test of the reading and deleting
    // statements.
    auto statement =
        m_statements->Prepare("INSERT IGNORE INTO FamilyFolders (FamilyID,FolderID,Type) VALUES (?,?,0)", 2);
    statement->SetParam(0, IdValue(family));
    statement->SetParam(1, IdValue(folder));
    statement->Execute();
    // Added just to a loaded entry: IsFamilyInFolder takes any entry as the family's full set of
    // links, so a new one holding this folder alone would hide the links already in the table.
    m_families.linkedFolders.PutIfCached(family, folder);
    FireEvent(FamilyAddFolderEvent(family, folder));
    FireEvent(FamilyFolderEvent(family, folder));
    FireEvent(FamilyEvent());
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::RemoveFamilyFolder(const ObjectID& family, const ObjectID& folder)
{
    auto statement =
        m_statements->Prepare("DELETE FROM FamilyFolders WHERE FamilyID=? AND FolderID=? AND Type>=0", 2);
    statement->SetParam(0, IdValue(family));
    statement->SetParam(1, IdValue(folder));
    statement->Execute();
    m_families.linkedFolders.Remove(family, folder);
    FireEvent(FamilyRemoveFolderEvent(family, folder));
    FireEvent(FamilyFolderEvent(family, folder));
    FireEvent(FamilyEvent());
    FireEvent(FolderEvent());
    // A folder being unlinked may also be the home folder, which is kept separately in Families.
    // In that case it is cleared as well, and SetFamilyFolder fires a second FamilyFolderEvent,
    // this time with the empty id.
    if (GetFamilyFolder(family).Text() == folder.Text())
        SetFamilyFolder(family, ObjectID());
}

// ---- Images

bool CTheDocumentSQL::FamilyHasImages(const ObjectID& family) const
{
    // Stops at the first match row that has an image; a family without match rows gives false.
    for (const ObjectID& image : GetFamilyMatches(family))
        if (MatchRowHasImage(image))
            return true;
    return false;
}

MatchSummary CTheDocumentSQL::GetFamilyMatchSummary(const ObjectID& family) const
{
    return SummaryOfMatches(GetFamilyMatches(family));
}

ObjectID CTheDocumentSQL::GetFamilyPrimaryImage(const ObjectID& family) const
{
    return PrimaryOfMatches(GetFamilyMatches(family));
}

// Returns the ids of the family's match rows unfiltered, without the MatchRowHasImage test that
// FamilyHasImages applies to each.
ObjectIDList CTheDocumentSQL::GetFamilyImages(const ObjectID& family) const
{
    return GetFamilyMatches(family);
}

// As the job file does: every match row of the family loses its primary flag.
void CTheDocumentSQL::ClearFamilyPrimaryImage(const ObjectID& family)
{
    // Goes through SetMatchPrimary row by row instead of one UPDATE for the family, so each row
    // takes the same path as a single change. A family without match rows is left as it is.
    for (const ObjectID& image : GetFamilyMatches(family))
        SetMatchPrimary(image, false);
}
