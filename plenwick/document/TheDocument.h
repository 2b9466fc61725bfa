// CTheDocument: the one job document of a run, its back-end switching, events and forwarders.
#pragma once

#include "plenwick/document/ChromaKeyUndo.h"
#include "plenwick/document/InfoSource.h"
#include "plenwick/document/ObjectsSort.h"
#include "plenwick/document/TheDocumentImpl.h"
#include "shared/foundation/EventSink.h"
#include "shared/foundation/EventSource.h"

#include <QObject>

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

/// The signals of the document and the back end it holds; the back end's signals are relayed.
class TheDocumentSignals : public QObject, public EventSource
{
    Q_OBJECT

public:
    TheDocumentSignals();
    ~TheDocumentSignals() override;

    const std::shared_ptr<CTheDocumentImpl>& GetBackEnd() const { return m_backEnd; }
    /// Attaches a back end: the old one is detached and released (destroyed when this held
    /// the last reference), every signal of the new one is connected to the same-named
    /// signal here. Nothing when it is the current one. A failed connection removes every
    /// connection from the new back end and throws.
    void SetBackEnd(std::shared_ptr<CTheDocumentImpl> backEnd);
    /// Removes the connections from the back end and releases it.
    void ReleaseBackEnd();

signals:
    void fileClosing();
    void fileClosed();
    void icmChanged();

protected:
    std::shared_ptr<CTheDocumentImpl> m_backEnd;
};

/// Back-end kinds: 0 none, 1 database, 2 job file.
enum BackEndKind : int
{
    BackEndNone = 0,
    BackEndDatabase = 1,
    BackEndJobFile = 2,
};

/// True when a path is not a database job reference (no "SQL:" prefix, case-sensitive).
bool IsJobFilePath(const QString& path);
/// True when a path begins with "SQL:" (case-sensitive).
bool IsDatabaseJobPath(const QString& path);

/// A field and a value parsed from "field name%value" (or "field number%value").
struct ParsedFieldText
{
    QString key;
    Variant value;
};

/// The job document. Every job operation forwards to the same-named operation of the current
/// back end; only IsOpen tests for a missing back end.
class CTheDocument : public TheDocumentSignals, public CInfoSource
{
public:
    using BackEndFactory = std::function<std::shared_ptr<CTheDocumentImpl>(CTheDocument*)>;
    /// Registers how a kind of back end is made and its dynamic type (the job-file and the
    /// database back ends register theirs at start-up; tests register their own).
    static void RegisterBackEnd(int kind, std::type_index type, BackEndFactory factory);
    static void UnregisterBackEnds();
    /// Whether a live database connection exists (asked before a database back end is made
    /// by SetBackEndType). Without a check installed there is none.
    static void SetDatabaseConnectionCheck(std::function<bool()> check);
    /// What to clear when a job closes (the match mode's name cache).
    static void SetCloseHook(std::function<void()> hook);

    /// `kind` 1 or 2 creates that back end; any other kind leaves the document without one.
    /// The preferred kind comes from the job-types setting.
    explicit CTheDocument(int kind, int jobTypes = 0);
    ~CTheDocument() override;

    /// 0 without a back end, else the registered kind of its dynamic type (0 when unknown).
    int GetBackEndType() const;
    int GetPreferredBackEndType() const { return m_preferredKind; }
    /// True at once for the current kind; kind 1 needs a live connection; any failure
    /// gives false and leaves the current back end.
    bool SetBackEndType(int kind);
    /// Opens a job by path, switching the back end when the path needs the other kind: the
    /// open job is closed, the old back end destroyed, then the new one opens the job.
    bool OpenFile(const QString& path, int flags);
    /// The back end's Close; when it succeeds the close hook runs.
    bool Close();
    /// False without a back end.
    bool IsOpen() const;
    /// False for the empty id, else the back end's answer.
    bool ImageExists(const ObjectID& id) const;

    /// Delivers an event synchronously to every connected user of the document.
    void FireEvent(const Event& event);

    /// The job's own value source: forwards to the back end's info values.
    bool GetValue(const QString* source, const QString& name, int flags, VARIANT& result, int mode) override;

    /// A height in centimetres from a height text or a one-character height code.
    int HeightFromText(const QString& text) const;

    /// Loads a background, asking `prompt` with "Cannot access background image file <code>"
    /// while its file cannot be found or opened; true from the prompt retries, false gives a
    /// null bitmap. Other failures propagate.
    void LoadBackgroundBitmap(BitmapPtr& bitmap, const ObjectID& id,
                              const std::function<bool(const QString&)>& prompt);

