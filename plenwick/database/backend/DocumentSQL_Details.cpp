// The details operations of the database back end that are not written yet: each
// throws E_NOTIMPL naming itself.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

const DetailsSetup& CTheDocumentSQL::GetDetailsSetup() const
{
    NotYetInDatabase("GetDetailsSetup");
}

void CTheDocumentSQL::SetFileFields(const DetailsFields&)
{
    NotYetInDatabase("SetFileFields");
}

void CTheDocumentSQL::SetFolderFields(const DetailsFields&)
{
    NotYetInDatabase("SetFolderFields");
}

void CTheDocumentSQL::SetSubjectFields(const DetailsFields&)
{
    NotYetInDatabase("SetSubjectFields");
}

void CTheDocumentSQL::SetFamilyFields(const DetailsFields&)
{
    NotYetInDatabase("SetFamilyFields");
}

void CTheDocumentSQL::SetImageFields(const DetailsFields&)
{
    NotYetInDatabase("SetImageFields");
}

void CTheDocumentSQL::SetFolderTagSet(const DetailsTags&)
{
    NotYetInDatabase("SetFolderTagSet");
}

void CTheDocumentSQL::SetSubjectTagSet(const DetailsTags&)
{
    NotYetInDatabase("SetSubjectTagSet");
}

void CTheDocumentSQL::SetFamilyTagSet(const DetailsTags&)
{
    NotYetInDatabase("SetFamilyTagSet");
}

void CTheDocumentSQL::SetImageTagSet(const DetailsTags&)
{
    NotYetInDatabase("SetImageTagSet");
}

bool CTheDocumentSQL::EditDetailsSetup(QWidget*)
{
    NotYetInDatabase("EditDetailsSetup");
}

DetailsValues CTheDocumentSQL::GetFileDetails() const
{
    NotYetInDatabase("GetFileDetails");
}

void CTheDocumentSQL::SetFileDetails(const DetailsValues&)
{
    NotYetInDatabase("SetFileDetails");
}

void CTheDocumentSQL::SetFileDetail(const QString&, const VARIANT&)
{
    NotYetInDatabase("SetFileDetail");
}

TextSet CTheDocumentSQL::GetFileTags() const
{
    NotYetInDatabase("GetFileTags");
}

void CTheDocumentSQL::SetFileTags(const TextSet&)
{
    NotYetInDatabase("SetFileTags");
}
