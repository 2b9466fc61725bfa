// CTheDocumentImpl: the abstract back end of the job document, every operation in slot order.
#pragma once

#include "plenwick/document/AspectRatios.h"
#include "plenwick/document/DetailsSetup.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/FileStamp.h"
#include "shared/design/GraphicsCache.h"
#include "shared/imaging/ChromaKey.h"
#include "shared/imaging/ColorCorrect.h"
#include "shared/imaging/CropScale.h"

#include <QObject>
#include <QSize>

class CTheDocument;
class Event;
class ImageAdjustments;
class QWidget;

/// The back end of a job: the job-file back end and the database back end implement it.
/// Operations that only a back end can answer are pure; the others answer as this base does
/// (false, nothing, an empty text, -1) unless a back end overrides them. Main thread only.
class CTheDocumentImpl : public QObject
{
    Q_OBJECT

public:
    /// `owner` is the facade that fires this back end's events; it is not owned (may be null).
    explicit CTheDocumentImpl(CTheDocument* owner);
    ~CTheDocumentImpl() override;

    CTheDocument* GetOwner() const { return m_owner; }
    int GetFreezeCount() const { return m_freezeCount; }

    /// The job's own info-source answer (source "" or "*", "file", or none; Part of the info
    /// sources): date and time, file names, then the job's detail fields, then graphics.
    bool GetInfoValue(const QString* source, const QString& name, int flags, VARIANT& result, int mode);
    /// The field lookup in one object's details: roles, names, display texts, graphics.
    bool GetDetailInfoValue(const QString& name, int flags, const DetailsFields& fields,
                            const DetailsValues& values, VARIANT& result, int mode);
    /// The profile's chroma key for an image when a profile source is set, else the default.
    ChromaKey GetProfileChromaKey(const ObjectID& imageId) const;

signals:
    void fileClosing();
    void fileClosed();
    void icmChanged();

public:
    // ---- Info values of the job
    virtual bool GetGeneralInfoValue(const QString& name, VARIANT& result, int mode) const;
    virtual bool GetFileInfoValue(const QString& name, VARIANT& result, int mode) const;

    // ---- File and job settings
    virtual bool NewFile(const QString& path, int flags, const PropertyMap& properties,
                         bool resetDesigns) = 0;
    virtual bool OpenFile(const QString& path, int flags) = 0;
    virtual bool ReopenFile(int flags) = 0;
    virtual bool Save();
    virtual bool SaveAs();
    virtual bool Close();
    virtual bool CloseAndCompact();
    virtual bool RemoveFile();
    virtual bool CopyFileTo(const QString& path);
    virtual void SetFileActive(bool active);
    virtual void RefreshFile();
    virtual bool SaveModified() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsUntitled() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual bool IsRemoteFile() const = 0;
    virtual bool IsBusy() const = 0;
    virtual bool IsModified() const = 0;
    virtual QString GetOrMakeFileKey() = 0;
    virtual QString RenewFileKey() = 0;
    virtual QString GetFileKey() const = 0;
    virtual QByteArray GetFileGID() const = 0;
    virtual bool HasIndexedImages(int imageType) const = 0;
    virtual bool IsPrimaryImageFirst() const = 0;
    virtual QString GetPathName() const = 0;
    virtual QString GetTitle() const = 0;
    virtual QString GetFileName() const = 0;
    virtual bool IsDatabaseBackEnd() const;
    virtual bool HasBackEnd() const;

    // ---- Products and offer
    virtual Product GetProduct(const QString& key) const = 0;
    virtual ProductList GetProducts() const = 0;
    virtual void SetProducts(const ProductList& products) = 0;
    virtual Offer GetOffer() const = 0;
    virtual bool SetOffer(const Offer& offer, int databaseArgument) = 0;

