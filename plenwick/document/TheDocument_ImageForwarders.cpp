// Facade forwarders: images, image details and image-folder links.
#include "plenwick/document/TheDocument.h"

// ---- Images

int CTheDocument::GetDraftSize(int imageType) const
{
    // The image forwarders also use m_backEnd unchecked, and they add no test of ids, numbers or
    // types. An unknown id reaches the back end as it is.
    return m_backEnd->GetDraftSize(imageType);
}

bool CTheDocument::GetPrimaryImageFirst() const
{
    return m_backEnd->GetPrimaryImageFirst();
}

int CTheDocument::GetImageCount(int imageType) const
{
    return m_backEnd->GetImageCount(imageType);
}

ImageRecord CTheDocument::GetImageRecord(const ObjectID& id) const
{
    return m_backEnd->GetImageRecord(id);
}

QByteArray CTheDocument::GetImageGID(const ObjectID& id)
{
    // Not const, although it reads like a plain getter, so it cannot be called on a const
    // document; FindImageByGID can.
    return m_backEnd->GetImageGID(id);
}

ObjectID CTheDocument::FindImageByGID(const QByteArray& gid) const
{
    return m_backEnd->FindImageByGID(gid);
}

QString CTheDocument::GetOrMakeImageKey(const ObjectID& id)
{
    // Use GetImageKey where the document is const or where the call must not be one that makes a
    // key.
    return m_backEnd->GetOrMakeImageKey(id);
}

QString CTheDocument::RenewImageKey(const ObjectID& id)
{
    return m_backEnd->RenewImageKey(id);
}

QString CTheDocument::GetImageKey(const ObjectID& id) const
{
    return m_backEnd->GetImageKey(id);
}

ObjectID CTheDocument::FindImageByKey(const QString& key) const
{
    return m_backEnd->FindImageByKey(key);
}

bool CTheDocument::ReplaceImageBitmap(const ObjectID& id, const BitmapPtr& bitmap)
{
    // Replaces the bitmap only as far as the back end does; the facade does not mark the image as
    // retouched. EditImages makes that second call itself.
    return m_backEnd->ReplaceImageBitmap(id, bitmap);
}

ObjectID CTheDocument::PutIndexedImage(int imageType, int number, const ImageImportItem& item, int flags,
                                       const ImageAdjustments& adjustments)
{
    // The second argument is an image number here but a position in AddImage and ReplaceImage. All
    // are plain ints, so a mix-up compiles without a warning.
    return m_backEnd->PutIndexedImage(imageType, number, item, flags, adjustments);
}

ObjectID CTheDocument::AddImage(int imageType, int position, const ImageImportItem& item, int flags,
                                const ImageAdjustments& adjustments)
{
    return m_backEnd->AddImage(imageType, position, item, flags, adjustments);
}

ObjectID CTheDocument::ReplaceImage(int imageType, int position, const ImageImportItem& item, int flags,
                                    const ImageAdjustments& adjustments)
{
    // The image to replace is named by type and position, not by id as in ReplaceImageBitmap. The
    // id to go on with is the returned one.
    return m_backEnd->ReplaceImage(imageType, position, item, flags, adjustments);
}

ObjectID CTheDocument::CopyImageFrom(CTheDocumentImpl* source, const ObjectID& id, int position, bool newKey)
{
    // The source is a back-end object, not another facade, and the id is passed on beside it
    // untouched. The facade does not take ownership of the pointer.
    return m_backEnd->CopyImageFrom(source, id, position, newKey);
}

void CTheDocument::DeleteImages(const ObjectIDList& ids)
{
    // The list goes over in one call rather than through DeleteImage for each id, which leaves the
    // back end free to treat it as one operation.
    m_backEnd->DeleteImages(ids);
}

void CTheDocument::DeleteImage(const ObjectID& id)
{
    m_backEnd->DeleteImage(id);
}

ObjectID CTheDocument::DuplicateImage(const ObjectID& id, bool copyMatch)
{
    // The new image is known by the returned id; the one passed in still names the original.
    return m_backEnd->DuplicateImage(id, copyMatch);
}

bool CTheDocument::IsImageDuplicate(const ObjectID& id) const
{
    return m_backEnd->IsImageDuplicate(id);
}

ObjectIDList CTheDocument::GetAllImages() const
{
    // The base back end builds this list from two GetImages calls, individual images first and
    // group images after them.
    return m_backEnd->GetAllImages();
}

