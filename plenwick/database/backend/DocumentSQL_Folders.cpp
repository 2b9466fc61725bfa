// CTheDocumentSQL: the folders of a database job read on demand (the id list, records joined with
// their details, parents, children and tags), their writes with the cache upkeep and the events,
// and the folder summaries of matched images.
#include "platform/com/VariantCompare.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/document/DocumentEvents.h"

#include <algorithm>

namespace
{
sql::Value IdValue(const ObjectID& id)
{
    // An empty id stands for "no parent" when a folder is inserted or moved. It must reach the row
    // as NULL, because GetChildFolders finds the root folders with ParentID IS NULL.
    return sql::Value(id.Text());
}

// Whether the cache may list members under `key`: it lists some, or it has not read the key.
bool MayListMembers(const LinkCache& cache, const ObjectID& key)
{
    // A key that was not read counts as "may", since the database could hold members the cache
    // does not know of. The answer is false only for a list that was read and found empty.
    return !cache.Has(key) || !cache.List(key).isEmpty();
}

// Erases every entry of `map` whose value is `value`; true when there was one.
bool EraseEntriesOf(std::map<ObjectID, ObjectID, ObjectIDLess>& map, const ObjectID& value)
{
    bool erased = false;
    for (auto at = map.begin(); at != map.end();)
    {
        if (at->second == value)
        {
            erased = true;
            // Erasing invalidates the iterator, so the walk goes on from the one erase returns.
            at = map.erase(at);
        }
        else
            ++at;
    }
    return erased;
}
} // namespace

// Drops everything kept about folders together, as the parts describe each other: parents and
// children mirror one relation, and the records, tags and id list are keyed by the same ids.
void FolderCaches::Reset()
{
    ids.Reset();
    records.clear();
    loadStatement.Reset();
    store.Reset();
    parents.clear();
    children.Clear();
    tags.clear();
}

// ---- Reading

const FolderRecord& CTheDocumentSQL::LoadFolderRecord(const ObjectID& folder) const
{
    // Answers from the cache or reads the folder once and keeps it. An id without a row is cached
    // too, with empty fields, so a record here is no proof that the folder exists; FolderExists
    // is. The reference points into the cache and must not be used after the folder is forgotten
    // or the caches are reset.
    const auto cached = m_folders.records.find(folder);
    if (cached != m_folders.records.end())
        return cached->second;
    FolderRecord record;
    record.id = folder;
    const DetailColumns columns = FolderDetailColumns(DetailsValues(), true);
    sql::Server& server = Server();
    // The LEFT JOIN keeps a folder that has no details row. The four fixed columns take places 0
    // to 3, so the detail columns are read from 4 on; another fixed column would move that start.
    const QByteArray text = "SELECT Folders.FolderGID,Folders.FolderKey,Folders.Name,Folders.ExcludeOnline" +
                            DetailStore::ColumnList(server, columns, ",FolderDetails.", "") +
                            " FROM Folders LEFT JOIN FolderDetails USING (FolderID) WHERE Folders.FolderID=?";
    sql::PreparedStmt& load = m_folders.loadStatement.Get(server, text, 1);
    load.SetParam(0, IdValue(folder));
    {
        // The inner block ends the result before ReadExtras runs its own statement.
        auto result = load.Execute();
        if (result->Next())
        {
            sql::Value value;
            // A NULL GID leaves the field empty, which is how GetFolderGID recognises that it has
            // to derive one.
            if (result->Get(0, &value) && !value.IsNull())
                record.gid = value.ToStringA();
            result->Get(1, &value);
            record.key = value.ToString();
            result->Get(2, &value);
            record.name = value.ToString();
            result->Get(3, &value);
            record.excludeOnline = value.ToInt();
            DetailStore::ReadColumns(*result, 4, columns, record.details);
        }
    }
    m_folders.store.ReadExtras(*m_statements, IdValue(folder), GetDetailsSetup().folderFields,
                               record.details);
    return m_folders.records.emplace(folder, std::move(record)).first->second;
}

const std::vector<ObjectID>& CTheDocumentSQL::FolderIdVector() const
{
    // The list is kept sorted by id because FolderExists searches it through SortedIdsHold. The
    // order says nothing about how folders should be shown.
    return m_folders.ids.Sorted(*m_statements, "SELECT FolderID FROM Folders WHERE JobID=?", m_jobId);
}

