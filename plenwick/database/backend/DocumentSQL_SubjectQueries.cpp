// CTheDocumentSQL: what is derived from subjects: name keys, the ID index, the label index,
// images, primary image and match summary, the export set and the height settings.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/details/values/DetailNames.h"
#include "plenwick/document/BackEndQueries.h"
#include "plenwick/document/DetailsViews.h"
#include "plenwick/document/DocumentEvents.h"

#include <set>

// ---- Name keys and the ID index

QString CTheDocumentSQL::GetSubjectNameKey(const ObjectID& subject)
{
    const auto cached = m_subjects.nameKeys.find(subject);
    if (cached != m_subjects.nameKeys.end())
        return cached->second;
    const QString middle = GetSubjectMiddleName(subject);
    const QString first = GetSubjectFirstName(subject);
    // The tabs keep the three parts apart even when one is empty. With last name "Smith-Jones",
    // first name "A. B." and no middle name, the key becomes "SmithJones", tab, "AB", tab. Letter
    // case is kept.
    QString key = GetSubjectLastName(subject) + QLatin1Char('\t') + first + QLatin1Char('\t') + middle;
    key.remove(QLatin1Char(' '));
    key.remove(QLatin1Char('.'));
    key.remove(QLatin1Char('-'));
    m_subjects.nameKeys.emplace(subject, key);
    return key;
}

void CTheDocumentSQL::AddSubjectToIdIndex(const ObjectID& subject)
{
    const QString id =
        GetUniqueId(FieldsView(GetDetailsSetup().subjectFields), ValuesView(LoadSubject(subject).details));
    // Subjects without an ID stay out of the index, so a search for an empty value finds none of
    // them.
    if (id.isEmpty())
        return;
    m_subjects.idIndex.emplace(id, subject);
    // The reverse entry remembers under which ID the subject was filed. Once the details have
    // changed, the old ID can no longer be worked out from them.
    m_subjects.idOfSubject[subject] = id;
}

void CTheDocumentSQL::RemoveSubjectFromIdIndex(const ObjectID& subject)
{
    const auto indexed = m_subjects.idOfSubject.find(subject);
    if (indexed == m_subjects.idOfSubject.end())
        return;
    // The entry is addressed by ID and subject together, so other subjects that share the ID keep
    // theirs.
    m_subjects.idIndex.erase({indexed->second, subject});
    m_subjects.idOfSubject.erase(indexed);
}

// The index is kept current entry by entry rather than rebuilt, so that an import that writes a
// detail and looks an ID up for every subject stays linear.
void CTheDocumentSQL::InvalidateSubjectNameKey(const ObjectID& subject)
{
    // Call this after the cached details have changed. If the ID goes from "12" to "15", the
    // removal finds "12" through idOfSubject and the addition reads "15" from the record; called
    // earlier, it would file the old ID again.
    m_subjects.nameKeys.erase(subject);
    // A stale index is rebuilt from all subjects on the next search, so a single entry need not be
    // kept up.
    if (m_subjects.idIndexStale)
        return;
    RemoveSubjectFromIdIndex(subject);
    AddSubjectToIdIndex(subject);
}

// For changes that can affect every subject. The work is put off until the next FindSubjectsByID.
void CTheDocumentSQL::InvalidateSubjectNameKeys()
{
    m_subjects.nameKeys.clear();
    m_subjects.idIndex.clear();
    m_subjects.idOfSubject.clear();
    m_subjects.idIndexStale = true;
}

ObjectIDList CTheDocumentSQL::FindSubjectsByID(const QString& value)
{
    if (m_subjects.idIndexStale)
    {
        // Starts from nothing even after InvalidateSubjectNameKeys: the flag falls only at the
        // end, so a rebuild cut short by an exception may have left entries and is done again from
        // the start.
        m_subjects.idIndex.clear();
        m_subjects.idOfSubject.clear();
        for (const ObjectID& subject : SubjectIdVector())
            AddSubjectToIdIndex(subject);
        m_subjects.idIndexStale = false;
    }
    ObjectIDList subjects;
    // IDs need not be unique, so all subjects filed under the value are returned.
    const auto [first, last] = m_subjects.idIndex.equal_range(value);
    for (auto at = first; at != last; ++at)
        subjects.append(at->second);
    return subjects;
}

// ---- Labels

void CTheDocumentSQL::RemoveSubjectFromLabelIndex(const ObjectID& subject)
{
    // Holds only labels that have been searched for, as those are the ones with a list in
    // labelSubjects; both maps must be changed together.
    const auto labels = m_subjects.subjectLabels.find(subject);
    if (labels == m_subjects.subjectLabels.end())
        return;
    for (const QString& label : labels->second)
    {
        const auto entry = m_subjects.labelSubjects.find(label);
        if (entry != m_subjects.labelSubjects.end())
            entry->second.erase(subject);
    }
    m_subjects.subjectLabels.erase(labels);
}

void CTheDocumentSQL::AddSubjectToLabelIndex(const ObjectID& subject, const QString& label)
{
    const auto entry = m_subjects.labelSubjects.find(label);
    // A label never searched for gets no entry here. One holding only this subject would look like
    // a complete list, and FindSubjectsByLabel would no longer ask the database.
    if (entry == m_subjects.labelSubjects.end())
        return;
    entry->second.insert(subject);
    m_subjects.subjectLabels[subject].insert(label);
}

