// CTheDocumentSQL: the back end of a job kept in the job database on a MySQL-compatible server.
// Its operations live in DocumentSQL_<Topic>.cpp; the statement cache, the scope filters and
// the code caches have headers of their own.
#pragma once

#include "plenwick/database/backend/AuxiliaryState.h"
#include "plenwick/database/backend/CodeCache.h"
#include "plenwick/database/backend/DetailsCaches.h"
#include "plenwick/database/backend/FamilyCaches.h"
#include "plenwick/database/backend/FolderCaches.h"
#include "plenwick/database/backend/ImageRecordCache.h"
#include "plenwick/database/backend/MaskCaches.h"
#include "plenwick/database/backend/MatchCache.h"
#include "plenwick/database/backend/OfferScopeKeys.h"
#include "plenwick/database/backend/PictureCaches.h"
#include "plenwick/database/backend/ScopeFilter.h"
#include "plenwick/database/backend/StatementCache.h"
#include "plenwick/database/backend/SubjectCaches.h"
#include "plenwick/document/DetailColumns.h"
#include "plenwick/document/FileStamp.h"
#include "plenwick/document/ImageRecordBackEnd.h"
#include "plenwick/document/MaskImageCache.h"
#include "plenwick/document/Offer.h"
#include "plenwick/document/TheDocumentOperations.h"
#include "plenwick/images/cache/ImageCache.h"
#include "shared/design/Designs.h"
#include "shared/design/GraphicsCache.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

class EventSource;
struct SqlJobChoice;

namespace sql
{
class Server;
}

/// A new global id of a job object: a fresh GUID as 22 URL-safe Base64 characters.
QByteArray NewGID();

/// The job chooser of the File commands (after the connection is made sure of): true with
/// `path` set to the chosen job's path (a new job's without an id) and, for a new job, the
/// chosen season, workspace, account, sub-sample and offer (each only when chosen) and the
/// auxiliary name and folder written into `properties`. "NoOffer" in `properties` offers the
/// no-offer choice.
bool ChooseSqlJob(QWidget* parent, const QString& title, bool newJob, QString& path, PropertyMap* properties);

/// Reads on demand through the statement cache and keeps what it read in per-job caches that a
/// reset empties. Built over the one process-wide connection, which it never opens or closes.
/// Main thread only.
class CTheDocumentSQL : public CImageRecordBackEnd
{
public:
    /// `server` is the job database's connection (shared with the statement cache); `owner`
    /// fires the events (may be null: then changes are made silently). Runs no statement.
    CTheDocumentSQL(std::shared_ptr<sql::Server> server, CTheDocument* owner);
    /// Writes nothing and closes nothing; a job must have been closed before.
    ~CTheDocumentSQL() override;

    // ---- The back-end operations, declared from the table (TheDocumentOperations.def); each
    // is written out under its name in DocumentSQL_<Topic>.cpp, except those that the base
    // answers from the image's record. The base operations this back end answers itself are
    // declared by hand below.
#define PW_DOC_OP(topic, kind, result, name, params, args, qualifier)                                        \
    PW_DOC_IF_OWN(kind, result name params qualifier override;)
#include "plenwick/document/TheDocumentOperations.def"

    // ---- Base operations answered here
    bool GetFileInfoValue(const QString& name, VARIANT& result, int mode) const override;
    bool Save() override
    {
        return true;
    }
    bool SaveAs() override
    {
        return !IsBusy();
    }
    bool CloseAndCompact() override
    {
        return true;
    }
    bool IsDatabaseBackEnd() const override
    {
        return true;
    }
    bool HasBackEnd() const override
    {
        return true;
    }
    bool CanLookupImage() const override
    {
        return true;
    }
    bool CanLookupSubject() const override
    {
        return true;
    }
    bool CanEditImagePreviews() const override
    {
        return true;
    }
    FileStamp GetCreationStamp() const override
    {
        return m_creationStamp;
    }
    FileStamp GetLastSaveStamp() const override
    {
        return m_lastSaveStamp;
    }
    QString GetTemplateFolder() const override
    {
        return m_templateFolder;
    }
    QString GetFileAttributeText2() const override
    {
        return m_attributeText2;
    }
    QString GetFileAttributeText3() const override
    {
        return m_attributeText3;
    }

    // ---- Identity of the open job and its scope
    int32_t GetJobId() const
    {
        return m_jobId;
    }
    StatementCache& Statements()
    {
        return *m_statements;
    }
    sql::Server& Server() const
    {
        return m_statements->GetServer();
    }

