// The aspectratios operations of the database back end that are not written yet: each
// throws E_NOTIMPL naming itself.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

AspectRatios CTheDocumentSQL::GetAspectRatios(int) const
{
    NotYetInDatabase("GetAspectRatios");
}

bool CTheDocumentSQL::EditAspectRatios(QWidget*)
{
    NotYetInDatabase("EditAspectRatios");
}