ObjectIDList CTheDocument::GetImages(int imageType) const
{
    return m_backEnd->GetImages(imageType);
}

bool CTheDocument::IsValidImageNumber(int number, int imageType) const
{
    return m_backEnd->IsValidImageNumber(number, imageType);
}

void CTheDocument::SetChromaKeyProfileSource(ChromaKeyProfileSource* source)
{
    // The facade keeps no copy of the pointer, so it has to be set again on a back end that takes
    // the place of this one.
    m_backEnd->SetChromaKeyProfileSource(source);
}

BitmapPtr CTheDocument::GetImageBitmap(const ObjectID& id, int kind)
{
    // The kind is passed on unread, and the call is not const, so it needs a document that may be
    // changed.
    return m_backEnd->GetImageBitmap(id, kind);
}

BitmapPtr CTheDocument::GetCachedBitmap(const ObjectID& id, int kind)
{
    return m_backEnd->GetCachedBitmap(id, kind);
}

HRESULT CTheDocument::CheckImage(const ObjectID& id)
{
    // The HRESULT is returned as it comes and never turned into an exception here, so a caller
    // that ignores it misses the failure.
    return m_backEnd->CheckImage(id);
}

BitmapPtr CTheDocument::GetCorrectedImageBitmap(const ObjectID& id)
{
    // This is the bitmap that EditImages hands to the external editor for images that are not
    // linked to a file.
    return m_backEnd->GetCorrectedImageBitmap(id);
}

BitmapPtr CTheDocument::LoadImageBitmap(const ObjectID& id)
{
    return m_backEnd->LoadImageBitmap(id);
}

int CTheDocument::GetImageType(const ObjectID& id) const
{
    return m_backEnd->GetImageType(id);
}

QSize CTheDocument::GetImageBitmapSize(const ObjectID& id, bool corrected)
{
    // The flag chooses between two sizes of one image, so a size is only comparable with others
    // asked for with the same flag.
    return m_backEnd->GetImageBitmapSize(id, corrected);
}

bool CTheDocument::IsImageEmpty(const ObjectID& id) const
{
    return m_backEnd->IsImageEmpty(id);
}

bool CTheDocument::HasImageAlpha(const ObjectID& id) const
{
    return m_backEnd->HasImageAlpha(id);
}

void CTheDocument::SetImageFile(const ObjectID& id, const QString& file, const QString& maskFile)
{
    m_backEnd->SetImageFile(id, file, maskFile);
}

QStringList CTheDocument::GetImageNames(const ObjectID& id, bool withExtension) const
{
    return m_backEnd->GetImageNames(id, withExtension);
}

ObjectIDList CTheDocument::FindImageByFilename(const QString& name, int imageType) const
{
    // Gives a list in spite of the singular name. Callers have to cope with no match and with
    // several.
    return m_backEnd->FindImageByFilename(name, imageType);
}

int CTheDocument::GetImageNumber(const ObjectID& id) const
{
    return m_backEnd->GetImageNumber(id);
}

ObjectID CTheDocument::GetImageByNumber(int number, int imageType) const
{
    // The image type is needed beside the number; the same pair is checked by IsValidImageNumber,
    // but with no such check made here.
    return m_backEnd->GetImageByNumber(number, imageType);
}

ImageViewList CTheDocument::GetImageViews() const
{
    return m_backEnd->GetImageViews();
}

ObjectID CTheDocument::AddImageView(const QString& code)
{
    // The returned id, not the code, is what renaming and deleting a view expect.
    return m_backEnd->AddImageView(code);
}

void CTheDocument::RenameImageView(const ObjectID& viewId, const QString& code)
{
    m_backEnd->RenameImageView(viewId, code);
}

void CTheDocument::DeleteImageView(const ObjectID& viewId)
{
    m_backEnd->DeleteImageView(viewId);
}

CropScale CTheDocument::GetImageViewCropScale(const ObjectID& id, const ObjectID& viewId) const
{
    // Has the same parameters as GetImageCropScale, so calling one for the other compiles. Both
    // expect the image first and the view second.
    return m_backEnd->GetImageViewCropScale(id, viewId);
}

CropScale CTheDocument::GetImageCropScale(const ObjectID& id, const ObjectID& viewId) const
{
    return m_backEnd->GetImageCropScale(id, viewId);
}

