// The backgrounds operations of the database back end that are not written yet: each
// throws E_NOTIMPL naming itself.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

ObjectID CTheDocumentSQL::AddBackgroundData(const QString&, const QString&, const QString&, const QByteArray&)
{
    NotYetInDatabase("AddBackgroundData");
}

ObjectID CTheDocumentSQL::AddBackground(const BitmapPtr&, const QString&, const QString&)
{
    NotYetInDatabase("AddBackground");
}

BitmapPtr CTheDocumentSQL::GetBackgroundBitmap(const ObjectID&, int)
{
    NotYetInDatabase("GetBackgroundBitmap");
}

BitmapPtr CTheDocumentSQL::LoadBackgroundBitmap(const ObjectID&)
{
    NotYetInDatabase("LoadBackgroundBitmap");
}

void CTheDocumentSQL::DeleteBackground(const ObjectID&)
{
    NotYetInDatabase("DeleteBackground");
}

QString CTheDocumentSQL::GetBackgroundCode(const ObjectID&) const
{
    NotYetInDatabase("GetBackgroundCode");
}

QString CTheDocumentSQL::GetBackgroundKey(const ObjectID&) const
{
    NotYetInDatabase("GetBackgroundKey");
}

ObjectIDList CTheDocumentSQL::GetBackgrounds() const
{
    NotYetInDatabase("GetBackgrounds");
}

ObjectID CTheDocumentSQL::FindBackgroundByKey(const QString&) const
{
    NotYetInDatabase("FindBackgroundByKey");
}

BackgroundKeyMap CTheDocumentSQL::GetBackgroundKeys() const
{
    NotYetInDatabase("GetBackgroundKeys");
}
