// Adding images to a database job: an imported picture numbered into its type at a position,
// and an image copied from another back end at the number its record carries. The rows go in
// one transaction; previews, caches and events follow only after the commit.
#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/StoredPictures.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageImportPosition.h"
#include "plenwick/document/ImageThumbnails.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/imaging/ImageAdjustments.h"

#include <stdexcept>

namespace
{
// The bits combine in the flags argument, so 0x3 asks for a linked picture with a full-size
// thumbnail. The linked bit is tested in AddImage and not in MakeThumbnailBitmap: it keeps the
// original picture out of ImageBitmaps.
constexpr int kLinked = 0x1;
constexpr int kFullSizeThumbnail = 0x2;
constexpr int kUnadjustedThumbnail = 0x4;

// The path of an imported picture as the Images row holds it.
struct StoredPath
{
    // The shared helpers split the path first, and only a path starting with "/" is split again
    // below. For example "/a/b.c.jpg" gives the folder "/a", the name "b.c.jpg" and the title
    // "b.c".
    explicit StoredPath(const QString& path)
        : folder(FolderOf(path)), name(FileNameOf(path)), title(FileTitleOf(path))
    {
        // A path of this system has only "/" between its parts: a "\" or ":" there is part of
        // a name, as Linux file names may hold them.
        if (!path.startsWith(QLatin1Char('/')))
            return;
        const int slash = static_cast<int>(path.lastIndexOf(QLatin1Char('/')));
        // The root keeps its slash: "/x.png" would otherwise get an empty folder, because the text
        // left of position 0 is empty.
        folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
        name = path.mid(slash + 1);
        const int dot = static_cast<int>(name.lastIndexOf(QLatin1Char('.')));
        // Only a dot after the first character starts an extension, so "/a/.hidden" keeps
        // ".hidden" as its title instead of an empty text.
        title = dot > 0 ? name.left(dot) : name;
    }
    QString folder;
    QString name;
    QString title;
};
} // namespace

// This has external linkage because the file that replaces images declares the same function for
// itself; a changed signature must be changed there too. Without a picture it answers null, which
// callers pass on to the encoder as a null pointer.
BitmapPtr MakeThumbnailBitmap(int imageType, jvxImage::IBitmap* picture, int flags,
                              const ImageAdjustments& adjustments)
{
    if (!picture)
        return nullptr;
    // The full-size flag sets the budget to 0 in place of the type's draft size.
    const uint64_t budget =
        (flags & kFullSizeThumbnail) ? 0 : static_cast<uint64_t>(DefaultDraftSize(imageType));
    return MakeAdjustedThumbnail(picture, budget, (flags & kUnadjustedThumbnail) ? nullptr : &adjustments);
}

// The statement goes to the server unprepared and takes no parameters, so it has to be complete
// text when it arrives here.
QString CTheDocumentSQL::ScalarText(const char* statement)
{
    return Server().Execute(statement)->GetScalar().ToString();
}

// Every exception ends here, because the rows are already committed. In AddImage and InsertImage
// the call comes before the new id enters the index, so an exception passing through would leave a
// stored image unlisted and unannounced.
void CTheDocumentSQL::StoreImagePreviewsAfterCommit(const ObjectID& image, jvxImage::IBitmap* picture)
{
    try
    {
        StoreImagePreviews(image, picture);
    }
    catch (...)
    {
        LogSwallowedException(DatabaseBackEndLog(), "the previews of a stored image were not written");
    }
}

// The match row is added before any event, so listeners to the match events find it in place. The
// number is one-based, and the id must already be in the index. The empty id in the first event
// stands where DuplicateImage passes the image that follows the new one.
void CTheDocumentSQL::AnnounceAddedImage(const ObjectID& image, int number, bool follow)
{
    AddImageMatchRow(image);
    FireEvent(MatchAddedEvent(image, ObjectID()));
    FireEvent(MatchImageAddedEvent(number));
    FireEvent(ImageAddedEvent(image, number, follow));
}