    // ---- Images
    virtual int GetDraftSize(int imageType) const = 0;
    virtual bool GetPrimaryImageFirst() const = 0;
    virtual int GetImageCount(int imageType) const = 0;
    virtual ImageRecord GetImageRecord(const ObjectID& id) const = 0;
    virtual QByteArray GetImageGID(const ObjectID& id) = 0;
    virtual ObjectID FindImageByGID(const QByteArray& gid) const = 0;
    virtual QString GetOrMakeImageKey(const ObjectID& id) = 0;
    virtual QString RenewImageKey(const ObjectID& id) = 0;
    virtual QString GetImageKey(const ObjectID& id) const = 0;
    virtual ObjectID FindImageByKey(const QString& key) const = 0;
    virtual bool ReplaceImageBitmap(const ObjectID& id, const BitmapPtr& bitmap) = 0;
    virtual ObjectID PutIndexedImage(int imageType, int number, const ImageImportItem& item, int flags,
                                     const ImageAdjustments& adjustments) = 0;
    virtual ObjectID AddImage(int imageType, int position, const ImageImportItem& item, int flags,
                              const ImageAdjustments& adjustments) = 0;
    virtual ObjectID ReplaceImage(int imageType, int position, const ImageImportItem& item, int flags,
                                  const ImageAdjustments& adjustments) = 0;
    virtual ObjectID CopyImageFrom(CTheDocumentImpl* source, const ObjectID& id, int position,
                                   bool newKey) = 0;
    virtual void DeleteImages(const ObjectIDList& ids) = 0;
    virtual void DeleteImage(const ObjectID& id) = 0;
    virtual ObjectID DuplicateImage(const ObjectID& id, bool copyMatch) = 0;
    virtual bool IsImageDuplicate(const ObjectID& id) const = 0;
    virtual ObjectIDList GetAllImages() const;
    virtual ObjectIDList GetImages(int imageType) const = 0;
    virtual bool ImageExists(const ObjectID& id) const = 0;
    virtual bool IsValidImageNumber(int number, int imageType) const = 0;
    virtual void SetChromaKeyProfileSource(ChromaKeyProfileSource* source);
    virtual BitmapPtr GetImageBitmap(const ObjectID& id, int kind) = 0;
    virtual BitmapPtr GetCachedBitmap(const ObjectID& id, int kind) = 0;
    virtual HRESULT CheckImage(const ObjectID& id) = 0;
    virtual BitmapPtr GetCorrectedImageBitmap(const ObjectID& id) = 0;
    virtual BitmapPtr LoadImageBitmap(const ObjectID& id) = 0;
    virtual int GetImageType(const ObjectID& id) const = 0;
    virtual QSize GetImageBitmapSize(const ObjectID& id, bool corrected) = 0;
    virtual bool IsImageEmpty(const ObjectID& id) const = 0;
    virtual bool HasImageAlpha(const ObjectID& id) const = 0;
    virtual void SetImageFile(const ObjectID& id, const QString& file, const QString& maskFile) = 0;
    virtual QStringList GetImageNames(const ObjectID& id, bool withExtension) const = 0;
    virtual ObjectIDList FindImageByFilename(const QString& name, int imageType) const = 0;
    virtual int GetImageNumber(const ObjectID& id) const = 0;
    virtual ObjectID GetImageByNumber(int number, int imageType) const = 0;
    virtual ImageViewList GetImageViews() const = 0;
    virtual ObjectID AddImageView(const QString& code) = 0;
    virtual void RenameImageView(const ObjectID& viewId, const QString& code) = 0;
    virtual void DeleteImageView(const ObjectID& viewId) = 0;
    virtual CropScale GetImageViewCropScale(const ObjectID& id, const ObjectID& viewId) const = 0;
    virtual CropScale GetImageCropScale(const ObjectID& id, const ObjectID& viewId) const = 0;
    virtual ColorCorrect GetImageColorCorrection(const ObjectID& id) const = 0;
    virtual void GetImageCorrections(const ObjectID& id, ImageAdjustments& corrections) const = 0;
    virtual ChromaKey GetImageChromaKey(const ObjectID& id) const = 0;
    virtual int GetImageRotation(const ObjectID& id) const = 0;
    virtual ImageMarks GetImageMarks(const ObjectID& id) const = 0;
    virtual void SetImageCropScale(const ObjectID& id, const CropScale& cropScale,
                                   const ObjectID& viewId) = 0;
    virtual void SetImagesCropScale(const ObjectIDList& ids, double deltaX, double deltaY, double scaleFactor,
                                    const ObjectID& viewId) = 0;
    virtual void SetImageViewCropScale(const ObjectID& id, const ObjectID& viewId,
                                       const CropScale& cropScale) = 0;
    virtual void SetImagesViewCropScale(const ObjectIDList& ids, const ObjectID& viewId, double deltaX,
                                        double deltaY, double scaleFactor) = 0;
    virtual void SetImageColorCorrection(const ObjectID& id, const ColorCorrect& correction) = 0;
    virtual void SetImagesColorCorrection(const ObjectIDList& ids, const ColorCorrect& changes) = 0;
    virtual void SetImageChromaKey(const ObjectID& id, const ChromaKey& chromaKey) = 0;
    virtual void SetImagesChromaKey(const ObjectIDList& ids, const ChromaKey& chromaKey) = 0;
    virtual void SetImageRotation(const ObjectID& id, int change) = 0;
    virtual void SetImagesRotation(const ObjectIDList& ids, int change) = 0;
    virtual void SetImageMarks(const ObjectID& id, double head, double feet, double navel) = 0;
    virtual bool IsImageOff(const ObjectID& id) const = 0;
    virtual void SetImageOff(const ObjectID& id, bool off) = 0;
    virtual bool IsImageTagged(const ObjectID& id) const = 0;
    virtual void SetImageTagged(const ObjectID& id, bool tagged) = 0;
    virtual bool IsImageInLab(const ObjectID& id) const = 0;
    virtual void SetImageInLab(const ObjectID& id, bool inLab) = 0;
    virtual bool IsImagePreference0(const ObjectID& id) const = 0;
    virtual void SetImagePreference0(const ObjectID& id) = 0;
    virtual bool IsImagePreference1(const ObjectID& id) const = 0;
    virtual void SetImagePreference1(const ObjectID& id) = 0;
    virtual bool IsImagePreference2(const ObjectID& id) const = 0;
    virtual void SetImagePreference2(const ObjectID& id) = 0;
    virtual bool IsImagePreference3(const ObjectID& id) const = 0;
    virtual void SetImagePreference3(const ObjectID& id) = 0;
    virtual bool IsImageLinked(const ObjectID& id) const = 0;
    virtual QString GetImageFilename(const ObjectID& id) const = 0;
    virtual QString GetImageFilePath(const ObjectID& id) const = 0;
    virtual bool RefreshImages(const ObjectID& id) = 0;
    virtual bool RefreshRenamedImages(const ObjectID& id) = 0;
    virtual void SetImageOrientation(const ObjectID& id, int quarterTurns) = 0;
    virtual PoseSet GetPosesOfSubjects() const = 0;
    virtual PoseSet GetPosesOfFamilies() const = 0;
    virtual PoseSet GetPosesOfFolders() const = 0;
    virtual PoseSet GetImagePoses(const ObjectID& id) const = 0;
    virtual bool SetImagePose(const ObjectID& id, const QString& pose) = 0;
    virtual void DeleteImagePoses(const ObjectID& id) = 0;
    virtual void SetImagePrimary(const ObjectID& id) = 0;
    virtual bool IsImageMaskOn(const ObjectID& id) const = 0;
    virtual void SetImageMaskOn(const ObjectID& id, bool on) = 0;
    virtual void SetImageMask(const ObjectID& id, const ObjectID& maskId) = 0;
    virtual ObjectID GetImageMask(const ObjectID& id) const = 0;
    virtual void ClearImageMask(const ObjectID& id) = 0;
    virtual BitmapPtr GetImageMaskBitmap(const ObjectID& id, bool full) = 0;
    virtual bool IsImageBackgroundOn(const ObjectID& id) const = 0;
    virtual void SetImageBackgroundOn(const ObjectID& id, bool on) = 0;
    virtual void SetImageBackground(const ObjectID& id, const ObjectID& backgroundId) = 0;
    virtual ObjectID GetImageBackground(const ObjectID& id) const = 0;
    virtual void ClearImageBackground(const ObjectID& id) = 0;
    virtual void MarkImageRetouched(const ObjectID& id) = 0;
    virtual bool IsImageRetouched(const ObjectID& id) const = 0;

