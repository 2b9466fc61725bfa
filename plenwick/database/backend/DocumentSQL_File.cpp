// The file operations of the database back end that are not written yet: each
// throws E_NOTIMPL naming itself.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

bool CTheDocumentSQL::NewFile(const QString&, int, const PropertyMap&, bool)
{
    NotYetInDatabase("NewFile");
}

bool CTheDocumentSQL::OpenFile(const QString&, int)
{
    NotYetInDatabase("OpenFile");
}

bool CTheDocumentSQL::ReopenFile(int)
{
    NotYetInDatabase("ReopenFile");
}

bool CTheDocumentSQL::IsUntitled() const
{
    NotYetInDatabase("IsUntitled");
}

bool CTheDocumentSQL::IsRemoteFile() const
{
    NotYetInDatabase("IsRemoteFile");
}

bool CTheDocumentSQL::IsModified() const
{
    NotYetInDatabase("IsModified");
}

QString CTheDocumentSQL::GetOrMakeFileKey()
{
    NotYetInDatabase("GetOrMakeFileKey");
}

QString CTheDocumentSQL::RenewFileKey()
{
    NotYetInDatabase("RenewFileKey");
}

QString CTheDocumentSQL::GetFileKey() const
{
    NotYetInDatabase("GetFileKey");
}

QByteArray CTheDocumentSQL::GetFileGID() const
{
    NotYetInDatabase("GetFileGID");
}

bool CTheDocumentSQL::HasIndexedImages(int) const
{
    NotYetInDatabase("HasIndexedImages");
}

bool CTheDocumentSQL::EditProperties(QWidget*)
{
    NotYetInDatabase("EditProperties");
}

void CTheDocumentSQL::ClearStoredPaths()
{
    NotYetInDatabase("ClearStoredPaths");
}
