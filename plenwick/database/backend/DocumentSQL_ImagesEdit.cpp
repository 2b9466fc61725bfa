// Replacing the picture of a database job's image in place, duplicating an image right after
// itself, deleting images and recording retouches.
#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"
#include "plenwick/database/backend/StoredPictures.h"
#include "plenwick/document/DocumentEvents.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/SystemFunctions.h"
#include "shared/imaging/ImageAdjustments.h"

#include <stdexcept>

namespace
{
// The value must match the linked bit used for adding images, since callers pass the same kind of
// flags to both operations.
constexpr int kLinked = 0x1;

} // namespace

// The definition is in the file that adds images. This declaration must repeat its signature
// exactly, or the program does not link.
BitmapPtr MakeThumbnailBitmap(int imageType, jvxImage::IBitmap* picture, int flags,
                              const ImageAdjustments& adjustments);

// The image keeps its id, number, key and global id; its file names, corrections, pictures and
// mask file change. The position is zero-based and must name a listed image, so unlike in AddImage
// -1 throws.
ObjectID CTheDocumentSQL::ReplaceImage(int imageType, int position, const ImageImportItem& item, int flags,
                                       const ImageAdjustments& adjustments)
{
    BitmapPtr thumbnail = MakeThumbnailBitmap(imageType, item.bitmap.Get(), flags, adjustments);
    const QString& path = item.name;
    const ImageTypeList& list = ImageIdsOfType(imageType);
    if (position < 0 || static_cast<size_t>(position) >= list.ids.size())
        throw std::out_of_range("invalid vector<T> subscript");
    // The id is copied out of the list, so it stays valid whatever later happens to the index.
    const ObjectID id = list.ids[static_cast<size_t>(position)];
    const QByteArray thumbnailBytes = EncodeStoredPicture(thumbnail.Get(), 1);
    const QByteArray originalBytes =
        !(flags & kLinked) && item.bitmap ? EncodeStoredPicture(item.bitmap.Get(), 1) : QByteArray();

    // The rows change together: a failure leaves the image as it was.
    sql::Server& server = Server();
    server.BeginTransaction();
    try
    {
        // Columns not named here keep their values, among them the crop, the trim and the colour
        // corrections, so these go on to apply to the new picture.
        auto update = m_statements->Prepare(
            "UPDATE Images SET "
            "Path=?,Filename=?,Name=?,Orientation=?,FlipVertical=?,FlipHorizontal=?,SharpenOn=?,"
            "SharpenKernel=?,SharpenStrength=? WHERE ImageID=?",
            10);
        update->SetParam(0, TextOrNull(FolderOf(path)));
        update->SetParam(1, TextOrNull(FileNameOf(path)));
        update->SetParam(2, TextOrNull(FileTitleOf(path)));
        update->SetParam(3, sql::Value(static_cast<int16_t>(adjustments.rotation)));
        update->SetParam(4, sql::Value(Flag(adjustments.flipY)));
        update->SetParam(5, sql::Value(Flag(adjustments.flipX)));
        update->SetParam(6, sql::Value(Flag(adjustments.sharpen.on)));
        update->SetParam(7, sql::Value(static_cast<int16_t>(adjustments.sharpen.kernel)));
        update->SetParam(8, sql::Value(static_cast<int16_t>(adjustments.sharpen.strength)));
        update->SetParam(9, sql::Value(id.Text()));
        update->Execute();

        // An image without a pictures row (a blank one) gets one.
        auto bitmaps = m_statements->Prepare(
            "INSERT INTO ImageBitmaps (ImageID,Thumbnail,Original) VALUES (?,?,?) ON DUPLICATE KEY UPDATE "
            "Thumbnail=VALUES(Thumbnail),Original=VALUES(Original)",
            3);
        // Both picture columns are overwritten even when there are no bytes for them. A linked
        // replacement therefore does not leave the previous picture behind as the original.
        bitmaps->SetParam(0, sql::Value(id.Text()));
        bitmaps->SetParam(1, BlobOrNull(thumbnailBytes));
        bitmaps->SetParam(2, BlobOrNull(originalBytes));
        bitmaps->Execute();

        if (!item.sourcePath.isEmpty())
        {
            // If the image already has a mask row only its file name changes, and the row's other
            // columns stay as they are.
            auto mask =
                m_statements->Prepare("INSERT INTO ImageMasks (ImageID,Filename) VALUES (?,?) ON DUPLICATE "
                                      "KEY UPDATE Filename=VALUES(Filename)",
                                      2);
            mask->SetParam(0, sql::Value(id.Text()));
            mask->SetParam(1, TextOrNull(FileNameOf(item.sourcePath)));
            mask->Execute();
        }
        else
        {
            // A replacement without a mask file removes the whole mask row, including the settings
            // held in it. Nothing happens when there is none.
            auto mask = m_statements->Prepare("DELETE FROM ImageMasks WHERE ImageID=?", 1);
            mask->SetParam(0, sql::Value(id.Text()));
            mask->Execute();
        }
        server.Commit();
    }
    catch (...)
    {
        server.Rollback();
        throw;
    }
    // Both caches are cleared after the commit, so a later read cannot refill them from the old
    // row, and before the events, so listeners do not get the old picture or record.
    m_imageCache.Remove(id);
    ImageCaches().records.erase(id);
    StoreImagePreviews(id, item.bitmap.Get());
    FireEvent(ImageReplacedEvent(id, GetImageNumber(id), false));
    FireEvent(MatchChangedEvent(id));
    return id;
}

