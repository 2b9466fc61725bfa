// CTheDocumentZQB: the picture slots of the back end: display bitmaps through the image cache,
// the corrected full picture, linked pictures, orientation, replacing and refreshing pictures.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/com/ComError.h"
#include "plenwick/document/CorrectedBitmap.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/DocumentRuntime.h"
#include "plenwick/document/ImageThumbnails.h"
#include "plenwick/document/LinkedFileSearch.h"
#include "plenwick/jobfile/DocumentZQB_BitmapsStream.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/imaging/ImageAdjustments.h"

#include <QFileInfo>

namespace
{
// The flag is negative: a record has a picture unless FlagEmpty is set. Only the record is
// consulted, not the storage or the file.
bool HasPicture(const ImageRecord& record)
{
    return (record.flags & ImageRecord::FlagEmpty) == 0;
}

// Decides where the full picture comes from: the linked file when set, the final stream of the
// image's storage otherwise.
bool IsLinked(const ImageRecord& record)
{
    return (record.flags & ImageRecord::FlagLinked) != 0;
}

// Loads a picture file into a new engine bitmap at `depth`; null when it cannot be read.
BitmapPtr LoadPictureFile(const QString& path, LONG depth)
{
    BitmapPtr bitmap = NewEngineBitmap();
    if (!bitmap)
        return nullptr;
    const std::u16string native = ToSystemPath(path).toStdU16String();
    // A failure in these two calls throws, while a file that cannot be loaded gives null, so
    // callers have to expect both.
    ComCheck(bitmap->Init(0));
    ComCheck(bitmap->SetStreamOptions(0, 0));
    if (bitmap->LoadFile(native.c_str(), depth) != S_OK)
        return nullptr;
    return bitmap;
}

} // namespace

// The record's own key wins when it is enabled; otherwise the profile supplies one. Cached
// previews are stored with this result, which is why SetChromaKeyProfileSource has to clear the
// cache.
ChromaKey CTheDocumentZQB::ImageChromaKey(const ObjectID& id, const ImageRecord& record) const
{
    return record.chromaKey.enabled ? record.chromaKey : GetProfileChromaKey(id);
}

// The correction values are read from the record at the time of the call, so after a change to
// them the preview has to be put again.
void CTheDocumentZQB::PutCachedPreview(const ObjectID& id, const ImageRecord& record,
                                       jvxImage::IBitmap* preview)
{
    m_imageCache.Put(id, preview, record.colorCorrect, ImageChromaKey(id, record), record.rotation);
}

// Refreshes only an entry the cache already holds. Other images are read from their draft stream
// by the next GetImageBitmap, so callers write the new preview to the storage before they call
// this.
void CTheDocumentZQB::UpdateCachedPreview(const ObjectID& id, const ImageRecord& record,
                                          jvxImage::IBitmap* preview)
{
    if (m_imageCache.Contains(id))
        PutCachedPreview(id, record, preview);
}

// Returns picture path first, mask path second. An empty id or type 0 gives two empty strings; an
// empty first path is treated by the callers as a picture that was not found.
std::pair<QString, QString> CTheDocumentZQB::ResolveImagePaths(const ObjectID& id) const
{
    if (id.IsEmpty() || GetImageType(id) == 0)
        return {};
    const ImageRecord record = GetImageRecord(id);
    QString picture = ResolveLinkedImageAnyExtension(record.file);
    QString mask = record.maskFile.isEmpty() ? QString() : ResolveLinkedImageAnyExtension(record.maskFile);
    return {picture, mask};
}