ObjectIDList CTheDocumentSQL::GetFolders() const
{
    const std::vector<ObjectID>& ids = FolderIdVector();
    return ObjectIDList(ids.begin(), ids.end());
}

bool CTheDocumentSQL::FolderExists(const ObjectID& folder) const
{
    return SortedIdsHold(FolderIdVector(), folder);
}

// The empty id stands for the top level, so asking for its children gives the root folders.
ObjectIDList CTheDocumentSQL::GetChildFolders(const ObjectID& folder) const
{
    if (!m_folders.children.Has(folder))
    {
        std::shared_ptr<sql::PreparedStmt> statement;
        if (folder.IsEmpty())
        {
            statement =
                m_statements->Prepare("SELECT FolderID FROM Folders WHERE JobID=? AND ParentID IS NULL", 1);
            statement->SetParam(0, sql::Value(m_jobId));
        }
        else
        {
            statement = m_statements->Prepare("SELECT FolderID FROM Folders WHERE ParentID=?", 1);
            statement->SetParam(0, IdValue(folder));
        }
        auto result = statement->Execute();
        // The list is created after the query has run and before any row is put in. A folder
        // without children is thus remembered as empty and not asked for again, while a query that
        // throws leaves it unread.
        m_folders.children.Create(folder);
        sql::Value value;
        while (result->Next())
        {
            result->Get(0, &value);
            const ObjectID child(value.ToString());
            m_folders.children.Put(folder, child);
            // The same rows also tell each child's parent, so GetParentFolder can answer for them
            // without a query.
            m_folders.parents[child] = folder;
        }
    }
    return m_folders.children.List(folder);
}

ObjectID CTheDocumentSQL::GetParentFolder(const ObjectID& folder) const
{
    const auto cached = m_folders.parents.find(folder);
    if (cached != m_folders.parents.end())
        return cached->second;
    auto statement = m_statements->Prepare("SELECT ParentID FROM Folders WHERE FolderID=?", 1);
    statement->SetParam(0, IdValue(folder));
    const sql::Value parent = statement->Execute()->GetScalar();
    // A root folder gives an empty id, and that is cached like any other parent, so the next call
    // finds it.
    const ObjectID id = parent.IsNull() ? ObjectID() : ObjectID(parent.ToString());
    m_folders.parents[folder] = id;
    return id;
}

ObjectIDList CTheDocumentSQL::GetRootFolders() const
{
    return GetChildFolders(ObjectID());
}

FolderRecord CTheDocumentSQL::GetFolderRecord(const ObjectID& folder) const
{
    return LoadFolderRecord(folder);
}

QByteArray CTheDocumentSQL::GetFolderGID(const ObjectID& folder)
{
    LoadFolderRecord(folder);
    // Looked up again because LoadFolderRecord returns a const reference and the derived GID has
    // to be written into the cached record.
    FolderRecord& record = m_folders.records.find(folder)->second;
    // A row without a stored GID answers one derived from its id, kept in the cache only.
    if (record.gid.isEmpty() && !record.id.IsEmpty())
        record.gid = GidToText(record.id);
    return record.gid;
}

ObjectID CTheDocumentSQL::FindFolderByGID(const QByteArray& gid) const
{
    // The search looks only at GIDs stored in rows of this job.
    auto statement = m_statements->Prepare("SELECT FolderID FROM Folders WHERE JobID=? AND FolderGID=?", 2);
    statement->SetParam(0, sql::Value(m_jobId));
    statement->SetParam(1, sql::Value::FromText(gid));
    return ObjectID(statement->Execute()->GetScalar().ToString());
}

QString CTheDocumentSQL::GetOrMakeFolderKey(const ObjectID& folder)
{
    // Nothing needs to be made here: InsertFolder gives a folder without a key a random one when
    // it writes the row.
    return GetFolderKey(folder);
}

QString CTheDocumentSQL::GetFolderKey(const ObjectID& folder) const
{
    return LoadFolderRecord(folder).key;
}

ObjectID CTheDocumentSQL::FindFolderByKey(const QString& key) const
{
    auto statement = m_statements->Prepare("SELECT FolderID FROM Folders WHERE JobID=? AND FolderKey=?", 2);
    statement->SetParam(0, sql::Value(m_jobId));
    statement->SetParam(1, sql::Value(key));
    return ObjectID(statement->Execute()->GetScalar().ToString());
}

QString CTheDocumentSQL::GetFolderName(const ObjectID& folder) const
{
    return LoadFolderRecord(folder).name;
}

