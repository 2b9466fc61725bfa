// Where a database job keeps its image pictures and how it reads them back: the thumbnail and
// the imported original in ImageBitmaps, previews at the auxiliary store's sizes, and the files
// of linked images (only ever read).
#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/database/backend/DocumentSQL.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"
#include "plenwick/database/backend/StoredPictures.h"
#include "plenwick/document/DocumentRuntime.h"
#include "plenwick/document/ImageThumbnails.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/imaging/ImageAdjustments.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* kSource = "DocumentImagesSQL";

// Callers pass their own __LINE__, since one taken in here would give the same line for each
// failure. The exception carries the code both as a number and as its name.
[[noreturn]] void Throw(HRESULT code, const char* name, int line)
{
    throw CMyException(code, name, kSource, line);
}

sql::Value Blob(const QByteArray& bytes)
{
    sql::Value value;
    value.SetBytes(bytes);
    return value;
}

// A new engine bitmap for a load; E_NOINTERFACE when the engine makes none.
BitmapPtr NewLoadBitmap()
{
    BitmapPtr bitmap = jvxImage::CreateBitmap();
    if (!bitmap)
        Throw(E_NOINTERFACE, "E_NOINTERFACE", __LINE__);
    return bitmap;
}
} // namespace

// Changes the bitmap in place, and leaves it alone when the record has no adjustments set. A
// failure throws, so a caller does not go on with a picture that lacks its turn or flip.
void CTheDocumentSQL::ApplyRecordAdjustments(const ObjectID& image, jvxImage::IBitmap* bitmap) const
{
    const ImageAdjustments adjustments = LoadImageRecord(image).GetAdjustments();
    if (adjustments.IsSet() && !ApplyImageAdjustments(bitmap, adjustments))
        Throw(E_FAIL, "E_FAIL", __LINE__);
}

// Gives the largest stored preview that does not exceed previewSize: with rows of size 100, 400
// and 900 and a previewSize of 500, the descending order puts 400 first and LIMIT 1 takes it. Null
// means that there is no store, no small enough row or no binary value, and ReadImagePicture then
// goes on to ImageBitmaps.
BitmapPtr CTheDocumentSQL::ReadImagePreview(const ObjectID& image, int previewSize) const
{
    std::unique_ptr<Auxiliary> store = GetAuxiliaryStore(false, false);
    if (!store)
        return nullptr;
    auto statement =
        store->Prepare("SELECT Image FROM Images WHERE ExtImageID=? AND Size<=? ORDER BY Size DESC LIMIT 1");
    statement->SetParam(0, sql::Value(image.Text()));
    statement->SetParam(1, sql::Value(static_cast<uint32_t>(previewSize)));
    auto row = statement->Execute();
    if (!row->Next())
        return nullptr;
    sql::Value picture;
    row->Get(0, &picture);
    if (picture.GetType() != sql::Value::Binary)
        return nullptr;
    return DecodeStoredBitmap(picture.GetBytes());
}

// Tries its sources in order: a preview (unless `full` is asked for or the type has no size
// budget), then the stored column, then the linked file. `full` reads Original instead of
// Thumbnail. Null means no picture. Only failures of the linked file are caught and logged here;
// exceptions from the earlier steps reach the caller.
BitmapPtr CTheDocumentSQL::ReadImagePicture(const ObjectID& image, bool full)
{
    const int type = GetImageType(image);
    const int previewSize = GetOptions().GetImageSizeBudget(type);
    if (m_hasAuxiliary && !full && previewSize != 0)
    {
        if (BitmapPtr preview = ReadImagePreview(image, previewSize))
        {
            // Previews are stored without the adjustments.
            ApplyRecordAdjustments(image, preview.Get());
            return preview;
        }
    }

    auto statement = m_statements->Prepare(full ? "SELECT Original FROM ImageBitmaps WHERE ImageID=?"
                                                : "SELECT Thumbnail FROM ImageBitmaps WHERE ImageID=?",
                                           1);
    statement->SetParam(0, sql::Value(image.Text()));
    // The value is declared outside the block so that it outlives the result, which is released
    // before the linked file is looked up.
    sql::Value picture;
    {
        auto row = statement->Execute();
        if (row->Next())
            row->Get(0, &picture);
    }
    // A missing row, a NULL column and an empty blob count alike as not stored, and lead on to the
    // linked file.
    if (picture.GetType() == sql::Value::Binary && !picture.GetBytes().isEmpty())
        return DecodeStoredBitmap(picture.GetBytes()); // shown as stored, even when it does not decode

    if (!IsImageLinked(image))
        return nullptr;
    try
    {
        if (full)
            return LoadLinkedImageFile(image, true);
        // The preview size counts units of 1024 bytes, while the loader takes bytes: 300 becomes
        // 307200. DefaultDraftSize is passed on as it is.
        return LoadLinkedImageScaled(image, previewSize != 0 ? previewSize * 1024 : DefaultDraftSize(type));
    }
    catch (...)
    {
        LogSwallowedException(DatabaseBackEndLog(), "a linked picture was not read");
        return nullptr;
    }
}

