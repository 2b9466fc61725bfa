// The folders operations of the database back end that are not written yet: each
// throws E_NOTIMPL naming itself.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

ObjectID CTheDocumentSQL::AddFolder(const ObjectID&, const QString&, const DetailsValues&)
{
    NotYetInDatabase("AddFolder");
}

void CTheDocumentSQL::DeleteFolder(const ObjectID&)
{
    NotYetInDatabase("DeleteFolder");
}

void CTheDocumentSQL::MoveFolder(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("MoveFolder");
}

ObjectIDList CTheDocumentSQL::GetFolders() const
{
    NotYetInDatabase("GetFolders");
}

bool CTheDocumentSQL::FolderExists(const ObjectID&) const
{
    NotYetInDatabase("FolderExists");
}

ObjectIDList CTheDocumentSQL::GetChildFolders(const ObjectID&) const
{
    NotYetInDatabase("GetChildFolders");
}

ObjectID CTheDocumentSQL::GetParentFolder(const ObjectID&) const
{
    NotYetInDatabase("GetParentFolder");
}

ObjectIDList CTheDocumentSQL::GetRootFolders() const
{
    NotYetInDatabase("GetRootFolders");
}

FolderRecord CTheDocumentSQL::GetFolderRecord(const ObjectID&) const
{
    NotYetInDatabase("GetFolderRecord");
}

QByteArray CTheDocumentSQL::GetFolderGID(const ObjectID&)
{
    NotYetInDatabase("GetFolderGID");
}

ObjectID CTheDocumentSQL::FindFolderByGID(const QByteArray&) const
{
    NotYetInDatabase("FindFolderByGID");
}

QString CTheDocumentSQL::GetOrMakeFolderKey(const ObjectID&)
{
    NotYetInDatabase("GetOrMakeFolderKey");
}

QString CTheDocumentSQL::RenewFolderKey(const ObjectID&)
{
    NotYetInDatabase("RenewFolderKey");
}

QString CTheDocumentSQL::GetFolderKey(const ObjectID&) const
{
    NotYetInDatabase("GetFolderKey");
}

ObjectID CTheDocumentSQL::FindFolderByKey(const QString&) const
{
    NotYetInDatabase("FindFolderByKey");
}

QString CTheDocumentSQL::GetFolderName(const ObjectID&) const
{
    NotYetInDatabase("GetFolderName");
}

DetailsValues CTheDocumentSQL::GetFolderDetails(const ObjectID&) const
{
    NotYetInDatabase("GetFolderDetails");
}

Variant CTheDocumentSQL::GetFolderDetail(const ObjectID&, const QString&) const
{
    NotYetInDatabase("GetFolderDetail");
}

void CTheDocumentSQL::RenameFolder(const ObjectID&, const QString&)
{
    NotYetInDatabase("RenameFolder");
}

void CTheDocumentSQL::SetFolderKey(const ObjectID&, const QString&)
{
    NotYetInDatabase("SetFolderKey");
}

void CTheDocumentSQL::SetFolderDetails(const ObjectID&, const DetailsValues&)
{
    NotYetInDatabase("SetFolderDetails");
}

void CTheDocumentSQL::SetFolderDetail(const ObjectID&, const QString&, const VARIANT&)
{
    NotYetInDatabase("SetFolderDetail");
}

TextSet CTheDocumentSQL::GetFolderTags(const ObjectID&) const
{
    NotYetInDatabase("GetFolderTags");
}

void CTheDocumentSQL::SetFolderTags(const ObjectID&, const TextSet&)
{
    NotYetInDatabase("SetFolderTags");
}

void CTheDocumentSQL::SetFolderExcludeOnline(const ObjectID&, int)
{
    NotYetInDatabase("SetFolderExcludeOnline");
}

int CTheDocumentSQL::GetFolderExcludeOnline(const ObjectID&) const
{
    NotYetInDatabase("GetFolderExcludeOnline");
}

bool CTheDocumentSQL::FolderHasImages(const ObjectID&) const
{
    NotYetInDatabase("FolderHasImages");
}

MatchSummary CTheDocumentSQL::GetFolderMatchSummary(const ObjectID&) const
{
    NotYetInDatabase("GetFolderMatchSummary");
}

ObjectID CTheDocumentSQL::GetFolderPrimaryImage(const ObjectID&) const
{
    NotYetInDatabase("GetFolderPrimaryImage");
}

ObjectIDList CTheDocumentSQL::GetFolderImages(const ObjectID&) const
{
    NotYetInDatabase("GetFolderImages");
}

void CTheDocumentSQL::ClearFolderPrimaryImage(const ObjectID&)
{
    NotYetInDatabase("ClearFolderPrimaryImage");
}

ObjectID CTheDocumentSQL::InsertFolder(const FolderRecord&, const ObjectID&)
{
    NotYetInDatabase("InsertFolder");
}

void FolderCaches::Reset()
{
    ids.clear();
    idsStale = true;
    idsUnsorted = true;
    records.clear();
    loadStatement.Reset();
    store.Reset();
    parents.clear();
    children.Clear();
    tags.clear();
}
