// CTheDocumentZQB: the subjects of the job, their folders and relationships, their records
// and cached lookups, and the subjects chosen for an export.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/details/values/DetailNames.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/BackEndQueries.h"
#include "plenwick/document/DetailsViews.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/jobfile/DocumentZQB_DetailsInternal.h"

// ---- Creating and deleting

ObjectID CTheDocumentZQB::AddSubject(const ObjectID& homeFolder, const QString& label,
                                     const DetailsValues& values)
{
    // Links and events refer to the id. The key is a separate random value, so RenewSubjectKey can
    // replace it without touching any link.
    SubjectRecord record;
    record.id = ObjectID(NewUniqueKey());
    record.key = RandomUserKey();
    record.label = label;
    record.details = values;
    return InsertSubject(record, homeFolder);
}

// Label and details stay empty, and the flag comes from the caller, whereas AddSubject leaves the
// flag at its default.
ObjectID CTheDocumentZQB::AddEmptySubject(const ObjectID& homeFolder, int flag)
{
    SubjectRecord record;
    record.id = ObjectID(NewUniqueKey());
    record.key = RandomUserKey();
    record.flag = flag;
    return InsertSubject(record, homeFolder);
}

// Common end of both ways to add a subject. Record and links are in place before the first event,
// so a listener already finds the subject in its folder. Without a home folder no link is made and
// no FolderEvent goes out.
ObjectID CTheDocumentZQB::InsertSubject(const SubjectRecord& record, const ObjectID& homeFolder)
{
    m_subjects.Add(record);
    // The name key and the index of FindSubjectsByID are derived from details, so they must not
    // outlive a change to the records.
    DiscardSubjectLookups(record.id);
    if (!homeFolder.IsEmpty())
    {
        // The home folder is entered in both link tables, so a new subject also counts as a member
        // of its home folder.
        m_subjectFolderLinks.Link(record.id, homeFolder);
        m_subjectHomeLinks.Link(record.id, homeFolder);
    }
    SetDirty();
    FireEvent(AddItemEvent(record.id));
    FireEvent(ItemEvent());
    if (!homeFolder.IsEmpty())
        FireEvent(FolderEvent());
    return record.id;
}

