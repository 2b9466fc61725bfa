// The colorprofile operations of the database back end that are not written yet: each
// throws E_NOTIMPL naming itself.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

int CTheDocumentSQL::GetColorProfileKind(int) const
{
    NotYetInDatabase("GetColorProfileKind");
}

bool CTheDocumentSQL::SetColorProfileKind(int, int)
{
    NotYetInDatabase("SetColorProfileKind");
}

bool CTheDocumentSQL::WriteColorProfile(IStream*, int)
{
    NotYetInDatabase("WriteColorProfile");
}

bool CTheDocumentSQL::SetColorProfile(const QString&, int)
{
    NotYetInDatabase("SetColorProfile");
}

bool CTheDocumentSQL::SetColorProfileFromStream(IStream*, int)
{
    NotYetInDatabase("SetColorProfileFromStream");
}