// Loads picture, then mask, then applies the adjustments on request. A picture that is not found
// or not readable throws, whereas an unreadable mask gives null, so callers must handle both
// outcomes.
BitmapPtr CTheDocumentZQB::LoadLinkedImage(const ObjectID& id, bool applyAdjustments)
{
    const auto [picturePath, maskPath] = ResolveImagePaths(id);
    if (picturePath.isEmpty())
        throw CMyException(E_CANNOT_FIND_IMAGE_FILE, "E_CANNOT_FIND_IMAGE_FILE", kBitmapSourceName, 1271);
    BitmapPtr bitmap = NewEngineBitmap();
    if (!bitmap)
        throw CMyException(E_NOINTERFACE, "E_NOINTERFACE", kBitmapSourceName, 1276);
    const std::u16string native = ToSystemPath(picturePath).toStdU16String();
    ComCheck(bitmap->Init(0));
    ComCheck(bitmap->SetStreamOptions(0, 0));
    if (bitmap->LoadFile(native.c_str(), 0) != S_OK)
        throw CMyException(E_CANNOT_OPEN_IMAGE_FILE, "E_CANNOT_OPEN_IMAGE_FILE", kBitmapSourceName, 1282);
    if (!maskPath.isEmpty())
    {
        BitmapPtr mask = LoadPictureFile(maskPath, 24);
        if (!mask)
            return nullptr;
        ComCheck(bitmap->SetMask(mask.Get()));
    }
    // IBitmap3 is optional: on a bitmap without it the option is skipped and loading goes on.
    if (auto bitmap3 = bitmap.As<jvxImage::IBitmap3>())
        ComCheck(bitmap3->SetLoadOption(1));
    if (applyAdjustments)
    {
        const ImageAdjustments adjustments = GetImageRecord(id).GetAdjustments();
        if (adjustments.IsSet() && !ApplyImageAdjustments(bitmap.Get(), adjustments))
            throw CMyException(E_FAIL, "E_FAIL", kBitmapSourceName, __LINE__);
    }
    return bitmap;
}

QString CTheDocumentZQB::GetImageFilePath(const ObjectID& id) const
{
    return ResolveImagePaths(id).first;
}

// An image without a picture yields S_FALSE, which SUCCEEDED() also accepts, so a caller that
// needs a usable picture must compare with S_OK. Stored images are checked by loading the full
// picture, and errors thrown on the way are not turned into a result code.
HRESULT CTheDocumentZQB::CheckImage(const ObjectID& id)
{
    const ImageRecord record = GetImageRecord(id);
    if (!HasPicture(record))
        return S_FALSE;
    if (!IsLinked(record))
        return LoadStoredBitmap(id, true) ? S_OK : E_CANNOT_FIND_IMAGE_FILE;
    const QString path = GetImageFilePath(id);
    if (path.isEmpty() || !QFileInfo::exists(ToSystemPath(path)))
        return E_CANNOT_FIND_IMAGE_FILE;
    // Readable means readable by the engine that loads it (a small decode is enough).
    BitmapPtr probe = NewEngineBitmap();
    if (!probe)
        return E_NOINTERFACE;
    const std::u16string native = ToSystemPath(path).toStdU16String();
    if (probe->LoadFileImage(native.c_str(), 16, 16, 24) != S_OK)
        return E_CANNOT_OPEN_IMAGE_FILE;
    return S_OK;
}

// Gives the full picture without applying the record's adjustments or output corrections.
// FlagEmpty is not looked at here, unlike in GetImageBitmap.
BitmapPtr CTheDocumentZQB::LoadImageBitmap(const ObjectID& id)
{
    if (IsLinked(GetImageRecord(id)))
        return LoadLinkedImage(id, false);
    return LoadStoredBitmap(id, true);
}

// Only asks the cache and never loads, so null can mean an empty image or one that is not cached.
// An unknown kind throws, but only for an image that has a picture, because the flag is tested
// first.
BitmapPtr CTheDocumentZQB::GetCachedBitmap(const ObjectID& id, int kind)
{
    if (!HasPicture(GetImageRecord(id)))
        return nullptr;
    switch (kind)
    {
    case 0:
        return m_imageCache.GetOriginal(id);
    case 1:
    case 3:
        return m_imageCache.GetImage(id, true);
    case 2:
    case 4:
        return m_imageCache.GetImage(id, false);
    default:
        throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", kBitmapSourceName, 1413);
    }
}