DetailsValues CTheDocumentSQL::GetFolderDetails(const ObjectID& folder) const
{
    return LoadFolderRecord(folder).details;
}

Variant CTheDocumentSQL::GetFolderDetail(const ObjectID& folder, const QString& fieldKey) const
{
    return Variant(LoadFolderRecord(folder).details.GetValue(fieldKey));
}

int CTheDocumentSQL::GetFolderExcludeOnline(const ObjectID& folder) const
{
    return LoadFolderRecord(folder).excludeOnline;
}

TextSet CTheDocumentSQL::GetFolderTags(const ObjectID& folder) const
{
    if (folder.IsEmpty())
        return {};
    auto cached = m_folders.tags.find(folder);
    // An empty set is cached as well, so a folder without tags is read once only.
    if (cached == m_folders.tags.end())
        cached =
            m_folders.tags.emplace(folder, m_folders.store.ReadTags(*m_statements, IdValue(folder))).first;
    return cached->second;
}

// ---- Writing

ObjectID CTheDocumentSQL::AddFolder(const ObjectID& parent, const QString& name, const DetailsValues& values)
{
    // Id, GID and key stay empty in this record, which makes InsertFolder create them.
    FolderRecord record;
    record.name = name;
    record.details = values;
    return InsertFolder(record, parent);
}

// Writes the row and its details in one transaction, then updates the caches, then fires the
// events. Anything that throws before the commit therefore leaves the caches as they were and
// announces nothing.
ObjectID CTheDocumentSQL::InsertFolder(const FolderRecord& given, const ObjectID& parent)
{
    FolderRecord record = given;
    // The GID is chosen in three steps: the one given, else one derived from the id the record
    // came with, else a new one. That incoming id serves only this purpose; the database assigns
    // the folder's own id, which replaces it after the commit.
    if (record.gid.isEmpty() && !record.id.IsEmpty())
        record.gid = GidToText(record.id);
    if (record.gid.isEmpty())
        record.gid = NewGID(); // the cached record keeps the GID the row was given
    sql::Server& server = Server();
    // The id and the key are read inside the transaction, where no reconnect can lose them.
    ObjectID folder;
    server.BeginTransaction();
    try
    {
        auto insert =
            server.Prepare("INSERT INTO Folders (JobID,FolderGID,FolderKey,ParentID,Name,ExcludeOnline) "
                           "VALUES (?,?,?,?,?,?)",
                           6);
        insert->SetParam(0, sql::Value(m_jobId));
        insert->SetParam(1, sql::Value::FromText(record.gid));
        insert->SetParam(2, sql::Value(record.key.isEmpty() ? RandomUserKey() : record.key));
        insert->SetParam(3, IdValue(parent));
        insert->SetParam(4, sql::Value::KeepEmpty(record.name));
        insert->SetParam(5, sql::Value(uint32_t(record.excludeOnline)));
        folder = InsertedId(*insert->Execute());
        // The folder's row has to be there first, since the details are joined to it by FolderID.
        m_folders.store.InsertNew(*m_statements, FolderDetailColumns(record.details, false));
        // The database may have given the row another key than the one bound.
        auto key = m_statements->Prepare("SELECT FolderKey FROM Folders WHERE FolderID=?", 1);
        key->SetParam(0, sql::Value(folder.Text()));
        record.key = key->Execute()->GetScalar().ToString();
        server.Commit();
    }
    catch (...)
    {
        RollBackAfterFailure(server);
        throw;
    }

    m_folders.ids.Add(folder);
    record.id = folder;
    m_folders.records[folder] = std::move(record);
    m_folders.parents[folder] = parent;
    // Only a list that was already read gets the new child. Starting one for an unread parent
    // would leave a list with this single folder that passes for the complete one.
    m_folders.children.PutIfCached(parent, folder);
    // The new folder is recorded as having no children and no tags, so the first question about
    // them needs no query. This holds because nothing can refer to an id that was only just
    // assigned.
    m_folders.children.Create(folder);
    m_folders.tags[folder] = TextSet();
    // A new folder has no subjects and no families yet.
    m_subjects.homeFolderMembers.Create(folder);
    m_subjects.folderMembers.Create(folder);
    m_subjects.relationshipsByFolder.Create(folder);
    m_families.folderFamilies.Create(folder);

    // The first event names the folder and the second only says that folders changed. Both follow
    // the cache updates, so listeners read the new state.
    FireEvent(AddFolderEvent(folder));
    FireEvent(FolderEvent());
    return folder;
}

