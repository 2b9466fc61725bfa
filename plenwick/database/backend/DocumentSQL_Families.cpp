// CTheDocumentSQL: the family sets and families of a database job: the sets read as a whole, the
// family records joined with their details and label, the id list, GIDs and keys, names and
// labels, detail values and tags, the ID index, creating and deleting, with the cache upkeep and
// the events of each change. Members and folders are in DocumentSQL_FamilyMembers.cpp.
#include "platform/com/VariantCompare.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/details/values/DetailNames.h"
#include "plenwick/document/DetailsViews.h"
#include "plenwick/document/DocumentEvents.h"

#include <algorithm>

namespace
{
// Answers questions about a job's family sets and families from the caches in m_families, which
// are filled on first use, and writes changes through to the database. A change runs its SQL
// first, then patches the caches, then fires its events, so a failed statement leaves the caches
// alone and listeners see the new state. Set membership is held both ways, in setOfFamily and
// setFamilies, with an empty ObjectID standing for "no set"; both must change together.
// LoadFamilyRecord is the common source for names, keys, labels and details. The ID index is built
// from those records and is thrown away whole whenever a detail or the list of families changes.
sql::Value IdValue(const ObjectID& id)
{
    return sql::Value(id.Text());
}

// A name or set name as stored: an empty text stays an empty text.
sql::Value NameValue(const QString& name)
{
    return sql::Value::KeepEmpty(name);
}
} // namespace

// Forgets everything, so references handed out by LoadFamilyRecord or LoadFamilySets must not be
// used afterwards. The two stale flags are needed because an empty map could also mean a job that
// has no sets or no IDs.
void FamilyCaches::Reset()
{
    sets.clear();
    setsStale = true;
    setOfFamily.clear();
    setFamilies.Clear();
    records.clear();
    loadStatement.Reset();
    store.Reset();
    ids.Reset();
    labelFamilies.clear();
    tags.clear();
    idIndex.clear();
    idIndexStale = true;
    members.Clear();
    subjectFamilies.Clear();
    memberInfo.clear();
    homeFolder.clear();
    folderFamilies.Clear();
    linkedFolders.Clear();
}

// ---- Family sets

const std::map<ObjectID, FamilySetRecord, ObjectIDLess>& CTheDocumentSQL::LoadFamilySets() const
{
    // The rows go into a local map that replaces the cached one only when all are read. If the
    // query throws, setsStale stays true and the next call tries again.
    if (m_families.setsStale)
    {
        std::map<ObjectID, FamilySetRecord, ObjectIDLess> sets;
        auto statement =
            m_statements->Prepare("SELECT FamilySetID,FamilySetKey,Name FROM FamilySets WHERE JobID=?", 1);
        statement->SetParam(0, sql::Value(m_jobId));
        auto result = statement->Execute();
        sql::Value value;
        while (result->Next())
        {
            FamilySetRecord record;
            result->Get(0, &value);
            record.id = ObjectID(value.ToString());
            result->Get(1, &value);
            record.key = value.ToString();
            result->Get(2, &value);
            record.name = value.ToString();
            sets.emplace(record.id, std::move(record));
        }
        m_families.sets = std::move(sets);
        m_families.setsStale = false;
    }
    return m_families.sets;
}

// The order is that of ObjectIDLess, not of names or creation.
ObjectIDList CTheDocumentSQL::GetFamilySets() const
{
    ObjectIDList ids;
    for (const auto& entry : LoadFamilySets())
        if (!entry.first.IsEmpty())
            ids.append(entry.first);
    return ids;
}

// An id without a set answers an empty record; it is not added to the list of sets.
FamilySetRecord CTheDocumentSQL::GetFamilySet(const ObjectID& set) const
{
    const auto& sets = LoadFamilySets();
    const auto found = sets.find(set);
    if (found != sets.end())
        return found->second;
    FamilySetRecord empty;
    empty.id = set;
    return empty;
}

QString CTheDocumentSQL::GetFamilySetName(const ObjectID& set) const
{
    return GetFamilySet(set).name;
}