ColorCorrect CTheDocument::GetImageColorCorrection(const ObjectID& id) const
{
    return m_backEnd->GetImageColorCorrection(id);
}

void CTheDocument::GetImageCorrections(const ObjectID& id, ImageAdjustments& corrections) const
{
    // Fills the caller's object instead of returning one. What it holds afterwards is up to the
    // back end, so start from a fresh object.
    m_backEnd->GetImageCorrections(id, corrections);
}

ChromaKey CTheDocument::GetImageChromaKey(const ObjectID& id) const
{
    return m_backEnd->GetImageChromaKey(id);
}

int CTheDocument::GetImageRotation(const ObjectID& id) const
{
    return m_backEnd->GetImageRotation(id);
}

ImageMarks CTheDocument::GetImageMarks(const ObjectID& id) const
{
    return m_backEnd->GetImageMarks(id);
}

void CTheDocument::SetImageCropScale(const ObjectID& id, const CropScale& cropScale, const ObjectID& viewId)
{
    // The view comes last here but second in SetImageViewCropScale.
    m_backEnd->SetImageCropScale(id, cropScale, viewId);
}

void CTheDocument::SetImagesCropScale(const ObjectIDList& ids, double deltaX, double deltaY,
                                      double scaleFactor, const ObjectID& viewId)
{
    // Works with two shifts and a factor, where the single-image version takes a complete
    // CropScale. The three doubles stand side by side, so their order is not checked by the
    // compiler.
    m_backEnd->SetImagesCropScale(ids, deltaX, deltaY, scaleFactor, viewId);
}

void CTheDocument::SetImageViewCropScale(const ObjectID& id, const ObjectID& viewId,
                                         const CropScale& cropScale)
{
    m_backEnd->SetImageViewCropScale(id, viewId, cropScale);
}

void CTheDocument::SetImagesViewCropScale(const ObjectIDList& ids, const ObjectID& viewId, double deltaX,
                                          double deltaY, double scaleFactor)
{
    // The same three numbers as in SetImagesCropScale, but with the view before them instead of
    // after.
    m_backEnd->SetImagesViewCropScale(ids, viewId, deltaX, deltaY, scaleFactor);
}

void CTheDocument::SetImageColorCorrection(const ObjectID& id, const ColorCorrect& correction)
{
    m_backEnd->SetImageColorCorrection(id, correction);
}

void CTheDocument::SetImagesColorCorrection(const ObjectIDList& ids, const ColorCorrect& changes)
{
    // One set of changes serves the whole list; the facade does not read the images' present
    // corrections or combine them with it.
    m_backEnd->SetImagesColorCorrection(ids, changes);
}

void CTheDocument::SetImagesChromaKey(const ObjectIDList& ids, const ChromaKey& chromaKey)
{
    // Passes on the new key only; no entry is added to the facade's chroma key undo history at
    // this point.
    m_backEnd->SetImagesChromaKey(ids, chromaKey);
}

void CTheDocument::SetImageRotation(const ObjectID& id, int change)
{
    // The number goes on without a range check or wrapping, as does the quarterTurns of
    // SetImageOrientation. The two are separate operations.
    m_backEnd->SetImageRotation(id, change);
}

void CTheDocument::SetImagesRotation(const ObjectIDList& ids, int change)
{
    m_backEnd->SetImagesRotation(ids, change);
}

void CTheDocument::SetImageMarks(const ObjectID& id, double head, double feet, double navel)
{
    // Three doubles in the order head, feet, navel; swapping them compiles. They are read back
    // together as one ImageMarks.
    m_backEnd->SetImageMarks(id, head, feet, navel);
}

bool CTheDocument::IsImageOff(const ObjectID& id) const
{
    return m_backEnd->IsImageOff(id);
}

void CTheDocument::SetImageOff(const ObjectID& id, bool off)
{
    // The flag makes this work both ways, as with the tagged and lab states below.
    m_backEnd->SetImageOff(id, off);
}

bool CTheDocument::IsImageTagged(const ObjectID& id) const
{
    return m_backEnd->IsImageTagged(id);
}

void CTheDocument::SetImageTagged(const ObjectID& id, bool tagged)
{
    m_backEnd->SetImageTagged(id, tagged);
}

bool CTheDocument::IsImageInLab(const ObjectID& id) const
{
    return m_backEnd->IsImageInLab(id);
}

void CTheDocument::SetImageInLab(const ObjectID& id, bool inLab)
{
    m_backEnd->SetImageInLab(id, inLab);
}

