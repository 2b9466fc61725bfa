// The subjects operations of the database back end that are not written yet: each
// throws E_NOTIMPL naming itself.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

ObjectID CTheDocumentSQL::AddEmptySubject(const ObjectID&, int)
{
    NotYetInDatabase("AddEmptySubject");
}

ObjectID CTheDocumentSQL::AddSubject(const ObjectID&, const QString&, const DetailsValues&)
{
    NotYetInDatabase("AddSubject");
}

void CTheDocumentSQL::AddSubjectFolder(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("AddSubjectFolder");
}

bool CTheDocumentSQL::IsSubjectInFolder(const ObjectID&, const ObjectID&) const
{
    NotYetInDatabase("IsSubjectInFolder");
}

void CTheDocumentSQL::RemoveSubjectFolder(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("RemoveSubjectFolder");
}

ObjectIDList CTheDocumentSQL::ReadSubjectFolders(const ObjectID&) const
{
    NotYetInDatabase("ReadSubjectFolders");
}

void CTheDocumentSQL::AddSubjectRelationship(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("AddSubjectRelationship");
}

void CTheDocumentSQL::SetSubjectRelationship(const ObjectID&, const ObjectID&, const QString&)
{
    NotYetInDatabase("SetSubjectRelationship");
}

bool CTheDocumentSQL::IsSubjectRelatedToFolder(const ObjectID&, const ObjectID&) const
{
    NotYetInDatabase("IsSubjectRelatedToFolder");
}

QString CTheDocumentSQL::GetSubjectRelationship(const ObjectID&, const ObjectID&) const
{
    NotYetInDatabase("GetSubjectRelationship");
}

void CTheDocumentSQL::RemoveSubjectRelationship(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("RemoveSubjectRelationship");
}

void CTheDocumentSQL::RemoveSubjectRelationships(const ObjectID&)
{
    NotYetInDatabase("RemoveSubjectRelationships");
}

ObjectIDList CTheDocumentSQL::ReadSubjectRelationshipFolders(const ObjectID&) const
{
    NotYetInDatabase("ReadSubjectRelationshipFolders");
}

void CTheDocumentSQL::DeleteSubject(const ObjectID&)
{
    NotYetInDatabase("DeleteSubject");
}

ObjectIDList CTheDocumentSQL::GetSubjects() const
{
    NotYetInDatabase("GetSubjects");
}

ObjectIDList CTheDocumentSQL::GetFolderSubjects(const ObjectID&) const
{
    NotYetInDatabase("GetFolderSubjects");
}

ObjectIDList CTheDocumentSQL::GetHomeFolderSubjects(const ObjectID&) const
{
    NotYetInDatabase("GetHomeFolderSubjects");
}

ObjectIDList CTheDocumentSQL::GetFolderRelatedSubjects(const ObjectID&) const
{
    NotYetInDatabase("GetFolderRelatedSubjects");
}

ObjectIDList CTheDocumentSQL::GetSubjectsWithoutHomeFolder() const
{
    NotYetInDatabase("GetSubjectsWithoutHomeFolder");
}

bool CTheDocumentSQL::SubjectExists(const ObjectID&) const
{
    NotYetInDatabase("SubjectExists");
}

void CTheDocumentSQL::SetSubjectFlag(const ObjectID&, int)
{
    NotYetInDatabase("SetSubjectFlag");
}

int CTheDocumentSQL::GetSubjectFlag(const ObjectID&) const
{
    NotYetInDatabase("GetSubjectFlag");
}

SubjectRecord CTheDocumentSQL::GetSubjectRecord(const ObjectID&) const
{
    NotYetInDatabase("GetSubjectRecord");
}

QByteArray CTheDocumentSQL::GetSubjectGID(const ObjectID&)
{
    NotYetInDatabase("GetSubjectGID");
}

ObjectID CTheDocumentSQL::FindSubjectByGID(const QByteArray&) const
{
    NotYetInDatabase("FindSubjectByGID");
}

QString CTheDocumentSQL::RenewSubjectKey(const ObjectID&)
{
    NotYetInDatabase("RenewSubjectKey");
}

