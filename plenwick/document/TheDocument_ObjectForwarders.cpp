// Facade forwarders: folders, subjects, families and family sets.
#include "plenwick/document/TheDocument.h"

// ---- Folders

ObjectID CTheDocument::AddFolder(const ObjectID& parent, const QString& name, const DetailsValues& values)
{
    // Arguments go through unchecked and unchanged, and the back end's result or exception comes
    // straight back; the forwarders below work the same way. m_backEnd is dereferenced without a
    // null test, so a back end has to be in place before any of them is called; the sort bench
    // installs one with SetBackEnd right after creating its back end.
    return m_backEnd->AddFolder(parent, name, values);
}

// What becomes of child folders, subjects, families and images tied to the folder is decided
// wholly by the back end; no other forwarder is called from here to tidy up.
void CTheDocument::DeleteFolder(const ObjectID& folder)
{
    m_backEnd->DeleteFolder(folder);
}

// CanMoveFolder is not consulted here, and the void return gives the caller no verdict. Both ids
// have the same type, so swapping them still compiles and asks for the opposite move.
void CTheDocument::MoveFolder(const ObjectID& folder, const ObjectID& newParent)
{
    m_backEnd->MoveFolder(folder, newParent);
}

// Not const, unlike FolderExists, so code that holds a const CTheDocument cannot call it. The two
// go to different back-end methods and should not be swapped for one another.
bool CTheDocument::FolderCheck(const ObjectID& folder)
{
    return m_backEnd->FolderCheck(folder);
}

// Takes the same pair in the same order as MoveFolder, so a caller can ask about exactly the move
// it is going to request. Being const, it can also be asked through a read-only document.
bool CTheDocument::CanMoveFolder(const ObjectID& folder, const ObjectID& newParent) const
{
    return m_backEnd->CanMoveFolder(folder, newParent);
}

// The list is returned by value, so a caller may walk it while adding, deleting or moving folders.
// It is a snapshot: folders added afterwards do not appear in it.
ObjectIDList CTheDocument::GetFolders() const
{
    return m_backEnd->GetFolders();
}

bool CTheDocument::FolderExists(const ObjectID& folder) const
{
    return m_backEnd->FolderExists(folder);
}

ObjectIDList CTheDocument::GetChildFolders(const ObjectID& folder) const
{
    return m_backEnd->GetChildFolders(folder);
}

ObjectID CTheDocument::GetParentFolder(const ObjectID& folder) const
{
    return m_backEnd->GetParentFolder(folder);
}

ObjectIDList CTheDocument::GetRootFolders() const
{
    return m_backEnd->GetRootFolders();
}

FolderRecord CTheDocument::GetFolderRecord(const ObjectID& folder) const
{
    return m_backEnd->GetFolderRecord(folder);
}

// Although it reads like a plain getter, this is not const, so a caller needs a modifiable
// document. FindFolderByGID, the lookup in the other direction, is const.
QByteArray CTheDocument::GetFolderGID(const ObjectID& folder)
{
    return m_backEnd->GetFolderGID(folder);
}

ObjectID CTheDocument::FindFolderByGID(const QByteArray& gid) const
{
    return m_backEnd->FindFolderByGID(gid);
}

// The three ways to obtain a folder key differ in constness: this one and RenewFolderKey need a
// modifiable document, while GetFolderKey works on a const one. Use GetFolderKey where the
// document must only be read.
QString CTheDocument::GetOrMakeFolderKey(const ObjectID& folder)
{
    return m_backEnd->GetOrMakeFolderKey(folder);
}

QString CTheDocument::RenewFolderKey(const ObjectID& folder)
{
    return m_backEnd->RenewFolderKey(folder);
}

QString CTheDocument::GetFolderKey(const ObjectID& folder) const
{
    return m_backEnd->GetFolderKey(folder);
}