bool CTheDocument::IsImagePreference0(const ObjectID& id) const
{
    return m_backEnd->IsImagePreference0(id);
}

void CTheDocument::SetImagePreference0(const ObjectID& id)
{
    // The preference setters take no flag, so they cannot be used to take a preference back.
    m_backEnd->SetImagePreference0(id);
}

bool CTheDocument::IsImagePreference1(const ObjectID& id) const
{
    return m_backEnd->IsImagePreference1(id);
}

void CTheDocument::SetImagePreference1(const ObjectID& id)
{
    m_backEnd->SetImagePreference1(id);
}

bool CTheDocument::IsImagePreference2(const ObjectID& id) const
{
    return m_backEnd->IsImagePreference2(id);
}

void CTheDocument::SetImagePreference2(const ObjectID& id)
{
    m_backEnd->SetImagePreference2(id);
}

bool CTheDocument::IsImagePreference3(const ObjectID& id) const
{
    return m_backEnd->IsImagePreference3(id);
}

void CTheDocument::SetImagePreference3(const ObjectID& id)
{
    m_backEnd->SetImagePreference3(id);
}

bool CTheDocument::IsImageLinked(const ObjectID& id) const
{
    // EditImages relies on this answer to choose between sending a file and sending a bitmap.
    return m_backEnd->IsImageLinked(id);
}

QString CTheDocument::GetImageFilename(const ObjectID& id) const
{
    // EditImages shows this name when the path of a linked image comes back empty.
    return m_backEnd->GetImageFilename(id);
}

QString CTheDocument::GetImageFilePath(const ObjectID& id) const
{
    // An empty path is treated by EditImages as a file that cannot be found, which stops the
    // command.
    return m_backEnd->GetImageFilePath(id);
}

bool CTheDocument::RefreshImages(const ObjectID& id)
{
    return m_backEnd->RefreshImages(id);
}

bool CTheDocument::RefreshRenamedImages(const ObjectID& id)
{
    return m_backEnd->RefreshRenamedImages(id);
}

void CTheDocument::SetImageOrientation(const ObjectID& id, int quarterTurns)
{
    m_backEnd->SetImageOrientation(id, quarterTurns);
}

PoseSet CTheDocument::GetPosesOfSubjects() const
{
    return m_backEnd->GetPosesOfSubjects();
}

PoseSet CTheDocument::GetPosesOfFamilies() const
{
    return m_backEnd->GetPosesOfFamilies();
}

PoseSet CTheDocument::GetPosesOfFolders() const
{
    return m_backEnd->GetPosesOfFolders();
}

PoseSet CTheDocument::GetImagePoses(const ObjectID& id) const
{
    // The base back end calls this once per image when it collects or searches the poses of a
    // folder, subject or family, so its cost grows with the number of images.
    return m_backEnd->GetImagePoses(id);
}

bool CTheDocument::SetImagePose(const ObjectID& id, const QString& pose)
{
    // The result tells whether the pose was accepted; DeleteImagePoses gives no such answer.
    return m_backEnd->SetImagePose(id, pose);
}

void CTheDocument::DeleteImagePoses(const ObjectID& id)
{
    m_backEnd->DeleteImagePoses(id);
}

void CTheDocument::SetImagePrimary(const ObjectID& id)
{
    m_backEnd->SetImagePrimary(id);
}

bool CTheDocument::IsImageMaskOn(const ObjectID& id) const
{
    return m_backEnd->IsImageMaskOn(id);
}

void CTheDocument::SetImageMaskOn(const ObjectID& id, bool on)
{
    // The switch and the mask's id are passed by separate calls, and the facade does not keep them
    // in step.
    m_backEnd->SetImageMaskOn(id, on);
}

void CTheDocument::SetImageMask(const ObjectID& id, const ObjectID& maskId)
{
    // Both arguments are ObjectIDs, so the order matters: first the image that gets the mask, then
    // the mask.
    m_backEnd->SetImageMask(id, maskId);
}

ObjectID CTheDocument::GetImageMask(const ObjectID& id) const
{
    return m_backEnd->GetImageMask(id);
}

void CTheDocument::ClearImageMask(const ObjectID& id)
{
    // Removing a mask has its own call, so there is no need to pass an empty id to SetImageMask.
    m_backEnd->ClearImageMask(id);
}