    /// The code (or, with `description`, the description) of the job's account, workspace,
    /// season or offer; read once and kept until the next reset.
    QString GetAccountCode(bool description) const;
    QString GetWorkspaceCode(bool description) const;
    QString GetSeasonCode(bool description) const;
    QString GetOfferCode(bool description) const;
    /// "SELECT Code,Description FROM <kind>s WHERE <kind>ID=?" through the statement cache
    /// unless `cache` is fresh; an unknown id (or 0) gives empty texts.
    QString LookupCode(const char* kind, int32_t id, CodeCache& cache, bool description) const;

    /// The job's name with each of " \ / : | > < ? * replaced by "_".
    QString GetSafeJobName() const;
    /// Replaces "@+" by the safe job name and "@<name>" by the job's info value (the value is
    /// never expanded again; an "@<" without ">" cuts the text there). The flag is false when
    /// a token had no value.
    std::pair<bool, QString> ExpandPathTemplate(const QString& pathTemplate) const;
    /// The first existing file `fileName` in the job's folders (Paths rows of type 0 for the
    /// job's scope, account rows first, then by season descending, then by sequence); empty
    /// when there is none, or when the name holds a path separator or is "." or "..".
    QString FindFileInPaths(const QString& fileName) const;

    /// The last insert id of the connection as decimal text; empty when it is 0.
    QString LastInsertIdText() const;

    // ---- Deferred writes (DeferredWrites.h)
    /// After a pending change is stored: the document waits for the timer, which restarts its
    /// 100 ms delay.
    void ScheduleDeferredWrites();
    /// Writes all pending work now (matches first, then image changes) and stops waiting.
    void FlushDeferredWrites();
    /// Stops waiting without writing; the pending work stays for a later schedule or flush.
    void ForgetDeferredWrites();
    /// Writes up to one batch of pending match rows; true while more remain.
    virtual bool FlushPendingMatches();
    /// Writes all pending changes of one image; true while more images remain.
    virtual bool WritePendingImageChange();

    /// Empties the per-job caches and the code caches, resets the offer and the auxiliary
    /// store's name; keeps the statements, the job's ids and name and the template folder.
    void ResetJobCaches();

    // ---- Job lifecycle (DocumentSQL_File.cpp)
    /// Bits of the open flags of OpenFile and ReopenFile; others are ignored.
    static constexpr int OpenNoColorSpace = 0x04;  // the default colour space is not applied
    static constexpr int OpenWithTemplates = 0x08; // template folders too, and a design rescan
    static constexpr int OpenNoAuxiliary = 0x10;   // the auxiliary store is not opened
    bool Close() override;
    /// Deletes the job that is (or was last) open in one transaction, then its auxiliary file
    /// unless another job names the same file. False when no job was opened.
    bool RemoveFile() override;
    void SetFileActive(bool active) override;
    /// Writes pending work, then empties every cache; a listener may refuse first.
    void RefreshFile() override;
    /// The base count and events, then the pending writes are written.
    void Freeze(int number) override;
    bool Unfreeze(int number) override;
    /// Closes any open job, reads the job's row and opens it; false when there is no such
    /// row or the user would not go on without the job's auxiliary store.
    bool OpenJob(int32_t jobId, int flags);
    /// A new job's detail values from the default values of its fields (a picture default
    /// names a graphic file, which becomes one of the job's graphics).
    void ApplyDefaultDetailValues();
    /// Applies the program's default colour space to each image type that has none (every
    /// type with `always`), reporting what it did.
    void ApplyDefaultColorSpace(bool always);

    // ---- Auxiliary blob store (Auxiliary.h, DocumentSQL_Auxiliary.cpp)
    /// A store of the job's blobs; defined in Auxiliary.h.
    class Auxiliary;
    /// The open job's store, or null when the job has none (or its file does not open as
    /// asked). Writers ask `writable`, readers not; `create` makes a missing file. Use the
    /// object for one operation only.
    std::unique_ptr<Auxiliary> GetAuxiliaryStore(bool writable, bool create) const;
    /// Opens the auxiliary store for the job: an empty name is the server's store, else the
    /// SQLite file at `path`; reads the size lists. False when it cannot be opened or read;
    /// nothing changes then.
    bool OpenAuxiliaryStore(const QString& name, const QString& path);
    /// Makes the job's store: an empty name the server's store, else a new SQLite file at
    /// `path` (its folders made, any file there replaced), and fills its size lists from the
    /// sub-sample set (individual images) and the default set (group images). False when it
    /// cannot be made; nothing changes then.
    bool CreateAuxiliaryStore(const QString& name, const QString& path, int32_t subSampleId);
    /// Replaces the store's and the job's size list of one type with the sizes of the
    /// sub-sample set (0: the type's default set).
    void CopyImageSizes(Auxiliary& store, int imageType, int32_t subSampleId);
    /// The job's size list of one type (empty when it has none), in ascending size.
    const std::vector<AuxiliaryImageSize>& GetImageSizes(int imageType) const;
    /// Each image type whose preview size the user has not chosen in this run shows the
    /// largest preview the job's store keeps, as a job file shows its previews; without
    /// stored sizes it stays on the thumbnail.
    void AdoptStoredPreviewSizes();
    /// Off: every store operation opens the job's SQLite file afresh (on by default: the file
    /// stays open until the job is reset).
    void SetKeepAuxiliaryConnection(bool keep);
    /// Writes the job's auxiliary name to its row (NULL for the server's store).
    void SetJobAuxiliary(const QString& name);