    // ---- display, list and sort texts of subjects, families and folders (empty for an
    // unknown object), their field texts, and the sorts of the details pages
    QString GetSubjectDisplayName(const ObjectID& subject);
    QString GetSubjectListText(const ObjectID& subject, const ObjectID& context);
    QString GetSubjectSortText(const ObjectID& subject, bool full);
    ParsedFieldText ParseSubjectFieldText(const QString& text) const;
    void SetSubjectFieldText(const ObjectID& subject, const QString& text);
    QString GetFamilyDisplayName(const ObjectID& family);
    QString GetFamilyListText(const ObjectID& family, const ObjectID& context);
    QString GetFamilySortText(const ObjectID& family, bool full);
    ParsedFieldText ParseFamilyFieldText(const QString& text) const;
    void SetFamilyFieldText(const ObjectID& family, const QString& text);
    QString GetFolderDisplayName(const ObjectID& folder);
    QString GetFolderListText(const ObjectID& folder, const ObjectID& context);
    QString GetFolderSortText(const ObjectID& folder, bool full);
    ParsedFieldText ParseFolderFieldText(const QString& text) const;
    void SetFolderFieldText(const ObjectID& folder, const QString& text);
    /// The sorts compute each object's texts once per sort through `cache`.
    PreparedSort PrepareSubjectSort(const CItemsSort& sort) const;
    int CompareSubjects(const ObjectID& a, const ObjectID& b, const PreparedSort& keys,
                        const ObjectsCompare& comparison, SortTextCache& cache);
    ObjectIDList SortSubjects(const ObjectIDSet& subjects, const CItemsSort& sort,
                              const ObjectsCompare& comparison = {});
    PreparedSort PrepareFamilySort(const CFamiliesSort& sort) const;
    int CompareFamilies(const ObjectID& a, const ObjectID& b, const PreparedSort& keys,
                        const ObjectsCompare& comparison, SortTextCache& cache);
    ObjectIDList SortFamilies(const ObjectIDSet& families, const CFamiliesSort& sort,
                              const ObjectsCompare& comparison = {});
    int CompareFolders(const ObjectID& a, const ObjectID& b, SortTextCache& cache);
    ObjectIDList SortFolders(const ObjectIDSet& folders);

    // ---- objects by kind
    ObjectID GetObjectFolder(const ObjectRef& object) const;
    bool ObjectHasFolder(const ObjectRef& object) const;
    MatchSummary GetObjectMatchSummary(const ObjectRef& object) const;
    PoseSet GetObjectImagePoses(const ObjectRef& object) const;
    /// What the row is matched to, tested in the order subject, family, folder, misc text (kind
    /// 3 with an empty id); an unmatched row gives kind 0 with an empty id.
    ObjectRef GetMatchedObject(const ObjectID& row) const;
    /// The rows matched to a folder, subject or family; another kind throws
    /// std::invalid_argument.
    ObjectIDList GetMatchesForObject(const ObjectRef& object) const;
    /// The images of a folder, subject or family; another kind throws std::invalid_argument.
    ObjectIDList GetObjectImages(const ObjectRef& object) const;

    // ---- the job's field lists and tag sets
    virtual DetailsFields GetFileFields() const;
    virtual DetailsFields GetFolderFields() const;
    virtual DetailsFields GetSubjectFields() const;
    virtual DetailsFields GetFamilyFields() const;
    virtual DetailsFields GetImageFields() const;
    virtual DetailsTags GetFolderTagSet() const;
    virtual DetailsTags GetSubjectTagSet() const;
    virtual DetailsTags GetFamilyTagSet() const;
    virtual DetailsTags GetImageTagSet() const;

    // ---- forwarders to the back end, in its slot order
    // ---- Info values of the job
    bool GetGeneralInfoValue(const QString& name, VARIANT& result, int mode) const;
    bool GetFileInfoValue(const QString& name, VARIANT& result, int mode) const;

    // ---- File and job settings
    bool NewFile(const QString& path, int flags, const PropertyMap& properties, bool resetDesigns);
    bool ReopenFile(int flags);
    bool Save();
    bool SaveAs();
    bool CloseAndCompact();
    bool RemoveFile();
    bool CopyFileTo(const QString& path);
    void SetFileActive(bool active);
    void RefreshFile();
    bool SaveModified();
    bool IsUntitled() const;
    bool IsReadOnly() const;
    bool IsRemoteFile() const;
    bool IsBusy() const;
    bool IsModified() const;
    QString GetOrMakeFileKey();
    QString RenewFileKey();
    QString GetFileKey() const;
    QByteArray GetFileGID() const;
    bool HasIndexedImages(int imageType) const;
    bool IsPrimaryImageFirst() const;
    QString GetPathName() const;
    QString GetTitle() const;
    QString GetFileName() const;
    bool IsDatabaseBackEnd() const;
    bool HasBackEnd() const;

    // ---- Products and offer
    Product GetProduct(const QString& key) const;
    ProductList GetProducts() const;
    void SetProducts(const ProductList& products);
    Offer GetOffer() const;
    bool SetOffer(const Offer& offer, int databaseArgument);