QString CTheDocumentSQL::GetFamilySetKey(const ObjectID& set) const
{
    return GetFamilySet(set).key;
}

// Asks the database each time, even when the sets are cached.
ObjectID CTheDocumentSQL::FindFamilySetByKey(const QString& key) const
{
    auto statement =
        m_statements->Prepare("SELECT FamilySetID FROM FamilySets WHERE JobID=? AND FamilySetKey=?", 2);
    statement->SetParam(0, sql::Value(m_jobId));
    statement->SetParam(1, sql::Value(key));
    return ObjectID(statement->Execute()->GetScalar().ToString());
}

// The record carries no key, so InsertFamilySet makes a random one.
ObjectID CTheDocumentSQL::AddFamilySet(const QString& name)
{
    FamilySetRecord record;
    record.name = name;
    return InsertFamilySet(record);
}

// The id in the given record is ignored: the database assigns one, and that is returned. A key
// that is given is kept, an empty one is replaced.
ObjectID CTheDocumentSQL::InsertFamilySet(const FamilySetRecord& given)
{
    sql::Server& server = Server();
    auto insert = server.Prepare("INSERT INTO FamilySets (JobID,FamilySetKey,Name) VALUES (?,?,?)", 3);
    insert->SetParam(0, sql::Value(m_jobId));
    insert->SetParam(1, sql::Value(given.key.isEmpty() ? RandomUserKey() : given.key));
    insert->SetParam(2, NameValue(given.name));
    const ObjectID set = InsertedId(*insert->Execute());
    // The key is read back from the row, so the cache holds what the database stored rather than
    // what was sent.
    auto keyQuery = m_statements->Prepare("SELECT FamilySetKey FROM FamilySets WHERE FamilySetID=?", 1);
    keyQuery->SetParam(0, sql::Value(set.Text()));
    const QString key = keyQuery->Execute()->GetScalar().ToString();
    // While the sets are stale there is nothing to patch, because the next LoadFamilySets replaces
    // the whole map and finds the new row itself.
    if (!m_families.setsStale)
    {
        FamilySetRecord record = given;
        record.id = set;
        record.key = key;
        m_families.sets[set] = std::move(record);
    }
    m_families.setFamilies.Create(set); // a new set has no families
    FireEvent(AddFamilySetEvent(set));
    return set;
}

void CTheDocumentSQL::RenameFamilySet(const ObjectID& set, const QString& name)
{
    auto statement = m_statements->Prepare("UPDATE FamilySets SET Name=? WHERE FamilySetID=?", 2);
    statement->SetParam(0, NameValue(name));
    statement->SetParam(1, IdValue(set));
    statement->Execute();
    // Looked up with find, because operator[] would add an entry for a set that was never loaded.
    const auto cached = m_families.sets.find(set);
    if (cached != m_families.sets.end())
        cached->second.name = name;
    FireEvent(RenameFamilySetEvent(set));
}

// Unlike a rename, this fires no event; the caller gets the new key as the result.
QString CTheDocumentSQL::RenewFamilySetKey(const ObjectID& set)
{
    const QString key = RandomUserKey();
    auto statement = m_statements->Prepare("UPDATE FamilySets SET FamilySetKey=? WHERE FamilySetID=?", 2);
    statement->SetParam(0, sql::Value(key));
    statement->SetParam(1, IdValue(set));
    statement->Execute();
    const auto cached = m_families.sets.find(set);
    if (cached != m_families.sets.end())
        cached->second.key = key;
    return key;
}

// The schema takes the set from its families (they have none now): their cached set and the
// list of families without a set are read again.
void CTheDocumentSQL::DeleteFamilySet(const ObjectID& set)
{
    auto statement = m_statements->Prepare("DELETE FROM FamilySets WHERE FamilySetID=?", 1);
    statement->SetParam(0, IdValue(set));
    statement->Execute();
    m_families.sets.erase(set);
    // erase hands back the next iterator, which keeps the walk valid. With its entry gone, each of
    // these families is asked for again by GetFamilyFamilySet.
    for (auto at = m_families.setOfFamily.begin(); at != m_families.setOfFamily.end();)
    {
        if (at->second == set)
            at = m_families.setOfFamily.erase(at);
        else
            ++at;
    }
    // If the no-set list held family 3 and the deleted set held 7 and 9, the cached list would
    // still show only 3. Dropping it makes the next read return 3, 7 and 9.
    if (!set.IsEmpty())
    {
        m_families.setFamilies.Drop(set);
        m_families.setFamilies.Drop(ObjectID());
    }
    FireEvent(RemoveFamilySetEvent(set));
}