    // ---- Masks (MaskCaches.h, DocumentSQL_Masks.cpp)
    /// Content key to mask id of the job's masks, read first when stale.
    std::map<QString, QString> GetMaskKeys() const;
    /// The mask's row: the cached record, else read (and then cached, an unknown id as an
    /// empty record); `withoutImage` reads only the texts and caches nothing.
    MaskRecord LoadMaskRecord(const ObjectID& mask, bool withoutImage) const;

    // ---- Offer and products (DocumentSQL_Offer.cpp)
    /// Stores the offer with its products and packages under the scope and makes it the job's
    /// offer, in one transaction; true.
    bool SetOffer(const Offer& offer, const OfferScopeKeys& scope);

    // ---- Key barcodes (KeyBarcodeSink.cpp)
    class MyEventSink;
    /// The source the program fires its barcode events through; the back ends made after this
    /// call listen to it for key barcodes (null: none).
    static void SetProgramEventSource(EventSource* source);
    static EventSource* ProgramEventSource();
    /// The subject of `key` in any job of the database, else the image of `key`: its job is
    /// opened unless it is open, and the object selected. False when the key names nothing or
    /// no connection can be made.
    bool OpenKeyedObject(const QString& key);

    // ---- Job identity, job switches and lookups (DocumentSQL_JobLookup.cpp)
    bool LookupImage(QWidget* parent) override;
    bool LookupSubject(QWidget* parent) override;
    /// Closes the open job unless it is `jobId`, then opens that job (flags 9); false for id 0
    /// or when it cannot be opened.
    bool SwitchToJob(int32_t jobId);
    /// Opens the job of the image or subject (any job of the database) and selects it, with
    /// the subject matched to the image, or the subject's primary image.
    bool GoToImage(const ObjectID& imageId);
    bool GoToSubject(const ObjectID& subjectId);
    /// The job of an image or a subject in the whole database; 0 when none.
    int32_t JobOfImage(const ObjectID& imageId) const;
    int32_t JobOfSubject(const ObjectID& subjectId) const;
    /// Shows the preview sizes of the image type; for OK the chosen size is applied.
    bool EditImagePreviews(int imageType) override;
    /// Makes `size` (KiB, 0 the thumbnail) the program-wide preview size of the image type;
    /// when it changed, the image cache is emptied and ImageDraftSizeChanged fires.
    void ChangeImagePreviewSize(int size, int imageType);

    // ---- Job folder lists (DocumentSQL_FilePaths.cpp)
    /// Reads the Paths rows of the job's scope into the job's four folder lists and the job's
    /// half of the program's path settings ("Designs" only `withTemplates`).
    void LoadJobPaths(bool withTemplates);
    /// Empties the job's four lists and the job's half of the program's path settings.
    void ClearJobPaths();
    const QStringList& GetJobImagePaths() const
    {
        return m_imagePaths;
    }
    const QStringList& GetJobGraphicPaths() const
    {
        return m_graphicPaths;
    }
    const QStringList& GetJobBackgroundPaths() const
    {
        return m_backgroundPaths;
    }
    const QStringList& GetJobTemplatePaths() const
    {
        return m_templatePaths;
    }

    // ---- Colour profiles of image types (DocumentSQL_ColorProfile.cpp)
    /// Kind -2 is an embedded profile (its bytes), 0 no choice, else a colour-space number.
    struct ColorProfileRecord
    {
        int32_t kind = 0;
        QByteArray bytes;
    };
    /// The type's record, read once per reset.
    const ColorProfileRecord& GetColorProfileRecord(int imageType) const;
    /// Stores the record (a profile row for embedded bytes, then the type's choice) in one
    /// transaction, then caches it and emits icmChanged.
    void StoreColorProfile(const ColorProfileRecord& record, int imageType);
    /// The program's default colour space for bitmaps, applied to one type.
    void ApplyDefaultBitmapSpace(int imageType);

