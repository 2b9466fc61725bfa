// CTheDocumentZQB: the back end of a job kept in one compound file (".zqb"): the container,
// the job's own records and the file operations; each kind of job data slots into the read,
// write and clear sequences through its hook.
#pragma once

#include "platform/storage/Interfaces.h"
#include "platform/win/Files.h"
#include "plenwick/document/AspectRatios.h"
#include "plenwick/document/Backgrounds.h"
#include "plenwick/document/CaseInsensitiveLess.h"
#include "plenwick/document/FamiliesList.h"
#include "plenwick/document/FamilyMemberAttributes.h"
#include "plenwick/document/FamilySetList.h"
#include "plenwick/document/FileStamp.h"
#include "plenwick/document/FoldersList.h"
#include "plenwick/document/ImageRecordBackEnd.h"
#include "plenwick/document/ImagesList.h"
#include "plenwick/document/ItemRelationships.h"
#include "plenwick/document/ItemsList.h"
#include "plenwick/document/JobFileDialog.h"
#include "plenwick/document/MaskImageCache.h"
#include "plenwick/document/Masks.h"
#include "plenwick/document/ObjectLinks.h"
#include "plenwick/document/TheDocumentOperations.h"
#include "plenwick/images/cache/ImageCache.h"
#include "plenwick/jobfile/Dirty.h"
#include "plenwick/jobfile/JobFileRecords.h"
#include "plenwick/match/table/MatchTable.h"
#include "shared/design/Designs.h"
#include "shared/design/Graphics.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <utility>

/// Works on an in-memory copy of the job: opening reads every element, changes touch memory
/// and set the modified flag, saving writes every element back and commits the transacted
/// file. Bitmaps stay in the file and are read on demand. Main thread only, except that the
/// bitmap and image-list accesses hold the back end's lock.
class CTheDocumentZQB : public CImageRecordBackEnd, public CDirty
{
public:
    /// NewFile flags.
    static constexpr int kNewSequentialNumbering = 1 << 0;
    static constexpr int kNewKeepOriginalSize = 1 << 1;
    static constexpr int kNewDirect = 1 << 2;
    /// OpenFile flags.
    static constexpr int kOpenReadOnly = 1 << 1;
    static constexpr int kOpenSkipColorSpaces = 1 << 2;
    static constexpr int kOpenOwnTemplates = 1 << 3;

    /// `owner` fires the events (may be null in tests).
    explicit CTheDocumentZQB(CTheDocument* owner);
    ~CTheDocumentZQB() override;

    // ---- The back-end operations, declared from the table (TheDocumentOperations.def); each
    // is written out under its name in DocumentZQB_<Topic>*.cpp, except those that the base
    // answers from the image's record. The base operations this back end answers itself are
    // declared by hand below.
#define PW_DOC_OP(topic, kind, result, name, params, args, qualifier)                                        \
    PW_DOC_IF_OWN(kind, result name params qualifier override;)
#include "plenwick/document/TheDocumentOperations.def"

    // ---- File and job settings
    /// Writes the job and commits. An untitled job asks for a path (Save As). A read-only job
    /// is never written: it is offered Save As instead. Failures throw; the file keeps its last
    /// saved state and the modified flag stays set.
    bool Save() override;
    /// Asks for a path and writes the job there; Cancel gives false. Failures throw
    /// CMyException (message 568) and leave the job on its previous file.
    bool SaveAs() override;
    bool Close() override;
    /// Closes the job and rewrites its file compactly: a complete copy beside it replaces the
    /// original by rename. A failure throws CMyException and leaves the original as it was.
    bool CloseAndCompact() override;
    /// Closes the job and deletes its file; false when the file could not be deleted.
    bool RemoveFile() override;
    /// Copies the file as it stands (the last save and bitmaps written since) to `path`.
    bool CopyFileTo(const QString& path) override;