    // ---- Details setup
    virtual const DetailsSetup& GetDetailsSetup() const = 0;
    virtual void SetFileFields(const DetailsFields& fields) = 0;
    virtual void SetFolderFields(const DetailsFields& fields) = 0;
    virtual void SetSubjectFields(const DetailsFields& fields) = 0;
    virtual void SetFamilyFields(const DetailsFields& fields) = 0;
    virtual void SetImageFields(const DetailsFields& fields) = 0;
    virtual void SetFolderTagSet(const DetailsTags& tags) = 0;
    virtual void SetSubjectTagSet(const DetailsTags& tags) = 0;
    virtual void SetFamilyTagSet(const DetailsTags& tags) = 0;
    virtual void SetImageTagSet(const DetailsTags& tags) = 0;
    virtual bool EditDetailsSetup(QWidget* parent) = 0;

    // ---- Image details and image-folder links
    virtual DetailsValues GetImageDetails(const ObjectID& id) const = 0;
    /// Values are keyed by field key, as for every other kind of object (not by field name).
    virtual Variant GetImageDetail(const ObjectID& id, const QString& fieldKey) const = 0;
    virtual void SetImageDetails(const ObjectID& id, const DetailsValues& values) = 0;
    /// Stores one value under the field key.
    virtual void SetImageDetail(const ObjectID& id, const QString& fieldKey, const VARIANT& value) = 0;
    virtual void SetImageExtras(const ObjectID& id, const Details& extras) = 0;
    virtual Details GetImageExtras(const ObjectID& id) const = 0;
    virtual void SetImageFolder(const ObjectID& id, const ObjectID& folder) = 0;
    virtual bool HasImageFolder(const ObjectID& id) const = 0;
    virtual ObjectID GetImageFolder(const ObjectID& id) const = 0;
    virtual ObjectIDList GetFolderLinkedImages(const ObjectID& folder) const = 0;
    virtual void SetFolderImage(const ObjectID& folder, const ObjectID& image) = 0;
    virtual bool HasFolderImage(const ObjectID& folder) const = 0;
    virtual ObjectID GetFolderImage(const ObjectID& folder) const = 0;
    virtual bool IsFolderImage(const ObjectID& id) const = 0;
    virtual ObjectID GetFolderForImage(const ObjectID& id) const = 0;

    // ---- Job details
    virtual DetailsValues GetFileDetails() const = 0;
    virtual void SetFileDetails(const DetailsValues& values) = 0;
    virtual void SetFileDetail(const QString& fieldKey, const VARIANT& value) = 0;
    virtual TextSet GetFileTags() const = 0;
    virtual void SetFileTags(const TextSet& tags) = 0;