// The row is copied inside the database, so the picture is neither decoded nor encoded again. A
// failure in the transaction is logged and answered with an empty id, where AddImage throws, so
// callers have to check the result.
ObjectID CTheDocumentSQL::DuplicateImage(const ObjectID& source, bool copyDetails)
{
    const int type = GetImageType(source);
    // The copy takes the source's columns: its changes still waiting are written first.
    FlushDeferredWrites();
    // The start event is paired with a stop event both on the failure return and at the normal
    // end. A new early return after this line needs one as well.
    FireEvent(ImageImportStartEvent());
    sql::Server& server = Server();
    ObjectID id; // read inside the transaction, where no reconnect can lose it
    server.BeginTransaction();
    try
    {
        // This keeps the source's number in @number on the connection for the shift and the insert
        // that follow.
        auto number = m_statements->Prepare("SELECT @number:=Number FROM Images WHERE ImageID=?", 1);
        number->SetParam(0, sql::Value(source.Text()));
        number->Execute();
        // Only numbers above the source's move, highest first. With a source at 4 followed by 5
        // and 6, 6 becomes 7, 5 becomes 6, and the copy takes 5.
        auto shift = m_statements->Prepare("UPDATE Images SET Number=Number+1 WHERE JobID=? AND Type=? AND "
                                           "Number>@number ORDER By Number DESC",
                                           2);
        shift->SetParam(0, sql::Value(m_jobId));
        shift->SetParam(1, sql::Value(static_cast<int16_t>(type)));
        shift->Execute();
        const QByteArray gid = NewGID();
        auto insert = m_statements->Prepare(
            "INSERT INTO Images "
            "(JobID,ImageGID,ImageKey,Number,Type,Path,Filename,Name,Orientation,FlipVertical,"
            "FlipHorizontal,Rotate,TrimX,TrimY,Scale,CropX,CropY,SharpenOn,SharpenKernel,SharpenStrength,"
            "CcRed,"
            "CcGreen,CcBlue,CcIntensity,CcContrast,CcSaturation,IsOff,IsTagged,IsDuplicate,IsInLab,"
            "Preference,"
            "MaskOn,BackgroundOn) SELECT "
            "JobID,?,RandomUserKey(),@number+1,Type,Path,Filename,Name,Orientation,"
            "FlipVertical,FlipHorizontal,Rotate,TrimX,TrimY,Scale,CropX,CropY,SharpenOn,SharpenKernel,"
            "SharpenStrength,CcRed,CcGreen,CcBlue,CcIntensity,CcContrast,CcSaturation,IsOff,IsTagged,1,"
            "IsInLab,"
            "Preference,MaskOn,BackgroundOn FROM Images WHERE ImageID=?",
            2);
        // The copy differs from its source in the global id given here, a key made by the
        // database, the next number and IsDuplicate, which is 1 whatever the source holds.
        insert->SetParam(0, sql::Value::FromText(gid));
        insert->SetParam(1, sql::Value(source.Text()));
        // A source without a row copies nothing; the connection's last insert is not the copy.
        const auto inserted = insert->Execute();
        if (inserted->AffectedRows() != 1)
            throw std::runtime_error("the image to duplicate has no row");
        id = InsertedId(*inserted);
        // A source without a row in one of these tables simply adds none. The new id comes from
        // LAST_INSERT_ID(), so the loop must directly follow the insert into Images, with no other
        // id-generating insert between.
        for (const char* copy :
             {"INSERT INTO ImageBitmaps (ImageID,Thumbnail,Original) SELECT "
              "LAST_INSERT_ID(),Thumbnail,Original FROM "
              "ImageBitmaps WHERE ImageID=?",
              "INSERT INTO ImageMasks (ImageID,Auto,Black,White,CropX,CropY,Scale,Rotate,Blur) SELECT "
              "LAST_INSERT_ID(),Auto,Black,White,CropX,CropY,Scale,Rotate,Blur FROM ImageMasks WHERE "
              "ImageID=?",
              "INSERT INTO ImageChromaKeys (ImageID,IsOn,Profile,Opaque,Garbage) SELECT "
              "LAST_INSERT_ID(),IsOn,Profile,Opaque,Garbage FROM ImageChromaKeys WHERE ImageID=?"})
        {
            auto statement = m_statements->Prepare(copy, 1);
            statement->SetParam(0, sql::Value(source.Text()));
            statement->Execute();
        }
        server.Commit();
    }
    catch (...)
    {
        // The failure is logged before the rollback, so its cause is recorded even if the rollback
        // throws in turn.
        LogSwallowedException(DatabaseBackEndLog(), "an image was not duplicated");
        server.Rollback();
        FireEvent(ImageImportStopEvent(true));
        return {};
    }

    ImageTypeList& list = ImageIdsOfType(type);
    const int sourcePosition = list.PositionOf(source);
    const size_t nextPosition = static_cast<size_t>(sourcePosition + 1);
    // The follower is looked up before the insertion, since afterwards that place holds the copy.
    // With the source at index 1 of four images it is the one at index 2; after the last image it
    // is an empty id.
    const ObjectID next = nextPosition < list.ids.size() ? list.ids[nextPosition] : ObjectID();
    list.InsertAt(sourcePosition + 1, id);

    if (copyDetails)
    {
        SetImageDetails(id, GetImageDetails(source));
        SetImageExtras(id, GetImageExtras(source));
    }
    // Mask and background are copied only when switched on, and independently of copyDetails.
    if (IsImageMaskOn(source))
        SetImageMask(id, GetImageMask(source));
    if (IsImageBackgroundOn(source))
        SetImageBackground(id, GetImageBackground(source));
    if (m_hasAuxiliary)
    {
        // The auxiliary store has its own Images table, in which ExtImageID holds the image id as
        // text. Copying its rows under the new id spares rendering the previews again.
        if (std::unique_ptr<Auxiliary> store = GetAuxiliaryStore(true, false))
        {
            auto copy = store->Prepare("INSERT INTO Images (ExtImageID,Filename,Size,Quality,Image) SELECT "
                                       "?,Filename,Size,Quality,Image FROM Images WHERE ExtImageID=?");
            copy->SetParam(0, sql::Value(id.Text()));
            copy->SetParam(1, sql::Value(source.Text()));
            copy->Execute();
        }
    }
    // The match row must exist before CopyMatchWithoutPrimary fills it from the source. The image
    // event comes after that, so its listeners see the copied match.
    AddImageMatchRow(id);
    FireEvent(MatchAddedEvent(id, next));
    FireEvent(MatchImageAddedEvent(GetImageNumber(id)));
    CopyMatchWithoutPrimary(id, source);
    FireEvent(ImageAddedEvent(id, GetImageNumber(id), false));
    FireEvent(ImageImportStopEvent(true));
    return id;
}