// Writes one preview for each size set up for the image's type; a null picture deletes the image's
// previews instead. Without an auxiliary store there is nothing to keep in step, which counts as
// success.
bool CTheDocumentSQL::StoreImagePreviews(const ObjectID& image, jvxImage::IBitmap* picture)
{
    if (!m_hasAuxiliary)
        return true;
    std::unique_ptr<Auxiliary> store = GetAuxiliaryStore(true, false);
    if (!store)
        return true;
    const int type = GetImageType(image);
    if (!picture)
    {
        auto remove = store->Prepare("DELETE FROM Images WHERE ExtImageID=?");
        remove->SetParam(0, sql::Value(image.Text()));
        remove->Execute();
        return true;
    }
    const QStringList names = GetImageNames(image, true);
    const QString fileName = names.isEmpty() ? QString() : FileNameOf(names.first());
    auto replace =
        store->Prepare("REPLACE INTO Images(ExtImageID,Filename,Size,Quality,Image) VALUES(?,?,?,?,?)");
    for (const AuxiliaryImageSize& size : GetImageSizes(type))
    {
        // Widened to 64 bits before the multiplication: a size of 4194304 times 1024 is 2^32,
        // which would wrap to 0 in 32 bits. The factor is the one ReadImagePicture uses for its
        // budget.
        BitmapPtr copy = ConvertBitmapToRgb24(picture, static_cast<uint64_t>(size.size) * 1024u, true);
        const QByteArray bytes = EncodeStoredPicture(copy.Get(), 0); // previews are always PNG
        if (bytes.isEmpty())
            continue; // the stored row of that size stays as it was
        replace->SetParam(0, sql::Value(image.Text()));
        replace->SetParam(1, sql::Value(fileName));
        replace->SetParam(2, sql::Value(static_cast<uint32_t>(size.size)));
        replace->SetParam(3, sql::Value(static_cast<uint32_t>(size.quality)));
        replace->SetParam(4, Blob(bytes));
        replace->Execute();
    }
    return true;
}

// Stores thumbnail and original together, in a new row or over the existing one. Both are encoded
// before the statement runs, so a picture that does not encode leaves the stored row as it was.
// Exceptions are logged and turned into false.
bool CTheDocumentSQL::StoreImageBitmaps(const ObjectID& image, jvxImage::IBitmap* full,
                                        jvxImage::IBitmap* thumbnail)
{
    try
    {
        auto statement =
            m_statements->Prepare("INSERT INTO ImageBitmaps SET Thumbnail=?,Original=?,ImageID=? ON "
                                  "DUPLICATE KEY UPDATE Thumbnail=VALUES(Thumbnail),"
                                  "Original=VALUES(Original)",
                                  3);
        const QByteArray thumbnailBytes = EncodeStoredPicture(thumbnail, 1);
        if (thumbnailBytes.isEmpty())
            return false;
        const QByteArray fullBytes = EncodeStoredPicture(full, 1);
        if (fullBytes.isEmpty())
            return false;
        statement->SetParam(0, Blob(thumbnailBytes));
        statement->SetParam(1, Blob(fullBytes));
        statement->SetParam(2, sql::Value(image.Text()));
        statement->Execute();
        StoreImagePreviews(image, full);
        return true;
    }
    catch (...)
    {
        LogSwallowedException(DatabaseBackEndLog(), "an image's pictures were not stored");
        return false;
    }
}

// Names only the Thumbnail column, so an original already stored stays in place; this is what
// linked images and turned images need. Since exceptions end here as false, a caller with an open
// transaction, such as SetImageOrientation, must test the result to know that it has to roll back.
bool CTheDocumentSQL::StoreImageThumbnail(const ObjectID& image, jvxImage::IBitmap* thumbnail)
{
    try
    {
        auto statement = m_statements->Prepare("INSERT INTO ImageBitmaps SET Thumbnail=?,ImageID=? ON "
                                               "DUPLICATE KEY UPDATE Thumbnail=VALUES(Thumbnail)",
                                               2);
        const QByteArray bytes = EncodeStoredPicture(thumbnail, 1);
        if (bytes.isEmpty())
            return false;
        statement->SetParam(0, Blob(bytes));
        statement->SetParam(1, sql::Value(image.Text()));
        statement->Execute();
        return true;
    }
    catch (...)
    {
        LogSwallowedException(DatabaseBackEndLog(), "an image's thumbnail was not stored");
        return false;
    }
}

