// CTheDocumentSQL: the detail setup of a database job (field definitions from Fields merged over
// their scopes, tag sets from AsTags), the "Detail Fields" dialog, and the job's own detail values
// and tags.
#include "platform/com/VariantCompare.h"
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

#include <stdexcept>

namespace
{
CTheDocumentSQL::DetailsFieldsDialog& FieldsDialog()
{
    static CTheDocumentSQL::DetailsFieldsDialog dialog;
    return dialog;
}

// The tag set of a kind without a row of its own: every part takes the program's default.
DetailsTags DefaultTags()
{
    DetailsTags tags;
    for (int i = 0; i < DetailsTags::kPartCount; ++i)
        tags[i].useDefault = true;
    return tags;
}

void ResetTags(DetailsSetup& setup)
{
    for (DetailsTags* tags : {&setup.folderTags, &setup.subjectTags, &setup.familyTags, &setup.imageTags})
        *tags = DefaultTags();
}

// The setup read with the given ids: the five lists in the order job, folders, subjects,
// families, images, each kind with its tag set.
void LoadSetup(const CTheDocumentSQL& document, DetailsSetup& setup, int32_t season, int32_t workspace,
               int32_t account, int32_t job)
{
    ResetTags(setup);
    document.LoadAllFieldSets(setup, season, workspace, account, job);
}

sql::Value SpecialValue(int32_t special)
{
    return special == 0 ? sql::Value() : sql::Value(int16_t(special));
}

// A stored tag text: NULL where the part takes the default (an empty text stays empty).
sql::Value TagText(const DetailsTags::Part& part)
{
    return part.useDefault ? sql::Value() : sql::Value::KeepEmpty(part.text);
}
} // namespace

void DetailsCaches::Reset()
{
    setup = DetailsSetup();
    setupStale = true;
    jobValues = DetailsValues();
    jobTags.clear();
    jobStale = true;
    jobStore.Reset();
}

void CTheDocumentSQL::SetDetailsFieldsDialog(DetailsFieldsDialog dialog)
{
    FieldsDialog() = std::move(dialog);
}

// ---- The setup

namespace
{
// One row of the Fields query (columns FieldID,JobID,Name,Type,Special,SeasonID,WorkspaceID,
// AccountID,Value) into the list. Rows for all jobs come first, the job's own last: a later row
// of a name replaces the earlier field and takes its place at the end.
void AddFieldRow(DetailsFields& fields, sql::Result& result)
{
    sql::Value value;
    DetailsField field;
    result.Get(0, &value);
    field.key = value.ToString();
    result.Get(2, &value);
    field.name = value.ToString();
    result.Get(3, &value);
    const int32_t type = value.ToInt();
    field.type = type >= DetailFieldText && type <= DetailFieldGraphic ? type : DetailFieldText;
    const bool forJob = result.Get(1, nullptr);
    const bool forLevel = result.Get(5, nullptr) || result.Get(6, nullptr) || result.Get(7, nullptr);
    field.scope = forJob ? 2 : forLevel ? 1 : 0;
    if (result.Get(8, &value) && !value.IsNull())
        field.valueText = value.ToString();
    if (fields.HasFieldName(field.name))
        fields.RemoveByKey(fields.GetFieldByName(field.name).key);
    result.Get(4, &value);
    const int32_t special = value.IsNull() ? 0 : value.ToInt();
    // Codes outside 1..11 are none; a code that an earlier field holds is dropped.
    field.specialCode =
        special >= DetailSpecialWholeName && special <= DetailSpecialSort && !fields.HasSpecialField(special)
            ? special
            : DetailSpecialNone;
    fields.Add(field);
}

// One AsTags row (columns Code,CodeMatching,CodeSorting,CodeFriendly from `first` on).
void ReadTagRow(DetailsTags& tags, sql::Result& result, int first)
{
    sql::Value value;
    if (result.Get(first, &value) && !value.IsNull())
        for (int part : {0, 1})
            tags[part] = DetailsTags::Part{false, value.ToString()};
    for (int column = 1; column <= 3; ++column)
        if (result.Get(first + column, &value) && !value.IsNull())
            tags[column + 1] = DetailsTags::Part{false, value.ToString()};
}

const char* const kFieldColumns =
    "SELECT FieldID,JobID,Name,Type,Special,SeasonID,WorkspaceID,AccountID,Value";
} // namespace