    int GetSaveCount() const override
    {
        return m_saveCount;
    }
    FileStamp GetCreationStamp() const override
    {
        return m_creationStamp;
    }
    FileStamp GetLastSaveStamp() const override
    {
        return m_lastSaveStamp;
    }
    QString GetFileAttributeText() const override
    {
        return m_attributes.text1;
    }
    QString GetTemplateFolder() const override
    {
        return m_attributes.templateFolder;
    }
    QString GetFileAttributeText2() const override
    {
        return m_attributes.text2;
    }
    QString GetFileAttributeText3() const override
    {
        return m_attributes.text3;
    }

    // ---- Graphics: one stream per graphic in "@Graphics", named "-" and its content key.
    /// Quality 0: the stored reduced copy; 1: the source file, else the stored full picture.
    /// A name that is not a key of the job is loaded as a file name by the base.
    GraphicValue GetGraphic(const QString& key, int quality) override;
    /// The key of a graphic: GuidToKeyText of the MD5 of its stream record written with the
    /// full bitmap and the reduced copy of the job's draft budget.
    QString GraphicKey(const GraphicValue& graphic) const;

    // ---- Masks: one stream per mask in "@Masks", named "-" and the mask id (its content key).
    const Masks& GetMaskList() const
    {
        return m_masks;
    }
    // ---- Details setup, the job's details and tags
    /// The job's setup becomes `setup`, then every field without a key gets one; no event,
    /// not marked modified.
    void AdoptDetailsSetup(const DetailsSetup& setup);
    /// Replaces the list by a copy in which every field with an empty key has a new key.
    static void AssignMissingFieldKeys(DetailsFields& fields);
    /// The dialog EditDetailsSetup shows: it edits the setup in place and answers true for OK.
    using DetailsFieldsDialog = std::function<bool(QWidget* parent, DetailsSetup& setup)>;
    static void SetDetailsFieldsDialog(DetailsFieldsDialog dialog);

    // ---- Families and family sets

    /// The tab-joined tags text of a tag set, one tab between tags.
    static QString JoinTagsText(const TextSet& tags);
    /// The tags of a tab-joined text (quoted fields as ExtractDelimitedField reads them).
    static TextSet SplitTagsText(const QString& text);

    // ---- Aspect ratios
    /// Only for individual images (type -2): the job's list becomes a copy of `list`.
    void SetAspectRatios(int imageType, const AspectRatios& list) override;

    // ---- Backgrounds: the list and links in memory, each picture in its own stream of
    // "@Backgrounds" from the moment it is added.

    /// The content key of a bitmap: the MD5 digest of its stream form as GuidToKeyText (22
    /// characters); empty for a null bitmap.
    static QString BitmapContentKey(jvxImage::IBitmap* bitmap);
    /// Reads the reduced or the full bitmap of a bitmap-pair record (WriteBitmapPayload: schema
    /// 0x0100, a 4-byte length and the reduced copy, a 4-byte length and the full bitmap) from
    /// the stream's position; a major other than 1 throws Archive::BadSchema naming `source`.
    static BitmapPtr ReadBitmapPairRecord(IStream* stream, bool fullSize, const char* source);

    // ---- Colour profile of each image type ("@ICM" in the type's storage)
    /// The temporary files that hold profile data not yet in the job file (for tests).
    QStringList GetColorProfileTempPaths() const;

    // ---- Storage and stream functions of every kind of job data
    /// Opens `name` in `parent` (read-only in a read-only job); a missing element is created
    /// when `create` is set and the job is writable. Every other failure throws CMyException.
    ComPtr<IStream> OpenSubStream(IStorage* parent, const QString& name, bool create) const;
    ComPtr<IStorage> OpenSubStorage(IStorage* parent, const QString& name, bool create) const;
    static bool SubStreamExists(IStorage* parent, const QString& name);
    static bool SubStorageExists(IStorage* parent, const QString& name);
    /// S_OK when removed or missing, else the failure.
    static HRESULT RemoveSubElement(IStorage* parent, const QString& name);
    /// When `parent` holds the stream `name`: reads its version (major 1, else
    /// Archive::BadSchema naming `module` and `line`), then the record with `read`.
    void ReadVersionedStream(IStorage* parent, const QString& name, const char* module, int line,
                             const std::function<void(Archive&)>& read) const;
    /// Opens or creates the stream and rewrites it from its start: the version word `schema`,
    /// then the record `write` writes; the stream is cut after it.
    void WriteVersionedStream(IStorage* parent, const QString& name,
                              const std::function<void(Archive&)>& write, WORD schema = 0x0100) const;

