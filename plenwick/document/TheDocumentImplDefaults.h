// A back end that answers every operation only a back end can answer with the fixed result of
// an unsupported operation: false, nothing, an empty id, text or list. Back ends derive from it
// and override what their kind of job keeps; tests derive from it and override what they need.
#pragma once

#include "plenwick/document/TheDocumentImpl.h"

class CTheDocumentImplDefaults : public CTheDocumentImpl
{
public:
    explicit CTheDocumentImplDefaults(CTheDocument* owner) : CTheDocumentImpl(owner) {}

    // ---- File and job settings
    bool NewFile(const QString&, int, const PropertyMap&, bool) override { return {}; }
    bool OpenFile(const QString&, int) override { return {}; }
    bool ReopenFile(int) override { return {}; }
    bool SaveModified() override { return {}; }
    bool IsOpen() const override { return {}; }
    bool IsUntitled() const override { return {}; }
    bool IsReadOnly() const override { return {}; }
    bool IsRemoteFile() const override { return {}; }
    bool IsBusy() const override { return {}; }
    bool IsModified() const override { return {}; }
    QString GetOrMakeFileKey() override { return {}; }
    QString RenewFileKey() override { return {}; }
    QString GetFileKey() const override { return {}; }
    QByteArray GetFileGID() const override { return {}; }
    bool HasIndexedImages(int) const override { return {}; }
    bool IsPrimaryImageFirst() const override { return {}; }
    QString GetPathName() const override { return {}; }
    QString GetTitle() const override { return {}; }
    QString GetFileName() const override { return {}; }

    // ---- Products and offer
    Product GetProduct(const QString&) const override { return {}; }
    ProductList GetProducts() const override { return {}; }
    void SetProducts(const ProductList&) override {}
    Offer GetOffer() const override { return {}; }
    bool SetOffer(const Offer&, int) override { return {}; }