void CTheDocumentSQL::LoadFieldSet(DetailsFields& fields, DetailsTags* tags, int16_t fieldSet, int32_t season,
                                   int32_t workspace, int32_t account, int32_t job) const
{
    fields.RemoveAll();
    const ScopeFilter scope = MakeScopeFilter(season, workspace, account, job);
    auto select = m_statements->Prepare(QByteArray(kFieldColumns) + " FROM Fields WHERE (" + scope.text +
                                            ") AND FieldSet=? ORDER BY JobID,AccountID,SeasonID,WorkspaceID,"
                                            "Sequence",
                                        int(scope.ids.size()) + 1);
    select->SetParam(scope.Bind(*select), sql::Value(fieldSet));
    {
        auto result = select->Execute();
        while (result->Next())
            AddFieldRow(fields, *result);
    }
    if (!tags)
        return;
    auto tagRow = m_statements->Prepare("SELECT Code,CodeMatching,CodeSorting,CodeFriendly FROM AsTags WHERE "
                                        "JobID=? AND Type=?",
                                        2);
    tagRow->SetParam(0, sql::Value(uint32_t(job)));
    tagRow->SetParam(1, sql::Value(int32_t(fieldSet)));
    auto result = tagRow->Execute();
    if (result->Next())
        ReadTagRow(*tags, *result, 0);
}

void CTheDocumentSQL::LoadAllFieldSets(DetailsSetup& setup, int32_t season, int32_t workspace,
                                       int32_t account, int32_t job) const
{
    // Two queries: the five lists in one, ordered by kind and then as each list is merged, and
    // the four tag sets in the other.
    // Indexed by the field set's number (FieldSetJob 1 ... FieldSetFamilies 5).
    DetailsFields* lists[] = {nullptr,
                              &setup.fileFields,
                              &setup.folderFields,
                              &setup.subjectFields,
                              &setup.imageFields,
                              &setup.familyFields};
    DetailsTags* tagSets[] = {nullptr,          nullptr,          &setup.folderTags, &setup.subjectTags,
                              &setup.imageTags, &setup.familyTags};
    static_assert(FieldSetJob == 1 && FieldSetFolders == 2 && FieldSetSubjects == 3 && FieldSetImages == 4 &&
                  FieldSetFamilies == 5);
    for (DetailsFields* list : lists)
        if (list)
            list->RemoveAll();
    const auto listOf = [](int32_t fieldSet) -> int { return fieldSet >= 1 && fieldSet <= 5 ? fieldSet : 0; };
    const ScopeFilter scope = MakeScopeFilter(season, workspace, account, job);
    auto select =
        m_statements->Prepare(QByteArray(kFieldColumns) + ",FieldSet FROM Fields WHERE (" + scope.text +
                                  ") AND FieldSet BETWEEN ? AND ? ORDER BY FieldSet,JobID,AccountID,"
                                  "SeasonID,WorkspaceID,Sequence",
                              int(scope.ids.size()) + 2);
    const int next = scope.Bind(*select);
    select->SetParam(next, sql::Value(int16_t(FieldSetJob)));
    select->SetParam(next + 1, sql::Value(int16_t(FieldSetFamilies)));
    {
        auto result = select->Execute();
        sql::Value fieldSet;
        while (result->Next())
        {
            result->Get(9, &fieldSet);
            if (const int index = listOf(fieldSet.ToInt()))
                AddFieldRow(*lists[index], *result);
        }
    }
    auto tagRows = m_statements->Prepare("SELECT Type,Code,CodeMatching,CodeSorting,CodeFriendly FROM AsTags "
                                         "WHERE JobID=? AND Type BETWEEN ? AND ?",
                                         3);
    tagRows->SetParam(0, sql::Value(uint32_t(job)));
    tagRows->SetParam(1, sql::Value(int32_t(FieldSetFolders)));
    tagRows->SetParam(2, sql::Value(int32_t(FieldSetFamilies)));
    auto result = tagRows->Execute();
    sql::Value type;
    while (result->Next())
    {
        result->Get(0, &type);
        if (const int index = listOf(type.ToInt()); index >= 2)
            ReadTagRow(*tagSets[index], *result, 1);
    }
}

