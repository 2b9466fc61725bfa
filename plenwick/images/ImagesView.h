// CImagesView: the grid of image cells of the Images mode. One cell per image in image-number
// order over the owner-drawn cell control; the view follows the job through the document's
// events, keeps the selection (and, while its mode is hidden, a pending reload and selection),
// answers the selection questions of other parts, selects images by barcode and command line,
// and draws each cell (ImagesView_Draw.cpp) from the document's image cache.
#pragma once

#include "platform/com/Variant.h"
#include "plenwick/document/ObjectID.h"
#include "plenwick/document/TheDocument.h"
#include "shared/controls/OwnerCellCtl.h"
#include "shared/foundation/CellLayout.h"
#include "shared/imaging/ChromaKey.h"
#include "shared/imaging/CropScale.h"
#include "shared/window/Commands.h"
#include "shared/window/Gdi.h"
#include "shared/window/Wnd.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

class CAlphaToolBar;
class QLabel;

/// The cell metrics, from the vertical dialog base unit: base x factor / 8, truncated.
int CellMargin();
int CellLineHeight();
int CaptionBoxHeight();

namespace jvxImage
{
struct FaceData;
struct IBitmap;
struct IChromaKeyer;
} // namespace jvxImage

/// One detected face, relative to the picture (x values by its width, y values by its height):
/// centre x, centre y, width, height of the face, then of the left and the right eye (zeros
/// when the detector gave no eyes).
struct FaceRecord
{
    double values[12];
    double Area() const { return values[2] * values[3]; }
};

/// The faces of the detector's records, in its order, without the faces under a quarter of the
/// largest one's area.
std::vector<FaceRecord> FaceRecordsOf(const std::vector<jvxImage::FaceData>& faces, int width, int height);

/// The face options of the automatic crop (percent values, "FaceDetect..." settings).
struct FaceCropOptions
{
    bool alignOnX = true;
    int dx = 50;
    bool alignOnY = true;
    int dy = 42;
    bool sizeOn = false;
    int cy = 35;
};

/// The crop that places `face` as the options ask, or none when an offset or the scale would
/// leave its range (the crop then stays).
std::optional<CropScale> CropToFace(const FaceRecord& face, const CropScale& current,
                                    const FaceCropOptions& options);

/// True for a plain file name: not empty, no folder separators, no drive or root, no "..".
bool IsPlainPictureName(const QString& name);

class CImagesView : public Wnd, public COwnerCellCtlOwner, public CTheDocumentUser, public CommandTarget
{
public:
    /// The cell grid: a multiple-selection cell control that shows the view's focus indicator
    /// while it has the keyboard focus and hands the images added during a drag to the view
    /// when its mouse capture ends.
    class CListCtl : public COwnerCellCtl
    {
    public:
        explicit CListCtl(CImagesView* view);

    protected:
        void OnSetFocus(HWND oldWindow) override;
        void OnKillFocus(HWND newWindow) override;
        void OnCaptureChanged(HWND newCapture) override;

    private:
        CImagesView* m_view;
    };

    explicit CImagesView(CTheDocument* document);
    ~CImagesView() override;

    /// Creates the view window with its children as a child of `parent`; false when the base
    /// window cannot be made.
    BOOL Create(QWidget* parent, const RECT& rect, UINT id);

    // The operations of the views.
    /// The mode frame was shown (TRUE) or hidden (FALSE): on showing, a pending reload runs and
    /// a pending selection is applied.
    virtual void Activate(BOOL active);
    /// The ids of the images the view shows, in number order.
    virtual ObjectIDList GetImageList() = 0;
    virtual BOOL AcceptImage(const ObjectID& id);
    /// The matched object's name, or the match row's free text; empty for an unmatched image.
    virtual QString GetCaptionText(const ObjectID& id);
    /// 1 when id1 comes after id2: by image number, equal numbers by id order (never 0 for two
    /// different ids, so that the order is a strict weak order).
    virtual int CompareImages(const ObjectID& id1, const ObjectID& id2);
    virtual void OnFileOpened();
    virtual void OnFileClosed();
    /// Rebuilds the cells from GetImageList: removes the cells of images no longer listed and
    /// adds the missing ones; only marks a reload as pending while the view is inactive.
    virtual void Reload();

