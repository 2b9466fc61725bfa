// The linked files of a database job's images: refreshing a picture from its file (also from a
// file saved again under another picture extension), pointing an image at another file,
// turning an image by quarter turns and replacing a picture with an edited one. The files
// themselves are only read.
#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/database/backend/DocumentSQL.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/DocumentRuntime.h"
#include "plenwick/document/ImageThumbnails.h"
#include "plenwick/document/LinkedFileSearch.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/imaging/ImageAdjustments.h"

namespace
{
// Loads a picture file at `depth` into a new engine bitmap; null when it does not load.
BitmapPtr LoadPictureFile(const QString& path, LONG depth)
{
    BitmapPtr bitmap = jvxImage::CreateBitmap();
    if (!bitmap)
        _com_issue_error(E_NOINTERFACE);
    ComCheck(bitmap->Init(0));
    ComCheck(bitmap->SetStreamOptions(0, 0));
    if (bitmap->LoadFile(ToSystemPath(path).toStdU16String().c_str(), depth) != S_OK)
        return nullptr;
    return bitmap;
}

} // namespace

BitmapPtr CTheDocumentSQL::MakeReplacementThumbnail(const ObjectID& image, jvxImage::IBitmap* picture) const
{
    const ImageRecord& record = LoadImageRecord(image);
    const ImageAdjustments adjustments = record.GetAdjustments();
    return MakeAdjustedThumbnail(picture, static_cast<uint64_t>(DefaultDraftSize(record.type)), &adjustments);
}

void CTheDocumentSQL::UpdateCachedThumbnail(const ObjectID& image, jvxImage::IBitmap* thumbnail)
{
    if (!m_imageCache.Contains(image))
        return;
    const ImageRecord& record = LoadImageRecord(image);
    if (GetOptions().GetImageSizeBudget(record.type) != 0)
    {
        m_imageCache.Remove(image); // the display picture is a preview, read again when shown
        return;
    }
    m_imageCache.Put(image, thumbnail, record.colorCorrect, ChromaKeyInEffect(image), record.rotation);
}

bool CTheDocumentSQL::IsJobImage(const ObjectID& image) const
{
    return !image.IsEmpty() && GetImageNumber(image) > 0;
}

bool CTheDocumentSQL::RefreshImages(const ObjectID& id)
{
    if (!IsJobImage(id) || !ReadsLinkedFile(id))
        return false; // the job holds the picture itself
    const auto [file, mask] = GetImageFilePaths(id);
    if (file.isEmpty())
        return false;
    BitmapPtr picture = LoadPictureFile(file, 24);
    if (!picture)
        return false;
    if (!mask.isEmpty())
    {
        BitmapPtr maskBitmap = LoadPictureFile(mask, 24);
        if (!maskBitmap)
            return false;
        ComCheck(picture->SetMask(maskBitmap.Get()));
    }
    BitmapPtr thumbnail = MakeReplacementThumbnail(id, picture.Get());
    if (!StoreImageThumbnail(id, thumbnail.Get()))
        return false;
    StoreImagePreviews(id, picture.Get());
    ImageCaches().records.erase(id);
    UpdateCachedThumbnail(id, thumbnail.Get());
    FireEvent(ImageChangedEvent(id, GetImageNumber(id), false));
    return true;
}

bool CTheDocumentSQL::RefreshRenamedImages(const ObjectID& id)
{
    const QString name = GetImageFilename(id);
    const QString best = FindNewerPictureExtension(name, [this](const QString& candidate)
                                                   { return FindImageFile(candidate); });
    if (best.isEmpty())
        return false;
    SetImageFile(id, FolderOf(name).isEmpty() ? FileNameOf(best) : best, QString(), false);
    return RefreshImages(id);
}

void CTheDocumentSQL::SetImageFile(const ObjectID& id, const QString& file, const QString& maskFile)
{
    SetImageFile(id, file, maskFile, !maskFile.isEmpty()); // an empty mask leaves the mask alone
}