ObjectIDList CTheDocumentSQL::FindSubjectsByLabel(const QString& label) const
{
    if (label.isEmpty())
        return {};
    auto entry = m_subjects.labelSubjects.find(label);
    if (entry == m_subjects.labelSubjects.end())
    {
        // The condition on Labels.Label discards the rows that the LEFT JOIN fills with NULL, so
        // only labelled subjects of this job remain.
        auto statement =
            m_statements->Prepare("SELECT Labels.SubjectID FROM Subjects LEFT JOIN SubjectLabels AS "
                                  "Labels USING (SubjectID) WHERE Subjects.JobID=? AND Labels.Label=?",
                                  2);
        statement->SetParam(0, sql::Value(m_jobId));
        statement->SetParam(1, sql::Value(label));
        std::set<ObjectID, ObjectIDLess> found;
        auto result = statement->Execute();
        sql::Value value;
        while (result->Next())
        {
            result->Get(0, &value);
            found.insert(ObjectID(value.ToString()));
        }
        // An empty result is stored too, so a label that no subject has is queried once.
        entry = m_subjects.labelSubjects.emplace(label, std::move(found)).first;
        for (const ObjectID& subject : entry->second)
            m_subjects.subjectLabels[subject].insert(label);
    }
    return ObjectIDList(entry->second.begin(), entry->second.end());
}

// ---- Images

ObjectIDList CTheDocumentSQL::GetSubjectImages(const ObjectID& subject) const
{
    // Gives every match row of the subject, including those without a picture; SubjectHasImages
    // looks for one that has it.
    return GetSubjectMatches(subject);
}

bool CTheDocumentSQL::SubjectHasImages(const ObjectID& subject) const
{
    for (const ObjectID& image : GetSubjectMatches(subject))
        if (MatchRowHasImage(image))
            return true;
    return false;
}

MatchSummary CTheDocumentSQL::GetSubjectMatchSummary(const ObjectID& subject) const
{
    return SummaryOfMatches(GetSubjectMatches(subject));
}

ObjectID CTheDocumentSQL::GetSubjectPrimaryImage(const ObjectID& subject) const
{
    return PrimaryOfMatches(GetSubjectMatches(subject));
}

// As the job file does: every match row of the subject loses its primary flag.
void CTheDocumentSQL::ClearSubjectPrimaryImage(const ObjectID& subject)
{
    for (const ObjectID& image : GetSubjectMatches(subject))
        SetMatchPrimary(image, false);
}

// ---- Export

SubjectSelection CTheDocumentSQL::CollectExportSubjects(const ObjectIDList& includedFolders,
                                                        const ObjectIDList& excludedFolders,
                                                        const ObjectIDList& includedSubjects,
                                                        const ObjectIDList& excludedSubjects) const
{
    return CollectExportSubjectsOf(*this, includedFolders, excludedFolders, includedSubjects,
                                   excludedSubjects);
}

// ---- Height settings

HeightSettings CTheDocumentSQL::GetHeightSettings() const
{
    if (m_subjects.heightSettingsStale)
    {
        // Four subselects make one row with a fixed column order. A setting that is missing gives
        // NULL in its column and neither drops the row nor shifts the others.
        auto statement = m_statements->Prepare(
            "SELECT (SELECT TextValue FROM JobSettings WHERE JobID=? AND KeyName='IndicatorCode1'),(SELECT "
            "TextValue "
            "FROM JobSettings WHERE JobID=? AND KeyName='IndicatorHeight1'),(SELECT TextValue FROM "
            "JobSettings WHERE "
            "JobID=? AND KeyName='IndicatorCode2'),(SELECT TextValue FROM JobSettings WHERE JobID=? AND "
            "KeyName='IndicatorHeight2')",
            4);
        // Each subselect has its own JobID placeholder, and all four take the same job.
        for (int i = 0; i < 4; ++i)
            statement->SetParam(i, sql::Value(m_jobId));
        HeightSettings settings;
        auto result = statement->Execute();
        if (result->Next())
        {
            sql::Value value;
            result->Get(0, &value);
            // A code is a single character, so anything beyond the first is cut, here as in
            // SetHeightSettings.
            settings.code1 = value.ToString().left(1);
            result->Get(1, &value);
            settings.height1 = value.ToString();
            result->Get(2, &value);
            settings.code2 = value.ToString().left(1);
            result->Get(3, &value);
            settings.height2 = value.ToString();
        }
        m_subjects.heightSettings = settings;
        m_subjects.heightSettingsStale = false;
    }
    return m_subjects.heightSettings;
}

void CTheDocumentSQL::SetHeightSettings(const HeightSettings& settings)
{
    // A code of "AB" is stored as "A". The names must match those in the query of
    // GetHeightSettings.
    const std::pair<const char*, QString> entries[] = {{"IndicatorCode1", settings.code1.left(1)},
                                                       {"IndicatorHeight1", settings.height1},
                                                       {"IndicatorCode2", settings.code2.left(1)},
                                                       {"IndicatorHeight2", settings.height2}};
    for (const auto& [name, value] : entries)
    {
        // An empty value is kept as the absence of a row, so clearing a setting deletes it.
        if (!value.isEmpty())
        {
            auto statement =
                m_statements->Prepare("INSERT INTO JobSettings (JobID,KeyName,TextValue) VALUES (?,?,?) "
                                      "ON DUPLICATE KEY UPDATE TextValue=VALUES(TextValue)",
                                      3);
            statement->SetParam(0, sql::Value(m_jobId));
            statement->SetParam(1, sql::Value(name));
            statement->SetParam(2, sql::Value(value));
            statement->Execute();
        }
        else
        {
            auto statement = m_statements->Prepare("DELETE FROM JobSettings WHERE JobID=? AND KeyName=?", 2);
            statement->SetParam(0, sql::Value(m_jobId));
            statement->SetParam(1, sql::Value(name));
            statement->Execute();
        }
    }
    // The flag is set before the event, so that a listener calling GetHeightSettings reads the new
    // values. Reading them back also yields the codes as cut, not as passed in.
    m_subjects.heightSettingsStale = true;
    FireEvent(HeightSettingsChangeEvent());
}