    // ---- Images
    int GetDraftSize(int) const override { return {}; }
    bool GetPrimaryImageFirst() const override { return {}; }
    int GetImageCount(int) const override { return {}; }
    ImageRecord GetImageRecord(const ObjectID&) const override { return {}; }
    QByteArray GetImageGID(const ObjectID&) override { return {}; }
    ObjectID FindImageByGID(const QByteArray&) const override { return {}; }
    QString GetOrMakeImageKey(const ObjectID&) override { return {}; }
    QString RenewImageKey(const ObjectID&) override { return {}; }
    QString GetImageKey(const ObjectID&) const override { return {}; }
    ObjectID FindImageByKey(const QString&) const override { return {}; }
    bool ReplaceImageBitmap(const ObjectID&, const BitmapPtr&) override { return {}; }
    ObjectID PutIndexedImage(int, int, const ImageImportItem&, int, const ImageAdjustments&) override
    {
        return {};
    }
    ObjectID AddImage(int, int, const ImageImportItem&, int, const ImageAdjustments&) override { return {}; }
    ObjectID ReplaceImage(int, int, const ImageImportItem&, int, const ImageAdjustments&) override
    {
        return {};
    }
    ObjectID CopyImageFrom(CTheDocumentImpl*, const ObjectID&, int, bool) override { return {}; }
    void DeleteImages(const ObjectIDList&) override {}
    void DeleteImage(const ObjectID&) override {}
    ObjectID DuplicateImage(const ObjectID&, bool) override { return {}; }
    bool IsImageDuplicate(const ObjectID&) const override { return {}; }
    ObjectIDList GetImages(int) const override { return {}; }
    bool ImageExists(const ObjectID&) const override { return {}; }
    bool IsValidImageNumber(int, int) const override { return {}; }
    BitmapPtr GetImageBitmap(const ObjectID&, int) override { return {}; }
    BitmapPtr GetCachedBitmap(const ObjectID&, int) override { return {}; }
    HRESULT CheckImage(const ObjectID&) override { return S_OK; }
    BitmapPtr GetCorrectedImageBitmap(const ObjectID&) override { return {}; }
    BitmapPtr LoadImageBitmap(const ObjectID&) override { return {}; }
    int GetImageType(const ObjectID&) const override { return {}; }
    QSize GetImageBitmapSize(const ObjectID&, bool) override { return {}; }
    bool IsImageEmpty(const ObjectID&) const override { return {}; }
    bool HasImageAlpha(const ObjectID&) const override { return {}; }
    void SetImageFile(const ObjectID&, const QString&, const QString&) override {}
    QStringList GetImageNames(const ObjectID&, bool) const override { return {}; }
    ObjectIDList FindImageByFilename(const QString&, int) const override { return {}; }
    int GetImageNumber(const ObjectID&) const override { return {}; }
    ObjectID GetImageByNumber(int, int) const override { return {}; }
    ImageViewList GetImageViews() const override { return {}; }
    ObjectID AddImageView(const QString&) override { return {}; }
    void RenameImageView(const ObjectID&, const QString&) override {}
    void DeleteImageView(const ObjectID&) override {}
    CropScale GetImageViewCropScale(const ObjectID&, const ObjectID&) const override { return {}; }
    CropScale GetImageCropScale(const ObjectID&, const ObjectID&) const override { return {}; }
    ColorCorrect GetImageColorCorrection(const ObjectID&) const override { return {}; }
    void GetImageCorrections(const ObjectID&, ImageAdjustments&) const override {}
    ChromaKey GetImageChromaKey(const ObjectID&) const override { return {}; }
    int GetImageRotation(const ObjectID&) const override { return {}; }
    ImageMarks GetImageMarks(const ObjectID&) const override { return {}; }
    void SetImageCropScale(const ObjectID&, const CropScale&, const ObjectID&) override {}
    void SetImagesCropScale(const ObjectIDList&, double, double, double, const ObjectID&) override {}
    void SetImageViewCropScale(const ObjectID&, const ObjectID&, const CropScale&) override {}
    void SetImagesViewCropScale(const ObjectIDList&, const ObjectID&, double, double, double) override {}
    void SetImageColorCorrection(const ObjectID&, const ColorCorrect&) override {}
    void SetImagesColorCorrection(const ObjectIDList&, const ColorCorrect&) override {}
    void SetImageChromaKey(const ObjectID&, const ChromaKey&) override {}
    void SetImagesChromaKey(const ObjectIDList&, const ChromaKey&) override {}
    void SetImageRotation(const ObjectID&, int) override {}
    void SetImagesRotation(const ObjectIDList&, int) override {}
    void SetImageMarks(const ObjectID&, double, double, double) override {}
    bool IsImageOff(const ObjectID&) const override { return {}; }
    void SetImageOff(const ObjectID&, bool) override {}
    bool IsImageTagged(const ObjectID&) const override { return {}; }
    void SetImageTagged(const ObjectID&, bool) override {}
    bool IsImageInLab(const ObjectID&) const override { return {}; }
    void SetImageInLab(const ObjectID&, bool) override {}
    bool IsImagePreference0(const ObjectID&) const override { return {}; }
    void SetImagePreference0(const ObjectID&) override {}
    bool IsImagePreference1(const ObjectID&) const override { return {}; }
    void SetImagePreference1(const ObjectID&) override {}
    bool IsImagePreference2(const ObjectID&) const override { return {}; }
    void SetImagePreference2(const ObjectID&) override {}
    bool IsImagePreference3(const ObjectID&) const override { return {}; }
    void SetImagePreference3(const ObjectID&) override {}
    bool IsImageLinked(const ObjectID&) const override { return {}; }
    QString GetImageFilename(const ObjectID&) const override { return {}; }
    QString GetImageFilePath(const ObjectID&) const override { return {}; }
    bool RefreshImages(const ObjectID&) override { return {}; }
    bool RefreshRenamedImages(const ObjectID&) override { return {}; }
    void SetImageOrientation(const ObjectID&, int) override {}
    PoseSet GetPosesOfSubjects() const override { return {}; }
    PoseSet GetPosesOfFamilies() const override { return {}; }
    PoseSet GetPosesOfFolders() const override { return {}; }
    PoseSet GetImagePoses(const ObjectID&) const override { return {}; }
    bool SetImagePose(const ObjectID&, const QString&) override { return {}; }
    void DeleteImagePoses(const ObjectID&) override {}
    void SetImagePrimary(const ObjectID&) override {}
    bool IsImageMaskOn(const ObjectID&) const override { return {}; }
    void SetImageMaskOn(const ObjectID&, bool) override {}
    void SetImageMask(const ObjectID&, const ObjectID&) override {}
    ObjectID GetImageMask(const ObjectID&) const override { return {}; }
    void ClearImageMask(const ObjectID&) override {}
    BitmapPtr GetImageMaskBitmap(const ObjectID&, bool) override { return {}; }
    bool IsImageBackgroundOn(const ObjectID&) const override { return {}; }
    void SetImageBackgroundOn(const ObjectID&, bool) override {}
    void SetImageBackground(const ObjectID&, const ObjectID&) override {}
    ObjectID GetImageBackground(const ObjectID&) const override { return {}; }
    void ClearImageBackground(const ObjectID&) override {}
    void MarkImageRetouched(const ObjectID&) override {}
    bool IsImageRetouched(const ObjectID&) const override { return {}; }