    // ---- Image pictures and linked files (DocumentSQL_ImagePictures.cpp, _ImageFiles.cpp)
    /// A linked image's file: the stored path when it names a file of this system, else its
    /// file name in the job's image folders (absolute ones, not a bare server), in their order;
    /// names match without regard to case. Empty when none exists.
    QString FindImageFile(const QString& path) const;
    /// FindImageFile of the path, else of its title with the first of "PNG", "JPG", "JPEG"
    /// (its own extension skipped) that is found; empty when none.
    QString FindRenamedImageFile(const QString& path) const;
    /// The picture of an image: for display (`full` false) the largest stored preview not above
    /// the type's preview size (with the adjustments), else the thumbnail as stored; the full
    /// picture (`full`) as stored; a linked image without stored bytes reads its file (at the
    /// display budget, or in full with its mask and adjustments). Null when there is none.
    BitmapPtr ReadImagePicture(const ObjectID& image, bool full);
    /// Replaces the image's previews at every size of its type's list (PNG files, without the
    /// adjustments); a null picture deletes them all. Nothing without an auxiliary store.
    bool StoreImagePreviews(const ObjectID& image, jvxImage::IBitmap* picture);
    /// The thumbnail and the full picture of an image kept in the job, then its previews; false
    /// (nothing thrown) when either cannot be encoded or stored.
    bool StoreImageBitmaps(const ObjectID& image, jvxImage::IBitmap* full, jvxImage::IBitmap* thumbnail);
    /// The thumbnail alone (of a linked image); the stored original stays. False on failure.
    bool StoreImageThumbnail(const ObjectID& image, jvxImage::IBitmap* thumbnail);
    /// A linked image's file decoded to fill `budget` bytes (width × height × 3; a small picture
    /// is enlarged), with the adjustments. Throws E_CANNOT_FIND_IMAGE_FILE without a file and
    /// E_CANNOT_OPEN_IMAGE_FILE when it does not decode.
    BitmapPtr LoadLinkedImageScaled(const ObjectID& image, int budget);
    /// A linked image's file in full with its mask file (null when the mask does not load),
    /// with the adjustments when asked. Throws as LoadLinkedImageScaled.
    BitmapPtr LoadLinkedImageFile(const ObjectID& image, bool applyAdjustments);
    /// The files of an image and of its mask, found as FindRenamedImageFile finds them; each
    /// empty when not found.
    std::pair<QString, QString> GetImageFilePaths(const ObjectID& image) const;
    /// The 32-entry cache of display pictures, by image id.
    ImageCache& GetImageCache();
    void SetChromaKeyProfileSource(ChromaKeyProfileSource* source) override;

    // ---- Aspect ratios, image trims and head guides (DocumentSQL_AspectRatios.cpp)
    void SetAspectRatios(int imageType, const AspectRatios& list) override;
    /// The cached record of the type, read first when it is stale.
    AspectRatios& AspectRatiosOf(int imageType) const;
    /// Appends the entries of the type's rows that hold for the scope (inherited rows first,
    /// flagged `locked`) to `record` and sets its trim and head guides from the job's rows (the
    /// defaults without a row).
    void LoadAspectRatios(int imageType, AspectRatios& record, int32_t season, int32_t workspace,
                          int32_t account, int32_t job) const;
    /// Writes the record's own entries (inherited ones are skipped for a job) as rows 1..n of
    /// the scope, removes the rows beyond them, and writes the job's trim and (not for group
    /// images) head-guide rows, in one transaction.
    void SaveAspectRatios(int imageType, const AspectRatios& record, int32_t season, int32_t workspace,
                          int32_t account, int32_t job);

protected:
    /// The record the base's record operations read: LoadImageRecord.
    const ImageRecord& StoredImageRecord(const ObjectID& id) const override;