const DetailsSetup& CTheDocumentSQL::EnsureDetailsSetup() const
{
    if (m_details.setupStale)
    {
        DetailsSetup setup;
        LoadSetup(*this, setup, m_seasonId, m_workspaceId, m_accountId, m_jobId);
        m_details.setup = setup;
        m_details.setupStale = false;
    }
    return m_details.setup;
}

const DetailsSetup& CTheDocumentSQL::GetDetailsSetup() const
{
    return EnsureDetailsSetup();
}

const DetailsSetup& CTheDocumentSQL::GetDefaultDetailsSetup() const
{
    // Read once per run; a read that fails is tried again on the next call.
    static DetailsSetup setup;
    static bool loaded = false;
    if (!loaded)
    {
        DetailsSetup read;
        LoadSetup(*this, read, 0, 0, 0, 0);
        setup = read;
        loaded = true;
    }
    return setup;
}

void CTheDocumentSQL::SaveDetailFields(const DetailsFields& fields, int16_t fieldSet, int32_t season,
                                       int32_t workspace, int32_t account, int32_t job)
{
    if (season != 0 || workspace != 0 || account != 0)
        throw std::invalid_argument(
            "CTheDocumentSQL::SaveDetailFields() - season, workspace or account specified");
    if (job == 0)
        throw std::invalid_argument("CTheDocumentSQL::SaveDetailFields() - job not specified");
    const QByteArray scope = MakeExactScopeFilter(false, false, false, true);
    const sql::Value jobValue{uint32_t(job)};
    const sql::Value setValue(fieldSet);
    sql::Server& server = Server();
    server.BeginTransaction();
    try
    {
        // The job's rows of the kind lose their number; those no field claims are deleted last.
        auto mark =
            m_statements->Prepare("UPDATE Fields SET Sequence=NULL WHERE (" + scope + ") AND FieldSet=?", 2);
        mark->SetParam(0, jobValue);
        mark->SetParam(1, setValue);
        mark->Execute();
        auto insert =
            m_statements->Prepare("INSERT INTO Fields (SeasonID,WorkspaceID,AccountID,JobID,FieldSet,"
                                  "Sequence,Name,Type,Special) VALUES (?:9)",
                                  9);
        auto update =
            m_statements->Prepare("UPDATE Fields SET Sequence=?,Name=?,Type=?,Special=? WHERE FieldID=?", 5);
        int16_t sequence = 0;
        for (int i = 0; i < fields.GetCount(); ++i)
        {
            const DetailsField& field = fields.GetAt(i);
            if (field.scope == 0)
                continue; // defined for all jobs: neither numbered nor changed
            ++sequence;
            if (!field.key.isEmpty())
            {
                update->SetParam(0, sql::Value(sequence));
                update->SetParam(1, sql::Value(field.name));
                update->SetParam(2, sql::Value(int16_t(field.type)));
                update->SetParam(3, SpecialValue(field.specialCode));
                update->SetParam(4, sql::Value(field.key));
                update->Execute();
                continue;
            }
            for (int level = 0; level < 3; ++level)
                insert->SetParam(level); // a job's own field: no season, workspace or account
            insert->SetParam(3, jobValue);
            insert->SetParam(4, setValue);
            insert->SetParam(5, sql::Value(sequence));
            insert->SetParam(6, sql::Value(field.name));
            insert->SetParam(7, sql::Value(int16_t(field.type)));
            insert->SetParam(8, SpecialValue(field.specialCode));
            insert->Execute();
        }
        auto remove = m_statements->Prepare(
            "DELETE FROM Fields WHERE " + scope + " AND FieldSet=? AND Sequence IS NULL", 2);
        remove->SetParam(0, jobValue);
        remove->SetParam(1, setValue);
        remove->Execute();
        server.Commit();
    }
    catch (...)
    {
        RollBackAfterFailure(server);
        throw;
    }
}