    // ---- Folders
    virtual ObjectID AddFolder(const ObjectID& parent, const QString& name, const DetailsValues& values) = 0;
    virtual void DeleteFolder(const ObjectID& folder) = 0;
    virtual void MoveFolder(const ObjectID& folder, const ObjectID& newParent) = 0;
    virtual bool FolderCheck(const ObjectID& folder);
    virtual bool CanMoveFolder(const ObjectID& folder, const ObjectID& newParent) const;
    virtual ObjectIDList GetFolders() const = 0;
    virtual bool FolderExists(const ObjectID& folder) const = 0;
    virtual ObjectIDList GetChildFolders(const ObjectID& folder) const = 0;
    virtual ObjectID GetParentFolder(const ObjectID& folder) const = 0;
    virtual ObjectIDList GetRootFolders() const = 0;
    virtual FolderRecord GetFolderRecord(const ObjectID& folder) const = 0;
    virtual QByteArray GetFolderGID(const ObjectID& folder) = 0;
    virtual ObjectID FindFolderByGID(const QByteArray& gid) const = 0;
    virtual QString GetOrMakeFolderKey(const ObjectID& folder) = 0;
    virtual QString RenewFolderKey(const ObjectID& folder) = 0;
    virtual QString GetFolderKey(const ObjectID& folder) const = 0;
    virtual ObjectID FindFolderByKey(const QString& key) const = 0;
    virtual QString GetFolderName(const ObjectID& folder) const = 0;
    virtual DetailsValues GetFolderDetails(const ObjectID& folder) const = 0;
    virtual Variant GetFolderDetail(const ObjectID& folder, const QString& fieldKey) const = 0;
    virtual void RenameFolder(const ObjectID& folder, const QString& name) = 0;
    virtual void SetFolderKey(const ObjectID& folder, const QString& key) = 0;
    virtual void SetFolderDetails(const ObjectID& folder, const DetailsValues& values) = 0;
    virtual void SetFolderDetail(const ObjectID& folder, const QString& fieldKey, const VARIANT& value) = 0;
    virtual TextSet GetFolderTags(const ObjectID& folder) const = 0;
    virtual void SetFolderTags(const ObjectID& folder, const TextSet& tags) = 0;
    virtual void SetFolderExcludeOnline(const ObjectID& folder, int mask) = 0;
    virtual int GetFolderExcludeOnline(const ObjectID& folder) const = 0;
    virtual bool FolderHasImages(const ObjectID& folder) const = 0;
    virtual MatchSummary GetFolderMatchSummary(const ObjectID& folder) const = 0;
    virtual ObjectID GetFolderPrimaryImage(const ObjectID& folder) const = 0;
    virtual ObjectIDList GetFolderImages(const ObjectID& folder) const = 0;
    virtual void ClearFolderPrimaryImage(const ObjectID& folder) = 0;
    virtual PoseSet GetFolderImagePoses(const ObjectID& folder) const;
    virtual ObjectID FindFolderImageByPose(const ObjectID& folder, const QString& pose) const;

