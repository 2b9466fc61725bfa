// The images operations of the database back end that are not written yet: each
// throws E_NOTIMPL naming itself.
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

int CTheDocumentSQL::GetDraftSize(int) const
{
    NotYetInDatabase("GetDraftSize");
}

bool CTheDocumentSQL::GetPrimaryImageFirst() const
{
    NotYetInDatabase("GetPrimaryImageFirst");
}

int CTheDocumentSQL::GetImageCount(int) const
{
    NotYetInDatabase("GetImageCount");
}

ImageRecord CTheDocumentSQL::GetImageRecord(const ObjectID&) const
{
    NotYetInDatabase("GetImageRecord");
}

QByteArray CTheDocumentSQL::GetImageGID(const ObjectID&)
{
    NotYetInDatabase("GetImageGID");
}

ObjectID CTheDocumentSQL::FindImageByGID(const QByteArray&) const
{
    NotYetInDatabase("FindImageByGID");
}

QString CTheDocumentSQL::GetOrMakeImageKey(const ObjectID&)
{
    NotYetInDatabase("GetOrMakeImageKey");
}

QString CTheDocumentSQL::RenewImageKey(const ObjectID&)
{
    NotYetInDatabase("RenewImageKey");
}

QString CTheDocumentSQL::GetImageKey(const ObjectID&) const
{
    NotYetInDatabase("GetImageKey");
}

ObjectID CTheDocumentSQL::FindImageByKey(const QString&) const
{
    NotYetInDatabase("FindImageByKey");
}

bool CTheDocumentSQL::ReplaceImageBitmap(const ObjectID&, const BitmapPtr&)
{
    NotYetInDatabase("ReplaceImageBitmap");
}

ObjectID CTheDocumentSQL::PutIndexedImage(int, int, const ImageImportItem&, int, const ImageAdjustments&)
{
    NotYetInDatabase("PutIndexedImage");
}

ObjectID CTheDocumentSQL::AddImage(int, int, const ImageImportItem&, int, const ImageAdjustments&)
{
    NotYetInDatabase("AddImage");
}

ObjectID CTheDocumentSQL::ReplaceImage(int, int, const ImageImportItem&, int, const ImageAdjustments&)
{
    NotYetInDatabase("ReplaceImage");
}

ObjectID CTheDocumentSQL::CopyImageFrom(CTheDocumentImpl*, const ObjectID&, int, bool)
{
    NotYetInDatabase("CopyImageFrom");
}

void CTheDocumentSQL::DeleteImages(const ObjectIDList&)
{
    NotYetInDatabase("DeleteImages");
}

void CTheDocumentSQL::DeleteImage(const ObjectID&)
{
    NotYetInDatabase("DeleteImage");
}

ObjectID CTheDocumentSQL::DuplicateImage(const ObjectID&, bool)
{
    NotYetInDatabase("DuplicateImage");
}

bool CTheDocumentSQL::IsImageDuplicate(const ObjectID&) const
{
    NotYetInDatabase("IsImageDuplicate");
}

ObjectIDList CTheDocumentSQL::GetImages(int) const
{
    NotYetInDatabase("GetImages");
}

bool CTheDocumentSQL::ImageExists(const ObjectID&) const
{
    NotYetInDatabase("ImageExists");
}

bool CTheDocumentSQL::IsValidImageNumber(int, int) const
{
    NotYetInDatabase("IsValidImageNumber");
}

BitmapPtr CTheDocumentSQL::GetImageBitmap(const ObjectID&, int)
{
    NotYetInDatabase("GetImageBitmap");
}

BitmapPtr CTheDocumentSQL::GetCachedBitmap(const ObjectID&, int)
{
    NotYetInDatabase("GetCachedBitmap");
}

HRESULT CTheDocumentSQL::CheckImage(const ObjectID&)
{
    NotYetInDatabase("CheckImage");
}

BitmapPtr CTheDocumentSQL::GetCorrectedImageBitmap(const ObjectID&)
{
    NotYetInDatabase("GetCorrectedImageBitmap");
}

BitmapPtr CTheDocumentSQL::LoadImageBitmap(const ObjectID&)
{
    NotYetInDatabase("LoadImageBitmap");
}