// Returns one id and not a list, so callers have no way to see a second folder under the same key.
// Label searches such as FindSubjectsByLabel return a list instead.
ObjectID CTheDocument::FindFolderByKey(const QString& key) const
{
    return m_backEnd->FindFolderByKey(key);
}

QString CTheDocument::GetFolderName(const ObjectID& folder) const
{
    return m_backEnd->GetFolderName(folder);
}

DetailsValues CTheDocument::GetFolderDetails(const ObjectID& folder) const
{
    return m_backEnd->GetFolderDetails(folder);
}

Variant CTheDocument::GetFolderDetail(const ObjectID& folder, const QString& fieldKey) const
{
    return m_backEnd->GetFolderDetail(folder, fieldKey);
}

void CTheDocument::RenameFolder(const ObjectID& folder, const QString& name)
{
    m_backEnd->RenameFolder(folder, name);
}

void CTheDocument::SetFolderKey(const ObjectID& folder, const QString& key)
{
    m_backEnd->SetFolderKey(folder, key);
}

// Hands over a whole set of values in one call, where SetFolderDetail passes a single field. Which
// of the two is called matters for fields absent from the set, since their treatment is up to the
// back end.
void CTheDocument::SetFolderDetails(const ObjectID& folder, const DetailsValues& values)
{
    m_backEnd->SetFolderDetails(folder, values);
}

// The setter takes a raw VARIANT by const reference while GetFolderDetail returns a Variant.
// Nothing here clears or takes over the argument, so the caller still owns it after the call and
// must release whatever it holds.
void CTheDocument::SetFolderDetail(const ObjectID& folder, const QString& fieldKey, const VARIANT& value)
{
    m_backEnd->SetFolderDetail(folder, fieldKey, value);
}

TextSet CTheDocument::GetFolderTags(const ObjectID& folder) const
{
    return m_backEnd->GetFolderTags(folder);
}

void CTheDocument::SetFolderTags(const ObjectID& folder, const TextSet& tags)
{
    m_backEnd->SetFolderTags(folder, tags);
}

// The mask is a plain int, passed on without a range check or any merging with the present one. To
// add a bit, read GetFolderExcludeOnline first and combine: with 5 stored, 5 | 2 passes 7, while
// passing 2 alone sends just 2.
void CTheDocument::SetFolderExcludeOnline(const ObjectID& folder, int mask)
{
    m_backEnd->SetFolderExcludeOnline(folder, mask);
}

int CTheDocument::GetFolderExcludeOnline(const ObjectID& folder) const
{
    return m_backEnd->GetFolderExcludeOnline(folder);
}

bool CTheDocument::FolderHasImages(const ObjectID& folder) const
{
    return m_backEnd->FolderHasImages(folder);
}

MatchSummary CTheDocument::GetFolderMatchSummary(const ObjectID& folder) const
{
    return m_backEnd->GetFolderMatchSummary(folder);
}

ObjectID CTheDocument::GetFolderPrimaryImage(const ObjectID& folder) const
{
    return m_backEnd->GetFolderPrimaryImage(folder);
}

// GetObjectImages calls this for ObjectKindFolder, so a change to the result here also changes
// what callers of the kind-based dispatcher receive.
ObjectIDList CTheDocument::GetFolderImages(const ObjectID& folder) const
{
    return m_backEnd->GetFolderImages(folder);
}

void CTheDocument::ClearFolderPrimaryImage(const ObjectID& folder)
{
    m_backEnd->ClearFolderPrimaryImage(folder);
}

PoseSet CTheDocument::GetFolderImagePoses(const ObjectID& folder) const
{
    return m_backEnd->GetFolderImagePoses(folder);
}

// The pose is given as text and the answer is a single id, even if more than one image could fit.
// GetFolderImages gives the list to go through when one image is not enough.
ObjectID CTheDocument::FindFolderImageByPose(const ObjectID& folder, const QString& pose) const
{
    return m_backEnd->FindFolderImageByPose(folder, pose);
}

// ---- Subjects