    // ---- Subjects
    virtual ObjectID AddEmptySubject(const ObjectID& homeFolder, int flag) = 0;
    virtual ObjectID AddSubjectWithID(const ObjectID& homeFolder, const QString& idValue,
                                      const QString& label);
    virtual ObjectID AddSubject(const ObjectID& homeFolder, const QString& label,
                                const DetailsValues& values) = 0;
    virtual void AddSubjectFolder(const ObjectID& subject, const ObjectID& folder) = 0;
    virtual bool IsSubjectInFolder(const ObjectID& subject, const ObjectID& folder) const = 0;
    virtual void RemoveSubjectFolder(const ObjectID& subject, const ObjectID& folder) = 0;
    virtual ObjectIDList ReadSubjectFolders(const ObjectID& subject) const = 0;
    virtual void AddSubjectRelationship(const ObjectID& subject, const ObjectID& folder) = 0;
    virtual void SetSubjectRelationship(const ObjectID& subject, const ObjectID& folder,
                                        const QString& text) = 0;
    virtual bool IsSubjectRelatedToFolder(const ObjectID& subject, const ObjectID& folder) const = 0;
    virtual QString GetSubjectRelationship(const ObjectID& subject, const ObjectID& folder) const = 0;
    virtual void RemoveSubjectRelationship(const ObjectID& subject, const ObjectID& folder) = 0;
    virtual void RemoveSubjectRelationships(const ObjectID& subject) = 0;
    virtual ObjectIDList ReadSubjectRelationshipFolders(const ObjectID& subject) const = 0;
    virtual void DeleteSubject(const ObjectID& subject) = 0;
    virtual ObjectIDList GetSubjects() const = 0;
    virtual ObjectIDList GetFolderSubjects(const ObjectID& folder) const = 0;
    virtual ObjectIDList GetHomeFolderSubjects(const ObjectID& folder) const = 0;
    virtual ObjectIDList GetFolderRelatedSubjects(const ObjectID& folder) const = 0;
    virtual ObjectIDList GetSubjectsWithoutHomeFolder() const = 0;
    virtual bool SubjectExists(const ObjectID& subject) const = 0;
    virtual void SetSubjectFlag(const ObjectID& subject, int value) = 0;
    virtual int GetSubjectFlag(const ObjectID& subject) const = 0;
    virtual SubjectRecord GetSubjectRecord(const ObjectID& subject) const = 0;
    virtual QByteArray GetSubjectGID(const ObjectID& subject) = 0;
    virtual ObjectID FindSubjectByGID(const QByteArray& gid) const = 0;
    virtual QString RenewSubjectKey(const ObjectID& subject) = 0;
    virtual QString GetSubjectKey(const ObjectID& subject) const = 0;
    virtual ObjectID FindSubjectByKey(const QString& key) const = 0;
    virtual QString GetSubjectLabel(const ObjectID& subject) const = 0;
    virtual ObjectIDList FindFolderSubjectsByRelationship(const ObjectID& folder, const QString& text) const;
    virtual ObjectIDList FindSubjectsByLabel(const QString& label) const = 0;
    virtual DetailsValues GetSubjectDetails(const ObjectID& subject) const = 0;
    virtual Variant GetSubjectDetail(const ObjectID& subject, const QString& fieldKey) const = 0;
    virtual void SetSubjectKey(const ObjectID& subject, const QString& key) = 0;
    virtual void SetSubjectLabel(const ObjectID& subject, const QString& label) = 0;
    virtual void SetSubjectDetails(const ObjectID& subject, const DetailsValues& values) = 0;
    virtual void SetSubjectDetail(const ObjectID& subject, const QString& fieldKey, const VARIANT& value) = 0;
    virtual QString GetSubjectLastName(const ObjectID& subject) const;
    virtual QString GetSubjectFirstName(const ObjectID& subject) const;
    virtual QString GetSubjectMiddleName(const ObjectID& subject) const;
    virtual QString GetSubjectNameKey(const ObjectID& subject) = 0;
    virtual ObjectIDList GetSubjectFolders(const ObjectID& subject) = 0;
    virtual ObjectIDList GetSubjectRelationshipFolders(const ObjectID& subject) = 0;
    virtual void SetSubjectHomeFolder(const ObjectID& subject, const ObjectID& folder) = 0;
    virtual ObjectID GetSubjectHomeFolder(const ObjectID& subject) const = 0;
    virtual bool HasSubjectHomeFolder(const ObjectID& subject) const;
    virtual bool SubjectHasImages(const ObjectID& subject) const = 0;
    virtual MatchSummary GetSubjectMatchSummary(const ObjectID& subject) const = 0;
    virtual ObjectID GetSubjectPrimaryImage(const ObjectID& subject) const = 0;
    virtual ObjectIDList GetSubjectImages(const ObjectID& subject) const = 0;
    virtual void ClearSubjectPrimaryImage(const ObjectID& subject) = 0;
    virtual ObjectIDList FindSubjectsByID(const QString& value) = 0;
    virtual ExportSelection CollectExportSubjects(const ObjectIDList& includedFolders,
                                                  const ObjectIDList& excludedFolders,
                                                  const ObjectIDList& includedSubjects,
                                                  const ObjectIDList& excludedSubjects) const = 0;
    virtual PoseSet GetSubjectImagePoses(const ObjectID& subject) const;
    virtual ObjectID FindSubjectImageByPose(const ObjectID& subject, const QString& pose) const;
    virtual HeightSettings GetHeightSettings() const = 0;
    virtual void SetHeightSettings(const HeightSettings& settings) = 0;
    virtual bool SetSubjectHeight(const ObjectID& subject, const QString& height);
    virtual QString GetSubjectHeight(const ObjectID& subject) const;