BitmapPtr CTheDocument::GetImageMaskBitmap(const ObjectID& id, bool full)
{
    return m_backEnd->GetImageMaskBitmap(id, full);
}

bool CTheDocument::IsImageBackgroundOn(const ObjectID& id) const
{
    return m_backEnd->IsImageBackgroundOn(id);
}

void CTheDocument::SetImageBackgroundOn(const ObjectID& id, bool on)
{
    m_backEnd->SetImageBackgroundOn(id, on);
}

void CTheDocument::SetImageBackground(const ObjectID& id, const ObjectID& backgroundId)
{
    // As with masks, the image comes first and the background second, and the on switch is a
    // separate call.
    m_backEnd->SetImageBackground(id, backgroundId);
}

ObjectID CTheDocument::GetImageBackground(const ObjectID& id) const
{
    return m_backEnd->GetImageBackground(id);
}

void CTheDocument::ClearImageBackground(const ObjectID& id)
{
    m_backEnd->ClearImageBackground(id);
}

void CTheDocument::MarkImageRetouched(const ObjectID& id)
{
    // Takes no flag, so it can set the mark but not remove it. EditImages calls it after
    // ReplaceImageBitmap.
    m_backEnd->MarkImageRetouched(id);
}

bool CTheDocument::IsImageRetouched(const ObjectID& id) const
{
    return m_backEnd->IsImageRetouched(id);
}

// ---- Image details and image-folder links

DetailsValues CTheDocument::GetImageDetails(const ObjectID& id) const
{
    return m_backEnd->GetImageDetails(id);
}

Variant CTheDocument::GetImageDetail(const ObjectID& id, const QString& fieldKey) const
{
    // Reads one field and returns the value by itself, which spares the caller a copy of the whole
    // record.
    return m_backEnd->GetImageDetail(id, fieldKey);
}

void CTheDocument::SetImageDetails(const ObjectID& id, const DetailsValues& values)
{
    // Hands over a complete record; to change one field without reading the others first, use
    // SetImageDetail.
    m_backEnd->SetImageDetails(id, values);
}

void CTheDocument::SetImageDetail(const ObjectID& id, const QString& fieldKey, const VARIANT& value)
{
    m_backEnd->SetImageDetail(id, fieldKey, value);
}

void CTheDocument::SetImageExtras(const ObjectID& id, const Details& extras)
{
    // Extras travel as Details, a type apart from the DetailsValues of the image's fields, and
    // have their own getter.
    m_backEnd->SetImageExtras(id, extras);
}

Details CTheDocument::GetImageExtras(const ObjectID& id) const
{
    return m_backEnd->GetImageExtras(id);
}

void CTheDocument::SetImageFolder(const ObjectID& id, const ObjectID& folder)
{
    // Image first, folder second, the reverse of SetFolderImage. Both are ObjectIDs, so swapped
    // arguments compile.
    m_backEnd->SetImageFolder(id, folder);
}

bool CTheDocument::HasImageFolder(const ObjectID& id) const
{
    return m_backEnd->HasImageFolder(id);
}

ObjectID CTheDocument::GetImageFolder(const ObjectID& id) const
{
    return m_backEnd->GetImageFolder(id);
}

ObjectIDList CTheDocument::GetFolderLinkedImages(const ObjectID& folder) const
{
    // Not the list behind GetFolderImagePoses and FindFolderImageByPose, which ask GetFolderImages
    // instead.
    return m_backEnd->GetFolderLinkedImages(folder);
}

void CTheDocument::SetFolderImage(const ObjectID& folder, const ObjectID& image)
{
    // Folder first, image second. This link is read back with GetFolderImage, the one of
    // SetImageFolder with GetImageFolder.
    m_backEnd->SetFolderImage(folder, image);
}

bool CTheDocument::HasFolderImage(const ObjectID& folder) const
{
    return m_backEnd->HasFolderImage(folder);
}

ObjectID CTheDocument::GetFolderImage(const ObjectID& folder) const
{
    return m_backEnd->GetFolderImage(folder);
}

bool CTheDocument::IsFolderImage(const ObjectID& id) const
{
    return m_backEnd->IsFolderImage(id);
}

ObjectID CTheDocument::GetFolderForImage(const ObjectID& id) const
{
    // Starts from an image, while GetFolderImage starts from a folder; GetImageFolder also takes
    // an image but is a separate question.
    return m_backEnd->GetFolderForImage(id);
}