    // ---- Images
    int GetDraftSize(int imageType) const;
    bool GetPrimaryImageFirst() const;
    int GetImageCount(int imageType) const;
    ImageRecord GetImageRecord(const ObjectID& id) const;
    QByteArray GetImageGID(const ObjectID& id);
    ObjectID FindImageByGID(const QByteArray& gid) const;
    QString GetOrMakeImageKey(const ObjectID& id);
    QString RenewImageKey(const ObjectID& id);
    QString GetImageKey(const ObjectID& id) const;
    ObjectID FindImageByKey(const QString& key) const;
    bool ReplaceImageBitmap(const ObjectID& id, const BitmapPtr& bitmap);
    ObjectID PutIndexedImage(int imageType, int number, const ImageImportItem& item, int flags,
                             const ImageAdjustments& adjustments);
    ObjectID AddImage(int imageType, int position, const ImageImportItem& item, int flags,
                      const ImageAdjustments& adjustments);
    ObjectID ReplaceImage(int imageType, int position, const ImageImportItem& item, int flags,
                          const ImageAdjustments& adjustments);
    ObjectID CopyImageFrom(CTheDocumentImpl* source, const ObjectID& id, int position, bool newKey);
    void DeleteImages(const ObjectIDList& ids);
    void DeleteImage(const ObjectID& id);
    ObjectID DuplicateImage(const ObjectID& id, bool copyMatch);
    bool IsImageDuplicate(const ObjectID& id) const;
    ObjectIDList GetAllImages() const;
    ObjectIDList GetImages(int imageType) const;
    bool IsValidImageNumber(int number, int imageType) const;
    void SetChromaKeyProfileSource(ChromaKeyProfileSource* source);
    BitmapPtr GetImageBitmap(const ObjectID& id, int kind);
    BitmapPtr GetCachedBitmap(const ObjectID& id, int kind);
    HRESULT CheckImage(const ObjectID& id);
    BitmapPtr GetCorrectedImageBitmap(const ObjectID& id);
    BitmapPtr LoadImageBitmap(const ObjectID& id);
    int GetImageType(const ObjectID& id) const;
    QSize GetImageBitmapSize(const ObjectID& id, bool corrected);
    bool IsImageEmpty(const ObjectID& id) const;
    bool HasImageAlpha(const ObjectID& id) const;
    void SetImageFile(const ObjectID& id, const QString& file, const QString& maskFile);
    QStringList GetImageNames(const ObjectID& id, bool withExtension) const;
    ObjectIDList FindImageByFilename(const QString& name, int imageType) const;
    int GetImageNumber(const ObjectID& id) const;
    ObjectID GetImageByNumber(int number, int imageType) const;
    ImageViewList GetImageViews() const;
    ObjectID AddImageView(const QString& code);
    void RenameImageView(const ObjectID& viewId, const QString& code);
    void DeleteImageView(const ObjectID& viewId);
    CropScale GetImageViewCropScale(const ObjectID& id, const ObjectID& viewId) const;
    CropScale GetImageCropScale(const ObjectID& id, const ObjectID& viewId) const;
    ColorCorrect GetImageColorCorrection(const ObjectID& id) const;
    void GetImageCorrections(const ObjectID& id, ImageAdjustments& corrections) const;
    ChromaKey GetImageChromaKey(const ObjectID& id) const;
    int GetImageRotation(const ObjectID& id) const;
    ImageMarks GetImageMarks(const ObjectID& id) const;
    void SetImageCropScale(const ObjectID& id, const CropScale& cropScale, const ObjectID& viewId);
    void SetImagesCropScale(const ObjectIDList& ids, double deltaX, double deltaY, double scaleFactor,
                            const ObjectID& viewId);
    void SetImageViewCropScale(const ObjectID& id, const ObjectID& viewId, const CropScale& cropScale);
    void SetImagesViewCropScale(const ObjectIDList& ids, const ObjectID& viewId, double deltaX, double deltaY,
                                double scaleFactor);
    void SetImageColorCorrection(const ObjectID& id, const ColorCorrect& correction);
    void SetImagesColorCorrection(const ObjectIDList& ids, const ColorCorrect& changes);
    /// Records the change for undo (unless replaying) and stores it; nothing when unchanged.
    void SetImageChromaKey(const ObjectID& id, const ChromaKey& chromaKey);
    void SetImagesChromaKey(const ObjectIDList& ids, const ChromaKey& chromaKey);
    void SetImageRotation(const ObjectID& id, int change);
    void SetImagesRotation(const ObjectIDList& ids, int change);
    void SetImageMarks(const ObjectID& id, double head, double feet, double navel);
    bool IsImageOff(const ObjectID& id) const;
    void SetImageOff(const ObjectID& id, bool off);
    bool IsImageTagged(const ObjectID& id) const;
    void SetImageTagged(const ObjectID& id, bool tagged);
    bool IsImageInLab(const ObjectID& id) const;
    void SetImageInLab(const ObjectID& id, bool inLab);
    bool IsImagePreference0(const ObjectID& id) const;
    void SetImagePreference0(const ObjectID& id);
    bool IsImagePreference1(const ObjectID& id) const;
    void SetImagePreference1(const ObjectID& id);
    bool IsImagePreference2(const ObjectID& id) const;
    void SetImagePreference2(const ObjectID& id);
    bool IsImagePreference3(const ObjectID& id) const;
    void SetImagePreference3(const ObjectID& id);
    bool IsImageLinked(const ObjectID& id) const;
    QString GetImageFilename(const ObjectID& id) const;
    QString GetImageFilePath(const ObjectID& id) const;
    bool RefreshImages(const ObjectID& id);
    bool RefreshRenamedImages(const ObjectID& id);
    void SetImageOrientation(const ObjectID& id, int quarterTurns);
    PoseSet GetPosesOfSubjects() const;
    PoseSet GetPosesOfFamilies() const;
    PoseSet GetPosesOfFolders() const;
    PoseSet GetImagePoses(const ObjectID& id) const;
    bool SetImagePose(const ObjectID& id, const QString& pose);
    void DeleteImagePoses(const ObjectID& id);
    void SetImagePrimary(const ObjectID& id);
    bool IsImageMaskOn(const ObjectID& id) const;
    void SetImageMaskOn(const ObjectID& id, bool on);
    void SetImageMask(const ObjectID& id, const ObjectID& maskId);
    ObjectID GetImageMask(const ObjectID& id) const;
    void ClearImageMask(const ObjectID& id);
    BitmapPtr GetImageMaskBitmap(const ObjectID& id, bool full);
    bool IsImageBackgroundOn(const ObjectID& id) const;
    void SetImageBackgroundOn(const ObjectID& id, bool on);
    void SetImageBackground(const ObjectID& id, const ObjectID& backgroundId);
    ObjectID GetImageBackground(const ObjectID& id) const;
    void ClearImageBackground(const ObjectID& id);
    void MarkImageRetouched(const ObjectID& id);
    bool IsImageRetouched(const ObjectID& id) const;