void CTheDocumentSQL::SaveTagSet(const DetailsTags& tags, int16_t fieldSet, int32_t, int32_t, int32_t,
                                 int32_t job)
{
    if (tags == DefaultTags())
    {
        auto remove = m_statements->Prepare("DELETE FROM AsTags  WHERE JobID=? AND Type=?", 2);
        remove->SetParam(0, sql::Value(uint32_t(job)));
        remove->SetParam(1, sql::Value(int32_t(fieldSet)));
        remove->Execute();
        return;
    }
    auto upsert = m_statements->Prepare(
        "INSERT INTO AsTags (JobID,Type,Code,CodeMatching,CodeSorting,CodeFriendly) VALUES(?:6) ON DUPLICATE "
        "KEY "
        "UPDATE Code=VALUES(Code),CodeMatching=VALUES(CodeMatching),CodeSorting=VALUES(CodeSorting),"
        "CodeFriendly=VALUES(CodeFriendly)",
        6);
    upsert->SetParam(0, sql::Value(uint32_t(job)));
    upsert->SetParam(1, sql::Value(int32_t(fieldSet)));
    for (int part = 1; part < DetailsTags::kPartCount; ++part)
        upsert->SetParam(part + 1, TagText(tags[part]));
    upsert->Execute();
}

// A list is stored for the job, then the kind's list (and tag set) is read back, so that new
// fields have their keys. A failed store leaves the held list as it was.
void CTheDocumentSQL::StoreFieldList(const DetailsFields& fields, int16_t fieldSet)
{
    SaveDetailFields(fields, fieldSet, 0, 0, 0, m_jobId);
    DetailsSetup& setup = m_details.setup;
    DetailsFields* list = &setup.fileFields;
    DetailsTags* tags = nullptr;
    switch (fieldSet)
    {
    case FieldSetFolders:
        list = &setup.folderFields;
        tags = &setup.folderTags;
        break;
    case FieldSetSubjects:
        list = &setup.subjectFields;
        tags = &setup.subjectTags;
        break;
    case FieldSetFamilies:
        list = &setup.familyFields;
        tags = &setup.familyTags;
        break;
    case FieldSetImages:
        list = &setup.imageFields;
        tags = &setup.imageTags;
        break;
    default:
        break;
    }
    // The list is stored: a read-back that fails leaves the setup to be read again when next
    // used, rather than reporting a failure of what was saved.
    try
    {
        DetailsFields read;
        DetailsTags readTags = tags ? *tags : DetailsTags();
        LoadFieldSet(read, tags ? &readTags : nullptr, fieldSet, m_seasonId, m_workspaceId, m_accountId,
                     m_jobId);
        *list = read;
        if (tags)
            *tags = readTags;
    }
    catch (...)
    {
        LogSwallowedException(DatabaseBackEndLog(), "a stored field list was not read back");
        m_details.setupStale = true;
    }
}

void CTheDocumentSQL::SetFileFields(const DetailsFields& fields)
{
    StoreFieldList(fields, FieldSetJob);
}

void CTheDocumentSQL::SetFolderFields(const DetailsFields& fields)
{
    StoreFieldList(fields, FieldSetFolders);
}

void CTheDocumentSQL::SetSubjectFields(const DetailsFields& fields)
{
    StoreFieldList(fields, FieldSetSubjects);
    m_subjects.Reset(); // the records and statements follow the new list
}

void CTheDocumentSQL::SetFamilyFields(const DetailsFields& fields)
{
    StoreFieldList(fields, FieldSetFamilies);
    ResetFamilyIdIndex();
}

void CTheDocumentSQL::SetImageFields(const DetailsFields& fields)
{
    StoreFieldList(fields, FieldSetImages);
}

// The tag set is stored first and held afterwards, so that a failed store leaves the held set
// as the database has it.
void CTheDocumentSQL::SetFolderTagSet(const DetailsTags& tags)
{
    EnsureDetailsSetup();
    SaveTagSet(tags, FieldSetFolders, 0, 0, 0, m_jobId);
    m_details.setup.folderTags = tags;
}

void CTheDocumentSQL::SetSubjectTagSet(const DetailsTags& tags)
{
    EnsureDetailsSetup();
    SaveTagSet(tags, FieldSetSubjects, 0, 0, 0, m_jobId);
    m_details.setup.subjectTags = tags;
    m_subjects.Reset();
}