    void AddImageCell(const ObjectID& id, BOOL select);
    bool RemoveImageCell(const ObjectID& id);
    void RedrawImageCell(const ObjectID& id);
    void SelectImage(const ObjectID& id);
    void SelectImages(const QList<ObjectID>& ids);
    void SelectAll(bool select);
    void RecalcLayout(int cx, int cy);
    void UpdateGrid();
    ObjectID GetCellImageId(int index) const;

    /// Selection by a scanned image barcode's text ("N5", "/12", "Tname", ...): true when an
    /// image was asked to be selected; a failure waits 200 ms and beeps when `beep` is set.
    bool SelectByCode(const QString& text, bool beep);
    bool SelectByNumber(const QString& text);
    bool SelectByName(const QString& text);

    // The owner callbacks of the cell control.
    BOOL DrawCell(COwnerCellCtl* ctl, CDC* dc, int index, const RECT& cell, const RECT& clip,
                  int mode) override;
    int CompareCells(COwnerCellCtl* ctl, int index1, void* data1, int index2, void* data2) override;
    void OnDeleteCell(COwnerCellCtl* ctl, void* data) override;
    void OnCellClick(COwnerCellCtl* ctl, UINT flags, int index) override;
    void OnCellChar(COwnerCellCtl* ctl, UINT ch, UINT repeat, UINT flags) override;
    void OnCellSelChanged(COwnerCellCtl* ctl, int index) override;
    // The editing tools' callbacks (ImagesView_Tools.cpp).
    void OnCellLButtonDown(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point) override;
    void OnCellMouseMove(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point) override;
    void OnCellLButtonUp(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point) override;
    void OnCellLButtonDblClk(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags,
                             POINT point) override;
    void OnCellMouseWheel(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, short delta,
                          POINT point) override;
    void OnCellRButtonDown(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point) override;
    void OnCellKeyDown(COwnerCellCtl* ctl, UINT vk, UINT repeat, UINT flags) override;
    void OnCellKeyUp(COwnerCellCtl* ctl, UINT vk, UINT repeat, UINT flags) override;

    // The editing operations of the tools, on every selected image (ImagesView_Tools.cpp).
    void PanCrop(int dx, int dy);
    void ScaleCrop(int steps);
    void DragCrop(const RECT& cell, int dx, int dy);
    void DragScale(const RECT& cell, int dx, int dy);
    void NudgeHead(int steps);
    void NudgeFeet(int steps);
    void DragHead(const RECT& cell, int y, int dy);
    void DragFeet(const RECT& cell, int y, int dy);
    /// The selected cells' images in cell order, without the empty ones.
    ObjectIDList SelectedImages(bool withEmpty = false) const;

    // The view's commands (ImagesView_Commands.cpp).
    bool OnCmdMsg(UINT id, CCmdUI* update) override;
    void SetTool(int tool);

    // The keyboard routing (ImagesView_Keys.cpp).
    /// Sees every key-down of the view and its cell list before it is handled; true when it
    /// consumed the message (a colour correction from a numeric-keypad key, or a key of the
    /// digital input module).
    bool PreTranslateMessage(const MSG& msg);
    /// The keys of the digital input module option (key-downs without Ctrl); true for its keys.
    bool HandleKeypadKey(const MSG& msg);
    /// A key-down another window offers the view (the document's `MessageEvent`); true when used.
    bool RouteMessageEvent(const MSG& msg);