// Removes the record (an unknown id throws and nothing changes), then its folder, home,
// relationship and family links and its member attributes.
void CTheDocumentZQB::DeleteSubject(const ObjectID& subject)
{
    m_subjects.Remove(subject);
    m_subjectFolderLinks.UnlinkSource(subject);
    m_subjectHomeLinks.Unlink(subject);
    m_subjectRelationships.RemoveSubject(subject);
    m_familyMemberLinks.UnlinkSource(subject);
    m_familyMembers.RemoveSubject(subject);
    DiscardSubjectLookups(subject);
    SetDirty();
    // Record and links are gone by now: a listener can use the id to drop its own entries, but can
    // no longer read the subject.
    FireEvent(RemoveItemEvent(subject));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

// ---- Folders

void CTheDocumentZQB::AddSubjectFolder(const ObjectID& subject, const ObjectID& folder)
{
    // An empty folder is ignored without an event or a change mark.
    if (folder.IsEmpty())
        return;
    m_subjectFolderLinks.Link(subject, folder);
    SetDirty();
    FireEvent(ItemAddFolderEvent(subject, folder));
    FireEvent(ItemFolderEvent(subject, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

bool CTheDocumentZQB::IsSubjectInFolder(const ObjectID& subject, const ObjectID& folder) const
{
    return m_subjectFolderLinks.IsLinked(subject, folder);
}

void CTheDocumentZQB::RemoveSubjectFolder(const ObjectID& subject, const ObjectID& folder)
{
    if (folder.IsEmpty())
        return;
    m_subjectFolderLinks.Unlink(subject, folder);
    // A home folder does not outlast the membership. With folders A and B and home A, removing A
    // also clears the home, while removing B leaves it. IsLinked is asked first because a subject
    // may have no home.
    if (m_subjectHomeLinks.IsLinked(subject) && m_subjectHomeLinks.GetOne(subject).Text() == folder.Text())
        m_subjectHomeLinks.Unlink(subject);
    SetDirty();
    FireEvent(ItemRemoveFolderEvent(subject, folder));
    FireEvent(ItemFolderEvent(subject, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

ObjectIDList CTheDocumentZQB::ReadSubjectFolders(const ObjectID& subject) const
{
    return m_subjectFolderLinks.GetLinkedObjects(subject);
}

// An empty folder means no home. Only the home link changes: unlike InsertSubject, this does not
// make the subject a member of the folder, so IsSubjectInFolder can still be false afterwards.
void CTheDocumentZQB::SetSubjectHomeFolder(const ObjectID& subject, const ObjectID& folder)
{
    if (folder.IsEmpty())
        m_subjectHomeLinks.Unlink(subject);
    else
        m_subjectHomeLinks.Link(subject, folder);
    SetDirty();
    FireEvent(ItemFolderEvent(subject, folder));
}

ObjectID CTheDocumentZQB::GetSubjectHomeFolder(const ObjectID& subject) const
{
    return m_subjectHomeLinks.GetOne(subject);
}

ObjectIDList CTheDocumentZQB::GetFolderSubjects(const ObjectID& folder) const
{
    return m_subjectFolderLinks.GetSources(folder);
}

// Mind the direction: in the home links GetLinkedObjects leads from a folder to its subjects, in
// the folder links it leads from a subject to its folders and GetSources goes back.
ObjectIDList CTheDocumentZQB::GetHomeFolderSubjects(const ObjectID& folder) const
{
    return m_subjectHomeLinks.GetLinkedObjects(folder);
}

// Tests every subject of the job, so the cost grows with their number. The result keeps the order
// of GetIds.
ObjectIDList CTheDocumentZQB::GetSubjectsWithoutHomeFolder() const
{
    ObjectIDList subjects;
    for (const ObjectID& subject : m_subjects.GetIds())
    {
        if (!HasSubjectHomeFolder(subject))
            subjects.append(subject);
    }
    return subjects;
}

// ---- Relationships

void CTheDocumentZQB::AddSubjectRelationship(const ObjectID& subject, const ObjectID& folder)
{
    // Relationships are kept apart from the folder links: a related subject is not thereby in the
    // folder, and GetFolderSubjects does not list it.
    m_subjectRelationships.Set(subject, folder);
    SetDirty();
    FireEvent(ItemAddRelationshipEvent(subject, folder));
    FireEvent(ItemRelationshipEvent(subject, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

void CTheDocumentZQB::SetSubjectRelationship(const ObjectID& subject, const ObjectID& folder,
                                             const QString& text)
{
    m_subjectRelationships.Set(subject, folder, text);
    SetDirty();
    FireEvent(ItemSetRelationshipEvent(subject, folder));
    FireEvent(ItemRelationshipEvent(subject, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

bool CTheDocumentZQB::IsSubjectRelatedToFolder(const ObjectID& subject, const ObjectID& folder) const
{
    return m_subjectRelationships.HasRelationship(subject, folder);
}

// A missing relationship and one with empty text both give an empty string;
// IsSubjectRelatedToFolder tells them apart.
QString CTheDocumentZQB::GetSubjectRelationship(const ObjectID& subject, const ObjectID& folder) const
{
    if (!m_subjectRelationships.HasRelationship(subject, folder))
        return {};
    return m_subjectRelationships.GetRelationship(subject, folder);
}

void CTheDocumentZQB::RemoveSubjectRelationship(const ObjectID& subject, const ObjectID& folder)
{
    m_subjectRelationships.Remove(subject, folder);
    SetDirty();
    FireEvent(ItemRemoveRelationshipEvent(subject, folder));
    FireEvent(ItemFolderEvent(subject, folder));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

void CTheDocumentZQB::RemoveSubjectRelationships(const ObjectID& subject)
{
    m_subjectRelationships.RemoveSubject(subject);
    SetDirty();
    // The empty folder id stands for all folders of the subject, so one round of events covers the
    // whole removal.
    FireEvent(ItemRemoveRelationshipEvent(subject, ObjectID()));
    FireEvent(ItemFolderEvent(subject, ObjectID()));
    FireEvent(ItemEvent());
    FireEvent(FolderEvent());
}

ObjectIDList CTheDocumentZQB::ReadSubjectRelationshipFolders(const ObjectID& subject) const
{
    return m_subjectRelationships.GetSubjectFolders(subject);
}

ObjectIDList CTheDocumentZQB::GetFolderRelatedSubjects(const ObjectID& folder) const
{
    return m_subjectRelationships.GetFolderSubjects(folder);
}

// ---- The record and its values

void CTheDocumentZQB::SetSubjectFlag(const ObjectID& subject, int value)
{
    m_subjects.SetFlag(subject, value);
    SetDirty();
    FireEvent(ChangeItemEvent(subject));
    FireEvent(ItemEvent());
}

// An unknown id reads as 0, the same as a subject whose flag is 0. The getters below go to GetItem
// without this check.
int CTheDocumentZQB::GetSubjectFlag(const ObjectID& subject) const
{
    return m_subjects.Contains(subject) ? m_subjects.GetItem(subject).flag : 0;
}

SubjectRecord CTheDocumentZQB::GetSubjectRecord(const ObjectID& subject) const
{
    return m_subjects.GetItem(subject);
}

QByteArray CTheDocumentZQB::GetSubjectGID(const ObjectID& subject)
{
    // Add derives the GID of every record that has an id, so the stored one is complete.
    return m_subjects.GetItem(subject).gid;
}

ObjectID CTheDocumentZQB::FindSubjectByGID(const QByteArray& gid) const
{
    return m_subjects.FindByGID(gid);
}

// The new key is returned so that the caller need not read it back.
QString CTheDocumentZQB::RenewSubjectKey(const ObjectID& subject)
{
    const QString key = RandomUserKey();
    m_subjects.SetKey(subject, key);
    SetDirty();
    FireEvent(ChangeItemEvent(subject));
    return key;
}

QString CTheDocumentZQB::GetSubjectKey(const ObjectID& subject) const
{
    return m_subjects.GetItem(subject).key;
}

ObjectID CTheDocumentZQB::FindSubjectByKey(const QString& key) const
{
    return m_subjects.FindByKey(key);
}

QString CTheDocumentZQB::GetSubjectLabel(const ObjectID& subject) const
{
    return m_subjects.GetItem(subject).label;
}

// Several subjects may share a label, hence a list, while the searches by key and by GID give a
// single id.
ObjectIDList CTheDocumentZQB::FindSubjectsByLabel(const QString& label) const
{
    return m_subjects.FindByLabel(label);
}

DetailsValues CTheDocumentZQB::GetSubjectDetails(const ObjectID& subject) const
{
    return m_subjects.GetItem(subject).details;
}

Variant CTheDocumentZQB::GetSubjectDetail(const ObjectID& subject, const QString& fieldKey) const
{
    return Variant(m_subjects.GetItem(subject).details.GetValue(fieldKey));
}

// Neither key nor label enters the cached lookups, so nothing is discarded here or in
// SetSubjectLabel.
void CTheDocumentZQB::SetSubjectKey(const ObjectID& subject, const QString& key)
{
    m_subjects.SetKey(subject, key);
    SetDirty();
    FireEvent(ChangeItemEvent(subject));
    FireEvent(ItemEvent());
}

void CTheDocumentZQB::SetSubjectLabel(const ObjectID& subject, const QString& label)
{
    m_subjects.SetLabel(subject, label);
    SetDirty();
    FireEvent(ChangeItemEvent(subject));
    FireEvent(ItemEvent());
}

void CTheDocumentZQB::SetSubjectDetails(const ObjectID& subject, const DetailsValues& values)
{
    m_subjects.SetDetails(subject, values);
    // Done before the events, so that a listener asking for the name key or searching by ID gets
    // an answer from the new values.
    DiscardSubjectLookups(subject);
    SetDirty();
    FireEvent(ChangeItemEvent(subject));
    FireEvent(ItemEvent());
}

void CTheDocumentZQB::SetSubjectDetail(const ObjectID& subject, const QString& fieldKey, const VARIANT& value)
{
    // Writing the value a field already holds leaves the job unchanged: no change mark, no event,
    // and the cached lookups are kept.
    if (SameVariantValue(m_subjects.GetItem(subject).details.GetValue(fieldKey), value))
        return;
    m_subjects.SetDetail(subject, fieldKey, value);
    DiscardSubjectLookups(subject);
    SetDirty();
    FireEvent(ChangeItemEvent(subject));
    FireEvent(ItemEvent());
}

// ---- Cached lookups

QString CTheDocumentZQB::GetSubjectNameKey(const ObjectID& subject)
{
    const auto cached = m_subjectNameKeys.find(subject);
    if (cached != m_subjectNameKeys.end())
        return cached->second;
    // The tabs keep the three parts apart and stay even where a part is empty. Last name "A-B",
    // first name "C D" and middle name "E." give AB, CD and E with tabs between them; letter case
    // is left alone.
    QString key = GetSubjectLastName(subject) + QLatin1Char('\t') + GetSubjectFirstName(subject) +
                  QLatin1Char('\t') + GetSubjectMiddleName(subject);
    key.remove(QLatin1Char(' '));
    key.remove(QLatin1Char('.'));
    key.remove(QLatin1Char('-'));
    // The key is built once per subject and then served from the map until the entry is discarded.
    m_subjectNameKeys.emplace(subject, key);
    return key;
}

// Searches by the ID value held in the details, not by ObjectID. The index is built on the first
// search after it went stale, so a series of edits costs one rebuild instead of one each.
ObjectIDList CTheDocumentZQB::FindSubjectsByID(const QString& value)
{
    if (m_subjectIdIndexStale)
    {
        m_subjectIdIndex.clear();
        const FieldsView fields(m_detailsSetup.subjectFields);
        for (auto position = m_subjects.Begin(0); position.IsValid(); position = m_subjects.Next(position))
        {
            const SubjectRecord& record = position.Record();
            const QString id = GetUniqueId(fields, ValuesView(record.details));
            // Subjects without an ID are left out, so a search for an empty value finds none
            // instead of all of them.
            if (!id.isEmpty())
                m_subjectIdIndex.emplace(id, record.id);
        }
        // Cleared only after the index is complete: if building throws, the next search starts
        // again from an empty index.
        m_subjectIdIndexStale = false;
    }
    ObjectIDList subjects;
    // An ID need not be unique. Two subjects with ID 17 are both returned, and an unknown ID gives
    // an empty list.
    const auto [first, last] = m_subjectIdIndex.equal_range(value);
    for (auto it = first; it != last; ++it)
        subjects.append(it->second);
    return subjects;
}

// ---- Images

bool CTheDocumentZQB::SubjectHasImages(const ObjectID& subject) const
{
    // A subject holds no images itself. They are the images of the match rows that have it as
    // target, so each method of this section starts from GetSubjectMatches.
    return RowsHaveImage(GetSubjectMatches(subject));
}

MatchSummary CTheDocumentZQB::GetSubjectMatchSummary(const ObjectID& subject) const
{
    return RowsMatchSummary(GetSubjectMatches(subject));
}

ObjectID CTheDocumentZQB::GetSubjectPrimaryImage(const ObjectID& subject) const
{
    return RowsPrimaryImage(GetSubjectMatches(subject));
}

ObjectIDList CTheDocumentZQB::GetSubjectImages(const ObjectID& subject) const
{
    return RowsImages(GetSubjectMatches(subject));
}

void CTheDocumentZQB::ClearSubjectPrimaryImage(const ObjectID& subject)
{
    ClearRowsPrimary(GetSubjectMatches(subject));
}

// ---- Export

SubjectSelection CTheDocumentZQB::CollectExportSubjects(const ObjectIDList& includedFolders,
                                                        const ObjectIDList& excludedFolders,
                                                        const ObjectIDList& includedSubjects,
                                                        const ObjectIDList& excludedSubjects) const
{
    // The selection is worked out by a function outside the class, which gets the document itself
    // to read folders and subjects from.
    return CollectExportSubjectsOf(*this, includedFolders, excludedFolders, includedSubjects,
                                   excludedSubjects);
}

HeightSettings CTheDocumentZQB::GetHeightSettings() const
{
    return m_heightSettings;
}

// The reading is done by the const ReadSubjectFolders, which const methods can call directly.
ObjectIDList CTheDocumentZQB::GetSubjectFolders(const ObjectID& subject)
{
    return ReadSubjectFolders(subject);
}

ObjectIDList CTheDocumentZQB::GetSubjectRelationshipFolders(const ObjectID& subject)
{
    return ReadSubjectRelationshipFolders(subject);
}

ObjectIDList CTheDocumentZQB::GetSubjects() const
{
    return m_subjects.GetIds();
}

// Lets a caller test an id before DeleteSubject, which throws for an unknown one.
bool CTheDocumentZQB::SubjectExists(const ObjectID& subject) const
{
    return m_subjects.Contains(subject);
}