QString CTheDocumentSQL::GetSubjectKey(const ObjectID&) const
{
    NotYetInDatabase("GetSubjectKey");
}

ObjectID CTheDocumentSQL::FindSubjectByKey(const QString&) const
{
    NotYetInDatabase("FindSubjectByKey");
}

QString CTheDocumentSQL::GetSubjectLabel(const ObjectID&) const
{
    NotYetInDatabase("GetSubjectLabel");
}

ObjectIDList CTheDocumentSQL::FindSubjectsByLabel(const QString&) const
{
    NotYetInDatabase("FindSubjectsByLabel");
}

DetailsValues CTheDocumentSQL::GetSubjectDetails(const ObjectID&) const
{
    NotYetInDatabase("GetSubjectDetails");
}

Variant CTheDocumentSQL::GetSubjectDetail(const ObjectID&, const QString&) const
{
    NotYetInDatabase("GetSubjectDetail");
}

void CTheDocumentSQL::SetSubjectKey(const ObjectID&, const QString&)
{
    NotYetInDatabase("SetSubjectKey");
}

void CTheDocumentSQL::SetSubjectLabel(const ObjectID&, const QString&)
{
    NotYetInDatabase("SetSubjectLabel");
}

void CTheDocumentSQL::SetSubjectDetails(const ObjectID&, const DetailsValues&)
{
    NotYetInDatabase("SetSubjectDetails");
}

void CTheDocumentSQL::SetSubjectDetail(const ObjectID&, const QString&, const VARIANT&)
{
    NotYetInDatabase("SetSubjectDetail");
}

QString CTheDocumentSQL::GetSubjectNameKey(const ObjectID&)
{
    NotYetInDatabase("GetSubjectNameKey");
}

ObjectIDList CTheDocumentSQL::GetSubjectFolders(const ObjectID&)
{
    NotYetInDatabase("GetSubjectFolders");
}

ObjectIDList CTheDocumentSQL::GetSubjectRelationshipFolders(const ObjectID&)
{
    NotYetInDatabase("GetSubjectRelationshipFolders");
}

void CTheDocumentSQL::SetSubjectHomeFolder(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("SetSubjectHomeFolder");
}

ObjectID CTheDocumentSQL::GetSubjectHomeFolder(const ObjectID&) const
{
    NotYetInDatabase("GetSubjectHomeFolder");
}

bool CTheDocumentSQL::SubjectHasImages(const ObjectID&) const
{
    NotYetInDatabase("SubjectHasImages");
}

MatchSummary CTheDocumentSQL::GetSubjectMatchSummary(const ObjectID&) const
{
    NotYetInDatabase("GetSubjectMatchSummary");
}

ObjectID CTheDocumentSQL::GetSubjectPrimaryImage(const ObjectID&) const
{
    NotYetInDatabase("GetSubjectPrimaryImage");
}

ObjectIDList CTheDocumentSQL::GetSubjectImages(const ObjectID&) const
{
    NotYetInDatabase("GetSubjectImages");
}

void CTheDocumentSQL::ClearSubjectPrimaryImage(const ObjectID&)
{
    NotYetInDatabase("ClearSubjectPrimaryImage");
}

ObjectIDList CTheDocumentSQL::FindSubjectsByID(const QString&)
{
    NotYetInDatabase("FindSubjectsByID");
}

SubjectSelection CTheDocumentSQL::CollectExportSubjects(const ObjectIDList&, const ObjectIDList&,
                                                        const ObjectIDList&, const ObjectIDList&) const
{
    NotYetInDatabase("CollectExportSubjects");
}

HeightSettings CTheDocumentSQL::GetHeightSettings() const
{
    NotYetInDatabase("GetHeightSettings");
}

void CTheDocumentSQL::SetHeightSettings(const HeightSettings&)
{
    NotYetInDatabase("SetHeightSettings");
}

ObjectID CTheDocumentSQL::InsertSubject(const SubjectRecord&, const ObjectID&)
{
    NotYetInDatabase("InsertSubject");
}