    // The open job (filled by the job loader).
    int32_t m_jobId = 0;
    int32_t m_accountId = 0;
    int32_t m_workspaceId = 0;
    int32_t m_seasonId = 0;
    int32_t m_offerId = 0;
    bool m_hasAuxiliary = false;
    QString m_auxiliaryName;
    QString m_auxiliaryPath;
    bool m_isPrePaid = true;
    bool m_primaryImageFirst = false;
    QString m_jobName;
    bool m_isOpen = false;
    bool m_isReadOnly = false;

private:
    std::unique_ptr<StatementCache> m_statements;
    mutable Offer m_offer;
    mutable bool m_offerStale = true;
    mutable CodeCache m_accountCode;
    mutable CodeCache m_workspaceCode;
    mutable CodeCache m_seasonCode;
    mutable CodeCache m_offerCode;
    ImageCache m_imageCache{32};
    QString m_templateFolder;
    QString m_attributeText2;
    QString m_attributeText3;
    FileStamp m_creationStamp;
    FileStamp m_lastSaveStamp;
    GraphicsCache m_graphicsScreen{16};
    GraphicsCache m_graphicsFull{16};
    mutable std::unique_ptr<CDesigns> m_designs; // the job's design collection, made on first use
    MaskImageCache m_maskImageCache{16};
    MaskImageCache m_fullMaskImageCache{16};
    ImageCache m_backgroundScreen{16};
    ImageCache m_backgroundFull{16};
    bool m_deferImageWrites = true;
    mutable AuxiliaryState m_auxiliary;
    mutable MaskCaches m_masks;
    /// The writes of the job properties' auxiliary choice; true when anything changed.
    bool ApplyAuxiliaryChoice(const SqlJobChoice& answer);
    /// The product upsert of SetProducts and SetOffer.
    void UpsertProduct(const Product& product);

    // ---- Job lifecycle and folder lists
    bool m_jobWasOpened = false; // m_jobId names a job this back end opened or made
    QString m_selectedQueue;
    QStringList m_imagePaths;
    QStringList m_graphicPaths;
    QStringList m_backgroundPaths;
    QStringList m_templatePaths;
    // ---- Colour profiles, by image type
    mutable std::map<int, ColorProfileRecord> m_colorProfiles;
    // ---- Image pictures (DocumentSQL_ImagePictures.cpp, _ImageBitmaps.cpp, _ImageLinks.cpp,
    // _ImagesAdd.cpp, _ImagesEdit.cpp)
    void SetUpImageCache();
    /// True for an image of the open job (in its index).
    bool IsJobImage(const ObjectID& image) const;
    /// True when the image's row of ImageBitmaps holds its full picture.
    bool HasStoredOriginal(const ObjectID& image) const;
    /// True when the image's full picture comes from its file: linked, and not held by the job.
    bool ReadsLinkedFile(const ObjectID& image) const;
    /// The image's own chroma key when it is on, else the profile source's.
    ChromaKey ChromaKeyInEffect(const ObjectID& image) const;
    void ApplyRecordAdjustments(const ObjectID& image, jvxImage::IBitmap* bitmap) const;
    BitmapPtr ReadImagePreview(const ObjectID& image, int previewSize) const;
    /// The thumbnail of a refreshed or replaced picture: the type's default budget, the record's
    /// adjustments without sharpening.
    BitmapPtr MakeReplacementThumbnail(const ObjectID& image, jvxImage::IBitmap* picture) const;
    /// A cached display picture of the image: replaced by the new thumbnail, or dropped while
    /// the type shows previews.
    void UpdateCachedThumbnail(const ObjectID& image, jvxImage::IBitmap* thumbnail);
    /// SetImageFile, leaving the mask row alone without `withMask`.
    void SetImageFile(const ObjectID& id, const QString& file, const QString& maskFile, bool withMask);
    /// The text of the first column of a statement's first row.
    QString ScalarText(const char* statement);
    /// The match row of a new image and the three events of an added image.
    void AnnounceAddedImage(const ObjectID& image, int number, bool follow);
    // ---- Aspect ratios by image type; a new entry is stale and loads on first use
    struct AspectRatiosEntry
    {
        AspectRatios record;
        bool stale = true;
    };
    mutable std::map<int, AspectRatiosEntry> m_aspectRatios;
    /// Saves the type's record as the job's rows and fires AspectRatiosChangeEvent; after a
    /// failed save the type reloads on its next use.
    void StoreJobAspectRatios(int imageType, const AspectRatios& record);
    // ---- Subjects: records, folder links, labels and indexes (DocumentSQL_Subject*.cpp)
public:
    /// The cached record of a subject, read first when it is not cached. When the job's id list
    /// is at hand, the uncached subjects that follow it in the list are read with it, up to a
    /// page of kSubjectPage in two queries. An id that names no subject is cached as a record
    /// that holds only its id. Database errors propagate and cache nothing.
    const SubjectRecord& LoadSubject(const ObjectID& subject) const;
    static constexpr int kSubjectPage = 500;
    /// The subject of any job of the database whose key is `key`; empty when none.
    ObjectID FindSubjectInAnyJob(const QString& key) const;
    /// The job of the subject's row; 0 when there is none.
    int32_t GetSubjectJob(const ObjectID& subject) const;
    /// After the subject's details changed: its name key is dropped and its entry of the ID
    /// index follows its new ID value.
    void InvalidateSubjectNameKey(const ObjectID& subject);
    /// Drops every name key and the ID index (rebuilt on the next lookup).
    void InvalidateSubjectNameKeys();
    /// The subject fields split over `values` (every field with `allFields`, else only those
    /// that have an entry): column-stored fields and row-stored fields.
    DetailColumns SplitSubjectColumns(const DetailsValues& values, bool allFields) const;

private:
    const std::vector<ObjectID>& SubjectIdVector() const;
    void LoadSubjectPage(const std::vector<ObjectID>& ids) const;
    void AddSubjectToIdIndex(const ObjectID& subject);
    void RemoveSubjectFromIdIndex(const ObjectID& subject);
    void RemoveSubjectFromLabelIndex(const ObjectID& subject);
    void AddSubjectToLabelIndex(const ObjectID& subject, const QString& label);
    /// The detail rows of the subject just inserted (LAST_INSERT_ID()), inside its transaction.
    void InsertSubjectDetails(const DetailColumns& split);
    /// One value of a subject field: its extras row, or its column of SubjectDetails.
    void WriteSubjectDetail(const ObjectID& subject, const DetailsField& field, const VARIANT& value);
    /// Every column-stored value of the split in one statement.
    void WriteSubjectColumns(const ObjectID& subject, const DetailColumns& split);