// The position is zero-based: -1, or any position while the type has no images, appends. Otherwise
// it names a listed image, and the new one takes its place and pushes it back. With three images 0
// to 2 are accepted, while 3 throws and does not append.
ObjectID CTheDocumentSQL::AddImage(int imageType, int position, const ImageImportItem& item, int flags,
                                   const ImageAdjustments& adjustments)
{
    const bool linked = (flags & kLinked) != 0;
    BitmapPtr thumbnail = MakeThumbnailBitmap(imageType, item.bitmap.Get(), flags, adjustments);
    const StoredPath path(item.name);
    // This refers to the live index, which stays untouched until the commit, so a rollback leaves
    // the index and the rows in agreement.
    ImageTypeList& list = ImageIdsOfType(imageType);
    // Both pictures are encoded before the transaction begins, so a failure here has nothing to
    // roll back and the transaction does not wait for the encoding.
    const QByteArray thumbnailBytes = EncodeStoredPicture(thumbnail.Get(), 1);
    const QByteArray originalBytes =
        !linked && item.bitmap ? EncodeStoredPicture(item.bitmap.Get(), 1) : QByteArray();

    sql::Server& server = Server();
    ObjectID id; // read inside the transaction, where no reconnect can lose it
    server.BeginTransaction();
    const QByteArray gid = NewGID();
    try
    {
        const bool append = position == -1 || list.ids.empty();
        if (append)
            position = static_cast<int>(list.ids.size());
        else
        {
            // The check sits inside the try block, so a bad position also ends the open
            // transaction through the rollback.
            if (position < 0 || static_cast<size_t>(position) >= list.ids.size())
                throw std::out_of_range("invalid vector<T> subscript");
            // The result is not read: the statement runs to set @max_number on the connection. The
            // next one sets @use_number from it, and the shift and the insert use that, so all
            // four must run in this order on one connection.
            auto highest = m_statements->Prepare(
                "SELECT @max_number:=IFNULL(MAX(Number),0) FROM Images WHERE JobID=? AND Type=?", 2);
            highest->SetParam(0, sql::Value(m_jobId));
            highest->SetParam(1, sql::Value(static_cast<int16_t>(imageType)));
            highest->Execute();
            // The new image takes the number of the image it displaces. If that row has no number
            // it takes the one after the highest, so with a highest number of 7 it gets 8 and the
            // shift below moves nothing.
            auto number = m_statements->Prepare(
                "SELECT @use_number:=IFNULL(Number,@max_number+1) FROM Images WHERE ImageID=?", 1);
            number->SetParam(0, sql::Value(list.ids[static_cast<size_t>(position)].Text()));
            number->Execute();
            // Going from the highest number down keeps two rows from sharing a number midway. With
            // 3, 4 and 5 and a new image at 4, 5 becomes 6 first, then 4 becomes 5, and 4 is free.
            auto shift =
                m_statements->Prepare("UPDATE Images SET Number=Number+1 WHERE JobID=? AND Type=? AND "
                                      "Number>=@use_number ORDER BY Number DESC",
                                      2);
            shift->SetParam(0, sql::Value(m_jobId));
            shift->SetParam(1, sql::Value(static_cast<int16_t>(imageType)));
            shift->Execute();
        }
        // An appended image takes the number after the type's highest in the same statement.
        auto insert = m_statements->Prepare(
            append ? "INSERT INTO Images (JobID,ImageGID,ImageKey,Type,Number,Path,Filename,Name,Orientation,"
                     "FlipVertical,FlipHorizontal,SharpenOn,SharpenKernel,SharpenStrength) SELECT ?,?,?,?,"
                     "IFNULL(MAX(Number),0)+1,?:9 FROM Images WHERE JobID=? AND Type=?"
                   : "INSERT INTO Images (JobID,ImageGID,ImageKey,Type,Number,Path,Filename,Name,Orientation,"
                     "FlipVertical,FlipHorizontal,SharpenOn,SharpenKernel,SharpenStrength) VALUES "
                     "(?,?,?,?,@use_number,?:9)",
            append ? 15 : 13);
        // Both statements share parameters 0 to 12, the "?:9" standing for nine of them. Only the
        // appending one has two more, which makes 15 against 13.
        insert->SetParam(0, sql::Value(m_jobId));
        insert->SetParam(1, sql::Value::FromText(gid));
        insert->SetParam(2, sql::Value(item.key.isEmpty() ? RandomUserKey() : item.key));
        // An item's own key is kept and an empty one is replaced, because GetOrMakeImageKey relies
        // on each row having a key from its insertion.
        insert->SetParam(3, sql::Value(static_cast<int16_t>(imageType)));
        insert->SetParam(4, TextOrNull(path.folder));
        insert->SetParam(5, TextOrNull(path.name));
        insert->SetParam(6, TextOrNull(path.title));
        insert->SetParam(7, sql::Value(static_cast<int16_t>(adjustments.rotation)));
        insert->SetParam(8, sql::Value(Flag(adjustments.flipY)));
        insert->SetParam(9, sql::Value(Flag(adjustments.flipX)));
        insert->SetParam(10, sql::Value(Flag(adjustments.sharpen.on)));
        insert->SetParam(11, sql::Value(static_cast<int16_t>(adjustments.sharpen.kernel)));
        insert->SetParam(12, sql::Value(static_cast<int16_t>(adjustments.sharpen.strength)));
        if (append)
        {
            // These two restrict the search for the highest number. An aggregate without grouping
            // gives one row even when nothing matches, so the first image of a type is still
            // inserted, with number 1.
            insert->SetParam(13, sql::Value(m_jobId));
            insert->SetParam(14, sql::Value(static_cast<int16_t>(imageType)));
        }
        id = InsertedId(*insert->Execute());

        // The pictures row, and the mask row after it, find the image through LAST_INSERT_ID().
        // Another insert that generates an id on this connection, placed in between, would attach
        // them to the wrong image.
        auto bitmaps = m_statements->Prepare(
            "INSERT INTO ImageBitmaps (ImageID,Thumbnail,Original) VALUES (LAST_INSERT_ID(),?,?)", 2);
        bitmaps->SetParam(0, BlobOrNull(thumbnailBytes));
        bitmaps->SetParam(1, BlobOrNull(originalBytes));
        bitmaps->Execute();

        // The item's source path is stored as the mask's file name, without its folder. Without
        // such a path no mask row is made.
        if (!item.sourcePath.isEmpty())
        {
            auto mask = m_statements->Prepare(
                "INSERT INTO ImageMasks (ImageID,Filename) VALUES (LAST_INSERT_ID(),?)", 1);
            mask->SetParam(0, TextOrNull(FileNameOf(item.sourcePath)));
            mask->Execute();
        }
        // The commit is inside the try block, so a failing commit is rolled back and rethrown like
        // any failed statement.
        server.Commit();
    }
    catch (...)
    {
        server.Rollback();
        throw;
    }

    // The image is stored: from here on the operation answers its id. Previews that cannot be
    // written now are made from the original when the image is shown.
    StoreImagePreviewsAfterCommit(id, item.bitmap.Get());
    // For an appended image the position was set to the old list size above, so this puts it at
    // the end.
    list.InsertAt(position, id);
    // The record is read from the stored row on first use, so it is the one every later read gives.
    ImageCaches().records.erase(id);
    // The announced number is the place in the index plus one, as GetImageNumber counts, and not
    // the value of the Number column.
    AnnounceAddedImage(id, position + 1, GetImageImportPosition().followImages);
    return id;
}