    // ---- Details setup
    const DetailsSetup& GetDetailsSetup() const;
    void SetFileFields(const DetailsFields& fields);
    void SetFolderFields(const DetailsFields& fields);
    void SetSubjectFields(const DetailsFields& fields);
    void SetFamilyFields(const DetailsFields& fields);
    void SetImageFields(const DetailsFields& fields);
    void SetFolderTagSet(const DetailsTags& tags);
    void SetSubjectTagSet(const DetailsTags& tags);
    void SetFamilyTagSet(const DetailsTags& tags);
    void SetImageTagSet(const DetailsTags& tags);
    bool EditDetailsSetup(QWidget* parent);

    // ---- Image details and image-folder links
    DetailsValues GetImageDetails(const ObjectID& id) const;
    Variant GetImageDetail(const ObjectID& id, const QString& fieldKey) const;
    void SetImageDetails(const ObjectID& id, const DetailsValues& values);
    void SetImageDetail(const ObjectID& id, const QString& fieldKey, const VARIANT& value);
    void SetImageExtras(const ObjectID& id, const Details& extras);
    Details GetImageExtras(const ObjectID& id) const;
    void SetImageFolder(const ObjectID& id, const ObjectID& folder);
    bool HasImageFolder(const ObjectID& id) const;
    ObjectID GetImageFolder(const ObjectID& id) const;
    ObjectIDList GetFolderLinkedImages(const ObjectID& folder) const;
    void SetFolderImage(const ObjectID& folder, const ObjectID& image);
    bool HasFolderImage(const ObjectID& folder) const;
    ObjectID GetFolderImage(const ObjectID& folder) const;
    bool IsFolderImage(const ObjectID& id) const;
    ObjectID GetFolderForImage(const ObjectID& id) const;

    // ---- Job details
    DetailsValues GetFileDetails() const;
    void SetFileDetails(const DetailsValues& values);
    void SetFileDetail(const QString& fieldKey, const VARIANT& value);
    TextSet GetFileTags() const;
    void SetFileTags(const TextSet& tags);

    // ---- Folders
    ObjectID AddFolder(const ObjectID& parent, const QString& name, const DetailsValues& values);
    void DeleteFolder(const ObjectID& folder);
    void MoveFolder(const ObjectID& folder, const ObjectID& newParent);
    bool FolderCheck(const ObjectID& folder);
    bool CanMoveFolder(const ObjectID& folder, const ObjectID& newParent) const;
    ObjectIDList GetFolders() const;
    bool FolderExists(const ObjectID& folder) const;
    ObjectIDList GetChildFolders(const ObjectID& folder) const;
    ObjectID GetParentFolder(const ObjectID& folder) const;
    ObjectIDList GetRootFolders() const;
    FolderRecord GetFolderRecord(const ObjectID& folder) const;
    QByteArray GetFolderGID(const ObjectID& folder);
    ObjectID FindFolderByGID(const QByteArray& gid) const;
    QString GetOrMakeFolderKey(const ObjectID& folder);
    QString RenewFolderKey(const ObjectID& folder);
    QString GetFolderKey(const ObjectID& folder) const;
    ObjectID FindFolderByKey(const QString& key) const;
    QString GetFolderName(const ObjectID& folder) const;
    DetailsValues GetFolderDetails(const ObjectID& folder) const;
    Variant GetFolderDetail(const ObjectID& folder, const QString& fieldKey) const;
    void RenameFolder(const ObjectID& folder, const QString& name);
    void SetFolderKey(const ObjectID& folder, const QString& key);
    void SetFolderDetails(const ObjectID& folder, const DetailsValues& values);
    void SetFolderDetail(const ObjectID& folder, const QString& fieldKey, const VARIANT& value);
    TextSet GetFolderTags(const ObjectID& folder) const;
    void SetFolderTags(const ObjectID& folder, const TextSet& tags);
    void SetFolderExcludeOnline(const ObjectID& folder, int mask);
    int GetFolderExcludeOnline(const ObjectID& folder) const;
    bool FolderHasImages(const ObjectID& folder) const;
    MatchSummary GetFolderMatchSummary(const ObjectID& folder) const;
    ObjectID GetFolderPrimaryImage(const ObjectID& folder) const;
    ObjectIDList GetFolderImages(const ObjectID& folder) const;
    void ClearFolderPrimaryImage(const ObjectID& folder);
    PoseSet GetFolderImagePoses(const ObjectID& folder) const;
    ObjectID FindFolderImageByPose(const ObjectID& folder, const QString& pose) const;