    mutable SubjectCaches m_subjects;

    // ---- Detail fields and the job's values and tags (DocumentSQL_Details.cpp)
public:
    using DetailsFieldsDialog = std::function<bool(QWidget* parent, DetailsSetup& setup)>;
    /// The "Detail Fields" dialog that EditDetailsSetup runs on copies of the setup; without one
    /// EditDetailsSetup answers false.
    static void SetDetailsFieldsDialog(DetailsFieldsDialog dialog);
    /// The job's setup, read first (five lists and four tag sets) when it is stale.
    const DetailsSetup& EnsureDetailsSetup() const;
    /// Replaces `fields` (and fills `tags` when given) from the definitions and tag rows of the
    /// scope of the four ids (0: none); the more specific of two fields of one name wins.
    void LoadFieldSet(DetailsFields& fields, DetailsTags* tags, int16_t fieldSet, int32_t season,
                      int32_t workspace, int32_t account, int32_t job) const;
    /// The five lists and four tag sets of the scope as LoadFieldSet reads each, in two queries.
    void LoadAllFieldSets(DetailsSetup& setup, int32_t season, int32_t workspace, int32_t account,
                          int32_t job) const;
    /// Stores the job-scope definitions of the list in one transaction; any other scope is
    /// refused with std::invalid_argument.
    void SaveDetailFields(const DetailsFields& fields, int16_t fieldSet, int32_t season, int32_t workspace,
                          int32_t account, int32_t job);
    /// Stores the job's tag row of a kind, or removes it when the tags are the defaults.
    void SaveTagSet(const DetailsTags& tags, int16_t fieldSet, int32_t season, int32_t workspace,
                    int32_t account, int32_t job);
    /// The setup of the definitions made for all jobs, read once per run through this connection.
    const DetailsSetup& GetDefaultDetailsSetup() const;
    /// A kind's fields split over `values` (every field with `allFields`, else those with a value).
    DetailColumns FileDetailColumns(const DetailsValues& values, bool allFields) const;
    DetailColumns FolderDetailColumns(const DetailsValues& values, bool allFields) const;
    DetailColumns FamilyDetailColumns(const DetailsValues& values, bool allFields) const;
    /// The job's values and tags, read first when stale.
    const DetailsCaches& EnsureJobDetails() const;

private:
    void StoreFieldList(const DetailsFields& fields, int16_t fieldSet);
    mutable DetailsCaches m_details;

    // ---- Folders (DocumentSQL_Folders.cpp)
public:
    /// The cached record of a folder, read first when it is not cached (an id without a row is
    /// cached as a record that holds only its id).
    const FolderRecord& LoadFolderRecord(const ObjectID& folder) const;

private:
    const std::vector<ObjectID>& FolderIdVector() const;
    /// Forgets everything cached about a deleted folder, here and in the subject, family and
    /// match caches.
    void ForgetDeletedFolder(const ObjectID& folder);
    /// The summary and the primary image of an object's match rows (folders and families).
    MatchSummary SummaryOfMatches(const ObjectIDList& rows) const;
    ObjectID PrimaryOfMatches(const ObjectIDList& rows) const;
    mutable FolderCaches m_folders;