ObjectID CTheDocument::AddEmptySubject(const ObjectID& homeFolder, int flag)
{
    return m_backEnd->AddEmptySubject(homeFolder, flag);
}

// Two strings stand side by side here, first the ID value and then the label, and swapping them
// compiles. In AddSubject the label comes directly after the folder, so take care when changing a
// call from one to the other.
ObjectID CTheDocument::AddSubjectWithID(const ObjectID& homeFolder, const QString& idValue,
                                        const QString& label)
{
    return m_backEnd->AddSubjectWithID(homeFolder, idValue, label);
}

ObjectID CTheDocument::AddSubject(const ObjectID& homeFolder, const QString& label,
                                  const DetailsValues& values)
{
    return m_backEnd->AddSubject(homeFolder, label, values);
}

// The subject comes first and the folder second throughout the subject-folder calls. Both are
// ObjectID, so the compiler does not catch a reversed pair.
void CTheDocument::AddSubjectFolder(const ObjectID& subject, const ObjectID& folder)
{
    m_backEnd->AddSubjectFolder(subject, folder);
}

bool CTheDocument::IsSubjectInFolder(const ObjectID& subject, const ObjectID& folder) const
{
    return m_backEnd->IsSubjectInFolder(subject, folder);
}

void CTheDocument::RemoveSubjectFolder(const ObjectID& subject, const ObjectID& folder)
{
    m_backEnd->RemoveSubjectFolder(subject, folder);
}

// The const way to ask for a subject's folders. GetSubjectFolders has the same parameter and
// return type but is not const and goes to a different back-end method, so the two are not
// interchangeable for a caller with a read-only document.
ObjectIDList CTheDocument::ReadSubjectFolders(const ObjectID& subject) const
{
    return m_backEnd->ReadSubjectFolders(subject);
}

// Carries no text; SetSubjectRelationship is the call that passes one along with the same subject
// and folder.
void CTheDocument::AddSubjectRelationship(const ObjectID& subject, const ObjectID& folder)
{
    m_backEnd->AddSubjectRelationship(subject, folder);
}

void CTheDocument::SetSubjectRelationship(const ObjectID& subject, const ObjectID& folder,
                                          const QString& text)
{
    m_backEnd->SetSubjectRelationship(subject, folder, text);
}

bool CTheDocument::IsSubjectRelatedToFolder(const ObjectID& subject, const ObjectID& folder) const
{
    return m_backEnd->IsSubjectRelatedToFolder(subject, folder);
}

// The returned text by itself is not a reliable test for a relationship, because a relationship
// may have been added without text. Ask IsSubjectRelatedToFolder for that.
QString CTheDocument::GetSubjectRelationship(const ObjectID& subject, const ObjectID& folder) const
{
    return m_backEnd->GetSubjectRelationship(subject, folder);
}

void CTheDocument::RemoveSubjectRelationship(const ObjectID& subject, const ObjectID& folder)
{
    m_backEnd->RemoveSubjectRelationship(subject, folder);
}

// One letter longer than RemoveSubjectRelationship and much wider: with no folder argument, it is
// not limited to a single folder.
void CTheDocument::RemoveSubjectRelationships(const ObjectID& subject)
{
    m_backEnd->RemoveSubjectRelationships(subject);
}

ObjectIDList CTheDocument::ReadSubjectRelationshipFolders(const ObjectID& subject) const
{
    return m_backEnd->ReadSubjectRelationshipFolders(subject);
}

void CTheDocument::DeleteSubject(const ObjectID& subject)
{
    m_backEnd->DeleteSubject(subject);
}

ObjectIDList CTheDocument::GetSubjects() const
{
    return m_backEnd->GetSubjects();
}

// This, GetHomeFolderSubjects and GetFolderRelatedSubjects share one signature but ask the back
// end three separate questions. Using the wrong one compiles and gives a different list, so choose
// by the kind of tie between subject and folder that is needed.
ObjectIDList CTheDocument::GetFolderSubjects(const ObjectID& folder) const
{
    return m_backEnd->GetFolderSubjects(folder);
}