ObjectID CTheDocumentSQL::PutIndexedImage(int, int, const ImageImportItem&, int, const ImageAdjustments&)
{
    return {}; // images are never indexed by number in a database job
}

// The record's id belongs to the source and is used only to read from it; the image gets a new id
// from the insert. A missing source answers an empty id. The type argument counts only when the
// record has no type of its own.
ObjectID CTheDocumentSQL::InsertImage(CTheDocumentImpl* source, int imageType,
                                      const ImageRecord& sourceRecord)
{
    if (!source)
        return {};
    ImageRecord record = sourceRecord;
    if (record.type == 0)
        record.type = imageType;
    BitmapPtr picture = source->LoadImageBitmap(record.id);
    ImageAdjustments adjustments;
    source->GetImageCorrections(record.id, adjustments);
    // The thumbnail is made without sharpening, while the row below stores the sharpening settings
    // as the source gave them.
    ImageAdjustments unsharpened = adjustments;
    unsharpened.sharpen.on = false;
    BitmapPtr thumbnail = MakeAdjustedThumbnail(
        picture.Get(), static_cast<uint64_t>(DefaultDraftSize(record.type)), &unsharpened);
    const StoredPath path(record.file);
    const QByteArray thumbnailBytes = EncodeStoredPicture(thumbnail.Get(), 1);
    // The original is stored as for an added picture (a linked source keeps none): the picture
    // is not lost to the auxiliary previews alone.
    const bool linked = (record.flags & ImageRecord::FlagLinked) != 0;
    const QByteArray originalBytes = linked ? QByteArray() : EncodeStoredPicture(picture.Get(), 1);
    // A global id from the source is kept, so FindImageByGID finds the copy under the same one.
    QByteArray gid = record.GetGID();
    if (gid.isEmpty())
        gid = NewGID();

    sql::Server& server = Server();
    ObjectID id; // read inside the transaction, where no reconnect can lose it
    server.BeginTransaction();
    try
    {
        // The rows from the record's number upwards make room, highest first. With 1 to 4 stored
        // and a record numbered 3, 4 becomes 5, 3 becomes 4, and the new row takes 3.
        auto shift = m_statements->Prepare(
            "UPDATE Images SET Number=Number+1 WHERE JobID=? AND Type=? AND Number>=? ORDER BY Number DESC",
            3);
        shift->SetParam(0, sql::Value(m_jobId));
        shift->SetParam(1, sql::Value(static_cast<int16_t>(record.type)));
        shift->SetParam(2, sql::Value(static_cast<int16_t>(record.number)));
        shift->Execute();
        auto insert = m_statements->Prepare(
            "INSERT INTO Images "
            "(JobID,ImageGID,ImageKey,Type,Number,Path,Filename,Name,Orientation,FlipVertical,"
            "FlipHorizontal,Rotate,TrimX,TrimY,Scale,CropX,CropY,SharpenOn,SharpenKernel,SharpenStrength,"
            "CcRed,"
            "CcGreen,CcBlue,CcIntensity,CcContrast,CcSaturation) VALUES (?:26)",
            26);
        insert->SetParam(0, sql::Value(m_jobId));
        insert->SetParam(1, sql::Value::FromText(gid));
        insert->SetParam(2, sql::Value(record.key.isEmpty() ? RandomUserKey() : record.key));
        insert->SetParam(3, sql::Value(static_cast<int16_t>(record.type)));
        insert->SetParam(4, sql::Value(static_cast<int16_t>(record.number)));
        insert->SetParam(5, TextOrNull(path.folder));
        insert->SetParam(6, TextOrNull(path.name));
        insert->SetParam(7, TextOrNull(path.title));
        insert->SetParam(8, sql::Value(static_cast<int16_t>(adjustments.rotation)));
        insert->SetParam(9, sql::Value(Flag(adjustments.flipY)));
        insert->SetParam(10, sql::Value(Flag(adjustments.flipX)));
        // Two rotations are stored: Orientation above takes the one from the corrections, Rotate
        // the one from the record.
        insert->SetParam(11, sql::Value(static_cast<int32_t>(record.rotation)));
        // The trim columns get values only when the crop carries its own trim. GetImageCropScale
        // makes the same distinction and applies the type's trim to a crop without one.
        if (record.cropScale.fit)
        {
            insert->SetParam(12, sql::Value(static_cast<uint32_t>(record.cropScale.fitWidth)));
            insert->SetParam(13, sql::Value(static_cast<uint32_t>(record.cropScale.fitHeight)));
        }
        else
        {
            insert->SetParam(12);
            insert->SetParam(13);
        }
        insert->SetParam(14, sql::Value(record.cropScale.scale));
        insert->SetParam(15, sql::Value(record.cropScale.x));
        insert->SetParam(16, sql::Value(record.cropScale.y));
        insert->SetParam(17, sql::Value(Flag(adjustments.sharpen.on)));
        insert->SetParam(18, sql::Value(static_cast<int16_t>(adjustments.sharpen.kernel)));
        insert->SetParam(19, sql::Value(static_cast<int16_t>(adjustments.sharpen.strength)));
        const ColorCorrect& c = record.colorCorrect;
        // The order must follow the colour columns in the statement, as the loop binds them by
        // position to parameters 20 to 25.
        const int32_t corrections[] = {c.red, c.green, c.blue, c.intensity, c.contrast, c.saturation};
        for (int i = 0; i < 6; ++i)
            insert->SetParam(20 + i, sql::Value(corrections[i]));
        id = InsertedId(*insert->Execute());

        auto bitmaps = m_statements->Prepare(
            "INSERT INTO ImageBitmaps (ImageID,Thumbnail,Original) VALUES (LAST_INSERT_ID(),?,?)", 2);
        bitmaps->SetParam(0, BlobOrNull(thumbnailBytes));
        bitmaps->SetParam(1, BlobOrNull(originalBytes));
        bitmaps->Execute();
        server.Commit();
    }
    catch (...)
    {
        server.Rollback();
        throw;
    }

    StoreImagePreviewsAfterCommit(id, picture.Get());
    // The index stays in number order: the new image goes before the first listed image whose
    // number is not smaller.
    ImageTypeList& list = ImageIdsOfType(record.type);
    // Starting from the list size means the image goes to the end when the loop finds no place.
    size_t at = list.ids.size();
    for (size_t i = 0; i < list.ids.size(); ++i)
    {
        // GetImageNumber answers the place plus one, so with five listed images a record numbered
        // 3 stops at index 2, and one numbered 9 goes to the end.
        if (GetImageNumber(list.ids[i]) >= record.number && list.ids[i] != id)
        {
            at = i;
            break;
        }
    }
    list.InsertAt(static_cast<int>(at), id);
    ImageCaches().records.erase(id);
    // The number is asked for again after the insertion, because the place in the index decides
    // it: the record's 9 becomes 6 when five images were listed.
    AnnounceAddedImage(id, GetImageNumber(id), false);
    // The chroma key has no column in the insert above, so it is set separately once the image has
    // its id and is listed.
    if (record.chromaKey.enabled)
        SetImageChromaKey(id, record.chromaKey);
    return id;
}
