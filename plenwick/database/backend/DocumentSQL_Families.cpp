// The families operations of the database back end that are not written yet: each
// throws E_NOTIMPL naming itself.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

ObjectIDList CTheDocumentSQL::GetFamilySets() const
{
    NotYetInDatabase("GetFamilySets");
}

ObjectID CTheDocumentSQL::AddFamilySet(const QString&)
{
    NotYetInDatabase("AddFamilySet");
}

void CTheDocumentSQL::DeleteFamilySet(const ObjectID&)
{
    NotYetInDatabase("DeleteFamilySet");
}

void CTheDocumentSQL::RenameFamilySet(const ObjectID&, const QString&)
{
    NotYetInDatabase("RenameFamilySet");
}

QString CTheDocumentSQL::GetFamilySetName(const ObjectID&) const
{
    NotYetInDatabase("GetFamilySetName");
}

FamilySetRecord CTheDocumentSQL::GetFamilySet(const ObjectID&) const
{
    NotYetInDatabase("GetFamilySet");
}

QString CTheDocumentSQL::RenewFamilySetKey(const ObjectID&)
{
    NotYetInDatabase("RenewFamilySetKey");
}

QString CTheDocumentSQL::GetFamilySetKey(const ObjectID&) const
{
    NotYetInDatabase("GetFamilySetKey");
}

ObjectID CTheDocumentSQL::FindFamilySetByKey(const QString&) const
{
    NotYetInDatabase("FindFamilySetByKey");
}

ObjectID CTheDocumentSQL::AddFamily(const ObjectID&, const ObjectID&, const QString&, const DetailsValues&)
{
    NotYetInDatabase("AddFamily");
}

void CTheDocumentSQL::DeleteFamily(const ObjectID&)
{
    NotYetInDatabase("DeleteFamily");
}

void CTheDocumentSQL::MoveFamilyToSet(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("MoveFamilyToSet");
}

void CTheDocumentSQL::AddFamilyFolder(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("AddFamilyFolder");
}

bool CTheDocumentSQL::IsFamilyInFolder(const ObjectID&, const ObjectID&) const
{
    NotYetInDatabase("IsFamilyInFolder");
}

void CTheDocumentSQL::RemoveFamilyFolder(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("RemoveFamilyFolder");
}

ObjectIDList CTheDocumentSQL::GetFamilyFolders(const ObjectID&) const
{
    NotYetInDatabase("GetFamilyFolders");
}

ObjectIDList CTheDocumentSQL::GetFamilies() const
{
    NotYetInDatabase("GetFamilies");
}

ObjectIDList CTheDocumentSQL::GetFamilySetFamilies(const ObjectID&) const
{
    NotYetInDatabase("GetFamilySetFamilies");
}

ObjectIDList CTheDocumentSQL::GetFolderFamilies(const ObjectID&) const
{
    NotYetInDatabase("GetFolderFamilies");
}

ObjectIDList CTheDocumentSQL::GetFamiliesWithoutFolder() const
{
    NotYetInDatabase("GetFamiliesWithoutFolder");
}

bool CTheDocumentSQL::FamilyExists(const ObjectID&) const
{
    NotYetInDatabase("FamilyExists");
}

ObjectID CTheDocumentSQL::GetFamilyFamilySet(const ObjectID&) const
{
    NotYetInDatabase("GetFamilyFamilySet");
}

FamilyRecord CTheDocumentSQL::GetFamilyRecord(const ObjectID&) const
{
    NotYetInDatabase("GetFamilyRecord");
}

QByteArray CTheDocumentSQL::GetFamilyGID(const ObjectID&)
{
    NotYetInDatabase("GetFamilyGID");
}

ObjectID CTheDocumentSQL::FindFamilyByGID(const QByteArray&) const
{
    NotYetInDatabase("FindFamilyByGID");
}

QString CTheDocumentSQL::GetOrMakeFamilyKey(const ObjectID&)
{
    NotYetInDatabase("GetOrMakeFamilyKey");
}

QString CTheDocumentSQL::RenewFamilyKey(const ObjectID&)
{
    NotYetInDatabase("RenewFamilyKey");
}

QString CTheDocumentSQL::GetFamilyKey(const ObjectID&) const
{
    NotYetInDatabase("GetFamilyKey");
}

ObjectID CTheDocumentSQL::FindFamilyByKey(const QString&) const
{
    NotYetInDatabase("FindFamilyByKey");
}

QString CTheDocumentSQL::GetFamilyLabel(const ObjectID&) const
{
    NotYetInDatabase("GetFamilyLabel");
}