ObjectIDList CTheDocument::GetHomeFolderSubjects(const ObjectID& folder) const
{
    return m_backEnd->GetHomeFolderSubjects(folder);
}

ObjectIDList CTheDocument::GetFolderRelatedSubjects(const ObjectID& folder) const
{
    return m_backEnd->GetFolderRelatedSubjects(folder);
}

ObjectIDList CTheDocument::GetSubjectsWithoutHomeFolder() const
{
    return m_backEnd->GetSubjectsWithoutHomeFolder();
}

bool CTheDocument::SubjectExists(const ObjectID& subject) const
{
    return m_backEnd->SubjectExists(subject);
}

// The value is a raw int that goes through as given, with no range check; GetSubjectFlag returns
// the same type, so callers agree on its meaning among themselves.
void CTheDocument::SetSubjectFlag(const ObjectID& subject, int value)
{
    m_backEnd->SetSubjectFlag(subject, value);
}

int CTheDocument::GetSubjectFlag(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectFlag(subject);
}

SubjectRecord CTheDocument::GetSubjectRecord(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectRecord(subject);
}

QByteArray CTheDocument::GetSubjectGID(const ObjectID& subject)
{
    return m_backEnd->GetSubjectGID(subject);
}

ObjectID CTheDocument::FindSubjectByGID(const QByteArray& gid) const
{
    return m_backEnd->FindSubjectByGID(gid);
}

// Needs a modifiable document and returns the key as text, so a caller can use the result directly
// without a second call to GetSubjectKey.
QString CTheDocument::RenewSubjectKey(const ObjectID& subject)
{
    return m_backEnd->RenewSubjectKey(subject);
}

QString CTheDocument::GetSubjectKey(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectKey(subject);
}

ObjectID CTheDocument::FindSubjectByKey(const QString& key) const
{
    return m_backEnd->FindSubjectByKey(key);
}

QString CTheDocument::GetSubjectLabel(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectLabel(subject);
}

ObjectIDList CTheDocument::FindFolderSubjectsByRelationship(const ObjectID& folder, const QString& text) const
{
    return m_backEnd->FindFolderSubjectsByRelationship(folder, text);
}

// A list, because several subjects may carry the same label; callers have to handle no result and
// more than one. FindSubjectByKey returns a single id.
ObjectIDList CTheDocument::FindSubjectsByLabel(const QString& label) const
{
    return m_backEnd->FindSubjectsByLabel(label);
}

DetailsValues CTheDocument::GetSubjectDetails(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectDetails(subject);
}

Variant CTheDocument::GetSubjectDetail(const ObjectID& subject, const QString& fieldKey) const
{
    return m_backEnd->GetSubjectDetail(subject, fieldKey);
}

void CTheDocument::SetSubjectKey(const ObjectID& subject, const QString& key)
{
    m_backEnd->SetSubjectKey(subject, key);
}

void CTheDocument::SetSubjectLabel(const ObjectID& subject, const QString& label)
{
    m_backEnd->SetSubjectLabel(subject, label);
}

void CTheDocument::SetSubjectDetails(const ObjectID& subject, const DetailsValues& values)
{
    m_backEnd->SetSubjectDetails(subject, values);
}

// As with folders, the VARIANT is only borrowed for the call, and the caller remains responsible
// for clearing it.
void CTheDocument::SetSubjectDetail(const ObjectID& subject, const QString& fieldKey, const VARIANT& value)
{
    m_backEnd->SetSubjectDetail(subject, fieldKey, value);
}

QString CTheDocument::GetSubjectLastName(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectLastName(subject);
}

QString CTheDocument::GetSubjectFirstName(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectFirstName(subject);
}

QString CTheDocument::GetSubjectMiddleName(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectMiddleName(subject);
}

