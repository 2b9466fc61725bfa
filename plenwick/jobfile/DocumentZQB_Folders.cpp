// CTheDocumentZQB: the folders of the job, their tree and records, and the cascade that
// removes every link naming a deleted folder.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/jobfile/DocumentZQB_DetailsInternal.h"

// Keeps each folder as a row in m_folders and its place in the tree as a link in
// m_folderParentLinks, where an empty id stands for the root. An edit here writes its table first,
// then marks the job dirty, then fires its event, so a listener that reads back finds the new
// state. New folders pass through InsertFolder, which both stores and links them. Questions about
// a folder's images are answered from the rows of GetFolderMatches, not from the folder record.
ObjectID CTheDocumentZQB::AddFolder(const ObjectID& parent, const QString& name, const DetailsValues& values)
{
    FolderRecord record;
    // The id must be set before InsertFolder, which uses it for the row, the link and the event.
    // The key is not set here; GetOrMakeFolderKey makes one when it is first asked for.
    record.id = ObjectID(NewUniqueKey());
    record.name = name;
    record.details = values;
    return InsertFolder(record, parent);
}

// Takes the id from the record instead of making one, so the caller must supply an id that is not
// in use. An empty parent puts the folder at the root.
ObjectID CTheDocumentZQB::InsertFolder(const FolderRecord& record, const ObjectID& parent)
{
    m_folders.Add(record);
    m_folderParentLinks.Link(record.id, parent);
    SetDirty();
    FireFolderChange(AddFolderEvent(record.id));
    return record.id;
}

// Relinks the children to the root, removes the record (an unknown id throws after that)
// and every link of any table that names the folder.
void CTheDocumentZQB::DeleteFolder(const ObjectID& folder)
{
    // Only the folder itself goes; its subfolders stay and move to the root, not up one level.
    // With A > B > C, deleting B cuts the link from B to A and leaves C beside A.
    m_folderParentLinks.Unlink(folder);
    for (const ObjectID& child : m_folderParentLinks.GetLinkedObjects(folder))
        m_folderParentLinks.Link(child, ObjectID());
    m_folders.Remove(folder);

    // There is no loop over the tables, so a new table that stores folder ids needs its own line
    // here, or its links would go on naming the deleted folder.
    m_imageFolderLinks.UnlinkOne(folder);
    m_folderImageLinks.RemoveFirst(folder);
    m_subjectFolderLinks.UnlinkTarget(folder);
    m_subjectHomeLinks.UnlinkOne(folder);
    m_subjectRelationships.RemoveFolder(folder);
    m_familyFolderLinks.UnlinkTarget(folder);
    m_familyHomeLinks.UnlinkOne(folder);
    m_groupLinks.UnlinkOne(folder);
    m_compositeLinks.UnlinkOne(folder);
    SetDirty();
    // The record and links are already gone when listeners run, so they can use the id only to
    // recognise the folder, not to look it up.
    FireFolderChange(RemoveFolderEvent(folder));
}

void CTheDocumentZQB::MoveFolder(const ObjectID& folder, const ObjectID& newParent)
{
    // Read before Link, which puts the new parent in place of this one; the event reports both.
    const ObjectID old = m_folderParentLinks.GetOne(folder);
    // Moving a folder to the parent it already has leaves the job unmodified and fires nothing.
    if (old.Text() == newParent.Text())
        return;
    m_folderParentLinks.Link(folder, newParent);
    SetDirty();
    FireFolderChange(MoveFolderEvent(folder, old, newParent));
}

ObjectIDList CTheDocumentZQB::GetChildFolders(const ObjectID& folder) const
{
    return m_folderParentLinks.GetLinkedObjects(folder);
}

ObjectID CTheDocumentZQB::GetParentFolder(const ObjectID& folder) const
{
    return m_folderParentLinks.GetOne(folder);
}

// Root folders are found as children of the empty id. This is why DeleteFolder links orphans to an
// empty id instead of just unlinking them: a folder with no link at all would not be listed here.
ObjectIDList CTheDocumentZQB::GetRootFolders() const
{
    return m_folderParentLinks.GetLinkedObjects(ObjectID());
}

FolderRecord CTheDocumentZQB::GetFolderRecord(const ObjectID& folder) const
{
    return m_folders.GetRecord(folder);
}

QByteArray CTheDocumentZQB::GetFolderGID(const ObjectID& folder)
{
    return m_folders.GetGID(folder);
}

ObjectID CTheDocumentZQB::FindFolderByGID(const QByteArray& gid) const
{
    return m_folders.FindByGID(gid);
}

// Not const, because the first call for a folder without a key stores one, marks the job dirty and
// fires an event. Later calls return that same key. Use GetFolderKey to look without changing
// anything; it may return an empty text.
QString CTheDocumentZQB::GetOrMakeFolderKey(const ObjectID& folder)
{
    const QString key = m_folders.GetRecord(folder).key;
    if (!key.isEmpty())
        return key;
    return RenewFolderKey(folder);
}