ObjectIDList CTheDocumentSQL::GetFamilySetFamilies(const ObjectID& set) const
{
    // Has tells a list that was read and is empty from one that was not read yet, so a set without
    // families is queried only once.
    if (!m_families.setFamilies.Has(set))
    {
        std::shared_ptr<sql::PreparedStmt> statement;
        // Families without a set need their own statement, since in SQL a comparison with = NULL
        // matches no row.
        if (set.IsEmpty())
        {
            statement = m_statements->Prepare(
                "SELECT FamilyID FROM Families WHERE JobID=? AND FamilySetID IS NULL", 1);
            statement->SetParam(0, sql::Value(m_jobId));
        }
        else
        {
            statement =
                m_statements->Prepare("SELECT FamilyID FROM Families WHERE JobID=? AND FamilySetID=?", 2);
            statement->SetParam(0, sql::Value(m_jobId));
            statement->SetParam(1, IdValue(set));
        }
        auto result = statement->Execute();
        // Created only after the query succeeded; an empty list left by a failed one would pass as
        // the full answer from then on. It must also exist when no row follows.
        m_families.setFamilies.Create(set);
        sql::Value value;
        while (result->Next())
        {
            result->Get(0, &value);
            const ObjectID family(value.ToString());
            m_families.setFamilies.Put(set, family);
            // The reverse direction is filled on the way, which saves GetFamilyFamilySet a query
            // per family.
            m_families.setOfFamily[family] = set;
        }
    }
    return m_families.setFamilies.List(set);
}

ObjectID CTheDocumentSQL::GetFamilyFamilySet(const ObjectID& family) const
{
    const auto cached = m_families.setOfFamily.find(family);
    if (cached != m_families.setOfFamily.end())
        return cached->second;
    auto statement = m_statements->Prepare("SELECT FamilySetID FROM Families WHERE FamilyID=?", 1);
    statement->SetParam(0, IdValue(family));
    const sql::Value set = statement->Execute()->GetScalar();
    // NULL becomes the empty id and is cached like any other answer, so a family without a set is
    // not asked for again.
    const ObjectID id = set.IsNull() ? ObjectID() : ObjectID(set.ToString());
    m_families.setOfFamily[family] = id;
    return id;
}

// The families without a set are a list like any other: a move keeps it right too.
void CTheDocumentSQL::MoveFamilyToSet(const ObjectID& family, const ObjectID& set)
{
    // The old set has to be fetched before the UPDATE: the cache needs it to take the family out
    // of the right list, and the event reports it.
    const ObjectID old = GetFamilyFamilySet(family);
    // A move to the set the family is already in writes nothing and fires nothing.
    if (old.Text() == set.Text())
        return;
    auto statement = m_statements->Prepare("UPDATE Families SET FamilySetID=? WHERE FamilyID=?", 2);
    statement->SetParam(0, IdValue(set));
    statement->SetParam(1, IdValue(family));
    statement->Execute();
    m_families.setOfFamily[family] = set;
    m_families.setFamilies.Remove(old, family);
    // A list that was not read yet stays unread. Creating it here with this one family would make
    // GetFamilySetFamilies take it for complete.
    m_families.setFamilies.PutIfCached(set, family);
    FireEvent(MoveFamilyEvent(family, old, set));
    FireEvent(FamilyEvent());
}

// ---- Records and the id list

