// The masks operations of the database back end that are not written yet: each
// throws E_NOTIMPL naming itself.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

ObjectID CTheDocumentSQL::AddMask(const BitmapPtr&, const QString&)
{
    NotYetInDatabase("AddMask");
}

BitmapPtr CTheDocumentSQL::GetMaskBitmap(const ObjectID&, int, bool)
{
    NotYetInDatabase("GetMaskBitmap");
}

void CTheDocumentSQL::DeleteMask(const ObjectID&)
{
    NotYetInDatabase("DeleteMask");
}

QString CTheDocumentSQL::GetMaskCode(const ObjectID&) const
{
    NotYetInDatabase("GetMaskCode");
}

ObjectIDList CTheDocumentSQL::GetMasks() const
{
    NotYetInDatabase("GetMasks");
}