void CTheDocumentSQL::SetImageFile(const ObjectID& id, const QString& file, const QString& maskFile,
                                   bool withMask)
{
    if (!IsJobImage(id))
        return; // ids come from clipboards and other windows: only the open job's images change
    auto update =
        m_statements->Prepare("UPDATE Images SET Path=?,Filename=?,Name=? WHERE ImageID=? AND JobID=?", 5);
    const QString folder = FolderOf(file);
    update->SetParam(0, folder.isEmpty() ? sql::Value(QByteArray()) : sql::Value(folder)); // "" for no folder
    update->SetParam(1, TextOrNull(FileNameOf(file)));
    update->SetParam(2, TextOrNull(FileTitleOf(file)));
    update->SetParam(3, sql::Value(id.Text()));
    update->SetParam(4, sql::Value(m_jobId));
    update->Execute();
    LoadImageRecord(id).file = file;
    if (!withMask)
        return;
    auto masks = m_statements->Prepare("INSERT INTO ImageMasks (ImageID,Filename) VALUES (?,?) ON DUPLICATE "
                                       "KEY UPDATE Filename=VALUES(Filename)",
                                       2);
    masks->SetParam(0, sql::Value(id.Text()));
    masks->SetParam(1, TextOrNull(FileNameOf(maskFile)));
    masks->Execute();
    LoadImageRecord(id).maskFile = maskFile;
}

void CTheDocumentSQL::SetImageOrientation(const ObjectID& id, int quarterTurns)
{
    if (!IsJobImage(id))
        return;
    BitmapPtr picture = ReadImagePicture(id, false);
    if (!picture)
        return;
    ImageAdjustments adjustments = LoadImageRecord(id).GetAdjustments();
    adjustments.rotation = (((adjustments.rotation + quarterTurns) % 4) + 4) % 4;
    ComCheck(picture->Rotate(static_cast<float>(quarterTurns) * 0.25f));
    // The thumbnail keeps to its budget, also when the display picture was a larger preview.
    BitmapPtr thumbnail =
        ConvertBitmapToRgb24(picture.Get(), static_cast<uint64_t>(DefaultDraftSize(GetImageType(id))), true);

    sql::Server& server = Server();
    server.BeginTransaction();
    bool stored = false;
    try
    {
        auto update = m_statements->Prepare("UPDATE Images SET Orientation=? WHERE ImageID=? AND JobID=?", 3);
        update->SetParam(0, sql::Value(static_cast<int16_t>(adjustments.rotation)));
        update->SetParam(1, sql::Value(id.Text()));
        update->SetParam(2, sql::Value(m_jobId));
        update->Execute();
        stored = StoreImageThumbnail(id, thumbnail.Get());
        if (!stored)
        {
            server.Rollback();
            return;
        }
        server.Commit();
    }
    catch (...)
    {
        LogSwallowedException(DatabaseBackEndLog(), "an image was not turned");
        server.Rollback();
        return;
    }
    LoadImageRecord(id).SetAdjustments(adjustments);
    UpdateCachedThumbnail(id, thumbnail.Get());
    FireEvent(ImageChangedEvent(id, GetImageNumber(id), false));
}

bool CTheDocumentSQL::ReplaceImageBitmap(const ObjectID& id, const BitmapPtr& bitmap)
{
    if (!bitmap || !IsJobImage(id))
        return false;
    const BitmapPtr held = bitmap; // a reference for the whole call
    BitmapPtr thumbnail = MakeReplacementThumbnail(id, held.Get());
    const bool stored = ReadsLinkedFile(id) ? StoreImageThumbnail(id, thumbnail.Get())
                                            : StoreImageBitmaps(id, held.Get(), thumbnail.Get());
    if (!stored)
        return false; // nothing was replaced: no event says otherwise
    StoreImagePreviews(id, held.Get());
    UpdateCachedThumbnail(id, thumbnail.Get());
    FireEvent(ImageReplacedEvent(id, GetImageNumber(id), false));
    FireEvent(MatchChangedEvent(id));
    return true;
}
