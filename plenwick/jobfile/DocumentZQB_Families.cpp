// CTheDocumentZQB: the families and family sets of the job, their members, member attributes,
// sets and folders.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/details/values/DetailNames.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/BackEndQueries.h"
#include "plenwick/document/DetailsViews.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/jobfile/DocumentZQB_DetailsInternal.h"

// ---- Family sets

ObjectID CTheDocumentZQB::AddFamilySet(const QString& name)
{
    // The id and the user key are made here. The insertion, the modified flag and the event are
    // left to InsertFamilySet, so a new set and a ready-made record take one path.
    FamilySetRecord record;
    record.id = ObjectID(NewUniqueKey());
    record.key = RandomUserKey();
    record.name = name;
    return InsertFamilySet(record);
}

// Stores the record with the id and key it already carries, neither of which is made or checked
// here. The event is fired after the insertion, so a handler that looks the set up by the id in
// the event finds it.
ObjectID CTheDocumentZQB::InsertFamilySet(const FamilySetRecord& record)
{
    m_familySets.Insert(record);
    SetDirty();
    FireEvent(AddFamilySetEvent(record.id));
    return record.id;
}

void CTheDocumentZQB::DeleteFamilySet(const ObjectID& set)
{
    m_familySets.Remove(set);
    SetDirty();
    FireEvent(RemoveFamilySetEvent(set));
}

void CTheDocumentZQB::RenameFamilySet(const ObjectID& set, const QString& name)
{
    m_familySets.SetName(set, name);
    SetDirty();
    FireEvent(RenameFamilySetEvent(set));
}

// Puts a new random key in place of the set's key and returns it. The job becomes modified but no
// event is fired, so the return value is how the caller learns the new key.
QString CTheDocumentZQB::RenewFamilySetKey(const ObjectID& set)
{
    const QString key = RandomUserKey();
    m_familySets.SetKey(set, key);
    SetDirty();
    return key;
}

// Reads m_familySetLinks from the set's end. GetFamilyFamilySet reads the same table from the
// family's end, so a single link answers both questions.
ObjectIDList CTheDocumentZQB::GetFamilySetFamilies(const ObjectID& set) const
{
    return m_familySetLinks.GetLinkedObjects(set);
}

ObjectID CTheDocumentZQB::GetFamilyFamilySet(const ObjectID& family) const
{
    return m_familySetLinks.GetOne(family);
}

void CTheDocumentZQB::MoveFamilyToSet(const ObjectID& family, const ObjectID& set)
{
    // The old set has to be read before the unlinking, because the event reports both the old and
    // the new set.
    const ObjectID old = m_familySetLinks.GetOne(family);
    // Moving a family to the set it is already in changes nothing: the job isn't marked modified
    // and no event is fired.
    if (old.Text() == set.Text())
        return;
    m_familySetLinks.Unlink(family);
    m_familySetLinks.Link(family, set);
    SetDirty();
    FireFamilyChange(MoveFamilyEvent(family, old, set));
}

// ---- Creating and deleting

ObjectID CTheDocumentZQB::AddFamily(const ObjectID& set, const ObjectID& folder, const QString& name,
                                    const DetailsValues& values)
{
    // Only the id, key, name and details are filled in; the other fields keep what a new
    // FamilyRecord gives them. InsertFamily then makes the links to the set and the folder.
    FamilyRecord record;
    record.id = ObjectID(NewUniqueKey());
    record.key = RandomUserKey();
    record.name = name;
    record.details = values;
    return InsertFamily(record, set, folder);
}

ObjectID CTheDocumentZQB::InsertFamily(const FamilyRecord& record, const ObjectID& set,
                                       const ObjectID& folder)
{
    // The record, its set link and its home folder link are all in place before the event, so a
    // handler can already ask for the family's set and folder.
    m_families.Add(record);
    m_familySetLinks.Link(record.id, set);
    m_familyHomeLinks.Link(record.id, folder);
    // The new family's details may give it an ID that FindFamiliesByID has to find.
    DiscardFamilyLookups();
    SetDirty();
    FireFamilyChange(AddFamilyEvent(record.id));
    return record.id;
}