void CTheDocumentSQL::SetFamilyTagSet(const DetailsTags& tags)
{
    EnsureDetailsSetup();
    SaveTagSet(tags, FieldSetFamilies, 0, 0, 0, m_jobId);
    m_details.setup.familyTags = tags;
}

void CTheDocumentSQL::SetImageTagSet(const DetailsTags& tags)
{
    EnsureDetailsSetup();
    SaveTagSet(tags, FieldSetImages, 0, 0, 0, m_jobId);
    m_details.setup.imageTags = tags;
}

// Runs the dialog on copies of the setup; on OK each list and tag set that differs is stored
// through its slot and announced. A failed store ends the edit: what was stored before stays,
// with its events, and no summary event follows.
bool CTheDocumentSQL::EditDetailsSetup(QWidget* parent)
{
    const DetailsFieldsDialog& dialog = FieldsDialog();
    if (!dialog)
        return false;
    DetailsSetup edited = EnsureDetailsSetup();
    for (DetailsFields* list : {&edited.fileFields, &edited.folderFields, &edited.subjectFields,
                                &edited.familyFields, &edited.imageFields})
        list->Detach();
    if (!dialog(parent, edited))
        return false;

    TakeOverDetailsSetup(edited);
    return true;
}

// ---- Splits of the field lists

DetailColumns CTheDocumentSQL::FileDetailColumns(const DetailsValues& values, bool allFields) const
{
    return DetailColumns(GetDetailsSetup().fileFields, values, allFields);
}

DetailColumns CTheDocumentSQL::FolderDetailColumns(const DetailsValues& values, bool allFields) const
{
    return DetailColumns(GetDetailsSetup().folderFields, values, allFields);
}

DetailColumns CTheDocumentSQL::FamilyDetailColumns(const DetailsValues& values, bool allFields) const
{
    return DetailColumns(GetDetailsSetup().familyFields, values, allFields);
}

// ---- The job's values and tags

const DetailsCaches& CTheDocumentSQL::EnsureJobDetails() const
{
    if (!m_details.jobStale)
        return m_details;
    DetailsValues values;
    const sql::Value job(m_jobId);
    const DetailColumns split = FileDetailColumns(DetailsValues(), true);
    if (split.GetCount() > 0)
    {
        auto select =
            m_statements->Prepare("SELECT " + DetailStore::ColumnList(Server(), split, ",", "").mid(1) +
                                      " FROM JobDetails WHERE JobID=?",
                                  1);
        select->SetParam(0, job);
        auto result = select->Execute();
        if (result->Next())
            DetailStore::ReadColumns(*result, 0, split, values);
    }
    m_details.jobStore.ReadExtras(*m_statements, job, GetDetailsSetup().fileFields, values);
    TextSet tags = m_details.jobStore.ReadTags(*m_statements, job);
    m_details.jobValues = values;
    m_details.jobTags = std::move(tags);
    m_details.jobStale = false;
    return m_details;
}

DetailsValues CTheDocumentSQL::GetFileDetails() const
{
    return EnsureJobDetails().jobValues;
}

void CTheDocumentSQL::SetFileDetails(const DetailsValues& values)
{
    EnsureJobDetails();
    m_details.jobStore.WriteAll(*m_statements, sql::Value(m_jobId), GetDetailsSetup().fileFields,
                                m_details.jobValues, values);
    m_details.jobValues = values;
}

void CTheDocumentSQL::SetFileDetail(const QString& fieldKey, const VARIANT& value)
{
    EnsureJobDetails();
    if (SameVariantValue(m_details.jobValues.GetValue(fieldKey), value))
        return;
    const DetailsFields& fields = GetDetailsSetup().fileFields;
    if (!fields.HasFieldKey(fieldKey))
        return;
    m_details.jobStore.WriteValue(*m_statements, sql::Value(m_jobId), fields.GetFieldByKey(fieldKey), value);
    m_details.jobValues.SetValue(fieldKey, value);
}

TextSet CTheDocumentSQL::GetFileTags() const
{
    return EnsureJobDetails().jobTags;
}

void CTheDocumentSQL::SetFileTags(const TextSet& tags)
{
    m_details.jobStore.ReplaceTags(*m_statements, sql::Value(m_jobId), tags);
    if (!m_details.jobStale)
        m_details.jobTags = tags;
}