// Overwrites the current key, so FindFolderByKey no longer finds the folder by the old one.
QString CTheDocumentZQB::RenewFolderKey(const ObjectID& folder)
{
    const QString key = RandomUserKey();
    m_folders.SetKey(folder, key);
    SetDirty();
    FireEvent(FolderChangedEvent(folder));
    return key;
}

QString CTheDocumentZQB::GetFolderKey(const ObjectID& folder) const
{
    return m_folders.GetRecord(folder).key;
}

ObjectID CTheDocumentZQB::FindFolderByKey(const QString& key) const
{
    return m_folders.FindByKey(key);
}

QString CTheDocumentZQB::GetFolderName(const ObjectID& folder) const
{
    return m_folders.GetRecord(folder).name;
}

DetailsValues CTheDocumentZQB::GetFolderDetails(const ObjectID& folder) const
{
    return m_folders.GetRecord(folder).details;
}

Variant CTheDocumentZQB::GetFolderDetail(const ObjectID& folder, const QString& fieldKey) const
{
    return Variant(m_folders.GetRecord(folder).details.GetValue(fieldKey));
}

void CTheDocumentZQB::RenameFolder(const ObjectID& folder, const QString& name)
{
    m_folders.SetName(folder, name);
    SetDirty();
    FireFolderChange(RenameFolderEvent(folder));
}

// Stores the key as given. An empty key makes the folder count as having none, so the next
// GetOrMakeFolderKey creates a random one.
void CTheDocumentZQB::SetFolderKey(const ObjectID& folder, const QString& key)
{
    m_folders.SetKey(folder, key);
    SetDirty();
    FireFolderChange(ChangeFolderEvent(folder));
}

void CTheDocumentZQB::SetFolderDetails(const ObjectID& folder, const DetailsValues& values)
{
    m_folders.SetDetails(folder, values);
    SetDirty();
    FireEvent(FolderChangedEvent(folder));
}

void CTheDocumentZQB::SetFolderDetail(const ObjectID& folder, const QString& fieldKey, const VARIANT& value)
{
    // Writing an equal value neither dirties the job nor fires an event. SetFolderDetails makes no
    // such comparison and notifies on every call.
    if (SameVariantValue(m_folders.GetRecord(folder).details.GetValue(fieldKey), value))
        return;
    m_folders.SetDetail(folder, fieldKey, value);
    SetDirty();
    FireEvent(FolderChangedEvent(folder));
}

TextSet CTheDocumentZQB::GetFolderTags(const ObjectID& folder) const
{
    // The record holds the tags as one text; SetFolderTags joins the set with the matching
    // function, so the two must change together.
    return SplitTagsText(m_folders.GetRecord(folder).tags);
}

void CTheDocumentZQB::SetFolderTags(const ObjectID& folder, const TextSet& tags)
{
    m_folders.SetTags(folder, JoinTagsText(tags));
    SetDirty();
    FireFolderChange(FolderTagsEvent(folder));
}

void CTheDocumentZQB::SetFolderExcludeOnline(const ObjectID& folder, int mask)
{
    // The mask replaces the stored one as a whole. To change a single bit, read
    // GetFolderExcludeOnline, alter the bit and write the result back.
    m_folders.SetExcludeOnline(folder, mask);
    SetDirty();
    FireFolderChange(FolderChangedEvent(folder));
}

int CTheDocumentZQB::GetFolderExcludeOnline(const ObjectID& folder) const
{
    return m_folders.GetRecord(folder).excludeOnline;
}

bool CTheDocumentZQB::FolderHasImages(const ObjectID& folder) const
{
    return RowsHaveImage(GetFolderMatches(folder));
}

MatchSummary CTheDocumentZQB::GetFolderMatchSummary(const ObjectID& folder) const
{
    return RowsMatchSummary(GetFolderMatches(folder));
}

ObjectID CTheDocumentZQB::GetFolderPrimaryImage(const ObjectID& folder) const
{
    return RowsPrimaryImage(GetFolderMatches(folder));
}

ObjectIDList CTheDocumentZQB::GetFolderImages(const ObjectID& folder) const
{
    return RowsImages(GetFolderMatches(folder));
}

void CTheDocumentZQB::ClearFolderPrimaryImage(const ObjectID& folder)
{
    ClearRowsPrimary(GetFolderMatches(folder));
}

ObjectIDList CTheDocumentZQB::GetFolders() const
{
    return m_folders.GetIds();
}

// Lets a caller test an id before DeleteFolder, which throws for an unknown one.
bool CTheDocumentZQB::FolderExists(const ObjectID& folder) const
{
    return m_folders.Contains(folder);
}