// Removes the set link, the member links and attributes, then the record (an unknown id
// throws after the removals).
void CTheDocumentZQB::DeleteFamily(const ObjectID& family)
{
    m_familySetLinks.Unlink(family);
    m_familyMemberLinks.UnlinkTarget(family);
    m_familyMembers.RemoveFamily(family);
    m_families.Remove(family);
    DiscardFamilyLookups();
    SetDirty();
    // By now the record and the member links are gone. A handler gets the id but can't read the
    // family's name, set or members through it any more.
    FireFamilyChange(RemoveFamilyEvent(family));
}

// ---- Folders

void CTheDocumentZQB::AddFamilyFolder(const ObjectID& family, const ObjectID& folder)
{
    // An empty folder is ignored without an event and without marking the job modified.
    if (folder.IsEmpty())
        return;
    m_familyFolderLinks.Link(family, folder);
    SetDirty();
    FireEvent(FamilyAddFolderEvent(family, folder));
    FireFamilyFolderChange(FamilyFolderEvent(family, folder));
}

bool CTheDocumentZQB::IsFamilyInFolder(const ObjectID& family, const ObjectID& folder) const
{
    return m_familyFolderLinks.IsLinked(family, folder);
}

// Removes the family from one folder. If that folder is also its home folder, the home link goes
// too: a family with home A that is also linked to B loses both links to A when A is removed, but
// keeps home A when B is removed.
void CTheDocumentZQB::RemoveFamilyFolder(const ObjectID& family, const ObjectID& folder)
{
    if (folder.IsEmpty())
        return;
    m_familyFolderLinks.Unlink(family, folder);
    // IsLinked is asked first, so GetOne is called only for a family that has a home folder.
    if (m_familyHomeLinks.IsLinked(family) && m_familyHomeLinks.GetOne(family).Text() == folder.Text())
        m_familyHomeLinks.Unlink(family);
    SetDirty();
    FireEvent(FamilyRemoveFolderEvent(family, folder));
    FireFamilyFolderChange(FamilyFolderEvent(family, folder));
}

ObjectIDList CTheDocumentZQB::GetFamilyFolders(const ObjectID& family) const
{
    return m_familyFolderLinks.GetLinkedObjects(family);
}

// Goes by the home links, not by the folder links that AddFamilyFolder makes. A family that was
// only added to a folder is therefore not listed here, while IsFamilyInFolder looks at the folder
// links.
ObjectIDList CTheDocumentZQB::GetFolderFamilies(const ObjectID& folder) const
{
    return m_familyHomeLinks.GetLinkedObjects(folder);
}

ObjectIDList CTheDocumentZQB::GetFamiliesWithoutFolder() const
{
    ObjectIDList families;
    for (const ObjectID& family : m_families.GetIds())
    {
        if (!HasFamilyFolder(family))
            families.append(family);
    }
    return families;
}

// Sets or clears the home folder and leaves the folder links alone. An empty folder means that the
// family has no home, and the event then carries the empty id.
void CTheDocumentZQB::SetFamilyFolder(const ObjectID& family, const ObjectID& folder)
{
    if (folder.IsEmpty())
        m_familyHomeLinks.Unlink(family);
    else
        m_familyHomeLinks.Link(family, folder);
    SetDirty();
    FireEvent(FamilyFolderEvent(family, folder));
}

ObjectID CTheDocumentZQB::GetFamilyFolder(const ObjectID& family) const
{
    return m_familyHomeLinks.GetOne(family);
}

// ---- The record and its values

FamilyRecord CTheDocumentZQB::GetFamilyRecord(const ObjectID& family) const
{
    return m_families.GetRecord(family);
}

QByteArray CTheDocumentZQB::GetFamilyGID(const ObjectID& family)
{
    return m_families.GetGID(family);
}

ObjectID CTheDocumentZQB::FindFamilyByGID(const QByteArray& gid) const
{
    return m_families.FindByGID(gid);
}

// Despite reading like a getter, this can change the job: a family with an empty key is given a
// random one, which marks the job modified and fires an event. GetFamilyKey returns the empty key
// as it is.
QString CTheDocumentZQB::GetOrMakeFamilyKey(const ObjectID& family)
{
    const QString key = m_families.GetRecord(family).key;
    if (!key.isEmpty())
        return key;
    return RenewFamilyKey(family);
}

QString CTheDocumentZQB::RenewFamilyKey(const ObjectID& family)
{
    const QString key = RandomUserKey();
    m_families.SetKey(family, key);
    SetDirty();
    FireEvent(ChangeFamilyEvent(family));
    return key;
}

