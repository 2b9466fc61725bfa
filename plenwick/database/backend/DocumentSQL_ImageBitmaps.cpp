// The display pictures of a database job's images through the 32-entry image cache, the
// corrected full picture for output, the picture as stored, its size and its mask.
#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/database/backend/DocumentSQL.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/document/CorrectedBitmap.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/imaging/ImageAdjustments.h"

#include <QFileInfo>

// Gives the size budget of the reduced picture for an image type, with type 0 treated as
// IndividualImageType. The option is multiplied by 1024, so 300 becomes 307200; an option of 0
// means not set and selects the default.
int CTheDocumentSQL::GetDraftSize(int imageType) const
{
    if (imageType == 0)
        imageType = IndividualImageType;
    const int32_t previewSize = GetOptions().GetImageSizeBudget(imageType);
    return previewSize != 0 ? previewSize * 1024 : DefaultDraftSize(imageType);
}

namespace
{
constexpr const char* kSource = "DocumentImagesSQL";
} // namespace

void CTheDocumentSQL::SetUpImageCache()
{
    m_imageCache.SetBitmapFactory([] { return jvxImage::CreateBitmap(); });
    m_imageCache.SetKeyerFillFunction(KeyerBackgroundColor);
}

ImageCache& CTheDocumentSQL::GetImageCache()
{
    return m_imageCache;
}

// An image's own chroma key counts only while it is enabled; otherwise the profile's key applies.
ChromaKey CTheDocumentSQL::ChromaKeyInEffect(const ObjectID& image) const
{
    const ChromaKey& own = LoadImageRecord(image).chromaKey;
    return own.enabled ? own : GetProfileChromaKey(image);
}

// Cached pictures were put in with the chroma key in effect at the time, which may have come from
// the old profile source. They are all dropped, so the next request builds them with the new one.
void CTheDocumentSQL::SetChromaKeyProfileSource(ChromaKeyProfileSource* source)
{
    CTheDocumentImpl::SetChromaKeyProfileSource(source);
    m_imageCache.Clear();
}

// Only looks in the cache: null means not there, and GetImageBitmap then reads the picture. Kinds
// 1 and 3 share one variant and 2 and 4 the other, while an unknown kind throws.
BitmapPtr CTheDocumentSQL::GetCachedBitmap(const ObjectID& id, int kind)
{
    if (IsImageEmpty(id))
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
        throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", kSource, __LINE__);
    }
}

BitmapPtr CTheDocumentSQL::GetImageBitmap(const ObjectID& id, int kind)
{
    if (IsImageEmpty(id))
        return nullptr;
    // This first lookup also rejects an unknown kind before the database is read.
    if (BitmapPtr cached = GetCachedBitmap(id, kind))
        return cached;
    BitmapPtr picture = ReadImagePicture(id, false);
    if (!picture)
        return nullptr;
    const ImageRecord& record = LoadImageRecord(id);
    // The uncorrected picture goes in once along with its corrections. Asking the cache again
    // afterwards returns the variant that was requested.
    m_imageCache.Put(id, picture.Get(), record.colorCorrect, ChromaKeyInEffect(id), record.rotation);
    return GetCachedBitmap(id, kind);
}

// The server evaluates IS NOT NULL, so the answer comes back without transferring the picture
// itself.
bool CTheDocumentSQL::HasStoredOriginal(const ObjectID& image) const
{
    auto statement =
        m_statements->Prepare("SELECT Original IS NOT NULL FROM ImageBitmaps WHERE ImageID=?", 1);
    statement->SetParam(0, sql::Value(image.Text()));
    return statement->Execute()->GetScalar().ToInt() != 0;
}

bool CTheDocumentSQL::ReadsLinkedFile(const ObjectID& image) const
{
    // Every image row with a file name counts as linked; one whose full picture the job holds
    // is read from the job, so a source file that has gone since its import is not missed.
    return IsImageLinked(image) && !HasStoredOriginal(image);
}

// An empty image gives S_FALSE, which still passes a SUCCEEDED test; callers who need a picture
// must compare with S_OK. The two error codes tell a picture that is missing from a file that
// exists but does not load.
HRESULT CTheDocumentSQL::CheckImage(const ObjectID& id)
{
    if (IsImageEmpty(id))
        return S_FALSE;
    if (!ReadsLinkedFile(id))
        return ReadImagePicture(id, true) ? S_OK : E_CANNOT_FIND_IMAGE_FILE;
    const QString path = GetImageFilePath(id);
    if (path.isEmpty() || !QFileInfo(ToSystemPath(path)).isFile())
        return E_CANNOT_FIND_IMAGE_FILE;
    // Readable means readable by the engine that loads it: a small decode is enough.
    BitmapPtr probe = jvxImage::CreateBitmap();
    if (!probe)
        return E_NOINTERFACE;
    if (probe->LoadFileImage(ToSystemPath(path).toStdU16String().c_str(), 16, 16, 24) != S_OK)
        return E_CANNOT_OPEN_IMAGE_FILE;
    return S_OK;
}

// Returns the full picture without corrections and bypasses the image cache. The false passed for
// a linked file corresponds to the true in GetCorrectedImageBitmap.
BitmapPtr CTheDocumentSQL::LoadImageBitmap(const ObjectID& id)
{
    if (ReadsLinkedFile(id))
        return LoadLinkedImageFile(id, false);
    return ReadImagePicture(id, true);
}

// Both sources end at the same output corrections, but the adjustments come in at different
// places: the linked file loader is asked for them, while a stored picture gets them here. If a
// correction fails the result is null, not a half-corrected picture.
BitmapPtr CTheDocumentSQL::GetCorrectedImageBitmap(const ObjectID& id)
{
    if (IsImageEmpty(id))
        return nullptr;
    BitmapPtr bitmap;
    if (ReadsLinkedFile(id))
        bitmap = LoadLinkedImageFile(id, true);
    else
    {
        bitmap = ReadImagePicture(id, true);
        if (!bitmap)
            return nullptr;
        const ImageAdjustments adjustments = LoadImageRecord(id).GetAdjustments();
        if (adjustments.IsSet() && !ApplyImageAdjustments(bitmap.Get(), adjustments))
            return nullptr;
    }
    if (!bitmap)
        return nullptr;
    if (!ApplyOutputCorrections(bitmap.Get(), ChromaKeyInEffect(id), GetImageRotation(id),
                                GetImageColorCorrection(id)))
        return nullptr;
    return bitmap;
}

// Uncorrected, this measures the display picture, not the full one. Corrected, it loads and
// corrects the whole picture just to measure it, so it is costly to call often.
QSize CTheDocumentSQL::GetImageBitmapSize(const ObjectID& id, bool corrected)
{
    BitmapPtr bitmap = corrected ? GetCorrectedImageBitmap(id) : GetImageBitmap(id, 0);
    if (!bitmap)
        return QSize(0, 0);
    LONG width = 0, height = 0;
    ComCheck(bitmap->GetWidth(&width));
    ComCheck(bitmap->GetHeight(&height));
    return QSize(width, height);
}

BitmapPtr CTheDocumentSQL::GetImageMaskBitmap(const ObjectID& id, bool full)
{
    if (!IsImageMaskOn(id))
        return nullptr;
    const ObjectID mask = GetImageMask(id);
    if (mask.IsEmpty())
        return nullptr;
    // The mask is turned by the rotation in the adjustments, which is read separately from the
    // record.rotation that GetImageBitmap gives to the cache.
    return GetMaskBitmap(mask, LoadImageRecord(id).GetAdjustments().rotation, full);
}