    // ---- Linked pictures: names taken from the job are only looked up, never written.
    /// The existing file a linked picture's name stands for: the name itself when it is an
    /// absolute path that exists, else its file name in the image search folders ("@+" is the
    /// job's title; relative entries lie in the job's folder), in the job's folder and in the
    /// folder "<title>#images" beside the job file. Windows paths ("C:\...", "\\server\...")
    /// do not exist here and fall through to the search by file name. Names are matched
    /// exactly first, then without regard to case. Empty when none is found.
    QString ResolveLinkedImagePath(const QString& name) const;
    /// As ResolveLinkedImagePath, then the same name with the extensions "PNG", "JPG", "JPEG"
    /// (in any case) in place of its own.
    QString ResolveLinkedImageAnyExtension(const QString& name) const;

    // ---- Bitmaps of the images: the storage "-" + id below the type's images storage holds
    // "@Bitmap-Final" (the full picture, stored pictures only) and "@Bitmap-Draft" (the
    // preview), each framed by the magic "<jvx>\0" and the schema word 0x0100.
    /// The images storage of the type (created when missing in a writable job).
    ComPtr<IStorage> OpenImagesStorage(int imageType) const;
    /// Writes a new bitmap storage for the image, replacing one of that name: the full
    /// picture (unless `skipFull`) within the stored bitmap size with every adjustment applied,
    /// and the preview (within the preview size when `reducePreview`) with the adjustments but
    /// no sharpening. Returns the preview; null and nothing written without a bitmap.
    BitmapPtr StoreImageBitmaps(const ObjectID& id, bool skipFull, const ImageAdjustments& adjustments,
                                const BitmapPtr& bitmap, int imageType, bool reducePreview);
    /// Gives `id` (a new unique key) and `key` (a new random key) values when they are empty,
    /// and stores the picture's bitmaps with StoreImageBitmaps (only the preview when linked).
    /// Returns the preview.
    BitmapPtr StoreImportedImage(int imageType, const BitmapPtr& bitmap, ObjectID& id, QString& key,
                                 bool linked, const ImageAdjustments& adjustments, bool reducePreview);
    /// Reads the full picture (`full`) or the preview of a stored image. A missing storage or
    /// stream, a wrong magic or schema, or a stream the engine cannot read throws CMyException.
    BitmapPtr LoadStoredBitmap(const ObjectID& id, bool full);
    /// Rewrites the bitmaps of an existing image from a new picture: the full picture (removed
    /// for a linked image) and the preview, always within the preview size. Returns the preview;
    /// null and nothing changed without a bitmap. Failures throw before the preview is touched
    /// when the full picture cannot be written.
    BitmapPtr RewriteImageBitmaps(const ObjectID& id, bool linked, const ImageAdjustments& adjustments,
                                  jvxImage::IBitmap* bitmap);
    /// Replaces the image's preview with `bitmap` as it is.
    void WritePreviewBitmap(const ObjectID& id, jvxImage::IBitmap* bitmap, int imageType);
    /// Copies the bitmap storage of image `id` from `source` (its type there) into this job.
    void CopyImageStorage(CTheDocumentZQB* source, const ObjectID& id);
    /// Copies the bitmap storage of `id` under `newId` in the same storage (the source stays).
    /// A missing source storage copies nothing; every other failure throws.
    void CopyImageStorageAs(const ObjectID& newId, const ObjectID& id);
    /// Gives the bitmap storage `fromId` (freshly stored bitmaps) the name of image `toId`,
    /// in the storage of toId's type. A storage toId already has is replaced only once the
    /// rename succeeded: on a failure it stays as it was and the failure is thrown.
    void RenameImageStorage(const ObjectID& toId, const ObjectID& fromId);
    /// Removes the image's bitmap storage; a missing one is no failure, every other failure
    /// throws.
    void RemoveImageStorage(const ObjectID& id);
    /// The resolved picture and mask paths of an image (ResolveLinkedImageAnyExtension of its
    /// file and mask file); empty texts for an unknown id or a name not found.
    std::pair<QString, QString> ResolveImagePaths(const ObjectID& id) const;
    /// Loads a linked image's outside picture (with its mask file when it has one), with the
    /// record's adjustments when `applyAdjustments`. No file found throws CMyException
    /// E_CANNOT_FIND_IMAGE_FILE, an unreadable one E_CANNOT_OPEN_IMAGE_FILE; a mask file that
    /// cannot be read gives null.
    BitmapPtr LoadLinkedImage(const ObjectID& id, bool applyAdjustments);