const FamilyRecord& CTheDocumentSQL::LoadFamilyRecord(const ObjectID& family) const
{
    // The result refers to the cache entry, which DeleteFamily and Reset remove. An id without a
    // row is cached too, as a record with only its id set.
    const auto cached = m_families.records.find(family);
    if (cached != m_families.records.end())
        return cached->second;
    FamilyRecord record;
    record.id = family;
    // Asks for all fields, not just those with a value, because the values are not known yet.
    // Their number n is where the family's own columns start.
    const DetailColumns columns = FamilyDetailColumns(DetailsValues(), true);
    const int n = columns.GetCount();
    sql::Server& server = Server();
    // Each detail column brings its own trailing comma, so the text stays valid when there are
    // none. The LEFT JOINs keep a family that has no details row or no label.
    const QByteArray text =
        "SELECT " + DetailStore::ColumnList(server, columns, "FamilyDetails.", ",") +
        "Families.FamilyGID,Families.FamilyKey,Families.Name,FamilyLabels.Label FROM Families LEFT JOIN "
        "FamilyDetails USING (FamilyID) LEFT JOIN FamilyLabels ON (Families.FamilyID=FamilyLabels.FamilyID) "
        "WHERE Families.FamilyID=?";
    sql::PreparedStmt& load = m_families.loadStatement.Get(server, text, 1);
    load.SetParam(0, IdValue(family));
    {
        // The enclosing block closes this result before ReadExtras runs statements of its own.
        auto result = load.Execute();
        if (result->Next()) // a family with two labels gives two rows: the first counts
        {
            DetailStore::ReadColumns(*result, 0, columns, record.details);
            sql::Value value;
            // With four detail columns, the GID is column 4, the key 5, the name 6 and the label
            // 7. A change to the SELECT list must keep this order.
            if (result->Get(n, &value) && !value.IsNull())
                record.gid = value.ToStringA();
            if (result->Get(n + 1, &value) && !value.IsNull())
                record.key = value.ToString();
            if (result->Get(n + 2, &value) && !value.IsNull())
                record.name = value.ToString();
            if (result->Get(n + 3, &value) && !value.IsNull())
                record.label = value.ToString();
        }
    }
    // Adds the values that are not columns of FamilyDetails, so the record is complete before it
    // enters the cache.
    m_families.store.ReadExtras(*m_statements, IdValue(family), GetDetailsSetup().familyFields,
                                record.details);
    return m_families.records.emplace(family, std::move(record)).first->second;
}

const std::vector<ObjectID>& CTheDocumentSQL::FamilyIdVector() const
{
    return m_families.ids.Sorted(*m_statements, "SELECT FamilyID FROM Families WHERE JobID=?", m_jobId);
}

// The list is a copy, so a caller may add or delete families while walking it.
ObjectIDList CTheDocumentSQL::GetFamilies() const
{
    const std::vector<ObjectID>& ids = FamilyIdVector();
    return ObjectIDList(ids.begin(), ids.end());
}

bool CTheDocumentSQL::FamilyExists(const ObjectID& family) const
{
    // The lookup relies on the order of the vector, so the ids must stay sorted when one is added
    // or removed.
    return SortedIdsHold(FamilyIdVector(), family);
}

FamilyRecord CTheDocumentSQL::GetFamilyRecord(const ObjectID& family) const
{
    return LoadFamilyRecord(family);
}

// Not const, because it may fill in the cached record. Loading first guarantees that the find
// below has an entry to return.
QByteArray CTheDocumentSQL::GetFamilyGID(const ObjectID& family)
{
    LoadFamilyRecord(family);
    FamilyRecord& record = m_families.records.find(family)->second;
    // A row without a stored GID answers one derived from its id, kept in the cache only.
    if (record.gid.isEmpty() && !record.id.IsEmpty())
        record.gid = GidToText(record.id);
    return record.gid;
}

// Compares with the stored column, not with the GIDs that GetFamilyGID derives in the cache.
ObjectID CTheDocumentSQL::FindFamilyByGID(const QByteArray& gid) const
{
    auto statement = m_statements->Prepare("SELECT FamilyID FROM Families WHERE JobID=? AND FamilyGID=?", 2);
    statement->SetParam(0, sql::Value(m_jobId));
    statement->SetParam(1, sql::Value::FromText(gid));
    return ObjectID(statement->Execute()->GetScalar().ToString());
}

