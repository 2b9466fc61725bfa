// CTheDocumentSQL: the subjects of a database job read on demand: the records (one subject, or a
// page of them), the job's id list, global ids and the lookups by GID and key.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"

#include <algorithm>
#include <map>
#include <set>

namespace
{
// "SubjectDetails.`name`," for each column-stored field.
QByteArray DetailColumnList(const sql::Server& server, const DetailColumns& columns)
{
    // Each name ends in a comma, so the list can stand directly before kJoinedRowTail: fields a
    // and b give "SubjectDetails.`a`,SubjectDetails.`b`,", and no fields give an empty string.
    QByteArray list;
    for (int i = 0; i < columns.GetCount(); ++i)
        list += "SubjectDetails." + server.QuoteIdentifier(columns.GetField(i).name) + ",";
    return list;
}

// The LEFT JOINs keep a subject that has no details or label row; those columns then arrive as
// NULL. ReadJoinedRow reads by position, so a change to the order GID, key, label here must be
// made there too.
const char kJoinedRowTail[] =
    "Subjects.SubjectGID,Subjects.SubjectKey,SubjectLabels.Label FROM Subjects LEFT JOIN SubjectDetails "
    "USING (SubjectID) LEFT JOIN SubjectLabels ON (Subjects.SubjectID=SubjectLabels.SubjectID)";

// Reads the joined row's values from column `first` on: the column fields, GID, key, label.
void ReadJoinedRow(sql::Result& result, int first, const DetailColumns& columns, SubjectRecord& record)
{
    // With first = 1 and three column fields, the fields are columns 1 to 3, the GID 4, the key 5
    // and the label 6. A NULL column leaves the record's member as it was.
    const int n = columns.GetCount();
    sql::Value value;
    for (int i = 0; i < n; ++i)
        if (result.Get(first + i, &value) && !value.IsNull())
            record.details.SetValue(columns.GetField(i).key, value.ToVariant());
    if (result.Get(first + n, &value) && !value.IsNull())
        record.gid = value.ToStringA();
    if (result.Get(first + n + 1, &value) && !value.IsNull())
        record.key = value.ToString();
    if (result.Get(first + n + 2, &value) && !value.IsNull())
        record.label = value.ToString();
}

// One SubjectExtras row from column `first` on (FieldID and the five value columns): the first
// value column that is not NULL, for a row-stored subject field only.
void ReadExtrasRow(sql::Result& result, int first, const DetailsFields& fields, SubjectRecord& record)
{
    sql::Value value;
    result.Get(first, &value);
    const QString key = value.ToString();
    // A row whose field is not in the setup, or whose field has scope 0, is skipped and adds
    // nothing to the record.
    if (!fields.HasFieldKey(key) || fields.GetFieldByKey(key).scope == 0)
        return;
    for (int column = first + 1; column <= first + 5; ++column)
        if (result.Get(column, &value) && !value.IsNull())
        {
            record.details.SetValue(key, value.ToVariant());
            return;
        }
}
} // namespace

DetailColumns CTheDocumentSQL::SplitSubjectColumns(const DetailsValues& values, bool allFields) const
{
    // InsertSubject passes the values to store and false; the loads pass no values and true, to
    // get the full column list for their SELECT.
    return DetailColumns(GetDetailsSetup().subjectFields, values, allFields);
}