    // ---- Picture slots of the back end
    void SetChromaKeyProfileSource(ChromaKeyProfileSource* source) override;

    /// "@Images-Group" for type -1, "@Images-Individual" for every other type.
    static QString ImagesStorageName(int imageType);
    /// "-" and the image id, with "/" written as "|": ids of old files had their "|" turned
    /// into "/" when read, and "/" cannot stand in an element name, so the name is the one the
    /// old file holds and maps back to the same image (ImageIdFromStorageName).
    static QString ImageStorageName(const ObjectID& id);
    /// The image id of a bitmap storage's name; empty for a name without the leading "-".
    static ObjectID ImageIdFromStorageName(const QString& name);

    // ---- Images: one list per image type, in memory while the job is open. The flag setters
    // do nothing for an unchanged value; poses and primary images are kept in the match rows
    // of the individual images. AddImage, ReplaceImage and PutIndexedImage flags: bit 0
    // linked, bit 1 keep the preview at full size, bit 2 ignore the adjustments.
    IStorage* GetRootStorage() const
    {
        return m_root.Get();
    }
    /// The temporary file of an untitled job (empty otherwise).
    const QString& GetTemporaryPath() const
    {
        return m_tempPath;
    }
    const ImageViewMap& GetImageViewMap() const
    {
        return m_imageViews;
    }
    ImageCache& GetImageCache()
    {
        return m_imageCache;
    }
    std::recursive_mutex& GetLock()
    {
        return m_lock;
    }

    // ---- Match rows following the individual images (called by the image operations)
    /// An individual image with this number was added or inserted (rows of the images behind
    /// it were renumbered first): the row of the number is reused, a free row before the next
    /// image's row takes it, or the images are shifted down (a new row only when a locked row
    /// or the no-shift flag stops that).
    void AddImageRow(int number);
    /// The image with this number is being removed: a row with a target keeps it without
    /// image, a row without target is removed.
    void RemoveImageRow(int number);
    /// The image with the old number now has the new one.
    void RenumberImageRow(int newNumber, int oldNumber);
    /// The picture of this image was replaced: its row is reported changed.
    void TouchImageRow(int number);
    /// The individual images were renumbered 1 to n: rows with an image get 1, 2, 3 ... in
    /// table order.
    void RenumberMatchRows();
    /// Pushes targets towards the end from `from` (the end position: a new row at the end),
    /// carrying `target` in; a locked row stops the push with a new row before it.
    void SlideTargetsDown(MatchTable::Position from, const MatchTarget& target);
    /// The same towards the start, from the row before `from`; a locked row stops it with a
    /// new row after it, the start with a new first row.
    void SlideTargetsUp(MatchTable::Position from, const MatchTarget& target);
    MatchTable& GetMatchTable()
    {
        return m_matchTable;
    }
    const MatchTable& GetMatchTable() const
    {
        return m_matchTable;
    }

protected:
    DetailsSetup m_detailsSetup; // the job's details setup