// An empty path means that no file was found, also under another picture extension. A mask that is
// recorded but not found comes back empty, just like no mask, so callers then load the picture
// without one.
std::pair<QString, QString> CTheDocumentSQL::GetImageFilePaths(const ObjectID& image) const
{
    const ImageRecord& record = LoadImageRecord(image);
    const QString file = FindRenamedImageFile(record.file);
    const QString mask = record.maskFile.isEmpty() ? QString() : FindRenamedImageFile(record.maskFile);
    return {file, mask};
}

// `budget` is the size in bytes of the decoded 24-bit picture, at 3 bytes a pixel. Failures throw
// instead of giving null; ReadImagePicture catches them.
BitmapPtr CTheDocumentSQL::LoadLinkedImageScaled(const ObjectID& image, int budget)
{
    const QString path = GetImageFilePath(image);
    if (path.isEmpty())
        Throw(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE", __LINE__);
    const std::u16string native = ToSystemPath(path).toStdU16String();
    // The file is decoded at a reduced scale that still covers the target size of any picture
    // up to 16:1 (a JPEG at a smaller DCT scale), then scaled to fill the budget exactly: the
    // reduction keeps the aspect, so the target follows from the decoded size as from the
    // file's own. A picture smaller than the budget is enlarged to fill it.
    const auto box =
        static_cast<LONG>(std::min(65535.0, std::ceil(std::sqrt(std::max(budget, 3) / 3.0)) * 4.0));
    BitmapPtr probe = NewLoadBitmap();
    if (FAILED(probe->Init(0)) || probe->LoadFileImage(native.c_str(), box, box, 24) != S_OK)
        Throw(E_CANNOT_OPEN_IMAGE_FILE, "E_CANNOT_OPEN_IMAGE_FILE", __LINE__);
    LONG width = 0, height = 0;
    ComCheck(probe->GetWidth(&width));
    ComCheck(probe->GetHeight(&height));
    if (width < 1 || height < 1)
        Throw(E_CANNOT_OPEN_IMAGE_FILE, "E_CANNOT_OPEN_IMAGE_FILE", __LINE__);
    // The square root spreads the change over both sides. 1280 by 960 takes 3686400 bytes; for a
    // budget of 307200 the factor is about 0.2887 and the target 369 by 277, or 306639 bytes.
    // Cutting the fractions keeps the result within the budget.
    const double factor = std::sqrt(static_cast<double>(budget) /
                                    (static_cast<double>(width) * static_cast<double>(height) * 3.0));
    const auto targetWidth = static_cast<LONG>(std::trunc(width * factor));
    const auto targetHeight = static_cast<LONG>(std::trunc(height * factor));
    // A very long picture can lose its short side: a budget of 300 is 100 pixels, and 200 by 1
    // would become 141 by 0.
    if (targetWidth < 1 || targetHeight < 1)
        Throw(E_CANNOT_OPEN_IMAGE_FILE, "E_CANNOT_OPEN_IMAGE_FILE", __LINE__);
    if (targetWidth != width || targetHeight != height)
    {
        if (FAILED(probe->ResizeAlt(targetWidth, targetHeight, 24)))
            Throw(E_CANNOT_OPEN_IMAGE_FILE, "E_CANNOT_OPEN_IMAGE_FILE", __LINE__);
    }
    ApplyRecordAdjustments(image, probe.Get());
    return probe;
}

// Loads the file without a size budget and with its mask, unlike LoadLinkedImageScaled. A picture
// file that is missing or does not load throws, while a mask file that does not load gives null.
BitmapPtr CTheDocumentSQL::LoadLinkedImageFile(const ObjectID& image, bool applyAdjustments)
{
    const auto [file, mask] = GetImageFilePaths(image);
    if (file.isEmpty())
        Throw(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE", __LINE__);
    BitmapPtr bitmap = NewLoadBitmap();
    ComCheck(bitmap->Init(0));
    ComCheck(bitmap->SetStreamOptions(0, 0));
    if (bitmap->LoadFile(ToSystemPath(file).toStdU16String().c_str(), 0) != S_OK)
        Throw(E_CANNOT_OPEN_IMAGE_FILE, "E_CANNOT_OPEN_IMAGE_FILE", __LINE__);
    if (!mask.isEmpty())
    {
        BitmapPtr maskBitmap = jvxImage::CreateBitmap();
        if (!maskBitmap)
            _com_issue_error(E_NOINTERFACE);
        ComCheck(maskBitmap->Init(0));
        ComCheck(maskBitmap->SetStreamOptions(0, 0));
        if (maskBitmap->LoadFile(ToSystemPath(mask).toStdU16String().c_str(), 24) != S_OK)
            return nullptr;
        ComCheck(bitmap->SetMask(maskBitmap.Get()));
    }
    // The option is set only where the engine's bitmap offers IBitmap3; without that interface the
    // load goes on.
    if (auto bitmap3 = bitmap.As<jvxImage::IBitmap3>())
        ComCheck(bitmap3->SetLoadOption(1));
    if (applyAdjustments)
        ApplyRecordAdjustments(image, bitmap.Get());
    return bitmap;
}