// Makes no key here: InsertFamily writes one with each row it adds, so the held key is the answer.
QString CTheDocumentSQL::GetOrMakeFamilyKey(const ObjectID& family)
{
    return GetFamilyKey(family);
}

QString CTheDocumentSQL::GetFamilyKey(const ObjectID& family) const
{
    return LoadFamilyRecord(family).key;
}

ObjectID CTheDocumentSQL::FindFamilyByKey(const QString& key) const
{
    auto statement = m_statements->Prepare("SELECT FamilyID FROM Families WHERE JobID=? AND FamilyKey=?", 2);
    statement->SetParam(0, sql::Value(m_jobId));
    statement->SetParam(1, sql::Value(key));
    return ObjectID(statement->Execute()->GetScalar().ToString());
}

QString CTheDocumentSQL::RenewFamilyKey(const ObjectID& family)
{
    const QString key = RandomUserKey();
    auto statement = m_statements->Prepare("UPDATE Families SET FamilyKey=? WHERE FamilyID=?", 2);
    statement->SetParam(0, sql::Value(key));
    statement->SetParam(1, IdValue(family));
    statement->Execute();
    // A record that is not cached needs no patch, as its first load reads the new key from the
    // row.
    const auto cached = m_families.records.find(family);
    if (cached != m_families.records.end())
        cached->second.key = key;
    return key;
}

// The job file stores a key given here, so the database does too: the change that the events
// announce is the one that is stored.
void CTheDocumentSQL::SetFamilyKey(const ObjectID& family, const QString& key)
{
    auto statement = m_statements->Prepare("UPDATE Families SET FamilyKey=? WHERE FamilyID=?", 2);
    statement->SetParam(0, sql::Value(key));
    statement->SetParam(1, IdValue(family));
    statement->Execute();
    const auto cached = m_families.records.find(family);
    if (cached != m_families.records.end())
        cached->second.key = key;
    // Setting a given key is announced, whereas RenewFamilyKey changes the key without events.
    FireEvent(ChangeFamilyEvent(family));
    FireEvent(FamilyEvent());
}

QString CTheDocumentSQL::GetFamilyName(const ObjectID& family) const
{
    return LoadFamilyRecord(family).name;
}

void CTheDocumentSQL::SetFamilyName(const ObjectID& family, const QString& name)
{
    auto statement = m_statements->Prepare("UPDATE Families SET Name=? WHERE FamilyID=?", 2);
    statement->SetParam(0, NameValue(name));
    statement->SetParam(1, IdValue(family));
    statement->Execute();
    // Ensures there is an entry for the find below. A record loaded only now already has the new
    // name; one cached earlier still has the old name and is corrected by the assignment.
    LoadFamilyRecord(family);
    m_families.records.find(family)->second.name = name;
    FireEvent(RenameFamilyEvent(family));
    FireEvent(FamilyEvent());
}

// ---- Labels

QString CTheDocumentSQL::GetFamilyLabel(const ObjectID& family) const
{
    return LoadFamilyRecord(family).label;
}

// DELETE and INSERT in one transaction, so that a failed INSERT keeps the old label; the cache
// follows only what was committed.
void CTheDocumentSQL::SetFamilyLabel(const ObjectID& family, const QString& label)
{
    sql::Server& server = Server();
    server.BeginTransaction();
    try
    {
        // Removes all label rows of the family, also where there are two. An empty label stops
        // here, so "no label" is stored as no row.
        auto remove = m_statements->Prepare("DELETE FROM FamilyLabels WHERE FamilyID=?", 1);
        remove->SetParam(0, IdValue(family));
        remove->Execute();
        if (!label.isEmpty())
        {
            auto insert = m_statements->Prepare("INSERT INTO FamilyLabels (FamilyID,Label) VALUES (?,?)", 2);
            insert->SetParam(0, IdValue(family));
            insert->SetParam(1, sql::Value(label));
            insert->Execute();
        }
        server.Commit();
    }
    catch (...)
    {
        RollBackAfterFailure(server);
        throw;
    }
    LoadFamilyRecord(family);
    m_families.records.find(family)->second.label = label;
    // The family is taken out of each cached label list, then added to the new label's list only
    // if that was read before. Relabelling family 5 from "A" to "B" with only "A" cached removes
    // it there; "B" is queried at its first lookup.
    for (auto& entry : m_families.labelFamilies)
        entry.second.erase(family);
    const auto entry = m_families.labelFamilies.find(label);
    if (!label.isEmpty() && entry != m_families.labelFamilies.end())
        entry->second.insert(family);
    FireEvent(ChangeFamilyEvent(family));
    FireEvent(FamilyEvent());
}