    // ---- Details setup
    const DetailsSetup& GetDetailsSetup() const override { return m_detailsSetup; }
    void SetFileFields(const DetailsFields&) override {}
    void SetFolderFields(const DetailsFields&) override {}
    void SetSubjectFields(const DetailsFields&) override {}
    void SetFamilyFields(const DetailsFields&) override {}
    void SetImageFields(const DetailsFields&) override {}
    void SetFolderTagSet(const DetailsTags&) override {}
    void SetSubjectTagSet(const DetailsTags&) override {}
    void SetFamilyTagSet(const DetailsTags&) override {}
    void SetImageTagSet(const DetailsTags&) override {}
    bool EditDetailsSetup(QWidget*) override { return {}; }

    // ---- Image details and image-folder links
    DetailsValues GetImageDetails(const ObjectID&) const override { return {}; }
    Variant GetImageDetail(const ObjectID&, const QString&) const override { return {}; }
    void SetImageDetails(const ObjectID&, const DetailsValues&) override {}
    void SetImageDetail(const ObjectID&, const QString&, const VARIANT&) override {}
    void SetImageExtras(const ObjectID&, const Details&) override {}
    Details GetImageExtras(const ObjectID&) const override { return {}; }
    void SetImageFolder(const ObjectID&, const ObjectID&) override {}
    bool HasImageFolder(const ObjectID&) const override { return {}; }
    ObjectID GetImageFolder(const ObjectID&) const override { return {}; }
    ObjectIDList GetFolderLinkedImages(const ObjectID&) const override { return {}; }
    void SetFolderImage(const ObjectID&, const ObjectID&) override {}
    bool HasFolderImage(const ObjectID&) const override { return {}; }
    ObjectID GetFolderImage(const ObjectID&) const override { return {}; }
    bool IsFolderImage(const ObjectID&) const override { return {}; }
    ObjectID GetFolderForImage(const ObjectID&) const override { return {}; }

    // ---- Job details
    DetailsValues GetFileDetails() const override { return {}; }
    void SetFileDetails(const DetailsValues&) override {}
    void SetFileDetail(const QString&, const VARIANT&) override {}
    TextSet GetFileTags() const override { return {}; }
    void SetFileTags(const TextSet&) override {}

    // ---- Folders
    ObjectID AddFolder(const ObjectID&, const QString&, const DetailsValues&) override { return {}; }
    void DeleteFolder(const ObjectID&) override {}
    void MoveFolder(const ObjectID&, const ObjectID&) override {}
    ObjectIDList GetFolders() const override { return {}; }
    bool FolderExists(const ObjectID&) const override { return {}; }
    ObjectIDList GetChildFolders(const ObjectID&) const override { return {}; }
    ObjectID GetParentFolder(const ObjectID&) const override { return {}; }
    ObjectIDList GetRootFolders() const override { return {}; }
    FolderRecord GetFolderRecord(const ObjectID&) const override { return {}; }
    QByteArray GetFolderGID(const ObjectID&) override { return {}; }
    ObjectID FindFolderByGID(const QByteArray&) const override { return {}; }
    QString GetOrMakeFolderKey(const ObjectID&) override { return {}; }
    QString RenewFolderKey(const ObjectID&) override { return {}; }
    QString GetFolderKey(const ObjectID&) const override { return {}; }
    ObjectID FindFolderByKey(const QString&) const override { return {}; }
    QString GetFolderName(const ObjectID&) const override { return {}; }
    DetailsValues GetFolderDetails(const ObjectID&) const override { return {}; }
    Variant GetFolderDetail(const ObjectID&, const QString&) const override { return {}; }
    void RenameFolder(const ObjectID&, const QString&) override {}
    void SetFolderKey(const ObjectID&, const QString&) override {}
    void SetFolderDetails(const ObjectID&, const DetailsValues&) override {}
    void SetFolderDetail(const ObjectID&, const QString&, const VARIANT&) override {}
    TextSet GetFolderTags(const ObjectID&) const override { return {}; }
    void SetFolderTags(const ObjectID&, const TextSet&) override {}
    void SetFolderExcludeOnline(const ObjectID&, int) override {}
    int GetFolderExcludeOnline(const ObjectID&) const override { return {}; }
    bool FolderHasImages(const ObjectID&) const override { return {}; }
    MatchSummary GetFolderMatchSummary(const ObjectID&) const override { return {}; }
    ObjectID GetFolderPrimaryImage(const ObjectID&) const override { return {}; }
    ObjectIDList GetFolderImages(const ObjectID&) const override { return {}; }
    void ClearFolderPrimaryImage(const ObjectID&) override {}