    // Faces and heights of the selected images (ImagesView_Faces.cpp).
    std::vector<FaceRecord> RunFaceDetector(jvxImage::IBitmap* bitmap);
    void DetectFaces(const ObjectID& id);
    void DetectHeight(const ObjectID& id);
    /// Commands 35415 (faces), 35416 (faces and crop) and 35429 (heights) on the selection.
    void RunDetection(UINT command);
    std::map<ObjectID, std::vector<FaceRecord>, ObjectIDLess> m_FaceMap;

    // The chroma-key tool (ImagesView_ChromaKey.cpp).
    /// The picture's rectangle in the cell in the chroma-key view, with the image's zoom and
    /// pan; empty without a bitmap.
    RECT GetChromaKeyImageRect(const ObjectID& id, const RECT& cell);
    /// A point of the cell in picture pixels of a `size` picture shown in `picture`.
    static POINT ToPicturePixels(const RECT& picture, POINT point, SIZE size);
    /// A protect (or garbage) area from two points of the cell, in thousandths of the picture,
    /// added to the image's settings as one undo step.
    void AddChromaKeyArea(const ObjectID& id, const RECT& cell, POINT p1, POINT p2, bool garbage);
    /// Samples the picture between two points of the cell and sends the sample; true when sent.
    bool SampleRectangle(const ObjectID& id, const RECT& cell, POINT p1, POINT p2);
    /// Fires `PrimatteSendSample` and applies the current operation with the sample to every
    /// selected image (no undo step: the mouse operations close it).
    void SendChromaKeySample(const VARIANT& sample);
    /// A sample starting at `point` (as the operation and `KeyerSampleMode` ask); true when the
    /// caller is to start the marquee.
    bool BeginChromaKeySample(const ObjectID& id, const RECT& cell, POINT point);
    /// The continuous sampling of a drag: one sample at each new point.
    void TrackChromaKeySample(const ObjectID& id, const RECT& cell, POINT point);
    /// The end of a drag: the timer killed, the capture released, an area or a marquee sample
    /// made, and one undo step when samples went to the keyer.
    void EndChromaKeySample(const ObjectID& id, const RECT& cell, POINT point, bool marquee);
    void AddProtectArea(const ObjectID& id, const RECT& cell, POINT p1, POINT p2)
    {
        AddChromaKeyArea(id, cell, p1, p2, false);
    }
    void AddGarbageArea(const ObjectID& id, const RECT& cell, POINT p1, POINT p2)
    {
        AddChromaKeyArea(id, cell, p1, p2, true);
    }

    // The commands of the Chroma key menu and of the palette's tool bar, and the palette's
    // previews (ImagesView_KeyerCommands.cpp).
    /// Handles (or updates) a chroma-key command; false for other ids.
    bool OnChromaKeyCommand(UINT id, CCmdUI* update);
    /// The view mode (0-3), remembering the one it replaces, then the chroma-key tool.
    void SetChromaKeyViewMode(int mode);
    /// The operation (0-18) with the chroma-key tool, resetting the previews it leaves.
    void SetKeyerOperation(int operation);
    /// Spill replacement of the selected images: 0 solid `colour` (-1 the keyer's choice),
    /// 1 complement, 2 defocus; one undo step.
    void SetSpillReplacement(int mode, int colour);
    /// The keyer algorithm (0-2) of the selected images; one undo step.
    void SetKeyerAlgorithm(int algorithm);
    /// Empties the preview cache and redraws the selected cells.
    void ResetChromaKeyPreview();
    void ZoomPreview(int steps);
    void PanPreview(int dx, int dy);
    void DragPreview(const ObjectID& id, const RECT& cell, int dx, int dy);
    /// Zoom 1 and no pan for the selected images (or the one image shown while not arranged).
    void ResetPreviewZoom();
    void OnAutoComputeValues(float a, float b, bool apply);
    void OnSpillColorValues(int colour, bool apply);
    void OnTemporaryKeyerSettings(const QByteArray& text, bool apply);
    std::array<int, 4> m_PreviousKeyerViewMode{3, 3, 3, 3};
    UINT_PTR m_SampleTimer = 0; // the 200 ms repeat of a held more/less tool, 0 when none
    ObjectID m_panImage;        // the image panned by an Alt-drag
    /// Copy (the first selected image's settings) or paste (keeping each image's own areas,
    /// one undo step); a beep and false outside the tool or without a selection.
    bool CopyPasteChromaKey(bool paste);
    ChromaKey m_ChromaKeyClipboard;
    int m_KeyerSampleMode = 2; // 0 click, 1 marquee, 2 continuous
    bool m_MarqueeEllipse = false;
    Variant m_PendingSample;
    RECT m_lastSampleRect{0, 0, 0, 0}; // the picture pixels of the last sample