ObjectIDList CTheDocumentSQL::FindFamiliesByLabel(const QString& label) const
{
    // An empty label means "none" and is not searched for, matching SetFamilyLabel, which stores
    // no row for it.
    if (label.isEmpty())
        return {};
    auto entry = m_families.labelFamilies.find(label);
    if (entry == m_families.labelFamilies.end())
    {
        auto statement = m_statements->Prepare(
            "SELECT Labels.FamilyID FROM Families LEFT JOIN FamilyLabels AS Labels USING "
            "(FamilyID) WHERE Families.JobID=? AND Labels.Label=?",
            2);
        statement->SetParam(0, sql::Value(m_jobId));
        statement->SetParam(1, sql::Value(label));
        // A set, so a family carrying the same label in two rows appears once. A label that nobody
        // has is cached as an empty set, which SetFamilyLabel and InsertFamily then keep current.
        FamilyIdSet found;
        auto result = statement->Execute();
        sql::Value value;
        while (result->Next())
        {
            result->Get(0, &value);
            found.insert(ObjectID(value.ToString()));
        }
        entry = m_families.labelFamilies.emplace(label, std::move(found)).first;
    }
    return ObjectIDList(entry->second.begin(), entry->second.end());
}

// ---- Detail values, tags and the ID index

DetailsValues CTheDocumentSQL::GetFamilyDetails(const ObjectID& family) const
{
    return LoadFamilyRecord(family).details;
}

Variant CTheDocumentSQL::GetFamilyDetail(const ObjectID& family, const QString& fieldKey) const
{
    return Variant(LoadFamilyRecord(family).details.GetValue(fieldKey));
}

void CTheDocumentSQL::SetFamilyDetail(const ObjectID& family, const QString& fieldKey, const VARIANT& value)
{
    const FamilyRecord& record = LoadFamilyRecord(family);
    // An equal value ends here, without a write, an event or a new ID index.
    if (SameVariantValue(record.details.GetValue(fieldKey), value))
        return;
    const DetailsFields& fields = GetDetailsSetup().familyFields;
    // A key that is not among the family fields is ignored without an error.
    if (!fields.HasFieldKey(fieldKey))
        return;
    m_families.store.WriteValue(*m_statements, IdValue(family), fields.GetFieldByKey(fieldKey), value);
    // The const reference above shows this same entry; the find is only there to get write access
    // to it.
    m_families.records.find(family)->second.details.SetValue(fieldKey, value);
    // The field may be one that the unique ID is taken from, so the index is rebuilt at the next
    // lookup.
    ResetFamilyIdIndex();
    FireEvent(ChangeFamilyEvent(family));
}

// Every value in one transaction (when there are extra fields); the record takes the new map and
// the events follow only after the commit.
void CTheDocumentSQL::SetFamilyDetails(const ObjectID& family, const DetailsValues& values)
{
    // A copy, so the old values stay intact for WriteAll whatever happens to the cached record.
    const DetailsValues held = LoadFamilyRecord(family).details;
    const std::vector<QString> written = m_families.store.WriteAll(
        *m_statements, IdValue(family), GetDetailsSetup().familyFields, held, values);
    // The whole map is replaced: a field missing from the new values is gone from the record too.
    m_families.records.find(family)->second.details = values;
    ResetFamilyIdIndex();
    // With three extra fields stored, listeners get four ChangeFamilyEvent calls, these three and
    // the final one.
    for (size_t i = 0; i < written.size(); ++i)
        FireEvent(ChangeFamilyEvent(family)); // one per extra field stored, as its own store gives
    FireEvent(ChangeFamilyEvent(family));
}