// The sort bench uses this text as its second key, after the short sort text and before the full
// one: two subjects with equal short texts are ordered by it, and the full text decides only if
// the name keys are equal too. Not const, so it needs a modifiable document.
QString CTheDocument::GetSubjectNameKey(const ObjectID& subject)
{
    return m_backEnd->GetSubjectNameKey(subject);
}

ObjectIDList CTheDocument::GetSubjectFolders(const ObjectID& subject)
{
    return m_backEnd->GetSubjectFolders(subject);
}

ObjectIDList CTheDocument::GetSubjectRelationshipFolders(const ObjectID& subject)
{
    return m_backEnd->GetSubjectRelationshipFolders(subject);
}

// The home folder is set by its own call, separate from AddSubjectFolder, and is read back through
// GetSubjectHomeFolder. This forwarder makes no AddSubjectFolder call of its own.
void CTheDocument::SetSubjectHomeFolder(const ObjectID& subject, const ObjectID& folder)
{
    m_backEnd->SetSubjectHomeFolder(subject, folder);
}

ObjectID CTheDocument::GetSubjectHomeFolder(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectHomeFolder(subject);
}

// Answers directly whether a home folder is set, so callers need not interpret the id that
// GetSubjectHomeFolder returns.
bool CTheDocument::HasSubjectHomeFolder(const ObjectID& subject) const
{
    return m_backEnd->HasSubjectHomeFolder(subject);
}

bool CTheDocument::SubjectHasImages(const ObjectID& subject) const
{
    return m_backEnd->SubjectHasImages(subject);
}

MatchSummary CTheDocument::GetSubjectMatchSummary(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectMatchSummary(subject);
}

ObjectID CTheDocument::GetSubjectPrimaryImage(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectPrimaryImage(subject);
}

ObjectIDList CTheDocument::GetSubjectImages(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectImages(subject);
}

void CTheDocument::ClearSubjectPrimaryImage(const ObjectID& subject)
{
    m_backEnd->ClearSubjectPrimaryImage(subject);
}

// Takes text, not an ObjectID, and can return several subjects. Do not mistake it for
// SubjectExists, which tests one object id; this one also needs a modifiable document.
ObjectIDList CTheDocument::FindSubjectsByID(const QString& value)
{
    return m_backEnd->FindSubjectsByID(value);
}

// All four lists have the same type, so a wrong order compiles. They run in pairs, folders before
// subjects and included before excluded within each pair.
ExportSelection CTheDocument::CollectExportSubjects(const ObjectIDList& includedFolders,
                                                    const ObjectIDList& excludedFolders,
                                                    const ObjectIDList& includedSubjects,
                                                    const ObjectIDList& excludedSubjects) const
{
    return m_backEnd->CollectExportSubjects(includedFolders, excludedFolders, includedSubjects,
                                            excludedSubjects);
}

PoseSet CTheDocument::GetSubjectImagePoses(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectImagePoses(subject);
}

ObjectID CTheDocument::FindSubjectImageByPose(const ObjectID& subject, const QString& pose) const
{
    return m_backEnd->FindSubjectImageByPose(subject, pose);
}

HeightSettings CTheDocument::GetHeightSettings() const
{
    return m_backEnd->GetHeightSettings();
}

// Replaces the settings as one value. To change a single member, fetch the present settings with
// GetHeightSettings, alter that copy and pass it back, so that the other members keep their
// values.
void CTheDocument::SetHeightSettings(const HeightSettings& settings)
{
    m_backEnd->SetHeightSettings(settings);
}

// Unlike the other subject setters it returns a bool, which comes unchanged from the back end.
// Callers should look at it, since nothing here reports a false result in another way.
bool CTheDocument::SetSubjectHeight(const ObjectID& subject, const QString& height)
{
    return m_backEnd->SetSubjectHeight(subject, height);
}

QString CTheDocument::GetSubjectHeight(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectHeight(subject);
}