QString CTheDocumentZQB::GetFamilyKey(const ObjectID& family) const
{
    return m_families.GetRecord(family).key;
}

ObjectID CTheDocumentZQB::FindFamilyByKey(const QString& key) const
{
    return m_families.FindByKey(key);
}

QString CTheDocumentZQB::GetFamilyLabel(const ObjectID& family) const
{
    return m_families.GetRecord(family).label;
}

ObjectIDList CTheDocumentZQB::FindFamiliesByLabel(const QString& label) const
{
    return m_families.FindByLabel(label);
}

QString CTheDocumentZQB::GetFamilyName(const ObjectID& family) const
{
    return m_families.GetRecord(family).name;
}

DetailsValues CTheDocumentZQB::GetFamilyDetails(const ObjectID& family) const
{
    return m_families.GetRecord(family).details;
}

Variant CTheDocumentZQB::GetFamilyDetail(const ObjectID& family, const QString& fieldKey) const
{
    return Variant(m_families.GetRecord(family).details.GetValue(fieldKey));
}

void CTheDocumentZQB::SetFamilyName(const ObjectID& family, const QString& name)
{
    m_families.SetName(family, name);
    SetDirty();
    FireFamilyChange(RenameFamilyEvent(family));
}

void CTheDocumentZQB::SetFamilyKey(const ObjectID& family, const QString& key)
{
    m_families.SetKey(family, key);
    SetDirty();
    FireFamilyChange(ChangeFamilyEvent(family));
}

void CTheDocumentZQB::SetFamilyLabel(const ObjectID& family, const QString& label)
{
    m_families.SetLabel(family, label);
    SetDirty();
    FireFamilyChange(ChangeFamilyEvent(family));
}

void CTheDocumentZQB::SetFamilyDetails(const ObjectID& family, const DetailsValues& values)
{
    m_families.SetDetails(family, values);
    // FindFamiliesByID takes its IDs from the details, so an index built from the old values can't
    // be used after this.
    DiscardFamilyLookups();
    SetDirty();
    FireEvent(ChangeFamilyEvent(family));
}

void CTheDocumentZQB::SetFamilyDetail(const ObjectID& family, const QString& fieldKey, const VARIANT& value)
{
    // Writing the value a field already has ends here, so the job stays unmodified, the ID index
    // is kept and no event is fired.
    if (SameVariantValue(m_families.GetRecord(family).details.GetValue(fieldKey), value))
        return;
    m_families.SetDetail(family, fieldKey, value);
    DiscardFamilyLookups();
    SetDirty();
    FireEvent(ChangeFamilyEvent(family));
}

TextSet CTheDocumentZQB::GetFamilyTags(const ObjectID& family) const
{
    // The record holds the tags as one text. It is split here and joined again in SetFamilyTags,
    // so the two helpers have to agree on the format.
    return SplitTagsText(m_families.GetRecord(family).tags);
}

void CTheDocumentZQB::SetFamilyTags(const ObjectID& family, const TextSet& tags)
{
    m_families.SetTags(family, JoinTagsText(tags));
    SetDirty();
    FireFamilyChange(FamilyTagsEvent(family));
}

// Looks families up by the ID worked out from their details. The index is built on the first
// search after it went stale, and later searches reuse it. It depends on
// m_detailsSetup.familyFields as well as on the details, so a change to either must make it stale.
ObjectIDList CTheDocumentZQB::FindFamiliesByID(const QString& value)
{
    if (m_familyIdIndexStale)
    {
        m_familyIdIndex.clear();
        const FieldsView fields(m_detailsSetup.familyFields);
        for (auto position = m_families.Begin(0); position.IsValid(); position = m_families.Next(position))
        {
            const FamilyRecord& record = position.Record();
            const QString id = GetUniqueId(fields, ValuesView(record.details));
            // Families without an ID stay out of the index, so a search for an empty value finds
            // none of them.
            if (!id.isEmpty())
                m_familyIdIndex.emplace(id, record.id);
        }
        // Cleared only after the whole loop. If an exception ends the rebuild early, the index is
        // still stale and the next search starts again from an empty one.
        m_familyIdIndexStale = false;
    }
    ObjectIDList families;
    // Several families may share an ID, and all of them are returned: if two have the ID 12, a
    // search for 12 gives both.
    const auto [first, last] = m_familyIdIndex.equal_range(value);
    for (auto it = first; it != last; ++it)
        families.append(it->second);
    return families;
}