TextSet CTheDocumentSQL::GetFamilyTags(const ObjectID& family) const
{
    if (family.IsEmpty())
        return {};
    auto cached = m_families.tags.find(family);
    // A family without tags is cached as an empty set and is not read again.
    if (cached == m_families.tags.end())
        cached =
            m_families.tags.emplace(family, m_families.store.ReadTags(*m_statements, IdValue(family))).first;
    return cached->second;
}

// Replaces the whole set rather than adding to it, and announces it with a tag event instead of
// ChangeFamilyEvent.
void CTheDocumentSQL::SetFamilyTags(const ObjectID& family, const TextSet& tags)
{
    if (family.IsEmpty())
        return;
    m_families.store.ReplaceTags(*m_statements, IdValue(family), tags);
    m_families.tags[family] = tags;
    FireEvent(FamilyTagsEvent(family));
    FireEvent(FamilyEvent());
}

// Clearing alone would look like a job without IDs; the flag is what makes FindFamiliesByID build
// the index again.
void CTheDocumentSQL::ResetFamilyIdIndex()
{
    m_families.idIndex.clear();
    m_families.idIndexStale = true;
}

ObjectIDList CTheDocumentSQL::FindFamiliesByID(const QString& value)
{
    if (m_families.idIndexStale)
    {
        m_families.idIndex.clear();
        const FieldsView fields(GetDetailsSetup().familyFields);
        // The first lookup after a reset loads the record of each family that is not cached yet,
        // so it can cost several queries per family.
        for (const ObjectID& family : FamilyIdVector())
        {
            const QString id = GetUniqueId(fields, ValuesView(LoadFamilyRecord(family).details));
            // Families without an ID are left out, so searching for an empty text finds none of
            // them. Several families may share an ID, and all are returned.
            if (!id.isEmpty())
                m_families.idIndex.emplace(id, family);
        }
        // Cleared last: if loading a record throws, the index stays stale and the next call starts
        // over from an empty one.
        m_families.idIndexStale = false;
    }
    ObjectIDList families;
    const auto [first, last] = m_families.idIndex.equal_range(value);
    for (auto at = first; at != last; ++at)
        families.append(at->second);
    return families;
}

// ---- Creating and deleting

ObjectID CTheDocumentSQL::AddFamily(const ObjectID& set, const ObjectID& folder, const QString& name,
                                    const DetailsValues& values)
{
    // Id, GID, key and label stay empty, so InsertFamily creates the GID and the key, and no label
    // row is written.
    FamilyRecord record;
    record.name = name;
    record.details = values;
    return InsertFamily(record, set, folder);
}