int CTheDocumentSQL::GetImageType(const ObjectID&) const
{
    NotYetInDatabase("GetImageType");
}

QSize CTheDocumentSQL::GetImageBitmapSize(const ObjectID&, bool)
{
    NotYetInDatabase("GetImageBitmapSize");
}

bool CTheDocumentSQL::IsImageEmpty(const ObjectID&) const
{
    NotYetInDatabase("IsImageEmpty");
}

bool CTheDocumentSQL::HasImageAlpha(const ObjectID&) const
{
    NotYetInDatabase("HasImageAlpha");
}

void CTheDocumentSQL::SetImageFile(const ObjectID&, const QString&, const QString&)
{
    NotYetInDatabase("SetImageFile");
}

QStringList CTheDocumentSQL::GetImageNames(const ObjectID&, bool) const
{
    NotYetInDatabase("GetImageNames");
}

ObjectIDList CTheDocumentSQL::FindImageByFilename(const QString&, int) const
{
    NotYetInDatabase("FindImageByFilename");
}

int CTheDocumentSQL::GetImageNumber(const ObjectID&) const
{
    NotYetInDatabase("GetImageNumber");
}

ObjectID CTheDocumentSQL::GetImageByNumber(int, int) const
{
    NotYetInDatabase("GetImageByNumber");
}

ImageViewList CTheDocumentSQL::GetImageViews() const
{
    NotYetInDatabase("GetImageViews");
}

ObjectID CTheDocumentSQL::AddImageView(const QString&)
{
    NotYetInDatabase("AddImageView");
}

void CTheDocumentSQL::RenameImageView(const ObjectID&, const QString&)
{
    NotYetInDatabase("RenameImageView");
}

void CTheDocumentSQL::DeleteImageView(const ObjectID&)
{
    NotYetInDatabase("DeleteImageView");
}

CropScale CTheDocumentSQL::GetImageViewCropScale(const ObjectID&, const ObjectID&) const
{
    NotYetInDatabase("GetImageViewCropScale");
}

CropScale CTheDocumentSQL::GetImageCropScale(const ObjectID&, const ObjectID&) const
{
    NotYetInDatabase("GetImageCropScale");
}

ColorCorrect CTheDocumentSQL::GetImageColorCorrection(const ObjectID&) const
{
    NotYetInDatabase("GetImageColorCorrection");
}

void CTheDocumentSQL::GetImageCorrections(const ObjectID&, ImageAdjustments&) const
{
    NotYetInDatabase("GetImageCorrections");
}

ChromaKey CTheDocumentSQL::GetImageChromaKey(const ObjectID&) const
{
    NotYetInDatabase("GetImageChromaKey");
}

int CTheDocumentSQL::GetImageRotation(const ObjectID&) const
{
    NotYetInDatabase("GetImageRotation");
}

ImageMarks CTheDocumentSQL::GetImageMarks(const ObjectID&) const
{
    NotYetInDatabase("GetImageMarks");
}

void CTheDocumentSQL::SetImageCropScale(const ObjectID&, const CropScale&, const ObjectID&)
{
    NotYetInDatabase("SetImageCropScale");
}

void CTheDocumentSQL::SetImagesCropScale(const ObjectIDList&, double, double, double, const ObjectID&)
{
    NotYetInDatabase("SetImagesCropScale");
}

void CTheDocumentSQL::SetImageViewCropScale(const ObjectID&, const ObjectID&, const CropScale&)
{
    NotYetInDatabase("SetImageViewCropScale");
}

void CTheDocumentSQL::SetImagesViewCropScale(const ObjectIDList&, const ObjectID&, double, double, double)
{
    NotYetInDatabase("SetImagesViewCropScale");
}

void CTheDocumentSQL::SetImageColorCorrection(const ObjectID&, const ColorCorrect&)
{
    NotYetInDatabase("SetImageColorCorrection");
}

void CTheDocumentSQL::SetImagesColorCorrection(const ObjectIDList&, const ColorCorrect&)
{
    NotYetInDatabase("SetImagesColorCorrection");
}

void CTheDocumentSQL::SetImageChromaKey(const ObjectID&, const ChromaKey&)
{
    NotYetInDatabase("SetImageChromaKey");
}