// ---- Members

ObjectIDList CTheDocumentZQB::GetFamilyMembers(const ObjectID& family) const
{
    // In these links the subject is the source and the family the target. Members are therefore
    // the sources of a family, and GetSubjectFamilies follows the same links from the subject.
    return m_familyMemberLinks.GetSources(family);
}

void CTheDocumentZQB::AddFamilyMember(const ObjectID& family, const ObjectID& subject)
{
    m_familyMemberLinks.Link(subject, family);
    SetDirty();
    FireFamilyChange(FamilyItemsEvent(family));
}

void CTheDocumentZQB::RemoveFamilyMember(const ObjectID& family, const ObjectID& subject)
{
    m_familyMemberLinks.Unlink(subject, family);
    SetDirty();
    FireFamilyChange(FamilyItemsEvent(family));
}

FamilyMember CTheDocumentZQB::GetFamilyMember(const ObjectID& family, const ObjectID& subject) const
{
    return m_familyMembers.Get(family, subject);
}

// Stores the attributes of one member. With members A, B and C and A responsible, storing B as
// responsible also clears the flag of A and C. Storing B as not responsible leaves the others
// alone, so a family may have no responsible member.
void CTheDocumentZQB::SetFamilyMember(const ObjectID& family, const ObjectID& subject,
                                      const FamilyMember& member)
{
    m_familyMembers.Set(family, subject, member);
    if (member.responsible)
    {
        // At most one member of a family is responsible.
        for (const ObjectID& other : GetFamilyMembers(family))
        {
            // Without this the loop would clear the flag that was just stored for the subject.
            if (other.Text() == subject.Text())
                continue;
            // The member's attributes are read and written back whole, so that only the flag
            // changes and the rest is kept.
            FamilyMember attributes = m_familyMembers.Get(family, other);
            attributes.responsible = false;
            m_familyMembers.Set(family, other, attributes);
        }
    }
    SetDirty();
    // One event covers the whole change, including the other members whose flag was cleared.
    FireFamilyChange(FamilyItemsEvent(family));
}

ObjectIDList CTheDocumentZQB::GetSubjectFamilies(const ObjectID& subject) const
{
    return m_familyMemberLinks.GetLinkedObjects(subject);
}

ObjectIDList CTheDocumentZQB::GetSubjectFamiliesInSet(const ObjectID& subject, const ObjectID& set) const
{
    return SubjectFamiliesInSetOf(*this, subject, set);
}

// ---- Images

bool CTheDocumentZQB::FamilyHasImages(const ObjectID& family) const
{
    // Whether a family has images is worked out from its match rows on each call. The summary, the
    // primary image and the image list below start from the same rows.
    return RowsHaveImage(GetFamilyMatches(family));
}

MatchSummary CTheDocumentZQB::GetFamilyMatchSummary(const ObjectID& family) const
{
    return RowsMatchSummary(GetFamilyMatches(family));
}

ObjectID CTheDocumentZQB::GetFamilyPrimaryImage(const ObjectID& family) const
{
    return RowsPrimaryImage(GetFamilyMatches(family));
}

ObjectIDList CTheDocumentZQB::GetFamilyImages(const ObjectID& family) const
{
    return RowsImages(GetFamilyMatches(family));
}

void CTheDocumentZQB::ClearFamilyPrimaryImage(const ObjectID& family)
{
    ClearRowsPrimary(GetFamilyMatches(family));
}

ObjectIDList CTheDocumentZQB::GetFamilySets() const
{
    return m_familySets.GetIds();
}

QString CTheDocumentZQB::GetFamilySetName(const ObjectID& set) const
{
    return m_familySets.Get(set).name;
}

FamilySetRecord CTheDocumentZQB::GetFamilySet(const ObjectID& set) const
{
    return m_familySets.Get(set);
}

QString CTheDocumentZQB::GetFamilySetKey(const ObjectID& set) const
{
    return m_familySets.Get(set).key;
}

ObjectID CTheDocumentZQB::FindFamilySetByKey(const QString& key) const
{
    return m_familySets.FindByKey(key);
}

ObjectIDList CTheDocumentZQB::GetFamilies() const
{
    return m_families.GetIds();
}

bool CTheDocumentZQB::FamilyExists(const ObjectID& family) const
{
    return m_families.Contains(family);
}