    // ---- Families and family sets
    virtual ObjectIDList GetFamilySets() const = 0;
    virtual ObjectID AddFamilySet(const QString& name) = 0;
    virtual void DeleteFamilySet(const ObjectID& set) = 0;
    virtual void RenameFamilySet(const ObjectID& set, const QString& name) = 0;
    virtual QString GetFamilySetName(const ObjectID& set) const = 0;
    virtual FamilySetRecord GetFamilySet(const ObjectID& set) const = 0;
    virtual QString RenewFamilySetKey(const ObjectID& set) = 0;
    virtual QString GetFamilySetKey(const ObjectID& set) const = 0;
    virtual ObjectID FindFamilySetByKey(const QString& key) const = 0;
    virtual ObjectID AddFamily(const ObjectID& set, const ObjectID& folder, const QString& name,
                               const DetailsValues& values) = 0;
    virtual void DeleteFamily(const ObjectID& family) = 0;
    virtual void MoveFamilyToSet(const ObjectID& family, const ObjectID& set) = 0;
    virtual bool FamilyCheck(const ObjectID& family);
    virtual bool FamilyCheck2(const ObjectID& family, const ObjectID& other);
    virtual void AddFamilyFolder(const ObjectID& family, const ObjectID& folder) = 0;
    virtual bool IsFamilyInFolder(const ObjectID& family, const ObjectID& folder) const = 0;
    virtual void RemoveFamilyFolder(const ObjectID& family, const ObjectID& folder) = 0;
    virtual ObjectIDList GetFamilyFolders(const ObjectID& family) const = 0;
    virtual ObjectIDList GetFamilies() const = 0;
    virtual ObjectIDList GetFamilySetFamilies(const ObjectID& set) const = 0;
    virtual ObjectIDList GetFolderFamilies(const ObjectID& folder) const = 0;
    virtual ObjectIDList GetFamiliesWithoutFolder() const = 0;
    virtual bool FamilyExists(const ObjectID& family) const = 0;
    virtual ObjectID GetFamilyFamilySet(const ObjectID& family) const = 0;
    virtual FamilyRecord GetFamilyRecord(const ObjectID& family) const = 0;
    virtual QByteArray GetFamilyGID(const ObjectID& family) = 0;
    virtual ObjectID FindFamilyByGID(const QByteArray& gid) const = 0;
    virtual QString GetOrMakeFamilyKey(const ObjectID& family) = 0;
    virtual QString RenewFamilyKey(const ObjectID& family) = 0;
    virtual QString GetFamilyKey(const ObjectID& family) const = 0;
    virtual ObjectID FindFamilyByKey(const QString& key) const = 0;
    virtual QString GetFamilyLabel(const ObjectID& family) const = 0;
    virtual ObjectIDList FindFolderFamiliesByLabel(const ObjectID& folder, const QString& label) const;
    virtual ObjectIDList FindFamiliesByLabel(const QString& label) const = 0;
    virtual QString GetFamilyName(const ObjectID& family) const = 0;
    virtual DetailsValues GetFamilyDetails(const ObjectID& family) const = 0;
    virtual Variant GetFamilyDetail(const ObjectID& family, const QString& fieldKey) const = 0;
    virtual void SetFamilyName(const ObjectID& family, const QString& name) = 0;
    virtual void SetFamilyKey(const ObjectID& family, const QString& key) = 0;
    virtual void SetFamilyLabel(const ObjectID& family, const QString& label) = 0;
    virtual void SetFamilyDetails(const ObjectID& family, const DetailsValues& values) = 0;
    virtual void SetFamilyDetail(const ObjectID& family, const QString& fieldKey, const VARIANT& value) = 0;
    virtual TextSet GetFamilyTags(const ObjectID& family) const = 0;
    virtual void SetFamilyTags(const ObjectID& family, const TextSet& tags) = 0;
    virtual ObjectIDList GetFamilyMembers(const ObjectID& family) const = 0;
    virtual void AddFamilyMember(const ObjectID& family, const ObjectID& subject) = 0;
    virtual void RemoveFamilyMember(const ObjectID& family, const ObjectID& subject) = 0;
    virtual FamilyMember GetFamilyMember(const ObjectID& family, const ObjectID& subject) const = 0;
    virtual void SetFamilyMember(const ObjectID& family, const ObjectID& subject,
                                 const FamilyMember& member) = 0;
    virtual ObjectIDList GetSubjectFamilies(const ObjectID& subject) const = 0;
    virtual ObjectIDList GetSubjectFamiliesInSet(const ObjectID& subject, const ObjectID& set) const = 0;
    virtual ObjectID GetSubjectFamily(const ObjectID& subject) const;
    virtual bool HasSubjectFamily(const ObjectID& subject) const;
    virtual void SetFamilyFolder(const ObjectID& family, const ObjectID& folder) = 0;
    virtual ObjectID GetFamilyFolder(const ObjectID& family) const = 0;
    virtual bool HasFamilyFolder(const ObjectID& family) const;
    virtual bool FamilyHasImages(const ObjectID& family) const = 0;
    virtual MatchSummary GetFamilyMatchSummary(const ObjectID& family) const = 0;
    virtual ObjectID GetFamilyPrimaryImage(const ObjectID& family) const = 0;
    virtual ObjectIDList GetFamilyImages(const ObjectID& family) const = 0;
    virtual void ClearFamilyPrimaryImage(const ObjectID& family) = 0;
    virtual ObjectIDList FindFamiliesByID(const QString& value) = 0;
    virtual PoseSet GetFamilyImagePoses(const ObjectID& family) const;
    virtual ObjectID FindFamilyImageByPose(const ObjectID& family, const QString& pose) const;