    // Masks and backgrounds of the selected images (ImagesView_Masks.cpp).
    void SwitchPictures(bool background, bool on);
    void SetPicturesFromFile(bool background);
    void SetPicturesFromField(bool background);
    /// The text of the field (by key) of the subject or family the image is matched to.
    QString GetMatchedDetailText(const ObjectID& image, const QString& fieldKey);
    /// Chooses the subject field whose values name the picture files: `name` holds the field
    /// to preselect and receives the one chosen; false when the user cancels. The view asks
    /// with `CSelectFieldDlg`; tests answer in its place.
    std::function<bool(const DetailsFields& fields, QString& name)> m_chooseField;
    /// Edits the job's height-indicator settings (`CHeightSettingsDlg` over the view); false
    /// when the user cancels. Tests answer in its place.
    std::function<bool(HeightSettings& settings)> m_editHeightSettings;
    /// Tracks the grid-size popup at a screen point, starting with and returning the counts
    /// across and down; false when it cannot be shown. Tests answer in its place.
    std::function<bool(POINT screen, int& across, int& down)> m_trackGridSize;
    /// The cell layout the view arranges its grid by.
    const CellLayout& Arrangement() const { return m_arrangement; }

    int OnEvent(EventSource* source, const Event* event) override;

    // Cell drawing (ImagesView_Draw.cpp).
    BOOL DrawPicture(CDC* dc, const RECT& cell, const ObjectID& id, bool quick);
    void DrawCaption(CDC* dc, const RECT& caption, const ObjectID& id);
    /// The size whose aspect the picture is shown in: the picture's own in tools 1, 3 and 4,
    /// else the closest enabled aspect ratio oriented like the picture.
    SIZE GetDisplayAspect(int width, int height) const;

    // Marquee feedback of a rectangle or ellipse dragged in a cell (ImagesView_Marquee.cpp).
    /// Keeps a copy of the grid under `cell` and starts a marquee at `start`.
    void BeginMarquee(const RECT& cell, POINT start, bool ellipse);
    /// Draws the marquee (or, drawn twice, erases it) from the start to `corner` in the copy.
    void DrawMarquee(POINT corner);
    /// Shows the copy in the grid's window.
    void ShowMarquee();
    /// Erases the marquee at the last corner, draws it at `corner` and shows it.
    void MoveMarquee(POINT corner);
    void SetMarqueeEllipse(bool ellipse);
    /// Erases the marquee, shows the clean copy and forgets it.
    void EndMarquee();
    bool IsMarqueeShown() const { return m_marquee.active; }

    CListCtl& ListCtl() { return m_list; }
    bool IsActive() const { return m_active; }
    bool IsLoaded() const { return m_loaded; }
    /// The text the view last showed on the status line (a picture that could not be read).
    const QString& StatusText() const { return m_statusText; }

    /// The wait before the failure beep of barcode selection (200 ms on the main thread by
    /// default; tests record it instead).
    void SetFailureDelay(std::function<void(int ms)> delay) { m_failureDelay = std::move(delay); }