    // ---- Families and family sets (DocumentSQL_Families*.cpp)
public:
    /// The cached record of a family, read first when it is not cached.
    const FamilyRecord& LoadFamilyRecord(const ObjectID& family) const;
    /// Empties the families' ID index; it is built again on the next lookup.
    void ResetFamilyIdIndex();

private:
    const std::map<ObjectID, FamilySetRecord, ObjectIDLess>& LoadFamilySets() const;
    const std::vector<ObjectID>& FamilyIdVector() const;
    /// The family's links in the home-folder caches follow a new home folder.
    void NoteFamilyHomeFolder(const ObjectID& family, const ObjectID& folder);
    mutable FamilyCaches m_families;

    // ---- Matches: the match cache, its writes and the shifts (DocumentSQL_Matches*.cpp)
public:
    /// The match cache, loaded first (one statement) when it carries the reload mark.
    MatchCache& GetMatchCache() const;
    /// The cached row of an image; an empty row for an unmatched or unknown id.
    const MatchRow& MatchOf(const ObjectID& image) const;
    /// Puts the row into the cache, keeps the indexes and lists right, and writes it (queues it
    /// while a shift batches its writes).
    void StoreMatch(const ObjectID& image, const MatchRow& row);
    /// The single-row write: the row deleted for kind 0, else upserted.
    void WriteMatchRow(const ObjectID& image, const MatchRow& row);
    /// How many rows wait for FlushPendingMatches.
    size_t PendingMatchCount() const
    {
        return m_matches.pending.size();
    }
    static constexpr int kMatchFlushBatch = 32;
    /// The images of one object in number order (then by id), built once until a change.
    const ObjectIDList& SubjectMatchList(const ObjectID& subject) const;
    const ObjectIDList& FamilyMatchList(const ObjectID& family) const;
    const ObjectIDList& FolderMatchList(const ObjectID& folder) const;
    /// Kind 2 subjects, 4 families, 1 folders; any other kind: empty.
    ObjectIDList GetMatchesOfKind(int kind, const ObjectID& object) const;
    /// A duplicated image is matched like its source (lock included) and is not primary.
    void CopyMatchWithoutPrimary(const ObjectID& newImage, const ObjectID& source);
    /// Matches the individual image of `number` (from 1; outside the images throws
    /// std::out_of_range), clearing its lock.
    void SetMatchTargetAt(int number, const MatchTarget& target);
    /// Matches an image (an empty id adds a new individual image without picture); with the
    /// MatchTableSlide setting a matched image's targets shift right instead.
    void SetMatchTarget(const ObjectID& image, const MatchTarget& target);
    /// The match cache's part of adding and removing an image: a new image gets its own empty
    /// row, a removed one loses its row and its object's cached list.
    void AddImageMatchRow(const ObjectID& image);
    void RemoveImageMatchRows(const ObjectID& image);

private:
    const ObjectIDList& BuildMatchList(int kind, const ObjectID& object) const;
    /// The individual images in number order.
    std::vector<ObjectID> MatchTableRows() const;
    /// The position of a row key among `rows`: -1 when it is not one of them, the count for
    /// the empty key.
    static int RowPosition(const std::vector<ObjectID>& rows, const ObjectID& key);
    bool CanMoveRightFrom(const std::vector<ObjectID>& rows, int position) const;
    bool MoveRightFrom(int position);
    bool MoveLeftFrom(int position);
    int StartOfRun(const std::vector<ObjectID>& rows, int position) const;
    int EndOfRun(const std::vector<ObjectID>& rows, int position) const;
    void ShiftMatchesRight(int start, const MatchTarget& target);
    void ShiftMatchesLeft(int start, const MatchTarget& target);
    ObjectID AddBlankIndividualImage(int position);

    mutable MatchState m_matches;