    // ---- Graphics
    virtual QString AddGraphic(int kind, const BitmapPtr& bitmap, IUnknown* vectorPicture, int maskColor,
                               const BitmapPtr& maskBitmap, const QString& sourceName) = 0;
    virtual GraphicValue GetGraphic(const QString& key, int quality);
    virtual void DeleteGraphic(const QString& key) = 0;
    virtual QString GetGraphicSource(const QString& key) const = 0;
    virtual QString GetGraphicFilePath(const QString& key) const = 0;
    virtual QStringList GetGraphics() const = 0;
    virtual QString FindGraphicFile(const QString& name) const = 0;
    /// FindGraphicFile of the name, else of the name with ".JPG", ".JPEG", ".PNG" or ".TIF"
    /// (each also in lower case) in this order; empty when none is found.
    QString FindGraphicFileWithExtensions(const QString& name) const;

    // ---- Masks
    virtual ObjectID AddMask(const BitmapPtr& bitmap, const QString& code) = 0;
    virtual BitmapPtr GetMaskBitmap(const ObjectID& maskId, int rotation, bool full) = 0;
    virtual void DeleteMask(const ObjectID& maskId) = 0;
    virtual QString GetMaskCode(const ObjectID& maskId) const = 0;
    virtual ObjectIDList GetMasks() const = 0;

    // ---- Backgrounds
    virtual ObjectID AddBackgroundData(const QString& key, const QString& code, const QString& source,
                                       const QByteArray& data) = 0;
    virtual ObjectID AddBackground(const BitmapPtr& bitmap, const QString& code, const QString& key) = 0;
    virtual BitmapPtr GetBackgroundBitmap(const ObjectID& id, int kind) = 0;
    virtual BitmapPtr LoadBackgroundBitmap(const ObjectID& id) = 0;
    virtual void DeleteBackground(const ObjectID& id) = 0;
    virtual QString GetBackgroundCode(const ObjectID& id) const = 0;
    virtual QString GetBackgroundKey(const ObjectID& id) const = 0;
    virtual ObjectIDList GetBackgrounds() const = 0;
    virtual ObjectID FindBackgroundByKey(const QString& key) const = 0;
    virtual BackgroundKeyMap GetBackgroundKeys() const = 0;

    // ---- Null result
    virtual void ReturnNullObject(ComPtr<IUnknown>& result);

    // ---- Match table
    virtual bool IsMatchTableLocked() const = 0;
    virtual void LockMatchTable(bool locked) = 0;
    virtual MatchRowList GetMatchRows() const = 0;
    virtual void UnmatchImageNumber(int number) = 0;
    virtual void MatchImageNumberToFolder(int number, const ObjectID& folder) = 0;
    virtual void MatchImageNumberToSubject(int number, const ObjectID& subject) = 0;
    virtual void MatchImageNumberToFamily(int number, const ObjectID& family) = 0;
    virtual void MatchImageNumberToMisc(int number, const QString& text) = 0;
    virtual bool MatchRowHasImage(const ObjectID& row) const = 0;
    virtual bool IsMatched(const ObjectID& row) const = 0;
    virtual bool IsMatchedToFolder(const ObjectID& row) const = 0;
    virtual bool IsMatchedToSubject(const ObjectID& row) const = 0;
    virtual bool IsMatchedToFamily(const ObjectID& row) const = 0;
    virtual bool IsMatchedToMisc(const ObjectID& row) const = 0;
    virtual bool IsMatchLocked(const ObjectID& row) const = 0;
    virtual bool IsMatchPrimary(const ObjectID& row) const = 0;
    virtual int GetMatchImageNumber(const ObjectID& row) const = 0;
    virtual ObjectID GetMatchImage(const ObjectID& row) const = 0;
    virtual ObjectID GetMatchedFolder(const ObjectID& row) const = 0;
    virtual ObjectID GetMatchedSubject(const ObjectID& row) const = 0;
    virtual ObjectID GetMatchedFamily(const ObjectID& row) const = 0;
    virtual void SetMatchMiscText(const ObjectID& row, const QString& text) = 0;
    virtual QString GetMatchMiscText(const ObjectID& row) const = 0;
    virtual void MatchImageToFolder(const ObjectID& row, const ObjectID& folder) = 0;
    virtual void MatchImageToSubject(const ObjectID& row, const ObjectID& subject) = 0;
    virtual void MatchImageToFamily(const ObjectID& row, const ObjectID& family) = 0;
    virtual void MatchImageToMisc(const ObjectID& row, const QString& text) = 0;
    virtual void ClearMatchImage(const ObjectID& row) = 0;
    virtual void Unmatch(const ObjectID& row) = 0;
    virtual void UnmatchAll() = 0;
    virtual void SetMatchLocked(const ObjectID& row, bool locked) = 0;
    virtual void SetMatchPrimary(const ObjectID& row, bool primary) = 0;
    virtual void RemoveAllBlankMatches() = 0;
    virtual bool RemoveBlankMatch(const ObjectID& row) = 0;
    virtual bool CanMoveMatchesLeft(const ObjectID& row) const = 0;
    virtual bool CanSlideMatchesLeft(const ObjectID& row) const = 0;
    virtual bool CanMoveMatchesRight(const ObjectID& row) const = 0;
    virtual bool CanSlideMatchesRight(const ObjectID& row) const = 0;
    virtual void MoveMatchesLeft(const ObjectID& row) = 0;
    virtual void SlideMatchesLeft(const ObjectID& row) = 0;
    virtual void MoveMatchesRight(const ObjectID& row) = 0;
    virtual void SlideMatchesRight(const ObjectID& row) = 0;
    virtual bool IsImageInMatchTable(const ObjectID& id) const = 0;
    virtual ObjectID GetImageMatchRow(const ObjectID& id) const = 0;
    virtual bool HasSubjectMatches(const ObjectID& subject) const = 0;
    virtual ObjectIDList GetSubjectMatches(const ObjectID& subject) const = 0;
    virtual bool HasFamilyMatches(const ObjectID& family) const = 0;
    virtual ObjectIDList GetFamilyMatches(const ObjectID& family) const = 0;
    virtual bool HasFolderMatches(const ObjectID& folder) const = 0;
    virtual ObjectIDList GetFolderMatches(const ObjectID& folder) const = 0;