// ---- Families and family sets

ObjectIDList CTheDocument::GetFamilySets() const
{
    return m_backEnd->GetFamilySets();
}

// Keep the returned id: AddFamily takes a set id as its first argument, and MoveFamilyToSet takes
// one as its target.
ObjectID CTheDocument::AddFamilySet(const QString& name)
{
    return m_backEnd->AddFamilySet(name);
}

void CTheDocument::DeleteFamilySet(const ObjectID& set)
{
    m_backEnd->DeleteFamilySet(set);
}

void CTheDocument::RenameFamilySet(const ObjectID& set, const QString& name)
{
    m_backEnd->RenameFamilySet(set, name);
}

QString CTheDocument::GetFamilySetName(const ObjectID& set) const
{
    return m_backEnd->GetFamilySetName(set);
}

FamilySetRecord CTheDocument::GetFamilySet(const ObjectID& set) const
{
    return m_backEnd->GetFamilySet(set);
}

QString CTheDocument::RenewFamilySetKey(const ObjectID& set)
{
    return m_backEnd->RenewFamilySetKey(set);
}

QString CTheDocument::GetFamilySetKey(const ObjectID& set) const
{
    return m_backEnd->GetFamilySetKey(set);
}

ObjectID CTheDocument::FindFamilySetByKey(const QString& key) const
{
    return m_backEnd->FindFamilySetByKey(key);
}

// The set comes before the folder, and both are ObjectID, so reversing them compiles. The
// AddSubject calls begin with the folder instead, which makes the slip easy when copying a call.
ObjectID CTheDocument::AddFamily(const ObjectID& set, const ObjectID& folder, const QString& name,
                                 const DetailsValues& values)
{
    return m_backEnd->AddFamily(set, folder, name, values);
}

void CTheDocument::DeleteFamily(const ObjectID& family)
{
    m_backEnd->DeleteFamily(family);
}

void CTheDocument::MoveFamilyToSet(const ObjectID& family, const ObjectID& set)
{
    m_backEnd->MoveFamilyToSet(family, set);
}

bool CTheDocument::FamilyCheck(const ObjectID& family)
{
    return m_backEnd->FamilyCheck(family);
}

// Takes two family ids where FamilyCheck takes one, and each goes to its own back-end method.
// Their order is kept as given, so do not assume the two can be exchanged.
bool CTheDocument::FamilyCheck2(const ObjectID& family, const ObjectID& other)
{
    return m_backEnd->FamilyCheck2(family, other);
}

// Family-folder ties come in two forms: this call with RemoveFamilyFolder and the list from
// GetFamilyFolders, and SetFamilyFolder with the single id from GetFamilyFolder. Names differ by
// little, so check which form the surrounding code uses.
void CTheDocument::AddFamilyFolder(const ObjectID& family, const ObjectID& folder)
{
    m_backEnd->AddFamilyFolder(family, folder);
}

bool CTheDocument::IsFamilyInFolder(const ObjectID& family, const ObjectID& folder) const
{
    return m_backEnd->IsFamilyInFolder(family, folder);
}

void CTheDocument::RemoveFamilyFolder(const ObjectID& family, const ObjectID& folder)
{
    m_backEnd->RemoveFamilyFolder(family, folder);
}

ObjectIDList CTheDocument::GetFamilyFolders(const ObjectID& family) const
{
    return m_backEnd->GetFamilyFolders(family);
}

ObjectIDList CTheDocument::GetFamilies() const
{
    return m_backEnd->GetFamilies();
}

ObjectIDList CTheDocument::GetFamilySetFamilies(const ObjectID& set) const
{
    return m_backEnd->GetFamilySetFamilies(set);
}

ObjectIDList CTheDocument::GetFolderFamilies(const ObjectID& folder) const
{
    return m_backEnd->GetFolderFamilies(folder);
}