    // ---- Subjects
    ObjectID AddEmptySubject(const ObjectID& homeFolder, int flag);
    ObjectID AddSubjectWithID(const ObjectID& homeFolder, const QString& idValue, const QString& label);
    ObjectID AddSubject(const ObjectID& homeFolder, const QString& label, const DetailsValues& values);
    void AddSubjectFolder(const ObjectID& subject, const ObjectID& folder);
    bool IsSubjectInFolder(const ObjectID& subject, const ObjectID& folder) const;
    void RemoveSubjectFolder(const ObjectID& subject, const ObjectID& folder);
    ObjectIDList ReadSubjectFolders(const ObjectID& subject) const;
    void AddSubjectRelationship(const ObjectID& subject, const ObjectID& folder);
    void SetSubjectRelationship(const ObjectID& subject, const ObjectID& folder, const QString& text);
    bool IsSubjectRelatedToFolder(const ObjectID& subject, const ObjectID& folder) const;
    QString GetSubjectRelationship(const ObjectID& subject, const ObjectID& folder) const;
    void RemoveSubjectRelationship(const ObjectID& subject, const ObjectID& folder);
    void RemoveSubjectRelationships(const ObjectID& subject);
    ObjectIDList ReadSubjectRelationshipFolders(const ObjectID& subject) const;
    void DeleteSubject(const ObjectID& subject);
    ObjectIDList GetSubjects() const;
    ObjectIDList GetFolderSubjects(const ObjectID& folder) const;
    ObjectIDList GetHomeFolderSubjects(const ObjectID& folder) const;
    ObjectIDList GetFolderRelatedSubjects(const ObjectID& folder) const;
    ObjectIDList GetSubjectsWithoutHomeFolder() const;
    bool SubjectExists(const ObjectID& subject) const;
    void SetSubjectFlag(const ObjectID& subject, int value);
    int GetSubjectFlag(const ObjectID& subject) const;
    SubjectRecord GetSubjectRecord(const ObjectID& subject) const;
    QByteArray GetSubjectGID(const ObjectID& subject);
    ObjectID FindSubjectByGID(const QByteArray& gid) const;
    QString RenewSubjectKey(const ObjectID& subject);
    QString GetSubjectKey(const ObjectID& subject) const;
    ObjectID FindSubjectByKey(const QString& key) const;
    QString GetSubjectLabel(const ObjectID& subject) const;
    ObjectIDList FindFolderSubjectsByRelationship(const ObjectID& folder, const QString& text) const;
    ObjectIDList FindSubjectsByLabel(const QString& label) const;
    DetailsValues GetSubjectDetails(const ObjectID& subject) const;
    Variant GetSubjectDetail(const ObjectID& subject, const QString& fieldKey) const;
    void SetSubjectKey(const ObjectID& subject, const QString& key);
    void SetSubjectLabel(const ObjectID& subject, const QString& label);
    void SetSubjectDetails(const ObjectID& subject, const DetailsValues& values);
    void SetSubjectDetail(const ObjectID& subject, const QString& fieldKey, const VARIANT& value);
    QString GetSubjectLastName(const ObjectID& subject) const;
    QString GetSubjectFirstName(const ObjectID& subject) const;
    QString GetSubjectMiddleName(const ObjectID& subject) const;
    QString GetSubjectNameKey(const ObjectID& subject);
    ObjectIDList GetSubjectFolders(const ObjectID& subject);
    ObjectIDList GetSubjectRelationshipFolders(const ObjectID& subject);
    void SetSubjectHomeFolder(const ObjectID& subject, const ObjectID& folder);
    ObjectID GetSubjectHomeFolder(const ObjectID& subject) const;
    bool HasSubjectHomeFolder(const ObjectID& subject) const;
    bool SubjectHasImages(const ObjectID& subject) const;
    MatchSummary GetSubjectMatchSummary(const ObjectID& subject) const;
    ObjectID GetSubjectPrimaryImage(const ObjectID& subject) const;
    ObjectIDList GetSubjectImages(const ObjectID& subject) const;
    void ClearSubjectPrimaryImage(const ObjectID& subject);
    ObjectIDList FindSubjectsByID(const QString& value);
    ExportSelection CollectExportSubjects(const ObjectIDList& includedFolders,
                                          const ObjectIDList& excludedFolders,
                                          const ObjectIDList& includedSubjects,
                                          const ObjectIDList& excludedSubjects) const;
    PoseSet GetSubjectImagePoses(const ObjectID& subject) const;
    ObjectID FindSubjectImageByPose(const ObjectID& subject, const QString& pose) const;
    HeightSettings GetHeightSettings() const;
    void SetHeightSettings(const HeightSettings& settings);
    bool SetSubjectHeight(const ObjectID& subject, const QString& height);
    QString GetSubjectHeight(const ObjectID& subject) const;