ObjectIDList CTheDocumentSQL::FindFamiliesByLabel(const QString&) const
{
    NotYetInDatabase("FindFamiliesByLabel");
}

QString CTheDocumentSQL::GetFamilyName(const ObjectID&) const
{
    NotYetInDatabase("GetFamilyName");
}

DetailsValues CTheDocumentSQL::GetFamilyDetails(const ObjectID&) const
{
    NotYetInDatabase("GetFamilyDetails");
}

Variant CTheDocumentSQL::GetFamilyDetail(const ObjectID&, const QString&) const
{
    NotYetInDatabase("GetFamilyDetail");
}

void CTheDocumentSQL::SetFamilyName(const ObjectID&, const QString&)
{
    NotYetInDatabase("SetFamilyName");
}

void CTheDocumentSQL::SetFamilyKey(const ObjectID&, const QString&)
{
    NotYetInDatabase("SetFamilyKey");
}

void CTheDocumentSQL::SetFamilyLabel(const ObjectID&, const QString&)
{
    NotYetInDatabase("SetFamilyLabel");
}

void CTheDocumentSQL::SetFamilyDetails(const ObjectID&, const DetailsValues&)
{
    NotYetInDatabase("SetFamilyDetails");
}

void CTheDocumentSQL::SetFamilyDetail(const ObjectID&, const QString&, const VARIANT&)
{
    NotYetInDatabase("SetFamilyDetail");
}

TextSet CTheDocumentSQL::GetFamilyTags(const ObjectID&) const
{
    NotYetInDatabase("GetFamilyTags");
}

void CTheDocumentSQL::SetFamilyTags(const ObjectID&, const TextSet&)
{
    NotYetInDatabase("SetFamilyTags");
}

ObjectIDList CTheDocumentSQL::GetFamilyMembers(const ObjectID&) const
{
    NotYetInDatabase("GetFamilyMembers");
}

void CTheDocumentSQL::AddFamilyMember(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("AddFamilyMember");
}

void CTheDocumentSQL::RemoveFamilyMember(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("RemoveFamilyMember");
}

FamilyMember CTheDocumentSQL::GetFamilyMember(const ObjectID&, const ObjectID&) const
{
    NotYetInDatabase("GetFamilyMember");
}

void CTheDocumentSQL::SetFamilyMember(const ObjectID&, const ObjectID&, const FamilyMember&)
{
    NotYetInDatabase("SetFamilyMember");
}

ObjectIDList CTheDocumentSQL::GetSubjectFamilies(const ObjectID&) const
{
    NotYetInDatabase("GetSubjectFamilies");
}

ObjectIDList CTheDocumentSQL::GetSubjectFamiliesInSet(const ObjectID&, const ObjectID&) const
{
    NotYetInDatabase("GetSubjectFamiliesInSet");
}

void CTheDocumentSQL::SetFamilyFolder(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("SetFamilyFolder");
}

ObjectID CTheDocumentSQL::GetFamilyFolder(const ObjectID&) const
{
    NotYetInDatabase("GetFamilyFolder");
}

bool CTheDocumentSQL::FamilyHasImages(const ObjectID&) const
{
    NotYetInDatabase("FamilyHasImages");
}

MatchSummary CTheDocumentSQL::GetFamilyMatchSummary(const ObjectID&) const
{
    NotYetInDatabase("GetFamilyMatchSummary");
}

ObjectID CTheDocumentSQL::GetFamilyPrimaryImage(const ObjectID&) const
{
    NotYetInDatabase("GetFamilyPrimaryImage");
}

ObjectIDList CTheDocumentSQL::GetFamilyImages(const ObjectID&) const
{
    NotYetInDatabase("GetFamilyImages");
}

void CTheDocumentSQL::ClearFamilyPrimaryImage(const ObjectID&)
{
    NotYetInDatabase("ClearFamilyPrimaryImage");
}

ObjectIDList CTheDocumentSQL::FindFamiliesByID(const QString&)
{
    NotYetInDatabase("FindFamiliesByID");
}

ObjectID CTheDocumentSQL::InsertFamilySet(const FamilySetRecord&)
{
    NotYetInDatabase("InsertFamilySet");
}

ObjectID CTheDocumentSQL::InsertFamily(const FamilyRecord&, const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("InsertFamily");
}

void FamilyCaches::Reset()
{
    sets.clear();
    setsStale = true;
    setOfFamily.clear();
    setFamilies.Clear();
    records.clear();
    loadStatement.Reset();
    store.Reset();
    ids.clear();
    idsStale = true;
    idsUnsorted = true;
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

void CTheDocumentSQL::ResetFamilyIdIndex()
{
    m_families.idIndex.clear();
    m_families.idIndexStale = true;
}