ObjectID CTheDocumentSQL::CopyImageFrom(CTheDocumentImpl*, const ObjectID&, int, bool)
{
    return {}; // images come from job files through InsertImage
}

void CTheDocumentSQL::DeleteImage(const ObjectID& id)
{
    RemoveImage(id);
}

// The images are removed one after another, so an exception stops the loop and leaves the
// remaining ids untouched.
void CTheDocumentSQL::DeleteImages(const ObjectIDList& ids)
{
    for (const ObjectID& id : ids)
        RemoveImage(id);
}

// Each call inserts a row with the time and the user instead of updating an earlier one;
// IsImageRetouched only asks whether there is one.
void CTheDocumentSQL::MarkImageRetouched(const ObjectID& id)
{
    auto insert = m_statements->Prepare(
        "INSERT INTO ImageRetouches (ImageID,RetouchedAt,RetouchedBy) VALUES (?,CURRENT_TIMESTAMP(),?)", 2);
    insert->SetParam(0, TextOrNull(id.Text()));
    const QString by =
        QueryUserName() + QLatin1Char('@') + QueryComputerName(); // a text also when both are empty
    // The text has the form user@computer. With both names empty it is still "@".
    insert->SetParam(1, sql::Value::KeepEmpty(by));
    insert->Execute();
    FireEvent(ImageRetouchedEvent(id, GetImageNumber(id), false));
}

// The answer comes from the database each time and not from the cached record, so
// MarkImageRetouched has no cache entry to refresh.
bool CTheDocumentSQL::IsImageRetouched(const ObjectID& id) const
{
    auto count = m_statements->Prepare("SELECT COUNT(*) FROM ImageRetouches WHERE ImageID=?", 1);
    count->SetParam(0, sql::Value(id.Text()));
    return count->Execute()->GetScalar().ToInt() != 0;
}
