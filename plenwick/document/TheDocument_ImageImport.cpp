// CTheDocument: importing a picture as an individual image, at the place the import position
// settings give.
#include "plenwick/document/TheDocument.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "plenwick/document/ImageImportPosition.h"

ObjectID CTheDocument::ImportImage(int number, const BitmapPtr& source, const QString& name,
                                   const BitmapPtr& mask, const QString& sourcePath, int flags,
                                   const ImageAdjustments& adjustments)
{
    const int type = IndividualImageType();
    const bool indexed = HasIndexedImages(type);
    if (indexed && number < 1)
        return {};

    BitmapPtr bitmap = source;
    if (mask)
    {
        // The source stays as the caller has it: the mask goes onto a copy.
        BitmapPtr masked = jvxImage::CreateBitmap();
        if (!masked)
            return {};
        if (!source)
            _com_issue_error(E_POINTER);
        ComCheck(masked->CopyFrom(source.Get()));
        ComCheck(masked->SetMask(mask.Get()));
        bitmap = masked;
    }

    ImageImportItem item;
    item.bitmap = bitmap;
    item.name = name;
    item.sourcePath = sourcePath;

    if (indexed)
        return PutIndexedImage(type, number, item, flags, adjustments);

    ImageImportPosition& settings = GetImageImportPosition();
    switch (settings.mode)
    {
    case 0:
        return AddImage(type, settings.fromStart ? 0 : -1, item, flags, adjustments);
    case 1:
    {
        // Inserting goes to the position the user chose; in reverse order the position stays,
        // so each picture goes before the one imported before it.
        const ObjectID id = AddImage(type, settings.position, item, flags, adjustments);
        if (!id.IsEmpty() && !settings.fromStart)
            ++settings.position;
        return id;
    }
    case 2:
    {
        const ObjectID id = ReplaceImage(type, settings.position, item, flags, adjustments);
        // A picture the back end did not take leaves the position where it is, so the next
        // one goes to the same place instead of skipping an image.
        if (id.IsEmpty())
            return id;
        if (!settings.fromStart)
        {
            ++settings.position;
            if (settings.position == GetImageCount(type))
            {
                settings.mode = 0;
                settings.position = -1;
            }
        }
        else
        {
            --settings.position;
            if (settings.position == -1)
                settings.mode = 0;
        }
        return id;
    }
    default:
        return {};
    }
}

ObjectID CTheDocument::ImportBitmap(int number, const BitmapPtr& source, const QString& name, int flags,
                                    const ImageAdjustments& adjustments)
{
    return ImportImage(number, source, name, BitmapPtr(), QString(), flags, adjustments);
}