// On a miss the draft stream is loaded and put into the cache, then the cache is asked again so
// that it produces the requested kind. The result is thus based on the preview, not on the full
// picture.
BitmapPtr CTheDocumentZQB::GetImageBitmap(const ObjectID& id, int kind)
{
    const ImageRecord record = GetImageRecord(id);
    if (!HasPicture(record))
        return nullptr;
    if (BitmapPtr cached = GetCachedBitmap(id, kind))
        return cached;
    BitmapPtr preview = LoadStoredBitmap(id, false);
    PutCachedPreview(id, record, preview.Get());
    return GetCachedBitmap(id, kind);
}

// Both branches end with a full picture that has its adjustments applied; the output corrections
// follow for both. A failed adjustment gives null for a stored image, but an exception from
// LoadLinkedImage for a linked one.
BitmapPtr CTheDocumentZQB::GetCorrectedImageBitmap(const ObjectID& id)
{
    const ImageRecord record = GetImageRecord(id);
    if (!HasPicture(record))
        return nullptr;
    BitmapPtr bitmap;
    if (IsLinked(record))
    {
        bitmap = LoadLinkedImage(id, true);
    }
    else
    {
        bitmap = LoadStoredBitmap(id, true);
        if (!bitmap)
            return nullptr;
        const ImageAdjustments adjustments = record.GetAdjustments();
        if (adjustments.IsSet() && !ApplyImageAdjustments(bitmap.Get(), adjustments))
            return nullptr;
    }
    if (!bitmap)
        return nullptr;

    if (!ApplyOutputCorrections(bitmap.Get(), ImageChromaKey(id, record), record.rotation,
                                record.colorCorrect))
        return nullptr;
    return bitmap;
}

// Without `corrected` this measures the cached preview, which may be smaller than the full
// picture. With it, the full picture is loaded and corrected just to be measured, which is far
// more work. No bitmap gives 0 x 0.
QSize CTheDocumentZQB::GetImageBitmapSize(const ObjectID& id, bool corrected)
{
    BitmapPtr bitmap = corrected ? GetCorrectedImageBitmap(id) : GetImageBitmap(id, 0);
    if (!bitmap)
        return QSize(0, 0);
    LONG width = 0, height = 0;
    ComCheck(bitmap->GetWidth(&width));
    ComCheck(bitmap->GetHeight(&height));
    return QSize(width, height);
}

BitmapPtr CTheDocumentZQB::GetImageMaskBitmap(const ObjectID& id, bool full)
{
    const ImageRecord record = GetImageRecord(id);
    if ((record.flags & ImageRecord::FlagMaskOn) == 0)
        return nullptr;
    // The rotation of the adjustments goes along so that the mask can follow a picture turned by
    // SetImageOrientation.
    return GetMaskBitmap(GetImageMask(id), record.GetAdjustments().rotation, full);
}

void CTheDocumentZQB::SetImageOrientation(const ObjectID& id, int quarterTurns)
{
    const int imageType = FindImageType(id);
    ImagesList& list = GetImagesList(imageType);
    // A reference into the list, not a copy: SetAdjustments below changes the document's own
    // record.
    ImageRecord& record = list.GetImage(id);
    if (!HasPicture(record))
        return;
    BitmapPtr preview = LoadStoredBitmap(id, false);
    if (!preview)
        return;
    // Orientations stay within 0..3 (a negative one could not be applied), and the preview is
    // turned through the same adjustment as the full picture, so that both turn one way.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    ImageAdjustments turn;
    turn.rotation = turns;
    if (turns != 0 && !ApplyImageAdjustments(preview.Get(), turn))
        throw CMyException(E_FAIL, "E_FAIL", kBitmapSourceName, __LINE__);
    ImageAdjustments adjustments = record.GetAdjustments();
    // The new turns add to those already recorded: 3 plus 2 makes 5, stored as 1. The final stream
    // is not rewritten; GetCorrectedImageBitmap applies the rotation when it loads the picture.
    adjustments.rotation = (adjustments.rotation + turns) % 4;
    // The storage is written before the record changes, so if this throws, the recorded rotation
    // is still the old one.
    WritePreviewBitmap(id, preview.Get(), imageType);
    record.SetAdjustments(adjustments);
    list.SetModified(true);
    UpdateCachedPreview(id, record, preview.Get());
    SetDirty();
    FireEvent(ImageChangedEvent(id, record.number, false));
}