ObjectIDList CTheDocument::GetFamiliesWithoutFolder() const
{
    return m_backEnd->GetFamiliesWithoutFolder();
}

bool CTheDocument::FamilyExists(const ObjectID& family) const
{
    return m_backEnd->FamilyExists(family);
}

ObjectID CTheDocument::GetFamilyFamilySet(const ObjectID& family) const
{
    return m_backEnd->GetFamilyFamilySet(family);
}

FamilyRecord CTheDocument::GetFamilyRecord(const ObjectID& family) const
{
    return m_backEnd->GetFamilyRecord(family);
}

QByteArray CTheDocument::GetFamilyGID(const ObjectID& family)
{
    return m_backEnd->GetFamilyGID(family);
}

ObjectID CTheDocument::FindFamilyByGID(const QByteArray& gid) const
{
    return m_backEnd->FindFamilyByGID(gid);
}

// As with folder keys, the make and renew calls need a modifiable document, while GetFamilyKey can
// be called on a const one.
QString CTheDocument::GetOrMakeFamilyKey(const ObjectID& family)
{
    return m_backEnd->GetOrMakeFamilyKey(family);
}

QString CTheDocument::RenewFamilyKey(const ObjectID& family)
{
    return m_backEnd->RenewFamilyKey(family);
}

QString CTheDocument::GetFamilyKey(const ObjectID& family) const
{
    return m_backEnd->GetFamilyKey(family);
}

ObjectID CTheDocument::FindFamilyByKey(const QString& key) const
{
    return m_backEnd->FindFamilyByKey(key);
}

QString CTheDocument::GetFamilyLabel(const ObjectID& family) const
{
    return m_backEnd->GetFamilyLabel(family);
}

// Restricts the label search to one folder; FindFamiliesByLabel takes no folder. Both return
// lists, so several families with one label are all reported to the caller.
ObjectIDList CTheDocument::FindFolderFamiliesByLabel(const ObjectID& folder, const QString& label) const
{
    return m_backEnd->FindFolderFamiliesByLabel(folder, label);
}

ObjectIDList CTheDocument::FindFamiliesByLabel(const QString& label) const
{
    return m_backEnd->FindFamiliesByLabel(label);
}

QString CTheDocument::GetFamilyName(const ObjectID& family) const
{
    return m_backEnd->GetFamilyName(family);
}

DetailsValues CTheDocument::GetFamilyDetails(const ObjectID& family) const
{
    return m_backEnd->GetFamilyDetails(family);
}

Variant CTheDocument::GetFamilyDetail(const ObjectID& family, const QString& fieldKey) const
{
    return m_backEnd->GetFamilyDetail(family, fieldKey);
}

// Name and label are set through separate back-end calls, and this one does not touch
// SetFamilyLabel. A caller that wants both changed has to make both calls.
void CTheDocument::SetFamilyName(const ObjectID& family, const QString& name)
{
    m_backEnd->SetFamilyName(family, name);
}

void CTheDocument::SetFamilyKey(const ObjectID& family, const QString& key)
{
    m_backEnd->SetFamilyKey(family, key);
}

void CTheDocument::SetFamilyLabel(const ObjectID& family, const QString& label)
{
    m_backEnd->SetFamilyLabel(family, label);
}

void CTheDocument::SetFamilyDetails(const ObjectID& family, const DetailsValues& values)
{
    m_backEnd->SetFamilyDetails(family, values);
}

void CTheDocument::SetFamilyDetail(const ObjectID& family, const QString& fieldKey, const VARIANT& value)
{
    m_backEnd->SetFamilyDetail(family, fieldKey, value);
}

TextSet CTheDocument::GetFamilyTags(const ObjectID& family) const
{
    return m_backEnd->GetFamilyTags(family);
}

void CTheDocument::SetFamilyTags(const ObjectID& family, const TextSet& tags)
{
    m_backEnd->SetFamilyTags(family, tags);
}