    // The read, write and clear sequences, in the job file's order.
    void ReadJobFile();
    void WriteJobFile();
    void ClearJobData();
    /// Deletes the temporary file of an untitled job, the back end's own (made by NewFile), and
    /// forgets it; nothing when the job has a name.
    void DeleteTemporaryFile();

    // Hooks of the kinds of job data, called in their places of the sequences above.
    virtual void ReadAspectRatiosStream(IStorage* root);
    virtual void ReadProductsAndOffer(IStorage* root);
    virtual void LoadImages(IStorage* root);
    virtual void LoadDetailsStorage(IStorage* root);
    virtual void ReadGraphicsIndex(IStorage* root);
    virtual void LoadMasks(IStorage* root);
    virtual void LoadBackgroundsStorage(IStorage* root);
    virtual void ResetColorProfileEntries();
    virtual void RefreshReferencedGraphics();
    virtual void WriteAspectRatiosStream(IStorage* root);
    virtual void WriteProductsAndOffer(IStorage* root);
    virtual void PurgeUnreferencedGraphics();
    virtual void SaveImages(IStorage* root);
    virtual void SaveDetailsStorage(IStorage* root);
    virtual void WriteGraphicsIndex(IStorage* root);
    virtual void SaveMasks(IStorage* root);
    virtual void SaveBackgroundsStorage(IStorage* root);
    virtual void WriteColorProfileStreams(IStorage* root);
    virtual void ClearImages();
    virtual void ClearDetailsData();
    virtual void ClearGraphics();
    virtual void ClearMasks();
    virtual void ClearBackgrounds();
    virtual void ApplyDefaultColorSpaces(bool newJob);
    /// The job's default details setup for a new job that is not "Empty".
    virtual void ApplyDefaultDetailsSetup();
    /// Builds the match table afresh from the job's individual images; the details load calls
    /// it when the job file holds no match table.
    virtual void RebuildMatchTable();

    // ---- Images
    /// The list of a type, created empty when the type has none yet.
    ImagesList& GetImagesList(int imageType) const;
    /// The first type, in ascending order, whose list holds the id; 0 when none does.
    int FindImageType(const ObjectID& id) const;
    /// The record of an image; an unknown id throws CMyException E_INVALIDARG.
    ImageRecord& ImageRecordOf(const ObjectID& id) const;
    /// The record the base's record operations read: ImageRecordOf.
    const ImageRecord& StoredImageRecord(const ObjectID& id) const override;
    /// Adds a record at a 0-based position (-1: after the last), moving the records behind it
    /// one number up. An empty id gets a new one and marks the record as without picture.
    ObjectID InsertImageRecord(int imageType, int position, const ObjectID& id, const QString& key,
                               const QString& file, const QString& maskFile, bool linked,
                               const ImageAdjustments& adjustments);
    /// Gives the image at a 0-based position the freshly stored bitmaps of `newId` (empty: no
    /// picture); keeps its identity, details and marks. Returns its id.
    ObjectID ReplaceImageRecord(int imageType, int position, const ObjectID& newId, const QString& file,
                                const QString& maskFile, bool linked, const ImageAdjustments& adjustments);
    /// Puts an image at a number of an indexed type: replaces the image there (its files and
    /// in-lab flag stay) or adds a record without moving any other.
    ObjectID PutIndexedImageRecord(int imageType, int number, const ObjectID& id, const QString& key,
                                   const QString& file, const QString& maskFile, bool linked,
                                   const ImageAdjustments& adjustments);