const SubjectRecord& CTheDocumentSQL::LoadSubject(const ObjectID& subject) const
{
    // The returned reference points into the record cache, so it must not be used after
    // DeleteSubject or a reset has removed the entry. Callers that need the data longer take a
    // copy.
    auto cached = m_subjects.records.find(subject);
    if (cached != m_subjects.records.end())
        return cached->second;

    // With the id list at hand, read the subject together with the uncached ones after it.
    if (m_subjects.ids.IsRead() && !subject.IsEmpty())
    {
        const std::vector<ObjectID>& ids = SubjectIdVector();
        // The binary search needs the order by ObjectIDLess that SubjectIdVector provides. An id
        // that is not in the list falls through to the single load below.
        auto at = std::lower_bound(ids.begin(), ids.end(), subject, ObjectIDLess());
        if (at != ids.end() && *at == subject)
        {
            std::vector<ObjectID> page;
            // The subject itself is uncached, so it is the first id of the page. Cached ids are
            // passed over without counting: with a page size of 3 and ids 5,6,7,8 where 6 is
            // cached, loading 5 reads 5, 7 and 8.
            for (; at != ids.end() && int(page.size()) < kSubjectPage; ++at)
                if (m_subjects.records.count(*at) == 0)
                    page.push_back(*at);
            // A page of one gains nothing from the padded query, so the last uncached subject is
            // read by the single load.
            if (page.size() > 1)
            {
                LoadSubjectPage(page);
                cached = m_subjects.records.find(subject);
                if (cached != m_subjects.records.end())
                    return cached->second;
            }
        }
    }

    // An id without a row still ends up in the cache, as a record holding just the id.
    // GetSubjectGID and SetSubjectLabel rely on this: they use the cache entry after this call
    // without checking that it is there.
    SubjectRecord record;
    record.id = subject;
    // The same columns object writes the SELECT list and decodes the row, which keeps each value
    // matched to its field.
    const DetailColumns columns = SplitSubjectColumns(DetailsValues(), true);
    sql::Server& server = Server();
    // The row is chosen by SubjectID alone, with no condition on the job.
    const QByteArray text =
        "SELECT " + DetailColumnList(server, columns) + kJoinedRowTail + " WHERE Subjects.SubjectID=?";
    sql::PreparedStmt& load = m_subjects.loadStatement.Get(server, text, 1);
    load.SetParam(0, sql::Value(subject.Text()));
    {
        // The inner scope lets go of the joined result before the extras statement runs.
        auto result = load.Execute();
        if (result->Next())
            ReadJoinedRow(*result, 0, columns, record);
    }
    auto extras =
        m_statements->Prepare("SELECT FieldID,TextValue,IntegerValue,FloatValue,DateValue,BlobValue FROM "
                              "SubjectExtras WHERE SubjectID=?",
                              1);
    extras->SetParam(0, sql::Value(subject.Text()));
    auto result = extras->Execute();
    const DetailsFields& fields = GetDetailsSetup().subjectFields;
    while (result->Next())
        ReadExtrasRow(*result, 0, fields, record);
    return m_subjects.records.emplace(subject, std::move(record)).first->second;
}

// The records of a page of uncached subjects in two queries: the joined rows and the extras
// rows, each with every id bound (the list is padded with the first id to the page size, so one
// prepared statement serves every page). Each record comes out as a single load would make it.
void CTheDocumentSQL::LoadSubjectPage(const std::vector<ObjectID>& ids) const
{
    // The ids must number at least one, because the first serves as padding, and at most
    // kSubjectPage: an id beyond that would not be bound, yet would be cached as if it had no row.
    const DetailColumns columns = SplitSubjectColumns(DetailsValues(), true);
    const DetailsFields& fields = GetDetailsSetup().subjectFields;
    sql::Server& server = Server();
    QByteArray placeholders = "?";
    for (int i = 1; i < kSubjectPage; ++i)
        placeholders += ",?";
    const QByteArray text = "SELECT Subjects.SubjectID," + DetailColumnList(server, columns) +
                            kJoinedRowTail + " WHERE Subjects.SubjectID IN (" + placeholders + ")";
    sql::PreparedStmt& rows = m_subjects.pageStatement.Get(server, text, kSubjectPage);
    auto extras =
        m_statements->Prepare("SELECT SubjectID,FieldID,TextValue,IntegerValue,FloatValue,DateValue,"
                              "BlobValue FROM SubjectExtras WHERE SubjectID IN (?:" +
                                  QByteArray::number(kSubjectPage) + ")",
                              kSubjectPage);
    for (int i = 0; i < kSubjectPage; ++i)
    {
        // With two ids and a page size of 4, the parameters are id 0, id 1, id 0, id 0. A repeated
        // value in an IN list does not return its row twice.
        const sql::Value id(ids[size_t(i) < ids.size() ? size_t(i) : 0].Text());
        rows.SetParam(i, id);
        extras->SetParam(i, id);
    }

    // Each id gets its record before the queries run, so a subject without a row is cached too and
    // is not asked for again.
    std::map<ObjectID, SubjectRecord, ObjectIDLess> loaded;
    for (const ObjectID& id : ids)
        loaded[id].id = id;
    sql::Value value;
    std::set<ObjectID, ObjectIDLess> seen; // only the first joined row of a subject counts
    {
        auto result = rows.Execute();
        while (result->Next())
        {
            // Column 0 is the subject id, which the single load does not select; that is why both
            // readers start at column 1 here and at 0 there.
            result->Get(0, &value);
            const ObjectID id(value.ToString());
            const auto record = loaded.find(id);
            // The single load reads one joined row, so further rows of the same subject are
            // ignored here to give the same record.
            if (record != loaded.end() && seen.insert(id).second)
                ReadJoinedRow(*result, 1, columns, record->second);
        }
    }
    auto result = extras->Execute();
    while (result->Next())
    {
        result->Get(0, &value);
        const auto record = loaded.find(ObjectID(value.ToString()));
        if (record != loaded.end())
            ReadExtrasRow(*result, 1, fields, record->second);
    }
    // emplace leaves an existing entry alone, so a record already cached keeps its state,
    // including a flag that the database does not hold.
    for (auto& [id, record] : loaded)
        m_subjects.records.emplace(id, std::move(record));
}

