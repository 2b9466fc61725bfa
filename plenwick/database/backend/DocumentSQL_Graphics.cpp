// The graphics operations of the database back end that are not written yet: each
// throws E_NOTIMPL naming itself.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

QString CTheDocumentSQL::AddGraphic(int, const BitmapPtr&, IUnknown*, int, const BitmapPtr&, const QString&)
{
    NotYetInDatabase("AddGraphic");
}

void CTheDocumentSQL::DeleteGraphic(const QString&)
{
    NotYetInDatabase("DeleteGraphic");
}

QString CTheDocumentSQL::GetGraphicSource(const QString&) const
{
    NotYetInDatabase("GetGraphicSource");
}

QString CTheDocumentSQL::GetGraphicFilePath(const QString&) const
{
    NotYetInDatabase("GetGraphicFilePath");
}

QStringList CTheDocumentSQL::GetGraphics() const
{
    NotYetInDatabase("GetGraphics");
}

QString CTheDocumentSQL::FindGraphicFile(const QString&) const
{
    NotYetInDatabase("FindGraphicFile");
}