    /// Gives the listed image of `record` (a changed copy) the bitmaps stored under `newId`,
    /// then puts the copy back; storage failures pass on with the list unchanged.
    ObjectID ReplacePicture(ImagesList& list, ImageRecord& record, const ObjectID& newId, bool linked,
                            const ImageAdjustments& adjustments);
    /// The non-empty poses of the match rows matched to objects of `kind`.
    PoseSet GetPosesOfMatchKind(int kind) const;
    void RemoveImage(const ObjectID& id);
    /// Gives the records of a type the numbers 1 to n in list order; returns how many of the
    /// changed ones lie at positions below `limit`.
    int RenumberImages(int imageType, int limit);
    /// Reduces the file of every record to its file name.
    void StripImagePaths();
    /// From a catch block: a full disk, whichever layer noticed it, becomes the job file's own
    /// message naming `path`; any other failure is thrown on unchanged.
    [[noreturn]] static void RethrowDiskFull(const QString& path);
    /// Every graphic's source name becomes its file name (FileNameOf).
    void StripGraphicPaths();

    // Image links and the match table: kept by the images and the matches of the job, stored
    // by the details load and save inside the "@Details" storage.
    ObjectLinksOneMany m_imageFolderLinks; // "@Links#ImagesFolder": image (many) to its folder (one)
    ObjectLinksOneOne m_folderImageLinks;  // "@Links#FolderImage": a folder and its image
    ObjectLinksOneMany m_groupLinks;       // "@Links#Groups": group images and folders
    ObjectLinksOneMany m_compositeLinks;   // "@Links#Composites": composite images and folders
    MatchTable m_matchTable;               // "@Match/@Table"
    // Image backgrounds: kept by the images of the job, stored in "@Backgrounds/@Links".
    ObjectLinksOneMany m_imageBackgroundLinks; // image (many) to its background (one)
    // Masks: the mask each image uses, image (many) to mask (one); stored in "@Masks/@Links".
    ObjectLinksOneMany m_imageMaskLinks;
    /// Set while an image is duplicated: AddImageRow then inserts a row instead of shifting images.
    bool m_matchNoShift = false;

    // Colour profile of one image type: state 0 not read yet, 1 as stored in the job file,
    // 2 set since the job was opened and not written yet.
    struct JobFileColorProfileEntry
    {
        int state = 0;
        int32_t kind = 0;
        QString tempPath;  // profile data of kind -2 not in the job file yet
        UniqueFd tempFile; // open for reading and writing until the entry is reset

        JobFileColorProfileEntry() = default;
        JobFileColorProfileEntry(const JobFileColorProfileEntry&) = delete;
        JobFileColorProfileEntry& operator=(const JobFileColorProfileEntry&) = delete;
        /// A back end dropped with its job still open leaves no temporary file either.
        ~JobFileColorProfileEntry();
    };
    bool SetColorProfileFile(const QString& path, bool markModified, int imageType);
    bool SetColorProfileKindEx(int kind, bool markModified, int imageType);
    /// A source of profile data: reads at most `count` bytes, sets `count` to the number read
    /// (0 at the end); false on failure.
    using ColorProfileSource = std::function<bool(void* buffer, uint32_t& count)>;
    bool EmbedColorProfileData(const ColorProfileSource& source, bool markModified, int imageType);
    bool ApplyDefaultColorSpace(bool markModified, int imageType);
    void WriteColorProfileStream(IStorage* root, int imageType);
    void ResetColorProfileEntry(int imageType);
    static void ClearColorProfileEntry(JobFileColorProfileEntry& entry);
    JobFileColorProfileEntry& ColorProfileEntry(int imageType) const;
    JobFileColorProfileEntry& ReadColorProfileEntry(int imageType) const;
    int32_t ReadLegacyColorProfile(JobFileColorProfileEntry& entry) const;
    bool CopyStoredColorProfile(IStream* sink, int imageType) const;

    // Backgrounds
    ComPtr<IStorage> OpenBackgroundsStorage(bool create) const;
    static QString BackgroundStreamName(const ObjectID& id);
    void WriteBackgroundBitmap(const ObjectID& id, jvxImage::IBitmap* bitmap);
    BitmapPtr ReadBackgroundBitmap(const ObjectID& id, bool fullSize) const;
    void RemoveBackgroundStream(const ObjectID& id);