    // ---- Lookups, image previews, template folder, properties and stored paths
    virtual bool CanLookupImage() const;
    virtual bool LookupImage(QWidget* parent);
    virtual bool CanLookupSubject() const;
    virtual bool LookupSubject(QWidget* parent);
    virtual bool CanEditImagePreviews() const;
    virtual bool EditImagePreviews(int imageType);
    virtual void SetTemplateFolder(const QString& folder) = 0;
    virtual const QString* GetTemplateFolderPath() const = 0;
    virtual bool EditProperties(QWidget* parent) = 0;
    virtual void ClearStoredPaths() = 0;

    // ---- Aspect ratios
    virtual AspectRatios GetAspectRatios(int imageType) const = 0;
    virtual void SetAspectRatios(int imageType, const AspectRatios& list);
    virtual bool EditAspectRatios(QWidget* parent) = 0;

    // ---- Colour profile
    virtual int GetColorProfileKind(int imageType) const = 0;
    virtual bool SetColorProfileKind(int kind, int imageType) = 0;
    virtual bool WriteColorProfile(IStream* sink, int imageType) = 0;
    virtual bool SetColorProfile(const QString& path, int imageType) = 0;
    virtual bool SetColorProfileFromStream(IStream* source, int imageType) = 0;

    // ---- Caches, record inserts, stamps, designs and freezing
    virtual void FlushImageCache() = 0;
    virtual void FlushGraphicCaches() = 0;
    virtual ObjectID InsertImage(CTheDocumentImpl* source, int imageType, const ImageRecord& record) = 0;
    virtual ObjectID InsertFolder(const FolderRecord& record, const ObjectID& parent) = 0;
    virtual ObjectID InsertSubject(const SubjectRecord& record, const ObjectID& homeFolder) = 0;
    virtual ObjectID InsertFamilySet(const FamilySetRecord& record) = 0;
    virtual ObjectID InsertFamily(const FamilyRecord& record, const ObjectID& set,
                                  const ObjectID& folder) = 0;
    virtual int GetSaveCount() const;
    virtual FileStamp GetCreationStamp() const;
    virtual FileStamp GetLastSaveStamp() const;
    virtual QString GetFileAttributeText() const;
    virtual QString GetTemplateFolder() const;
    virtual QString GetFileAttributeText2() const;
    virtual QString GetFileAttributeText3() const;
    virtual CDesigns* GetDesignsConst() const;
    virtual CDesigns* GetDesigns() const = 0;
    virtual void Freeze(int number);
    virtual bool Unfreeze(int number);

protected:
    /// Fires through the owning document; nothing when there is none.
    void FireEvent(const Event& event);
    /// A change of the families: `specific` first, then FamilyEvent.
    void FireFamilyChange(const Event& specific);
    /// A change of the folders: `specific` first, then FolderEvent.
    void FireFolderChange(const Event& specific);
    /// A change of a family's folders: `specific`, then FamilyEvent, then FolderEvent.
    void FireFamilyFolderChange(const Event& specific);

private:
    CTheDocument* m_owner = nullptr;
    int m_freezeCount = 0;
    // Graphics loaded straight from files by GetGraphic, one cache per quality.
    GraphicsCache m_fileGraphicsScreen{16};
    GraphicsCache m_fileGraphicsFull{16};
    ChromaKeyProfileSource* m_chromaKeyProfileSource = nullptr;
};

/// Freezes a back end for a scope: Freeze on entry, Unfreeze on every exit.
class FreezeGuard
{
public:
    explicit FreezeGuard(CTheDocumentImpl& backEnd, int number = 0) : m_backEnd(backEnd), m_number(number)
    {
        m_backEnd.Freeze(m_number);
    }
    ~FreezeGuard() { m_backEnd.Unfreeze(m_number); }
    FreezeGuard(const FreezeGuard&) = delete;
    FreezeGuard& operator=(const FreezeGuard&) = delete;

private:
    CTheDocumentImpl& m_backEnd;
    int m_number;
};