    // ---- Families and family sets
    ObjectIDList GetFamilySets() const;
    ObjectID AddFamilySet(const QString& name);
    void DeleteFamilySet(const ObjectID& set);
    void RenameFamilySet(const ObjectID& set, const QString& name);
    QString GetFamilySetName(const ObjectID& set) const;
    FamilySetRecord GetFamilySet(const ObjectID& set) const;
    QString RenewFamilySetKey(const ObjectID& set);
    QString GetFamilySetKey(const ObjectID& set) const;
    ObjectID FindFamilySetByKey(const QString& key) const;
    ObjectID AddFamily(const ObjectID& set, const ObjectID& folder, const QString& name,
                       const DetailsValues& values);
    void DeleteFamily(const ObjectID& family);
    void MoveFamilyToSet(const ObjectID& family, const ObjectID& set);
    bool FamilyCheck(const ObjectID& family);
    bool FamilyCheck2(const ObjectID& family, const ObjectID& other);
    void AddFamilyFolder(const ObjectID& family, const ObjectID& folder);
    bool IsFamilyInFolder(const ObjectID& family, const ObjectID& folder) const;
    void RemoveFamilyFolder(const ObjectID& family, const ObjectID& folder);
    ObjectIDList GetFamilyFolders(const ObjectID& family) const;
    ObjectIDList GetFamilies() const;
    ObjectIDList GetFamilySetFamilies(const ObjectID& set) const;
    ObjectIDList GetFolderFamilies(const ObjectID& folder) const;
    ObjectIDList GetFamiliesWithoutFolder() const;
    bool FamilyExists(const ObjectID& family) const;
    ObjectID GetFamilyFamilySet(const ObjectID& family) const;
    FamilyRecord GetFamilyRecord(const ObjectID& family) const;
    QByteArray GetFamilyGID(const ObjectID& family);
    ObjectID FindFamilyByGID(const QByteArray& gid) const;
    QString GetOrMakeFamilyKey(const ObjectID& family);
    QString RenewFamilyKey(const ObjectID& family);
    QString GetFamilyKey(const ObjectID& family) const;
    ObjectID FindFamilyByKey(const QString& key) const;
    QString GetFamilyLabel(const ObjectID& family) const;
    ObjectIDList FindFolderFamiliesByLabel(const ObjectID& folder, const QString& label) const;
    ObjectIDList FindFamiliesByLabel(const QString& label) const;
    QString GetFamilyName(const ObjectID& family) const;
    DetailsValues GetFamilyDetails(const ObjectID& family) const;
    Variant GetFamilyDetail(const ObjectID& family, const QString& fieldKey) const;
    void SetFamilyName(const ObjectID& family, const QString& name);
    void SetFamilyKey(const ObjectID& family, const QString& key);
    void SetFamilyLabel(const ObjectID& family, const QString& label);
    void SetFamilyDetails(const ObjectID& family, const DetailsValues& values);
    void SetFamilyDetail(const ObjectID& family, const QString& fieldKey, const VARIANT& value);
    TextSet GetFamilyTags(const ObjectID& family) const;
    void SetFamilyTags(const ObjectID& family, const TextSet& tags);
    ObjectIDList GetFamilyMembers(const ObjectID& family) const;
    void AddFamilyMember(const ObjectID& family, const ObjectID& subject);
    void RemoveFamilyMember(const ObjectID& family, const ObjectID& subject);
    FamilyMember GetFamilyMember(const ObjectID& family, const ObjectID& subject) const;
    void SetFamilyMember(const ObjectID& family, const ObjectID& subject, const FamilyMember& member);
    ObjectIDList GetSubjectFamilies(const ObjectID& subject) const;
    ObjectIDList GetSubjectFamiliesInSet(const ObjectID& subject, const ObjectID& set) const;
    ObjectID GetSubjectFamily(const ObjectID& subject) const;
    bool HasSubjectFamily(const ObjectID& subject) const;
    void SetFamilyFolder(const ObjectID& family, const ObjectID& folder);
    ObjectID GetFamilyFolder(const ObjectID& family) const;
    bool HasFamilyFolder(const ObjectID& family) const;
    bool FamilyHasImages(const ObjectID& family) const;
    MatchSummary GetFamilyMatchSummary(const ObjectID& family) const;
    ObjectID GetFamilyPrimaryImage(const ObjectID& family) const;
    ObjectIDList GetFamilyImages(const ObjectID& family) const;
    void ClearFamilyPrimaryImage(const ObjectID& family);
    ObjectIDList FindFamiliesByID(const QString& value);
    PoseSet GetFamilyImagePoses(const ObjectID& family) const;
    ObjectID FindFamilyImageByPose(const ObjectID& family, const QString& pose) const;

    // ---- Graphics
    QString AddGraphic(int kind, const BitmapPtr& bitmap, IUnknown* vectorPicture, int maskColor,
                       const BitmapPtr& maskBitmap, const QString& sourceName);
    GraphicValue GetGraphic(const QString& key, int quality);
    void DeleteGraphic(const QString& key);
    QString GetGraphicSource(const QString& key) const;
    QString GetGraphicFilePath(const QString& key) const;
    QStringList GetGraphics() const;
    QString FindGraphicFile(const QString& name) const;
    /// The back end's file of a graphic name, trying the picture extensions when needed.
    QString FindGraphicFileWithExtensions(const QString& name) const;

    // ---- Masks
    ObjectID AddMask(const BitmapPtr& bitmap, const QString& code);
    BitmapPtr GetMaskBitmap(const ObjectID& maskId, int rotation, bool full);
    void DeleteMask(const ObjectID& maskId);
    QString GetMaskCode(const ObjectID& maskId) const;
    ObjectIDList GetMasks() const;