void CTheDocumentSQL::SetImagesChromaKey(const ObjectIDList&, const ChromaKey&)
{
    NotYetInDatabase("SetImagesChromaKey");
}

void CTheDocumentSQL::SetImageRotation(const ObjectID&, int)
{
    NotYetInDatabase("SetImageRotation");
}

void CTheDocumentSQL::SetImagesRotation(const ObjectIDList&, int)
{
    NotYetInDatabase("SetImagesRotation");
}

void CTheDocumentSQL::SetImageMarks(const ObjectID&, double, double, double)
{
    NotYetInDatabase("SetImageMarks");
}

bool CTheDocumentSQL::IsImageOff(const ObjectID&) const
{
    NotYetInDatabase("IsImageOff");
}

void CTheDocumentSQL::SetImageOff(const ObjectID&, bool)
{
    NotYetInDatabase("SetImageOff");
}

bool CTheDocumentSQL::IsImageTagged(const ObjectID&) const
{
    NotYetInDatabase("IsImageTagged");
}

void CTheDocumentSQL::SetImageTagged(const ObjectID&, bool)
{
    NotYetInDatabase("SetImageTagged");
}

bool CTheDocumentSQL::IsImageInLab(const ObjectID&) const
{
    NotYetInDatabase("IsImageInLab");
}

void CTheDocumentSQL::SetImageInLab(const ObjectID&, bool)
{
    NotYetInDatabase("SetImageInLab");
}

bool CTheDocumentSQL::IsImagePreference0(const ObjectID&) const
{
    NotYetInDatabase("IsImagePreference0");
}

void CTheDocumentSQL::SetImagePreference0(const ObjectID&)
{
    NotYetInDatabase("SetImagePreference0");
}

bool CTheDocumentSQL::IsImagePreference1(const ObjectID&) const
{
    NotYetInDatabase("IsImagePreference1");
}

void CTheDocumentSQL::SetImagePreference1(const ObjectID&)
{
    NotYetInDatabase("SetImagePreference1");
}

bool CTheDocumentSQL::IsImagePreference2(const ObjectID&) const
{
    NotYetInDatabase("IsImagePreference2");
}

void CTheDocumentSQL::SetImagePreference2(const ObjectID&)
{
    NotYetInDatabase("SetImagePreference2");
}

bool CTheDocumentSQL::IsImagePreference3(const ObjectID&) const
{
    NotYetInDatabase("IsImagePreference3");
}

void CTheDocumentSQL::SetImagePreference3(const ObjectID&)
{
    NotYetInDatabase("SetImagePreference3");
}

bool CTheDocumentSQL::IsImageLinked(const ObjectID&) const
{
    NotYetInDatabase("IsImageLinked");
}

QString CTheDocumentSQL::GetImageFilename(const ObjectID&) const
{
    NotYetInDatabase("GetImageFilename");
}

QString CTheDocumentSQL::GetImageFilePath(const ObjectID&) const
{
    NotYetInDatabase("GetImageFilePath");
}

bool CTheDocumentSQL::RefreshImages(const ObjectID&)
{
    NotYetInDatabase("RefreshImages");
}

bool CTheDocumentSQL::RefreshRenamedImages(const ObjectID&)
{
    NotYetInDatabase("RefreshRenamedImages");
}

void CTheDocumentSQL::SetImageOrientation(const ObjectID&, int)
{
    NotYetInDatabase("SetImageOrientation");
}

PoseSet CTheDocumentSQL::GetPosesOfSubjects() const
{
    NotYetInDatabase("GetPosesOfSubjects");
}

PoseSet CTheDocumentSQL::GetPosesOfFamilies() const
{
    NotYetInDatabase("GetPosesOfFamilies");
}

PoseSet CTheDocumentSQL::GetPosesOfFolders() const
{
    NotYetInDatabase("GetPosesOfFolders");
}

PoseSet CTheDocumentSQL::GetImagePoses(const ObjectID&) const
{
    NotYetInDatabase("GetImagePoses");
}

bool CTheDocumentSQL::SetImagePose(const ObjectID&, const QString&)
{
    NotYetInDatabase("SetImagePose");
}

void CTheDocumentSQL::DeleteImagePoses(const ObjectID&)
{
    NotYetInDatabase("DeleteImagePoses");
}