    // ---- Subjects
    ObjectID AddEmptySubject(const ObjectID&, int) override { return {}; }
    ObjectID AddSubject(const ObjectID&, const QString&, const DetailsValues&) override { return {}; }
    void AddSubjectFolder(const ObjectID&, const ObjectID&) override {}
    bool IsSubjectInFolder(const ObjectID&, const ObjectID&) const override { return {}; }
    void RemoveSubjectFolder(const ObjectID&, const ObjectID&) override {}
    ObjectIDList ReadSubjectFolders(const ObjectID&) const override { return {}; }
    void AddSubjectRelationship(const ObjectID&, const ObjectID&) override {}
    void SetSubjectRelationship(const ObjectID&, const ObjectID&, const QString&) override {}
    bool IsSubjectRelatedToFolder(const ObjectID&, const ObjectID&) const override { return {}; }
    QString GetSubjectRelationship(const ObjectID&, const ObjectID&) const override { return {}; }
    void RemoveSubjectRelationship(const ObjectID&, const ObjectID&) override {}
    void RemoveSubjectRelationships(const ObjectID&) override {}
    ObjectIDList ReadSubjectRelationshipFolders(const ObjectID&) const override { return {}; }
    void DeleteSubject(const ObjectID&) override {}
    ObjectIDList GetSubjects() const override { return {}; }
    ObjectIDList GetFolderSubjects(const ObjectID&) const override { return {}; }
    ObjectIDList GetHomeFolderSubjects(const ObjectID&) const override { return {}; }
    ObjectIDList GetFolderRelatedSubjects(const ObjectID&) const override { return {}; }
    ObjectIDList GetSubjectsWithoutHomeFolder() const override { return {}; }
    bool SubjectExists(const ObjectID&) const override { return {}; }
    void SetSubjectFlag(const ObjectID&, int) override {}
    int GetSubjectFlag(const ObjectID&) const override { return {}; }
    SubjectRecord GetSubjectRecord(const ObjectID&) const override { return {}; }
    QByteArray GetSubjectGID(const ObjectID&) override { return {}; }
    ObjectID FindSubjectByGID(const QByteArray&) const override { return {}; }
    QString RenewSubjectKey(const ObjectID&) override { return {}; }
    QString GetSubjectKey(const ObjectID&) const override { return {}; }
    ObjectID FindSubjectByKey(const QString&) const override { return {}; }
    QString GetSubjectLabel(const ObjectID&) const override { return {}; }
    ObjectIDList FindSubjectsByLabel(const QString&) const override { return {}; }
    DetailsValues GetSubjectDetails(const ObjectID&) const override { return {}; }
    Variant GetSubjectDetail(const ObjectID&, const QString&) const override { return {}; }
    void SetSubjectKey(const ObjectID&, const QString&) override {}
    void SetSubjectLabel(const ObjectID&, const QString&) override {}
    void SetSubjectDetails(const ObjectID&, const DetailsValues&) override {}
    void SetSubjectDetail(const ObjectID&, const QString&, const VARIANT&) override {}
    QString GetSubjectNameKey(const ObjectID&) override { return {}; }
    ObjectIDList GetSubjectFolders(const ObjectID&) override { return {}; }
    ObjectIDList GetSubjectRelationshipFolders(const ObjectID&) override { return {}; }
    void SetSubjectHomeFolder(const ObjectID&, const ObjectID&) override {}
    ObjectID GetSubjectHomeFolder(const ObjectID&) const override { return {}; }
    bool SubjectHasImages(const ObjectID&) const override { return {}; }
    MatchSummary GetSubjectMatchSummary(const ObjectID&) const override { return {}; }
    ObjectID GetSubjectPrimaryImage(const ObjectID&) const override { return {}; }
    ObjectIDList GetSubjectImages(const ObjectID&) const override { return {}; }
    void ClearSubjectPrimaryImage(const ObjectID&) override {}
    ObjectIDList FindSubjectsByID(const QString&) override { return {}; }
    ExportSelection CollectExportSubjects(const ObjectIDList&, const ObjectIDList&, const ObjectIDList&,
                                          const ObjectIDList&) const override
    {
        return {};
    }
    HeightSettings GetHeightSettings() const override { return {}; }
    void SetHeightSettings(const HeightSettings&) override {}

