// The full pictures of backgrounds and graphics in the job's auxiliary store.
#include "plenwick/database/backend/DocumentSQL.h"

void CTheDocumentSQL::StoreBackgroundInAuxiliary(const ObjectID&, const QString&, jvxImage::IBitmap*) {}

BitmapPtr CTheDocumentSQL::LoadBackgroundFromAuxiliary(const ObjectID&) const
{
    return nullptr;
}

void CTheDocumentSQL::StoreGraphicInAuxiliary(const QString&, jvxImage::IBitmap*, const QByteArray&,
                                              jvxImage::IBitmap*)
{
}

GraphicValue CTheDocumentSQL::LoadGraphicFromAuxiliary(const QString&) const
{
    return GraphicValue();
}