void CTheDocumentSQL::SetImagePrimary(const ObjectID&)
{
    NotYetInDatabase("SetImagePrimary");
}

bool CTheDocumentSQL::IsImageMaskOn(const ObjectID&) const
{
    NotYetInDatabase("IsImageMaskOn");
}

void CTheDocumentSQL::SetImageMaskOn(const ObjectID&, bool)
{
    NotYetInDatabase("SetImageMaskOn");
}

void CTheDocumentSQL::SetImageMask(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("SetImageMask");
}

ObjectID CTheDocumentSQL::GetImageMask(const ObjectID&) const
{
    NotYetInDatabase("GetImageMask");
}

void CTheDocumentSQL::ClearImageMask(const ObjectID&)
{
    NotYetInDatabase("ClearImageMask");
}

BitmapPtr CTheDocumentSQL::GetImageMaskBitmap(const ObjectID&, bool)
{
    NotYetInDatabase("GetImageMaskBitmap");
}

bool CTheDocumentSQL::IsImageBackgroundOn(const ObjectID&) const
{
    NotYetInDatabase("IsImageBackgroundOn");
}

void CTheDocumentSQL::SetImageBackgroundOn(const ObjectID&, bool)
{
    NotYetInDatabase("SetImageBackgroundOn");
}

void CTheDocumentSQL::SetImageBackground(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("SetImageBackground");
}

ObjectID CTheDocumentSQL::GetImageBackground(const ObjectID&) const
{
    NotYetInDatabase("GetImageBackground");
}

void CTheDocumentSQL::ClearImageBackground(const ObjectID&)
{
    NotYetInDatabase("ClearImageBackground");
}

void CTheDocumentSQL::MarkImageRetouched(const ObjectID&)
{
    NotYetInDatabase("MarkImageRetouched");
}

bool CTheDocumentSQL::IsImageRetouched(const ObjectID&) const
{
    NotYetInDatabase("IsImageRetouched");
}

DetailsValues CTheDocumentSQL::GetImageDetails(const ObjectID&) const
{
    NotYetInDatabase("GetImageDetails");
}

Variant CTheDocumentSQL::GetImageDetail(const ObjectID&, const QString&) const
{
    NotYetInDatabase("GetImageDetail");
}

void CTheDocumentSQL::SetImageDetails(const ObjectID&, const DetailsValues&)
{
    NotYetInDatabase("SetImageDetails");
}

void CTheDocumentSQL::SetImageDetail(const ObjectID&, const QString&, const VARIANT&)
{
    NotYetInDatabase("SetImageDetail");
}

void CTheDocumentSQL::SetImageExtras(const ObjectID&, const Details&)
{
    NotYetInDatabase("SetImageExtras");
}

Details CTheDocumentSQL::GetImageExtras(const ObjectID&) const
{
    NotYetInDatabase("GetImageExtras");
}

void CTheDocumentSQL::SetImageFolder(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("SetImageFolder");
}

bool CTheDocumentSQL::HasImageFolder(const ObjectID&) const
{
    NotYetInDatabase("HasImageFolder");
}

ObjectID CTheDocumentSQL::GetImageFolder(const ObjectID&) const
{
    NotYetInDatabase("GetImageFolder");
}

ObjectIDList CTheDocumentSQL::GetFolderLinkedImages(const ObjectID&) const
{
    NotYetInDatabase("GetFolderLinkedImages");
}

void CTheDocumentSQL::SetFolderImage(const ObjectID&, const ObjectID&)
{
    NotYetInDatabase("SetFolderImage");
}

bool CTheDocumentSQL::HasFolderImage(const ObjectID&) const
{
    NotYetInDatabase("HasFolderImage");
}

ObjectID CTheDocumentSQL::GetFolderImage(const ObjectID&) const
{
    NotYetInDatabase("GetFolderImage");
}

bool CTheDocumentSQL::IsFolderImage(const ObjectID&) const
{
    NotYetInDatabase("IsFolderImage");
}

ObjectID CTheDocumentSQL::GetFolderForImage(const ObjectID&) const
{
    NotYetInDatabase("GetFolderForImage");
}

ObjectID CTheDocumentSQL::InsertImage(CTheDocumentImpl*, int, const ImageRecord&)
{
    NotYetInDatabase("InsertImage");
}