// A null bitmap makes RewriteImageBitmaps return null before it touches the storage, so false
// means that nothing changed; storage errors arrive as exceptions. The image stays linked or
// stored as its record says.
bool CTheDocumentZQB::ReplaceImageBitmap(const ObjectID& id, const BitmapPtr& bitmap)
{
    const ImageRecord record = GetImageRecord(id);
    BitmapPtr preview = RewriteImageBitmaps(id, IsLinked(record), record.GetAdjustments(), bitmap.Get());
    if (!preview)
        return false;
    UpdateCachedPreview(id, record, preview.Get());
    FireEvent(ImageReplacedEvent(id, record.number, false));
    SetDirty();
    return true;
}

// Rebuilds the preview of a linked image from its file. Every false is returned before the storage
// is written, so the old preview then stays in use.
bool CTheDocumentZQB::RefreshImages(const ObjectID& id)
{
    const ImageRecord record = GetImageRecord(id);
    if (!IsLinked(record))
        return false;
    const auto [picturePath, maskPath] = ResolveImagePaths(id);
    if (picturePath.isEmpty())
        return false;
    BitmapPtr bitmap = LoadPictureFile(picturePath, 24);
    if (!bitmap)
        return false;
    if (!maskPath.isEmpty())
    {
        BitmapPtr mask = LoadPictureFile(maskPath, 24);
        if (!mask)
            return false;
        // The mask has to be attached before the thumbnail is made, since the thumbnail is derived
        // from this bitmap.
        ComCheck(bitmap->SetMask(mask.Get()));
    }
    const int imageType = GetImageType(id);
    const ImageAdjustments adjustments = record.GetAdjustments();
    bool adjusted = true;
    BitmapPtr preview = MakeAdjustedThumbnail(bitmap.Get(), static_cast<uint64_t>(GetDraftSize(imageType)),
                                              &adjustments, &adjusted);
    // A thumbnail alone is not enough: `adjusted` reports separately whether the adjustments could
    // be applied, and without them the preview would not match the record.
    if (!preview || !adjusted)
        return false;
    WritePreviewBitmap(id, preview.Get(), imageType);
    UpdateCachedPreview(id, record, preview.Get());
    SetDirty();
    FireEvent(ImageChangedEvent(id, record.number, false));
    return true;
}

bool CTheDocumentZQB::RefreshRenamedImages(const ObjectID& id)
{
    const QString name = GetImageFilename(id);
    const QString best = FindNewerPictureExtension(name, [this](const QString& candidate)
                                                   { return ResolveLinkedImagePath(candidate); });
    if (best.isEmpty())
        return false;
    // Keeps the form of the recorded name: when "photo.tif" was recorded without a folder and the
    // search returns "D:/jobs/photo.png", only "photo.png" is recorded; a name with a folder is
    // replaced by the whole result.
    const bool bareName = FolderOf(name).isEmpty();
    // The new name must be recorded first, because RefreshImages reads the record again to find
    // the file. If the refresh then returns false, the record keeps the new name.
    SetImageFile(id, bareName ? FileNameOf(best) : best, QString());
    return RefreshImages(id);
}

void CTheDocumentZQB::SetChromaKeyProfileSource(ChromaKeyProfileSource* source)
{
    CTheDocumentImpl::SetChromaKeyProfileSource(source);
    // Cached entries were put with a key that may come from the former source. Once cleared, they
    // are rebuilt from the draft streams on the next GetImageBitmap, with keys from the new one.
    m_imageCache.Clear();
}

void CTheDocumentZQB::SetUpImageCache()
{
    // Gives the cache its means of creating engine bitmaps; the lambda captures nothing, so it
    // does not depend on this document's lifetime.
    m_imageCache.SetBitmapFactory([] { return NewEngineBitmap(); });
    m_imageCache.SetKeyerFillFunction(KeyerBackgroundColor);
}