    Backgrounds m_backgrounds;
    mutable std::map<int, JobFileColorProfileEntry> m_colorProfiles;
    // The details of the job, its folders, subjects and families ("@Details").
    /// Discards the name key of one subject and the whole ID index.
    void DiscardSubjectLookups(const ObjectID& subject);
    void DiscardAllSubjectLookups();
    void DiscardFamilyLookups();
    /// Reads `object` from the stream `name` of `storage` when there is one: stream version
    /// (high byte 1, else Archive::BadSchema), then the object's record.
    template <class T> void ReadNamedRecord(IStorage* storage, const QString& name, T& object);
    /// Writes version 0x0100 and the record into `name`; nothing when the stream does not exist
    /// and the object is empty.
    template <class T> void WriteNamedRecord(IStorage* storage, const QString& name, const T& object);
    /// The load-time repairs of the link tables; true when any link was dropped.
    bool RepairFolderLinks();
    bool BreakFolderCycles();
    bool RebuildMatchTableOnLoad();
    bool HoldsBytes(IStorage* storage, const QString& name);
    bool RepairSubjectLinks();
    bool RepairFamilyLinks(bool familiesRead);
    // Over a list of match rows: the rules shared by subjects, families and folders.
    bool RowsHaveImage(const ObjectIDList& rows) const;
    MatchSummary RowsMatchSummary(const ObjectIDList& rows) const;
    ObjectID RowsPrimaryImage(const ObjectIDList& rows) const;
    ObjectIDList RowsImages(const ObjectIDList& rows) const;
    void ClearRowsPrimary(const ObjectIDList& rows);

    DetailsValues m_fileDetails;              // "@Details/@File": the job's values
    Details m_fileExtraDetails;               // "@Details/@File": carried unchanged
    QString m_fileTags;                       // "@Details/@File": tab-joined
    FoldersList m_folders;                    // "@Folders/@List"
    ObjectLinksOneMany m_folderParentLinks;   // "@Folders/@Links": folder (many) to parent (one)
    ItemsList m_subjects;                     // "@Subjects/@List"
    ObjectLinksManyMany m_subjectFolderLinks; // "@Links#Subjects": subject to further folder
    ObjectLinksOneMany m_subjectHomeLinks;    // "@Links#SubjectsHome": subject to home folder
    ItemRelationships m_subjectRelationships; // "@Links#SubjectsRelationships"
    std::map<ObjectID, QString, ObjectIDLess> m_subjectNameKeys;
    std::multimap<QString, ObjectID, CaseInsensitiveLess> m_subjectIdIndex;
    bool m_subjectIdIndexStale = true;
    FamilySetList m_familySets;              // "@Families/@Sets"
    FamiliesList m_families;                 // "@Families/@List"
    ObjectLinksOneMany m_familySetLinks;     // "@Families/@Links#Folders": family to set
    ObjectLinksManyMany m_familyMemberLinks; // "@Families/@Links#Subjects": subject to family
    FamilyMemberAttributes m_familyMembers;  // "@Families/@Subjects#Atts"
    ObjectLinksManyMany m_familyFolderLinks; // "@Folders/@Links#Families": family to folder
    ObjectLinksOneMany m_familyHomeLinks;    // "@Folders/@Links#FamiliesHome": family to folder
    std::multimap<QString, ObjectID, CaseInsensitiveLess> m_familyIdIndex;
    bool m_familyIdIndexStale = true;
    bool m_repairedOnLoad = false; // the load dropped dangling links: the job opens modified

private:
    // Graphics and masks
    ReducedCopyMaker DraftCopyMaker() const;
    GraphicValue LoadStoredGraphic(const QString& key, bool skipFirst);
    void WriteGraphicStream(const QString& key, bool hasSource, const GraphicValue& graphic);
    QString ResolveGraphicSource(const QString& sourceName) const;
    std::set<QString> CollectReferencedGraphics() const;
    void PurgeUnusedMasks(IStorage* root);
    BitmapPtr LoadMaskBitmap(const ObjectID& maskId, bool full);
    void WriteMaskBitmap(const ObjectID& maskId, jvxImage::IBitmap* bitmap);