    // ---- Families and family sets
    ObjectIDList GetFamilySets() const override { return {}; }
    ObjectID AddFamilySet(const QString&) override { return {}; }
    void DeleteFamilySet(const ObjectID&) override {}
    void RenameFamilySet(const ObjectID&, const QString&) override {}
    QString GetFamilySetName(const ObjectID&) const override { return {}; }
    FamilySetRecord GetFamilySet(const ObjectID&) const override { return {}; }
    QString RenewFamilySetKey(const ObjectID&) override { return {}; }
    QString GetFamilySetKey(const ObjectID&) const override { return {}; }
    ObjectID FindFamilySetByKey(const QString&) const override { return {}; }
    ObjectID AddFamily(const ObjectID&, const ObjectID&, const QString&, const DetailsValues&) override
    {
        return {};
    }
    void DeleteFamily(const ObjectID&) override {}
    void MoveFamilyToSet(const ObjectID&, const ObjectID&) override {}
    void AddFamilyFolder(const ObjectID&, const ObjectID&) override {}
    bool IsFamilyInFolder(const ObjectID&, const ObjectID&) const override { return {}; }
    void RemoveFamilyFolder(const ObjectID&, const ObjectID&) override {}
    ObjectIDList GetFamilyFolders(const ObjectID&) const override { return {}; }
    ObjectIDList GetFamilies() const override { return {}; }
    ObjectIDList GetFamilySetFamilies(const ObjectID&) const override { return {}; }
    ObjectIDList GetFolderFamilies(const ObjectID&) const override { return {}; }
    ObjectIDList GetFamiliesWithoutFolder() const override { return {}; }
    bool FamilyExists(const ObjectID&) const override { return {}; }
    ObjectID GetFamilyFamilySet(const ObjectID&) const override { return {}; }
    FamilyRecord GetFamilyRecord(const ObjectID&) const override { return {}; }
    QByteArray GetFamilyGID(const ObjectID&) override { return {}; }
    ObjectID FindFamilyByGID(const QByteArray&) const override { return {}; }
    QString GetOrMakeFamilyKey(const ObjectID&) override { return {}; }
    QString RenewFamilyKey(const ObjectID&) override { return {}; }
    QString GetFamilyKey(const ObjectID&) const override { return {}; }
    ObjectID FindFamilyByKey(const QString&) const override { return {}; }
    QString GetFamilyLabel(const ObjectID&) const override { return {}; }
    ObjectIDList FindFamiliesByLabel(const QString&) const override { return {}; }
    QString GetFamilyName(const ObjectID&) const override { return {}; }
    DetailsValues GetFamilyDetails(const ObjectID&) const override { return {}; }
    Variant GetFamilyDetail(const ObjectID&, const QString&) const override { return {}; }
    void SetFamilyName(const ObjectID&, const QString&) override {}
    void SetFamilyKey(const ObjectID&, const QString&) override {}
    void SetFamilyLabel(const ObjectID&, const QString&) override {}
    void SetFamilyDetails(const ObjectID&, const DetailsValues&) override {}
    void SetFamilyDetail(const ObjectID&, const QString&, const VARIANT&) override {}
    TextSet GetFamilyTags(const ObjectID&) const override { return {}; }
    void SetFamilyTags(const ObjectID&, const TextSet&) override {}
    ObjectIDList GetFamilyMembers(const ObjectID&) const override { return {}; }
    void AddFamilyMember(const ObjectID&, const ObjectID&) override {}
    void RemoveFamilyMember(const ObjectID&, const ObjectID&) override {}
    FamilyMember GetFamilyMember(const ObjectID&, const ObjectID&) const override { return {}; }
    void SetFamilyMember(const ObjectID&, const ObjectID&, const FamilyMember&) override {}
    ObjectIDList GetSubjectFamilies(const ObjectID&) const override { return {}; }
    ObjectIDList GetSubjectFamiliesInSet(const ObjectID&, const ObjectID&) const override { return {}; }
    void SetFamilyFolder(const ObjectID&, const ObjectID&) override {}
    ObjectID GetFamilyFolder(const ObjectID&) const override { return {}; }
    bool FamilyHasImages(const ObjectID&) const override { return {}; }
    MatchSummary GetFamilyMatchSummary(const ObjectID&) const override { return {}; }
    ObjectID GetFamilyPrimaryImage(const ObjectID&) const override { return {}; }
    ObjectIDList GetFamilyImages(const ObjectID&) const override { return {}; }
    void ClearFamilyPrimaryImage(const ObjectID&) override {}
    ObjectIDList FindFamiliesByID(const QString&) override { return {}; }