void CTheDocumentSQL::DeleteFolder(const ObjectID& folder)
{
    sql::Server& server = Server();
    server.BeginTransaction();
    try
    {
        // Order items are deleted explicitly and before the folder, while the rest of what hangs
        // on it is left to the schema. Both deletions share the transaction, so a failure of the
        // second brings the items back.
        for (const char* text :
             {"DELETE FROM OrderItems WHERE FolderID=?", "DELETE FROM Folders WHERE FolderID=?"})
        {
            auto statement = m_statements->Prepare(text, 1);
            statement->SetParam(0, IdValue(folder));
            statement->Execute();
        }
        server.Commit();
    }
    catch (...)
    {
        RollBackAfterFailure(server);
        throw;
    }
    // Forgetting waits for the commit; after a rollback the folder still exists and its cached
    // data are still right.
    ForgetDeletedFolder(folder);
    FireEvent(RemoveFolderEvent(folder));
    FireEvent(FolderEvent());
}

// The schema removes the folder's details, extras, tags, further-folder rows of subjects and
// families and its relationships, and makes its child folders root folders and its subjects and
// families homeless: every cache that knew any of that forgets it and reads it again.
void CTheDocumentSQL::ForgetDeletedFolder(const ObjectID& folder)
{
    m_folders.ids.Remove(folder);
    m_folders.records.erase(folder);
    m_folders.tags.erase(folder);
    m_folders.parents.erase(folder);
    // Must be asked before the list is dropped below, because a dropped key counts as unread and
    // would answer true for any folder.
    bool hadChildren = MayListMembers(m_folders.children, folder);
    // The `|=` matters: with `||` the erasing would be skipped once the first test was true, and
    // children would keep a deleted folder as their parent.
    hadChildren |= EraseEntriesOf(m_folders.parents, folder);
    // Two different things go: the folder's place in the lists of others, then the list of its own
    // children.
    m_folders.children.RemoveEverywhere(folder);
    m_folders.children.Drop(folder);
    // The children have moved to the top level, which the cached root list does not show, so it is
    // read again. For a folder known to have no children the root list stays.
    if (hadChildren)
        m_folders.children.Drop(ObjectID()); // they are root folders now

    // Subjects: home folder, further folders and relationships.
    bool homeless = MayListMembers(m_subjects.homeFolderMembers, folder);
    // Same pattern as for the child folders: the test comes before the drop, and the erasing runs
    // whatever the test said. The list under the empty id holds the subjects without a home
    // folder, and it is dropped only if some may have joined it.
    homeless |= EraseEntriesOf(m_subjects.homeFolders, folder);
    if (homeless)
        m_subjects.homeFolderMembers.Drop(ObjectID());
    m_subjects.homeFolderMembers.Drop(folder);
    m_subjects.folderMembers.Drop(folder);
    m_subjects.subjectFolderSets.DropHolding(folder);
    m_subjects.relationshipsByFolder.Drop(folder);
    m_subjects.relationshipsBySubject.DropHolding(folder);

    // Families: home folder and folder links.
    bool familiesHomeless = MayListMembers(m_families.folderFamilies, folder);
    // Families without a home folder are listed under the empty id too, so the same steps keep
    // that list right.
    familiesHomeless |= EraseEntriesOf(m_families.homeFolder, folder);
    if (familiesHomeless)
        m_families.folderFamilies.Drop(ObjectID());
    m_families.folderFamilies.Drop(folder);
    m_families.linkedFolders.RemoveEverywhere(folder);

    // The folder's image list is built again when asked.
    m_matches.folderLists.erase(folder);
}