    // ---- Backgrounds
    ObjectID AddBackgroundData(const QString& key, const QString& code, const QString& source,
                               const QByteArray& data);
    ObjectID AddBackground(const BitmapPtr& bitmap, const QString& code, const QString& key);
    BitmapPtr GetBackgroundBitmap(const ObjectID& id, int kind);
    BitmapPtr LoadBackgroundBitmap(const ObjectID& id);
    void DeleteBackground(const ObjectID& id);
    QString GetBackgroundCode(const ObjectID& id) const;
    QString GetBackgroundKey(const ObjectID& id) const;
    ObjectIDList GetBackgrounds() const;
    ObjectID FindBackgroundByKey(const QString& key) const;
    BackgroundKeyMap GetBackgroundKeys() const;

    // ---- Null result
    void ReturnNullObject(ComPtr<IUnknown>& result);

    // ---- Match table
    bool IsMatchTableLocked() const;
    void LockMatchTable(bool locked);
    MatchRowList GetMatchRows() const;
    void UnmatchImageNumber(int number);
    void MatchImageNumberToFolder(int number, const ObjectID& folder);
    void MatchImageNumberToSubject(int number, const ObjectID& subject);
    void MatchImageNumberToFamily(int number, const ObjectID& family);
    void MatchImageNumberToMisc(int number, const QString& text);
    bool MatchRowHasImage(const ObjectID& row) const;
    bool IsMatched(const ObjectID& row) const;
    bool IsMatchedToFolder(const ObjectID& row) const;
    bool IsMatchedToSubject(const ObjectID& row) const;
    bool IsMatchedToFamily(const ObjectID& row) const;
    bool IsMatchedToMisc(const ObjectID& row) const;
    bool IsMatchLocked(const ObjectID& row) const;
    bool IsMatchPrimary(const ObjectID& row) const;
    int GetMatchImageNumber(const ObjectID& row) const;
    ObjectID GetMatchImage(const ObjectID& row) const;
    ObjectID GetMatchedFolder(const ObjectID& row) const;
    ObjectID GetMatchedSubject(const ObjectID& row) const;
    ObjectID GetMatchedFamily(const ObjectID& row) const;
    void SetMatchMiscText(const ObjectID& row, const QString& text);
    QString GetMatchMiscText(const ObjectID& row) const;
    void MatchImageToFolder(const ObjectID& row, const ObjectID& folder);
    void MatchImageToSubject(const ObjectID& row, const ObjectID& subject);
    void MatchImageToFamily(const ObjectID& row, const ObjectID& family);
    void MatchImageToMisc(const ObjectID& row, const QString& text);
    void ClearMatchImage(const ObjectID& row);
    void Unmatch(const ObjectID& row);
    void UnmatchAll();
    void SetMatchLocked(const ObjectID& row, bool locked);
    void SetMatchPrimary(const ObjectID& row, bool primary);
    void RemoveAllBlankMatches();
    bool RemoveBlankMatch(const ObjectID& row);
    bool CanMoveMatchesLeft(const ObjectID& row) const;
    bool CanSlideMatchesLeft(const ObjectID& row) const;
    bool CanMoveMatchesRight(const ObjectID& row) const;
    bool CanSlideMatchesRight(const ObjectID& row) const;
    void MoveMatchesLeft(const ObjectID& row);
    void SlideMatchesLeft(const ObjectID& row);
    void MoveMatchesRight(const ObjectID& row);
    void SlideMatchesRight(const ObjectID& row);
    bool IsImageInMatchTable(const ObjectID& id) const;
    ObjectID GetImageMatchRow(const ObjectID& id) const;
    bool HasSubjectMatches(const ObjectID& subject) const;
    ObjectIDList GetSubjectMatches(const ObjectID& subject) const;
    bool HasFamilyMatches(const ObjectID& family) const;
    ObjectIDList GetFamilyMatches(const ObjectID& family) const;
    bool HasFolderMatches(const ObjectID& folder) const;
    ObjectIDList GetFolderMatches(const ObjectID& folder) const;

    // ---- Lookups, image previews, template folder, properties and stored paths
    bool CanLookupImage() const;
    bool LookupImage(QWidget* parent);
    bool CanLookupSubject() const;
    bool LookupSubject(QWidget* parent);
    bool CanEditImagePreviews() const;
    bool EditImagePreviews(int imageType);
    void SetTemplateFolder(const QString& folder);
    const QString* GetTemplateFolderPath() const;
    bool EditProperties(QWidget* parent);
    void ClearStoredPaths();

    // ---- Aspect ratios
    AspectRatios GetAspectRatios(int imageType) const;
    void SetAspectRatios(int imageType, const AspectRatios& list);
    bool EditAspectRatios(QWidget* parent);

    // ---- Colour profile
    int GetColorProfileKind(int imageType) const;
    bool SetColorProfileKind(int kind, int imageType);
    bool WriteColorProfile(IStream* sink, int imageType);
    bool SetColorProfile(const QString& path, int imageType);
    bool SetColorProfileFromStream(IStream* source, int imageType);

    // ---- Caches, record inserts, stamps, designs and freezing
    void FlushImageCache();
    void FlushGraphicCaches();
    ObjectID InsertImage(CTheDocumentImpl* source, int imageType, const ImageRecord& record);
    ObjectID InsertFolder(const FolderRecord& record, const ObjectID& parent);
    ObjectID InsertSubject(const SubjectRecord& record, const ObjectID& homeFolder);
    ObjectID InsertFamilySet(const FamilySetRecord& record);
    ObjectID InsertFamily(const FamilyRecord& record, const ObjectID& set, const ObjectID& folder);
    int GetSaveCount() const;
    FileStamp GetCreationStamp() const;
    FileStamp GetLastSaveStamp() const;
    QString GetFileAttributeText() const;
    QString GetTemplateFolder() const;
    QString GetFileAttributeText2() const;
    QString GetFileAttributeText3() const;
    CDesigns* GetDesignsConst() const;
    CDesigns* GetDesigns() const;
    void Freeze(int number);
    bool Unfreeze(int number);