    // ---- Graphics
    QString AddGraphic(int, const BitmapPtr&, IUnknown*, int, const BitmapPtr&, const QString&) override
    {
        return {};
    }
    void DeleteGraphic(const QString&) override {}
    QString GetGraphicSource(const QString&) const override { return {}; }
    QString GetGraphicFilePath(const QString&) const override { return {}; }
    QStringList GetGraphics() const override { return {}; }
    QString FindGraphicFile(const QString&) const override { return {}; }

    // ---- Masks
    ObjectID AddMask(const BitmapPtr&, const QString&) override { return {}; }
    BitmapPtr GetMaskBitmap(const ObjectID&, int, bool) override { return {}; }
    void DeleteMask(const ObjectID&) override {}
    QString GetMaskCode(const ObjectID&) const override { return {}; }
    ObjectIDList GetMasks() const override { return {}; }

    // ---- Backgrounds
    ObjectID AddBackgroundData(const QString&, const QString&, const QString&, const QByteArray&) override
    {
        return {};
    }
    ObjectID AddBackground(const BitmapPtr&, const QString&, const QString&) override { return {}; }
    BitmapPtr GetBackgroundBitmap(const ObjectID&, int) override { return {}; }
    BitmapPtr LoadBackgroundBitmap(const ObjectID&) override { return {}; }
    void DeleteBackground(const ObjectID&) override {}
    QString GetBackgroundCode(const ObjectID&) const override { return {}; }
    QString GetBackgroundKey(const ObjectID&) const override { return {}; }
    ObjectIDList GetBackgrounds() const override { return {}; }
    ObjectID FindBackgroundByKey(const QString&) const override { return {}; }
    BackgroundKeyMap GetBackgroundKeys() const override { return {}; }