    // Match table helpers (DocumentZQB_Matches*.cpp).
    ObjectID NewMatchRowKey() const;
    void StoreMatchRow(const MatchRow& row);
    void MatchRowTo(const ObjectID& row, const MatchTarget& target);
    void MatchNumberTo(int number, const MatchTarget& target);
    void ShiftImagesDown(MatchTable::Position from, int number);
    ObjectIDList MatchesOf(int kind, const ObjectID& object) const;
    /// The table's positions are not const-qualified; the const queries step through it with
    /// this and change nothing.
    MatchTable& TableForLookup() const
    {
        return const_cast<MatchTable&>(m_matchTable);
    }
    MatchTable::Position MatchPosition(const ObjectID& row) const;
    MatchTable::Position SlideRightStart(const ObjectID& row) const;
    MatchTable::Position SlideLeftStart(const ObjectID& row) const;
    bool CanMoveRightAt(const MatchTable::Position& position) const;
    bool CanMoveLeftAt(const MatchTable::Position& position) const;
    bool SetMatchFlag(const ObjectID& row, uint32_t bit, bool on);

    bool SaveAsUntitled(const QString& chosen);
    bool SaveAsCopy(const QString& chosen);
    void ReadRootStreams();
    void WriteRootStreams();
    // The image cache: its engine bitmaps and the outside keyer's fill colour; entries hold the
    // preview with the record's correction, chroma key (the profile's when the image's is off)
    // and rotation.
    void SetUpImageCache();
    ChromaKey ImageChromaKey(const ObjectID& id, const ImageRecord& record) const;
    void PutCachedPreview(const ObjectID& id, const ImageRecord& record, jvxImage::IBitmap* preview);
    void UpdateCachedPreview(const ObjectID& id, const ImageRecord& record, jvxImage::IBitmap* preview);

    // ---- Images
    /// Sets the bits of `mask` to those of `value`; an unchanged record gives no event.
    void SetImageFlags(const ObjectID& id, uint32_t mask, uint32_t value, bool statusEvent);
    mutable std::map<int, ImagesList> m_imagesLists; // by type, -2 before -1

    QString m_path;
    QString m_tempPath;
    std::array<uint8_t, 16> m_gid{};
    QString m_key;
    FileStamp m_creationStamp;
    FileStamp m_lastSaveStamp;
    int32_t m_saveCount = 0;
    bool m_open = false;
    bool m_readOnly = false;
    ComPtr<IStorage> m_root;
    JobAttributes m_attributes; // texts, template folder, numbering, budgets, aspect ratios
    QString m_selectedQueue;    // always empty for a job file
    ImageViewMap m_imageViews;
    HeightSettings m_heightSettings;
    ProductList m_products;
    Offer m_offer;
    ImageCache m_imageCache{32};
    ImageCache m_backgroundCache{16};
    ImageCache m_backgroundPictureCache{16};
    std::recursive_mutex m_lock;                   // re-entrant on one thread, as the bitmap paths nest
    GraphicsIndex m_graphicsIndex{ObjectIDLess()}; // "@Graphics/@List": key to source name
    ObjectLinksOneMany m_graphicLinks;             // "@Graphics/@Links": kept as read
    std::set<QString> m_referencedGraphics;        // keys the image fields held at the last open or save
    GraphicsCache m_graphicsScreenCache{16};       // reduced copies, by key
    GraphicsCache m_graphicsFullCache{16};         // full pictures, by key
    mutable std::unique_ptr<CDesigns> m_designs;   // the job's design collection, made on first use
    Masks m_masks;                                 // "@Masks/@List"
    MaskImageCache m_maskDraftCache{16};
    MaskImageCache m_maskFullCache{16};
};