const std::vector<ObjectID>& CTheDocumentSQL::SubjectIdVector() const
{
    return m_subjects.ids.Sorted(*m_statements, "SELECT SubjectID FROM Subjects WHERE JobID=?", m_jobId);
}

ObjectIDList CTheDocumentSQL::GetSubjects() const
{
    // The copy does not follow later adds and deletes, unlike the reference from SubjectIdVector.
    const std::vector<ObjectID>& ids = SubjectIdVector();
    return ObjectIDList(ids.begin(), ids.end());
}

bool CTheDocumentSQL::SubjectExists(const ObjectID& subject) const
{
    // Answers for the open job only, since the id list is read by its job id.
    return SortedIdsHold(SubjectIdVector(), subject);
}

SubjectRecord CTheDocumentSQL::GetSubjectRecord(const ObjectID& subject) const
{
    return LoadSubject(subject);
}

QByteArray CTheDocumentSQL::GetSubjectGID(const ObjectID& subject)
{
    // Called for its effect: it guarantees the cache entry that the next line looks up without a
    // check.
    LoadSubject(subject);
    SubjectRecord& record = m_subjects.records.find(subject)->second;
    // A row without a stored GID answers one derived from its id, kept in the cache only.
    if (record.gid.isEmpty() && !record.id.IsEmpty())
        record.gid = GidToText(record.id);
    return record.gid;
}

ObjectID CTheDocumentSQL::FindSubjectByGID(const QByteArray& gid) const
{
    // Asks the database, not the cache, so a GID that GetSubjectGID derived for a row without one
    // is not matched.
    auto statement =
        m_statements->Prepare("SELECT SubjectID FROM Subjects WHERE JobID=? AND SubjectGID=?", 2);
    statement->SetParam(0, sql::Value(m_jobId));
    statement->SetParam(1, sql::Value::FromText(gid));
    return ObjectID(statement->Execute()->GetScalar().ToString());
}

QString CTheDocumentSQL::GetSubjectKey(const ObjectID& subject) const
{
    return LoadSubject(subject).key;
}

ObjectID CTheDocumentSQL::FindSubjectByKey(const QString& key) const
{
    // Looks in the open job only; FindSubjectInAnyJob is the same query without the job condition.
    auto statement =
        m_statements->Prepare("SELECT SubjectID FROM Subjects WHERE JobID=? AND SubjectKey=?", 2);
    statement->SetParam(0, sql::Value(m_jobId));
    statement->SetParam(1, sql::Value(key));
    return ObjectID(statement->Execute()->GetScalar().ToString());
}

ObjectID CTheDocumentSQL::FindSubjectInAnyJob(const QString& key) const
{
    // The query sets no order, so if several jobs hold the key it does not determine which subject
    // is returned.
    auto statement = m_statements->Prepare("SELECT SubjectID FROM Subjects WHERE SubjectKey=?", 1);
    statement->SetParam(0, sql::Value(key));
    return ObjectID(statement->Execute()->GetScalar().ToString());
}

int32_t CTheDocumentSQL::GetSubjectJob(const ObjectID& subject) const
{
    // Goes by the id alone, so it also answers for subjects outside the open job.
    auto statement = m_statements->Prepare("SELECT JobID FROM Subjects WHERE SubjectID=?", 1);
    statement->SetParam(0, sql::Value(subject.Text()));
    return statement->Execute()->GetScalar().ToInt();
}

QString CTheDocumentSQL::GetSubjectLabel(const ObjectID& subject) const
{
    return LoadSubject(subject).label;
}

DetailsValues CTheDocumentSQL::GetSubjectDetails(const ObjectID& subject) const
{
    return LoadSubject(subject).details;
}

Variant CTheDocumentSQL::GetSubjectDetail(const ObjectID& subject, const QString& fieldKey) const
{
    return Variant(LoadSubject(subject).details.GetValue(fieldKey));
}

int CTheDocumentSQL::GetSubjectFlag(const ObjectID& subject) const
{
    // The check keeps an unknown id from being cached as an empty record. The loads do not read a
    // flag, so a record fresh from the database has the default one.
    if (!SubjectExists(subject))
        return 0;
    return LoadSubject(subject).flag;
}