void CTheDocumentSQL::MoveFolder(const ObjectID& folder, const ObjectID& newParent)
{
    // Read before the update, since the old parent is needed three times: to see whether anything
    // changes, to take the folder out of that parent's list and to tell the listeners.
    const ObjectID old = GetParentFolder(folder);
    // Moving a folder to where it already is, or into itself, does nothing and fires no event. The
    // ids are compared by their text.
    if (newParent.Text() == old.Text() || newParent.Text() == folder.Text())
        return;
    auto statement = m_statements->Prepare("UPDATE Folders SET ParentID=? WHERE FolderID=?", 2);
    statement->SetParam(0, IdValue(newParent));
    statement->SetParam(1, IdValue(folder));
    statement->Execute();
    // The caches follow the update, so a statement that throws leaves them unchanged. Moving B
    // from A to the top level gives B an empty parent, takes it out of A's list and adds it to the
    // root list if that one was read.
    m_folders.parents[folder] = newParent;
    m_folders.children.Remove(old, folder);
    m_folders.children.PutIfCached(newParent, folder);
    FireEvent(MoveFolderEvent(folder, old, newParent));
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::RenameFolder(const ObjectID& folder, const QString& name)
{
    auto statement = m_statements->Prepare("UPDATE Folders SET Name=? WHERE FolderID=?", 2);
    statement->SetParam(0, sql::Value::KeepEmpty(name));
    statement->SetParam(1, IdValue(folder));
    statement->Execute();
    // Makes sure that the record is cached, so the find below cannot miss. If it was not cached,
    // this reads the new name from the row, and the assignment changes nothing.
    LoadFolderRecord(folder);
    m_folders.records.find(folder)->second.name = name;
    FireEvent(RenameFolderEvent(folder));
    FireEvent(FolderEvent());
}

// Gives the folder a new random key and returns it. No event is fired, unlike in SetFolderKey, so
// a caller that wants listeners to know has to tell them.
QString CTheDocumentSQL::RenewFolderKey(const ObjectID& folder)
{
    const QString key = RandomUserKey();
    auto statement = m_statements->Prepare("UPDATE Folders SET FolderKey=? WHERE FolderID=?", 2);
    statement->SetParam(0, sql::Value(key));
    statement->SetParam(1, IdValue(folder));
    statement->Execute();
    const auto cached = m_folders.records.find(folder);
    // A record that is not cached needs no change, as its next load reads the new key from the
    // row.
    if (cached != m_folders.records.end())
        cached->second.key = key;
    return key;
}

// The job file stores a key given here, so the database does too: the change that the events
// announce is the one that is stored.
void CTheDocumentSQL::SetFolderKey(const ObjectID& folder, const QString& key)
{
    auto statement = m_statements->Prepare("UPDATE Folders SET FolderKey=? WHERE FolderID=?", 2);
    statement->SetParam(0, sql::Value(key));
    statement->SetParam(1, IdValue(folder));
    statement->Execute();
    const auto cached = m_folders.records.find(folder);
    if (cached != m_folders.records.end())
        cached->second.key = key;
    FireEvent(ChangeFolderEvent(folder));
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::SetFolderDetail(const ObjectID& folder, const QString& fieldKey, const VARIANT& value)
{
    const FolderRecord& record = LoadFolderRecord(folder);
    // An equal value ends the call without a write or an event, so setting the same value again
    // costs no statement.
    if (SameVariantValue(record.details.GetValue(fieldKey), value))
        return;
    const DetailsFields& fields = GetDetailsSetup().folderFields;
    // A key that is not among the folder fields is ignored: nothing is stored, and the caller gets
    // no error.
    if (!fields.HasFieldKey(fieldKey))
        return;
    m_folders.store.WriteValue(*m_statements, IdValue(folder), fields.GetFieldByKey(fieldKey), value);
    // The store is written first, so if it throws, the cached record still matches the database.
    // The record is found again because the reference above is const.
    m_folders.records.find(folder)->second.details.SetValue(fieldKey, value);
    FireEvent(FolderChangedEvent(folder));
}

// Every value in one transaction (when there are extra fields); the record takes the new map and
// the events follow only after the commit, so a rolled-back store leaves both as they were.
void CTheDocumentSQL::SetFolderDetails(const ObjectID& folder, const DetailsValues& values)
{
    // The held values are copied, and WriteAll gets them next to the new ones. The cached record
    // stays untouched until the write has succeeded.
    const DetailsValues held = LoadFolderRecord(folder).details;
    const std::vector<QString> written = m_folders.store.WriteAll(
        *m_statements, IdValue(folder), GetDetailsSetup().folderFields, held, values);
    // The whole map is replaced, not merged, so a field missing from `values` is gone from the
    // record as well.
    m_folders.records.find(folder)->second.details = values;
    // With two extra fields stored, listeners get three events: one for each field and the closing
    // one. When no extra field was stored, the closing event is still fired.
    for (size_t i = 0; i < written.size(); ++i)
        FireEvent(FolderChangedEvent(folder)); // one per extra field stored, as its own store gives
    FireEvent(FolderChangedEvent(folder));
}

void CTheDocumentSQL::SetFolderTags(const ObjectID& folder, const TextSet& tags)
{
    // The empty id is no folder and has no row to hang tags on; GetFolderTags answers an empty set
    // for it.
    if (folder.IsEmpty())
        return;
    // The given set takes the place of the former one, so a caller that wants to add a tag passes
    // the old tags along with it.
    m_folders.store.ReplaceTags(*m_statements, IdValue(folder), tags);
    m_folders.tags[folder] = tags;
    FireEvent(FolderTagsEvent(folder));
    FireEvent(FolderEvent());
}

void CTheDocumentSQL::SetFolderExcludeOnline(const ObjectID& folder, int mask)
{
    auto statement = m_statements->Prepare("UPDATE Folders SET ExcludeOnline=? WHERE FolderID=?", 2);
    // The mask is bound as unsigned, so one with its highest bit set does not reach the column as
    // a negative number.
    statement->SetParam(0, sql::Value(uint32_t(mask)));
    statement->SetParam(1, IdValue(folder));
    statement->Execute();
    // As in RenameFolder, the load guarantees that the find below has a record to change.
    LoadFolderRecord(folder);
    m_folders.records.find(folder)->second.excludeOnline = mask;
    FireEvent(FolderChangedEvent(folder));
    FireEvent(FolderEvent());
}

// ---- Images

bool CTheDocumentSQL::FolderHasImages(const ObjectID& folder) const
{
    // A match row may be blank, so rows alone are not enough; the loop stops at the first one that
    // has an image.
    for (const ObjectID& image : GetFolderMatches(folder))
        if (MatchRowHasImage(image))
            return true;
    return false;
}

MatchSummary CTheDocumentSQL::GetFolderMatchSummary(const ObjectID& folder) const
{
    return SummaryOfMatches(GetFolderMatches(folder));
}

ObjectID CTheDocumentSQL::GetFolderPrimaryImage(const ObjectID& folder) const
{
    return PrimaryOfMatches(GetFolderMatches(folder));
}

ObjectIDList CTheDocumentSQL::GetFolderImages(const ObjectID& folder) const
{
    // All match rows are returned, blank ones included. FolderHasImages tells whether any of them
    // has an image.
    return GetFolderMatches(folder);
}

// As the job file does: every match row of the folder loses its primary flag.
void CTheDocumentSQL::ClearFolderPrimaryImage(const ObjectID& folder)
{
    for (const ObjectID& image : GetFolderMatches(folder))
        SetMatchPrimary(image, false);
}

// ---- Summaries of the match rows of an object, shared by subjects, folders and families

MatchSummary CTheDocumentSQL::SummaryOfMatches(const ObjectIDList& rows) const
{
    // From the last row back to the last primary one, that one included.
    MatchSummary summary;
    // Rows in front of the last primary image are not counted. For three rows with images of which
    // the second is primary, the walk counts the third and the second and stops: the count is 2.
    // Without a primary row every row is visited.
    for (auto at = rows.crbegin(); at != rows.crend(); ++at)
    {
        // A blank row is noted and skipped before the primary test, so it neither counts nor ends
        // the walk, even if it carries the flag. Blanks in front of the stopping row go unnoticed.
        if (!MatchRowHasImage(*at))
        {
            summary.blanks = true;
            continue;
        }
        ++summary.count;
        if (IsMatchPrimary(*at))
        {
            summary.primary = true;
            break;
        }
    }
    return summary;
}

ObjectID CTheDocumentSQL::PrimaryOfMatches(const ObjectIDList& rows) const
{
    // Needed before front() and back() below, which must not be called on an empty list.
    if (rows.isEmpty())
        return ObjectID();
    // The option decides which end counts. With the rows A, P, B, Q, where P and Q are primary,
    // the answer is P when the first comes first and Q otherwise.
    if (IsPrimaryImageFirst())
    {
        for (const ObjectID& row : rows)
            if (IsMatchPrimary(row))
                return row;
        // Without a primary row only the first row is considered: if it is blank the answer is
        // empty, even when later rows have images.
        return MatchRowHasImage(rows.front()) ? rows.front() : ObjectID();
    }
    for (auto at = rows.crbegin(); at != rows.crend(); ++at)
        if (IsMatchPrimary(*at))
            return *at;
    // The mirror case: the last row stands in, and a blank one there gives an empty id.
    return MatchRowHasImage(rows.back()) ? rows.back() : ObjectID();
}