// Returns ids only. For the data held about one subject within the family, pass the family and
// that subject's id to GetFamilyMember.
ObjectIDList CTheDocument::GetFamilyMembers(const ObjectID& family) const
{
    return m_backEnd->GetFamilyMembers(family);
}

void CTheDocument::AddFamilyMember(const ObjectID& family, const ObjectID& subject)
{
    m_backEnd->AddFamilyMember(family, subject);
}

void CTheDocument::RemoveFamilyMember(const ObjectID& family, const ObjectID& subject)
{
    m_backEnd->RemoveFamilyMember(family, subject);
}

FamilyMember CTheDocument::GetFamilyMember(const ObjectID& family, const ObjectID& subject) const
{
    return m_backEnd->GetFamilyMember(family, subject);
}

// Passes a complete FamilyMember for the pair. To change one part of it, start from the value
// GetFamilyMember returns, so that the remaining parts are carried over. AddFamilyMember is not
// called from here.
void CTheDocument::SetFamilyMember(const ObjectID& family, const ObjectID& subject,
                                   const FamilyMember& member)
{
    m_backEnd->SetFamilyMember(family, subject, member);
}

ObjectIDList CTheDocument::GetSubjectFamilies(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectFamilies(subject);
}

ObjectIDList CTheDocument::GetSubjectFamiliesInSet(const ObjectID& subject, const ObjectID& set) const
{
    return m_backEnd->GetSubjectFamiliesInSet(subject, set);
}

// Returns one family, whereas GetSubjectFamilies returns a list and GetSubjectFamiliesInSet
// narrows that question to one set. Code that must deal with every family of a subject should use
// the list, and HasSubjectFamily suits a plain yes or no.
ObjectID CTheDocument::GetSubjectFamily(const ObjectID& subject) const
{
    return m_backEnd->GetSubjectFamily(subject);
}

bool CTheDocument::HasSubjectFamily(const ObjectID& subject) const
{
    return m_backEnd->HasSubjectFamily(subject);
}

void CTheDocument::SetFamilyFolder(const ObjectID& family, const ObjectID& folder)
{
    m_backEnd->SetFamilyFolder(family, folder);
}

ObjectID CTheDocument::GetFamilyFolder(const ObjectID& family) const
{
    return m_backEnd->GetFamilyFolder(family);
}

bool CTheDocument::HasFamilyFolder(const ObjectID& family) const
{
    return m_backEnd->HasFamilyFolder(family);
}

bool CTheDocument::FamilyHasImages(const ObjectID& family) const
{
    return m_backEnd->FamilyHasImages(family);
}

MatchSummary CTheDocument::GetFamilyMatchSummary(const ObjectID& family) const
{
    return m_backEnd->GetFamilyMatchSummary(family);
}

ObjectID CTheDocument::GetFamilyPrimaryImage(const ObjectID& family) const
{
    return m_backEnd->GetFamilyPrimaryImage(family);
}

// Also reached through GetObjectImages for ObjectKindFamily, so both routes give the same list.
ObjectIDList CTheDocument::GetFamilyImages(const ObjectID& family) const
{
    return m_backEnd->GetFamilyImages(family);
}

void CTheDocument::ClearFamilyPrimaryImage(const ObjectID& family)
{
    m_backEnd->ClearFamilyPrimaryImage(family);
}

// The search value is text and not an object id, and the method is not const, so it cannot be
// called on a read-only document.
ObjectIDList CTheDocument::FindFamiliesByID(const QString& value)
{
    return m_backEnd->FindFamiliesByID(value);
}

PoseSet CTheDocument::GetFamilyImagePoses(const ObjectID& family) const
{
    return m_backEnd->GetFamilyImagePoses(family);
}

// The family comes first, then the pose text; the result is a single image id even where
// GetFamilyImages lists several.
ObjectID CTheDocument::FindFamilyImageByPose(const ObjectID& family, const QString& pose) const
{
    return m_backEnd->FindFamilyImageByPose(family, pose);
}