    // ---- Images: the index, the record cache and the per-image writes (DocumentSQL_Image*.cpp,
    // ImageRecordCache.h)
public:
    /// The cached record of an image, read first (one prepared join and three small queries)
    /// when it is not cached. The reference stays valid until the image is removed or the
    /// caches are reset. An id without an Images row is cached with the empty defaults.
    /// Database errors propagate and cache nothing.
    ImageRecord& LoadImageRecord(const ObjectID& image) const;
    /// The index of one image type, read first when it is stale.
    ImageTypeList& ImageIdsOfType(int imageType) const;
    /// Deletes the image's row and forgets the image in every cache (its pending adjustments
    /// too): ImageRemovingEvent, MatchRemovedEvent, ImageRemovedEvent.
    void RemoveImage(const ObjectID& image);
    /// The image caches, for the image operations of the back end.
    ImageRecordCache& ImageCaches() const
    {
        return m_images;
    }
    /// The program's preview size (KiB) of an image type; 0 for the thumbnail.
    int GetImagePreviewSize(int imageType) const;
    /// The image of any job of the database whose key is `key`; empty when none.
    ObjectID FindImageByKeyInAnyJob(const QString& key) const;
    /// Queues a view's crop and scale of an image for the deferred writer.
    void QueueViewCropScale(const ObjectID& image, const ObjectID& viewId, const CropScale& cropScale);
    /// Writes the pending adjustments of the first image (ObjectID order); true while more
    /// images wait. A failed write keeps the whole entry queued.
    bool FlushPendingAdjustment();
    /// Whether the job database still holds the image's row.
    bool ImageRowExists(const ObjectID& id);
    /// The previews of an image whose rows are committed; a failure is logged, never thrown.
    void StoreImagePreviewsAfterCommit(const ObjectID& image, jvxImage::IBitmap* picture);
    /// How many images have adjustments waiting.
    size_t PendingAdjustmentCount() const
    {
        return m_images.pending.size();
    }

private:
    /// Queues a change for the deferred writer: the image's entry, its part's flag, the timer.
    PendingAdjustments& QueueAdjustment(const ObjectID& image, int part);
    /// The status setters: the record's flags under `mask` become `value`; nothing when they
    /// already are. `column` names the Images column written with `columnValue`.
    void SetImageStatusBits(const ObjectID& image, uint32_t mask, uint32_t value, const char* statement,
                            int16_t columnValue, bool statusEvent);
    /// The poses in use by one kind of object, read when stale.
    PoseSet PosesInUse(const char* statement, PoseSet& poses, bool& stale) const;

    mutable ImageRecordCache m_images;

    // ---- Backgrounds and graphics (DocumentSQL_Backgrounds.cpp, DocumentSQL_Graphics.cpp,
    // DocumentSQL_PicturesAuxiliary.cpp)
public:
    /// A key of the job gives its graphic as stored (quality 0) or at full resolution; any
    /// other name is a graphic file found by name.
    GraphicValue GetGraphic(const QString& key, int quality) override;
    /// Every key of the job with its background, loaded once and kept up to date by
    /// AddBackground.
    BackgroundKeyMap GetBackgroundKeyMap() const;
    /// The cached entry, else the row (an id without a row gives an empty entry); with the
    /// picture the entry is cached.
    BackgroundEntry GetBackgroundEntry(const ObjectID& id, bool withoutPicture) const;
    /// The full picture from the auxiliary store; null without a store or a copy there.
    BitmapPtr LoadBackgroundFromAuxiliary(const ObjectID& id) const;
    /// The picture of the row's Source file, else of its file name in the background folders;
    /// CMyException E_CANNOT_FIND_IMAGE_FILE, or E_CANNOT_OPEN_IMAGE_FILE for a found file
    /// that does not load.
    BitmapPtr LoadBackgroundFromFile(const ObjectID& id) const;
    /// The job's graphic keys in id order without repeats.
    const QStringList& GetGraphicKeyList() const;
    /// Graphic key -> GraphicID.
    const std::map<QString, QString>& GetGraphicIdMap() const;
    bool IsGraphicKey(const QString& key) const;
    /// The graphic as the job database holds it, with its Source as first text; cached.
    NamedGraphicValue GetGraphicRecord(const QString& key) const;
    /// The full graphic from the auxiliary store; empty without a store or a copy there.
    GraphicValue LoadGraphicFromAuxiliary(const QString& key) const;
    /// The graphic read from its source file; empty when it has none or it is not found.
    GraphicValue LoadGraphicFromFile(const QString& key) const;
    /// The file a graphic's source names: in the graphic folders, else as an image file.
    QString ResolveGraphicPath(const QString& source) const;

private:
    void StoreBackgroundInAuxiliary(const ObjectID& id, const QString& code, jvxImage::IBitmap* picture);
    /// Gives a bitmap read for the graphic its transparency: the row's mask colour when it has
    /// one, else `mask`.
    void ApplyGraphicMask(const QString& key, jvxImage::IBitmap* bitmap, jvxImage::IBitmap* mask) const;
    void StoreGraphicInAuxiliary(const QString& id, jvxImage::IBitmap* bitmap, const QByteArray& vector,
                                 jvxImage::IBitmap* mask);

    mutable BackgroundCaches m_backgroundCaches;
    mutable GraphicCaches m_graphicCaches;

private:
    // Listens to the program's events; goes first.
    std::unique_ptr<MyEventSink> m_eventSink;
};
