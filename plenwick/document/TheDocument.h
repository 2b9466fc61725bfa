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
    /// The back end; without one throws CMyException (E_HANDLE) whose message names
    /// `operation`.
    CTheDocumentImpl& BackEnd(const char* operation) const;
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
/// back end. Without a back end IsOpen is false and every other job operation throws
/// CMyException (E_HANDLE) naming the operation.
class CTheDocument : public TheDocumentSignals, public CInfoSource
{
public:
    using BackEndFactory = std::function<std::shared_ptr<CTheDocumentImpl>(CTheDocument*)>;
    /// Registers how a kind of back end is made and its dynamic type (the job-file and the
    /// database back ends register theirs at start-up; tests register their own).
    static void RegisterBackEnd(int kind, std::type_index type, BackEndFactory factory);
    static void UnregisterBackEnds();
    /// True when a kind of back end is registered.
    static bool CanMakeBackEnd(int kind);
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
    /// open job is closed, the old back end destroyed, then the new one opens the job. A kind
    /// that is not registered throws CMyException (E_NOTIMPL) and leaves the open job open.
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
    /// The display name of a folder, subject or family, the label of an image; empty for
    /// another kind.
    QString GetObjectName(const ObjectRef& object);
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

    // ---- the operations of the table whose facade body does more than forward
    /// The back end's NewFile; the chroma-key undo history belongs to one job and is emptied.
    bool NewFile(const QString& path, int flags, const PropertyMap& properties, bool resetDesigns);
    /// Records the change for undo (unless replaying) and stores it; nothing when unchanged.
    void SetImageChromaKey(const ObjectID& id, const ChromaKey& chromaKey);
    /// The back end's AddMask, holding a reference to the bitmap for the whole call.
    ObjectID AddMask(const BitmapPtr& bitmap, const QString& code);
    /// The back end's file of a graphic name, trying the picture extensions when needed.
    QString FindGraphicFileWithExtensions(const QString& name) const;

    // ---- forwarders to the back end's operations of the same names, in slot order, from the
    // table TheDocumentOperations.def (defined in TheDocument_Forwarders.cpp)
#define PW_DOC_OP(topic, kind, result, name, params, args, qualifier)                                        \
    PW_DOC_IF_FORWARDED(kind, result name params qualifier;)
#include "plenwick/document/TheDocumentOperations.def"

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
    const ChromaKeyUndo& GetChromaKeyUndo() const
    {
        return m_chromaKeyUndo;
    }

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