    // ---- Match table
    bool IsMatchTableLocked() const override { return {}; }
    void LockMatchTable(bool) override {}
    MatchRowList GetMatchRows() const override { return {}; }
    void UnmatchImageNumber(int) override {}
    void MatchImageNumberToFolder(int, const ObjectID&) override {}
    void MatchImageNumberToSubject(int, const ObjectID&) override {}
    void MatchImageNumberToFamily(int, const ObjectID&) override {}
    void MatchImageNumberToMisc(int, const QString&) override {}
    bool MatchRowHasImage(const ObjectID&) const override { return {}; }
    bool IsMatched(const ObjectID&) const override { return {}; }
    bool IsMatchedToFolder(const ObjectID&) const override { return {}; }
    bool IsMatchedToSubject(const ObjectID&) const override { return {}; }
    bool IsMatchedToFamily(const ObjectID&) const override { return {}; }
    bool IsMatchedToMisc(const ObjectID&) const override { return {}; }
    bool IsMatchLocked(const ObjectID&) const override { return {}; }
    bool IsMatchPrimary(const ObjectID&) const override { return {}; }
    int GetMatchImageNumber(const ObjectID&) const override { return {}; }
    ObjectID GetMatchImage(const ObjectID&) const override { return {}; }
    ObjectID GetMatchedFolder(const ObjectID&) const override { return {}; }
    ObjectID GetMatchedSubject(const ObjectID&) const override { return {}; }
    ObjectID GetMatchedFamily(const ObjectID&) const override { return {}; }
    void SetMatchMiscText(const ObjectID&, const QString&) override {}
    QString GetMatchMiscText(const ObjectID&) const override { return {}; }
    void MatchImageToFolder(const ObjectID&, const ObjectID&) override {}
    void MatchImageToSubject(const ObjectID&, const ObjectID&) override {}
    void MatchImageToFamily(const ObjectID&, const ObjectID&) override {}
    void MatchImageToMisc(const ObjectID&, const QString&) override {}
    void ClearMatchImage(const ObjectID&) override {}
    void Unmatch(const ObjectID&) override {}
    void UnmatchAll() override {}
    void SetMatchLocked(const ObjectID&, bool) override {}
    void SetMatchPrimary(const ObjectID&, bool) override {}
    void RemoveAllBlankMatches() override {}
    bool RemoveBlankMatch(const ObjectID&) override { return {}; }
    bool CanMoveMatchesLeft(const ObjectID&) const override { return {}; }
    bool CanSlideMatchesLeft(const ObjectID&) const override { return {}; }
    bool CanMoveMatchesRight(const ObjectID&) const override { return {}; }
    bool CanSlideMatchesRight(const ObjectID&) const override { return {}; }
    void MoveMatchesLeft(const ObjectID&) override {}
    void SlideMatchesLeft(const ObjectID&) override {}
    void MoveMatchesRight(const ObjectID&) override {}
    void SlideMatchesRight(const ObjectID&) override {}
    bool IsImageInMatchTable(const ObjectID&) const override { return {}; }
    ObjectID GetImageMatchRow(const ObjectID&) const override { return {}; }
    bool HasSubjectMatches(const ObjectID&) const override { return {}; }
    ObjectIDList GetSubjectMatches(const ObjectID&) const override { return {}; }
    bool HasFamilyMatches(const ObjectID&) const override { return {}; }
    ObjectIDList GetFamilyMatches(const ObjectID&) const override { return {}; }
    bool HasFolderMatches(const ObjectID&) const override { return {}; }
    ObjectIDList GetFolderMatches(const ObjectID&) const override { return {}; }

    // ---- Lookups, image previews, template folder, properties and stored paths
    void SetTemplateFolder(const QString&) override {}
    const QString* GetTemplateFolderPath() const override { return nullptr; }
    bool EditProperties(QWidget*) override { return {}; }
    void ClearStoredPaths() override {}

    // ---- Aspect ratios
    AspectRatios GetAspectRatios(int) const override { return {}; }
    bool EditAspectRatios(QWidget*) override { return {}; }

    // ---- Colour profile
    int GetColorProfileKind(int) const override { return {}; }
    bool SetColorProfileKind(int, int) override { return {}; }
    bool WriteColorProfile(IStream*, int) override { return {}; }
    bool SetColorProfile(const QString&, int) override { return {}; }
    bool SetColorProfileFromStream(IStream*, int) override { return {}; }

    // ---- Caches, record inserts, stamps, designs and freezing
    void FlushImageCache() override {}
    void FlushGraphicCaches() override {}
    ObjectID InsertImage(CTheDocumentImpl*, int, const ImageRecord&) override { return {}; }
    ObjectID InsertFolder(const FolderRecord&, const ObjectID&) override { return {}; }
    ObjectID InsertSubject(const SubjectRecord&, const ObjectID&) override { return {}; }
    ObjectID InsertFamilySet(const FamilySetRecord&) override { return {}; }
    ObjectID InsertFamily(const FamilyRecord&, const ObjectID&, const ObjectID&) override { return {}; }
    CDesigns* GetDesigns() const override { return nullptr; }

protected:
    DetailsSetup m_detailsSetup; // the job's details setup
};