ObjectID CTheDocumentSQL::InsertFamily(const FamilyRecord& given, const ObjectID& set, const ObjectID& folder)
{
    FamilyRecord record = given;
    // The GID is the given one, else one derived from the given id, else a new one. The given id
    // serves no other purpose, since the row gets its id from the database.
    if (record.gid.isEmpty() && !record.id.IsEmpty())
        record.gid = GidToText(record.id);
    if (record.gid.isEmpty())
        record.gid = NewGID(); // the cached record keeps the GID the row was given
    sql::Server& server = Server();
    // The id and the key are read inside the transaction, where no reconnect can lose them.
    ObjectID family;
    server.BeginTransaction();
    try
    {
        auto insert =
            server.Prepare("INSERT INTO Families (JobID,FamilyGID,FamilyKey,FamilySetID,FolderID,Name) "
                           "VALUES (?,?,?,?,?,?)",
                           6);
        insert->SetParam(0, sql::Value(m_jobId));
        insert->SetParam(1, sql::Value::FromText(record.gid));
        insert->SetParam(2, sql::Value(record.key.isEmpty() ? RandomUserKey() : record.key));
        insert->SetParam(3, IdValue(set));
        insert->SetParam(4, IdValue(folder));
        insert->SetParam(5, NameValue(record.name));
        family = InsertedId(*insert->Execute());
        // The new id is not passed on. The label INSERT below takes it from LAST_INSERT_ID(), so
        // no statement that generates another auto-increment id may be placed between the family's
        // INSERT and that one.
        m_families.store.InsertNew(*m_statements, FamilyDetailColumns(record.details, false));
        if (!record.label.isEmpty())
        {
            auto label = m_statements->Prepare(
                "INSERT INTO FamilyLabels (FamilyID,Label) VALUES (LAST_INSERT_ID(),?)", 1);
            label->SetParam(0, sql::Value(record.label));
            label->Execute();
        }
        auto key = m_statements->Prepare("SELECT FamilyKey FROM Families WHERE FamilyID=?", 1);
        key->SetParam(0, sql::Value(family.Text()));
        record.key = key->Execute()->GetScalar().ToString();
        server.Commit();
    }
    catch (...)
    {
        RollBackAfterFailure(server);
        throw;
    }

    // From here on the row is committed, so the caches can take the family; a failure above leaves
    // them untouched.
    m_families.ids.Add(family);
    record.id = family;
    // Copied out because the record is moved away on the next line, while the label is still
    // needed for the label lists.
    const QString label = record.label;
    m_families.records[family] = std::move(record);

    m_families.setOfFamily[family] = set;
    m_families.setFamilies.PutIfCached(set, family);
    NoteFamilyHomeFolder(family, folder);
    // A new family has no linked folders, tags or members. Entering the empty answers here and
    // below spares the first reads.
    m_families.linkedFolders.Create(family);
    const auto labelled = m_families.labelFamilies.find(label);
    if (!label.isEmpty() && labelled != m_families.labelFamilies.end())
        labelled->second.insert(family);
    m_families.tags[family] = TextSet();
    m_families.members.Create(family);
    // The bare subscript creates an empty entry.
    m_families.memberInfo[family];
    ResetFamilyIdIndex();

    FireEvent(AddFamilyEvent(family));
    FireEvent(FamilyEvent());
    // The general folder event is sent only when the family was placed in a folder.
    if (!folder.IsEmpty())
        FireEvent(FolderEvent());
    return family;
}

// A deleted family is forgotten in every cache, so no lookup answers it again.
void CTheDocumentSQL::DeleteFamily(const ObjectID& family)
{
    sql::Server& server = Server();
    server.BeginTransaction();
    try
    {
        // Order items and family go in one transaction, so a failure of the second DELETE brings
        // the order items back.
        for (const char* text :
             {"DELETE FROM OrderItems WHERE FamilyID=?", "DELETE FROM Families WHERE FamilyID=?"})
        {
            auto statement = m_statements->Prepare(text, 1);
            statement->SetParam(0, IdValue(family));
            statement->Execute();
        }
        server.Commit();
    }
    catch (...)
    {
        RollBackAfterFailure(server);
        throw;
    }

    m_families.ids.Remove(family);
    m_families.records.erase(family);
    m_families.setOfFamily.erase(family);
    // Drop or erase removes what is kept under the family's own id; RemoveEverywhere takes the
    // family out of lists kept under other ids, such as sets, subjects and folders. A new cache
    // that mentions families needs a line here.
    m_families.setFamilies.RemoveEverywhere(family);
    m_families.tags.erase(family);
    m_families.members.Drop(family);
    m_families.subjectFamilies.RemoveEverywhere(family);
    m_families.memberInfo.erase(family);
    m_families.homeFolder.erase(family);
    m_families.folderFamilies.RemoveEverywhere(family);
    m_families.linkedFolders.Drop(family);
    for (auto& entry : m_families.labelFamilies)
        entry.second.erase(family);
    ResetFamilyIdIndex();
    // This list lives outside m_families, so FamilyCaches::Reset does not clear it either.
    m_matches.familyLists.erase(family);

    // Listeners run when the record is already gone, so they cannot look up the family's name or
    // details and have only its id.
    FireEvent(RemoveFamilyEvent(family));
    FireEvent(FamilyEvent());
}