    // ---- Image operations of the document
    /// Imports a picture as an individual image: indexed jobs put it at `number` (below 1
    /// imports nothing); other jobs add or replace by the import position settings
    /// (ImageImportPosition.h), which move on. A mask bitmap is given to a copy of the source.
    /// Returns the new or replaced image's id, empty when nothing was imported. Engine failures
    /// raise _com_error (E_POINTER for a missing source where a copy is made).
    ObjectID ImportImage(int number, const BitmapPtr& source, const QString& name, const BitmapPtr& mask,
                         const QString& sourcePath, int flags, const ImageAdjustments& adjustments);
    /// ImportImage without a mask bitmap and with an empty source path.
    ObjectID ImportBitmap(int number, const BitmapPtr& source, const QString& name, int flags,
                          const ImageAdjustments& adjustments);
    /// The image's name: the first text of GetImageNames; empty when there is none.
    QString GetImageName(const ObjectID& id, bool withExtension) const;
    /// The display text of an image: the image tag set's identifying text expanded for the
    /// image, else its detail values joined by ", " in field-list order.
    QString GetImageLabel(const ObjectID& id) const;
    /// The background bitmap (kind 2) of an image whose background is on and set; else null.
    BitmapPtr GetImageBackgroundBitmap(const ObjectID& id);
    /// The full-size background of an image whose background is on and set; else null. `kind`
    /// is the caller's rendering kind; the back end keeps one full-size form.
    BitmapPtr LoadImageBackgroundBitmap(const ObjectID& id, int kind);
    /// Asks the views to select one image; false for an empty or unknown id.
    bool SelectImage(const ObjectID& id);
    /// SelectImage of the individual image with that number; false for an invalid number.
    bool SelectImageNumber(int number);
    /// Asks the views to select the individual images of that file name; returns their count.
    int SelectImagesByName(const QString& name);
    /// Quarter turns: left is one counter-clockwise, right three, 180 two.
    void RotateImageLeft(const ObjectID& id);
    void RotateImageRight(const ObjectID& id);
    void RotateImage180(const ObjectID& id);
    /// True when an image-editing program is configured in the options.
    bool HasExternalEditor() const;
    /// Edits the images in the external image editor: linked images as their own files, the
    /// others as temporary copies of their corrected bitmaps; changed pictures replace the
    /// images' bitmaps and mark them retouched. A linked image whose file cannot be found
    /// shows a message and ends the command before anything is edited.
    void EditImage(const ObjectID& id);
    void EditImages(const ObjectIDList& ids);
    /// (-2, -1) and -2.
    static std::vector<int> GetAllImageTypes();
    static int IndividualImageType();
    /// True when the current back end is the database back end.
    bool IsDatabaseJob() const;

    /// The undo history of chroma-key changes (16 steps, at most 15 undoable).
    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    /// Closes the open undo step; one user action ends with one call.
    void NewUndoStep();
    /// Adds a change to the open undo step (see ChromaKeyUndo::Record).
    void RecordChromaKeyUndo(const ObjectID& id, const ChromaKey& before, const ChromaKey& after);
    const ChromaKeyUndo& GetChromaKeyUndo() const { return m_chromaKeyUndo; }

    /// Images menu "Purge ...": asks the purge dialog and a confirmation, then removes the
    /// individual images the chosen criterion selects in one DeleteImages call.
    void OnImagesPurge();
    /// File menu "Lookup > Image ...": the back end's LookupImage; enabled when it can.
    void OnFileLookupImage(QWidget* parent);
    bool OnUpdateFileLookupImage() const;
    /// File menu "Image previews ...": the previews of the individual images.
    void OnFileImagePreviews();
    /// The previews of one image type: command 32880 individual images, 32881 group images.
    void OnFileImagePreviewsOfType(int commandId);
    bool OnUpdateFileImagePreviews() const;

    // ---- Details operations of the document
    /// Edit menu "Fields ...": the back end's fields dialog over the main window.
    void OnEditFields(QWidget* mainWindow);
    /// Fills the subject field the "Details Populate" settings name for the subjects, in list
    /// order (PopulateSubjectField.cpp). A field name the job lacks throws E_INVALIDARG before
    /// any change; a random fill whose values run out tells the user and stops, keeping the
    /// values already set.
    void PopulateSubjectField(const ObjectIDList& subjects);

private:
    std::shared_ptr<CTheDocumentImpl> MakeBackEnd(int kind);

    int m_preferredKind = BackEndNone;
    ChromaKeyUndo m_chromaKeyUndo;
};

/// Base of every frame, view and dialog that works on the job: connected to the document's
/// events for its whole lifetime.
class CTheDocumentUser : public EventSink
{
public:
    explicit CTheDocumentUser(CTheDocument* document);
    ~CTheDocumentUser() override;
    virtual CTheDocument* GetDocument() const { return m_document; }

private:
    CTheDocument* m_document;
};