    int m_CurrentTool = 0;    // 0 none, 1 crop and scale, 2 clone, 3 chroma key, 4 height
    ObjectID m_ViewName;      // the image view whose crop the cells show (empty: the image's own)
    int m_KeyerViewMode = 3;  // 0 unkeyed, 1 matte, 2 keyed, 3 keyed on the background
    int m_KeyerOperation = 2; // the chroma-key tool's operation (1 auto compute, 9 fine tune, 16 spill)
    float m_AutoComputeValues[2] = {1.0f, 1.0f};
    int m_SpillColorValue = 0x7F7F7F;
    QByteArray m_TemporaryKeyerSettings;
    std::map<ObjectID, QByteArray, ObjectIDLess> m_PreviewKeyerSettings;
    /// The keyer settings the chroma-key tool previews for the image: the temporary settings in
    /// fine tuning, else the cached ones, else a keyer's answer for the operation (cached); an
    /// empty text when no keyer can be made.
    QByteArray GetPreviewKeyerSettings(const ObjectID& id);
    std::map<ObjectID, std::array<double, 3>, ObjectIDLess> m_ChromaKeyZoom; // zoom, pan x, pan y
    // Ids the job's order holds equal (ObjectIDLess) hash and compare as equal.
    struct IdHash
    {
        size_t operator()(const ObjectID& id) const
        {
            const uint64_t order = ObjectIDLess::OrderKey(id);
            return order < (uint64_t(1) << 32) ? std::hash<uint64_t>()(order) : size_t(qHash(id.Text()));
        }
    };
    struct IdEqual
    {
        bool operator()(const ObjectID& a, const ObjectID& b) const
        {
            return !ObjectIDLess()(a, b) && !ObjectIDLess()(b, a);
        }
    };
    std::unordered_map<ObjectID, unsigned, IdHash, IdEqual> m_CellMap; // image id -> cell key

    struct Snapshot
    {
        CropScale cropScale;
        ColorCorrect colorCorrect;
        ImageMarks marks;
    };
    std::map<ObjectID, Snapshot, ObjectIDLess> m_SnapshotValues;
    /// The snapshot of every selected image, taken at the start of a drag.
    void TakeSnapshots();

    // The drag state of the tools.
    struct DragState
    {
        RECT cell{0, 0, 0, 0};
        POINT start{0, 0};
        POINT shiftOrigin{0, 0};
        POINT last{0, 0};
        float accumulator = 0.0f;
        bool swallowClick = false;
    } m_drag;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    int OnCreate() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnSetFocus(HWND oldWindow) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    /// The buttons of the view's tool bar and of the chroma-key palette: the view's commands.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    friend class CListCtl;
    struct PictureLayout;

    CTheDocument& Doc() const { return *GetDocument(); }
    /// Inserts the cell of `id` unless it has one; `position` is its place in a number-ordered
    /// list while a reload sorts (-1: its number is read).
    void InsertCell(const ObjectID& id, int position = -1);
    /// Gives every cell its sort key: its position in `order`, or its image's number.
    void ReadCellNumbers(const ObjectIDList* order = nullptr);
    int CompareNumbered(const ObjectID& id1, int n1, const ObjectID& id2, int n2);
    void ApplyPendingAdds();
    void ShowStatus(const QString& text);
    void ReportCurrentError();
    void AnswerSelectionRequest(const Event* event);
    void AnswerSetRequest(const Event* event);
    bool HandleDocumentEvent(const Event* event);
    void FireSelectionChange();
    bool HasCapture() const;
    POINT PointerInList() const;
    /// The picture of the image fitted into the image area of `cell` in its display aspect.
    RECT FittedPicture(const ObjectID& id, const RECT& cell, bool ownAspect);
    void DragMark(const RECT& cell, int y, int dy, bool head);
    void DeleteSelectedImages();
    /// Deletes the selected images and, after one confirmation, the subject or family each is
    /// matched to.
    void DeleteSelectedImagesWithSubjects();
    void EditHeightSettings();
    void ChooseGridSize();
    bool ChromaKeyButtonDown(int index, const RECT& cell, UINT flags, POINT point);
    void ChromaKeyButtonUp(int index, const RECT& cell, POINT point);
    /// The targets of the preview's zoom and pan: the selected cells' images when arranged or
    /// when a cell is selected, else the image of the first visible cell.
    ObjectIDList PreviewTargets() const;
    /// Makes the cell at `index` the only selected one.
    void SelectOnly(int index);
    /// A keyer created, or null (the operation needing it then does nothing).
    static ComPtr<jvxImage::IChromaKeyer> MakeKeyer();
    ObjectID m_sampleImage;
    RECT m_sampleCell{0, 0, 0, 0};
    POINT m_sampleStart{0, 0};
    POINT m_samplePoint{0, 0};
    bool m_sampleSent = false;
    BitmapPtr LoadPictureFile(const QString& path);
    ObjectID StorePicture(const BitmapPtr& bitmap, const QString& code, bool background);
    void AssignPicture(const ObjectID& image, const ObjectID& picture, bool background);

    BOOL DrawNormalPicture(CDC* dc, const RECT& cell, const ObjectID& id, bool quick);
    BOOL DrawHeightsPicture(CDC* dc, const RECT& cell, const ObjectID& id, bool quick);
    BOOL DrawChromaKeyPicture(CDC* dc, const RECT& cell, const ObjectID& id, bool quick);
    BitmapPtr FetchBitmap(const ObjectID& id, int kind, bool quick, bool& failed);
    BitmapPtr MakeKeyedPreview(const ObjectID& id, jvxImage::IBitmap* source);
    void DrawFileNameLabel(CDC* dc, const RECT& area, const ObjectID& id);
    /// The rectangles of the faces found for the image and of their eyes, over the picture.
    void DrawFaceLines(CDC* dc, const RECT& area, const RECT& picture, const ObjectID& id);
    void DrawCropGuides(CDC* dc, const RECT& reference, const RECT& pictureArea, const RECT& picture,
                        const AspectRatios& ratios, int width, int height);

    CListCtl m_list;
    CAlphaToolBar* m_toolBar = nullptr;
    QLabel* m_focusIndicator = nullptr;
    QWidget* m_facesPanel = nullptr;
    QWidget* m_heightsPanel = nullptr;
    QWidget* m_primattePanel = nullptr;
    int m_primatteTemplateHeight = 0; // the palette's height without an option page
    CFont m_NumberFont, m_CaptionFont, m_LabelFont;
    bool m_faceDetectionOn = true;
    bool m_loaded = false;
    bool m_active = false;
    bool m_reloadPending = false;
    bool m_batch = false;
    ObjectID m_pendingKey;
    QList<ObjectID> m_pendingKeys;
    bool m_SelectionEvents = true;
    CellLayout m_arrangement;
    QList<ObjectID> m_PendingAdds;
    bool m_pendingAddSelect = false;
    COLORREF m_colorVoid = 0xE0E0E0;
    COLORREF m_colorSelected = 0x909090;
    COLORREF m_colorBackground = 0xD0D0D0;
    COLORREF m_colorText = 0;
    // Pictures that could not be read: drawn as placeholders until the image changes.
    std::set<ObjectID, ObjectIDLess> m_unreadable;
    QString m_statusText;
    struct Marquee
    {
        bool active = false;
        bool ellipse = false;
        bool drawn = false;    // the marquee is drawn in the copy at `last`
        RECT rect{0, 0, 0, 0}; // the kept part of the grid
        POINT start{0, 0};
        POINT last{0, 0};
        QImage copy;
    } m_marquee;
    // While a reload or an add sorts the cells, each cell holds its image's number, read once.
    bool m_numbersRead = false;
    std::function<void(int ms)> m_failureDelay;
};

/// The view of the Images mode: the job's individual images.
class CIndividualImagesView : public CImagesView
{
public:
    using CImagesView::CImagesView;
    ObjectIDList GetImageList() override;
    int OnEvent(EventSource* source, const Event* event) override;
};
