// CImageCompositeCtrl: the composite canvas. It shows one layout of a design fitted whole into the
// window (rulers, edge and a margin around it, aspect ratio kept, centred), with a grey surround,
// an optional dot grid, the layout's cut-mark lines and the selection tracker; it selects elements
// by click, Shift, Ctrl, Tab and marquee, moves, resizes and nudges them with grid snapping, helps
// its owner insert new ones, and tells its owner (CImageCompositeCtrlUser) of every change.
//
// The layout is drawn into a cached back buffer that is drawn again only when the layout, its
// place or the grid changed; painting copies the buffer and draws the overlays (insert rectangle,
// marquee, tracker) on top by inverting, so that they can be hidden and shown again outside
// painting without a repaint.
#pragma once

#include "shared/design/CompositeView.h"
#include "shared/design/DragFrame.h"
#include "shared/design/canvas/CanvasGeometry.h"
#include "shared/design/canvas/DesignerSettings.h"
#include "shared/design/canvas/ImageCompositeCtrlUser.h"
#include "shared/design/canvas/LayoutRenderer.h"
#include "shared/engine/qt/ElementDraw.h"

#include "shared/design/CutMarks.h"
#include "shared/window/Wnd.h"

#include "platform/engine/IComposite.h"

#include <QImage>
#include <QRegion>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class IcmSourceSpace;

class CImageCompositeCtrl : public Wnd
{
public:
    /// The owner is not owned and must outlive the canvas; the settings default to the
    /// program's designer settings.
    explicit CImageCompositeCtrl(CImageCompositeCtrlUser* owner, const DesignerSettings* settings = nullptr);
    ~CImageCompositeCtrl() override;

    /// The source space that the canvases draw their layouts' pictures from, made for each
    /// drawing through the screen's render device (the main program: the job's image-type
    /// spaces); sRGB while none is set. Null goes back to sRGB.
    using SourceSpaceFactory = std::function<std::unique_ptr<IcmSourceSpace>()>;
    static void SetSourceSpaceFactory(SourceSpaceFactory factory);

    /// Creates the window (the border styles are taken off and kept: with WS_EX_CLIENTEDGE the
    /// canvas draws a sunken edge itself).
    BOOL Create(DWORD style, DWORD exStyle, const RECT& rect, QWidget* parent, UINT id);

    // The shown layout.
    /// Shows the layout (any interface of it; null shows nothing). The same object again does
    /// nothing. A layout that offers no change events throws _com_error and nothing is shown.
    void SetImage(IUnknown* layout);
    jvxImage::IComposite* GetImage() const { return m_layout.Get(); }
    void SetCutMarks(const CutMarks& marks);
    /// The cut marks the canvas draws.
    const CutMarks& GetCutMarks() const { return m_cutMarks; }
    void RefreshCutMarks();
    void RefreshGrid();
    /// After "ShowRulers" or other designer options changed: relayout, new view, re-resolved
    /// selection, rebuilt tracker and OnChanged when something was selected.
    void RefreshLayout();
    /// Draws the whole layout anew: after its elements' effects changed in place, which no
    /// change event reports.
    void RedrawLayout();
    CompositeMapping LayoutMapping() const;
    /// What the canvas does after the layout changed (the engine reported it, or the canvas
    /// changed it): OnModified, a relayout or a repaint, a new view, the re-resolved selection.
    void OnLayoutChanged();

    // Selection.
    const ParseItemList& GetSelection() const { return m_selection; }
    void SetSelection(const ParseItemList* list);
    void SelectImage(IUnknown* element);
    bool CanDeleteSelection() const;
    void DeleteSelection();
    /// The topmost node whose rectangle holds the window point (the root on the empty layout);
    /// null outside the layout.
    ParseItemPtr HitTest(POINT point) const;

    // Inserting.
    void SetInsertMode(int mode);
    int GetInsertMode() const { return m_insertMode; }
    void ClearInsertRect();
    void ShowInsertRect(bool show);
    jvxImage::TJvxFrame GetInsertFrame() const;

    // What the canvas computed, for its owner's and the tests' reading.
    const RECT& TopRulerRect() const { return m_topRuler; }
    const RECT& LeftRulerRect() const { return m_leftRuler; }
    const RECT& FrameRect() const { return m_frameRect; }
    const RECT& ContentRect() const { return m_content; }
    const RECT& AreaRect() const { return m_area; }
    const RECT& LayoutRect() const { return m_layoutRect; }
    const RECT& SurroundBand(int index) const { return m_bands[index]; }
    const LayoutSize& StoredLayoutSize() const { return m_size; }
    const CompositeView* View() const { return m_view.get(); }
    const CDragFrame& Tracker() const { return m_tracker; }
    const SelectionFrames& GetSelectionFrames() const { return m_frames; }
    int TrackingState() const { return m_tracking; }
    struct RulerLabel
    {
        POINT position;
        QString text;
    };
    struct Ruler
    {
        std::vector<POINT> ticks; ///< two points per tick line
        std::vector<RulerLabel> labels;
    };
    const Ruler& HorizontalRuler() const { return m_hRuler; }
    const Ruler& VerticalRuler() const { return m_vRuler; }
    const GridAxis& GridX() const { return m_gridX; }
    const GridAxis& GridY() const { return m_gridY; }
    bool GridShown() const { return m_gridShown; }
    bool SnappingActive() const { return m_snapping; }
    const std::vector<POINT>& GridCrosses() const { return m_crosses; }
    const std::vector<POINT>& GridDots() const { return m_dots; }
    /// Two points per line.
    const std::vector<POINT>& SoftCutLines() const { return m_softCuts; }
    const std::vector<POINT>& HardCutLines() const { return m_hardCuts; }
    /// How often the back buffer was drawn anew, whole or in part.
    int BackBufferRenders() const { return m_renders; }
    int PartialBackBufferRenders() const { return m_partialRenders; }

    /// The layout point of a window point, and the snapped one (the window point moved onto
    /// the grid when snapping is active).
    LayoutPoint DeviceToLayout(POINT point) const;
    LayoutPoint SnapPoint(POINT& point) const;

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) override;
    BOOL OnSetCursor(HWND window, UINT hitTest, UINT message) override;
    UINT OnGetDlgCode() override;

private:
    class EventsSink;
    /// An element the canvas wrote a frame to, with its rectangle before.
    struct Written
    {
        ComPtr<IUnknown> element;
        RECT before;
    };
    /// OnLayoutChanged after the canvas moved or resized the elements: the back buffer is drawn
    /// again only where they were and are.
    void LayoutChanged(const std::vector<Written>* written);

    // Layout and mapping.
    void RecalcLayout(bool invalidate);
    void PlaceLayout(bool invalidate);
    void ResetGeometry();
    void BuildView();
    void RelayoutAndResolve();
    void RenderBackBuffer();
    /// Draws the layout into `painter` (window coordinates) through the screen's render device.
    void DrawThroughDevice(QPainter& painter, const QRect& clip);

    // Rulers, grid and cut marks.
    void CreateRulerFonts();
    void BuildRulers();
    void BuildGrid();
    void BuildGridForDisplay(bool invalidate);
    void BuildCutMarkLines(bool invalidate);
    void PaintRulers(CDC& dc, const QRegion& region);
    void PaintCutMarks(CDC& dc);

    // Selection.
    bool IsRoot(const ParseItem* node) const;
    bool RootSelected() const;
    void AddToSelection(const ParseItemPtr& node);
    void RemoveFromSelection(const ParseItemPtr& node);
    void ClearSelection();
    void StyleFor(const ParseItem* node);
    bool ClickSelect(UINT flags, POINT point);
    bool CycleSelect(UINT flags, POINT point);
    void TabSelect(bool shift, bool ctrl);
    void BeginMarquee(POINT point);
    void TrackMarquee(POINT point);
    void EndMarquee(UINT flags, POINT point);
    void DrawMarquee(CDC& dc) const;
    void RebuildTracker(bool withFrames);
    void Resolve();
    /// Draws the tracker once on a window device context (hides or shows it).
    void ToggleTracker();
    std::unique_ptr<CClientDC> ContentDC();

    // Editing.
    void BeginInsertRect(POINT point);
    void TrackInsertRect(POINT point);
    void EndInsertRect(POINT point);
    void InvertInsertRect(CDC& dc, const RECT& rect) const;
    RECT InsertRect() const;
    void BeginDrag(POINT point, int code, POINT anchor);
    void BeginMove(POINT point, int zone, POINT anchor);
    void BeginResize(POINT point, int handle);
    void SaveDragOriginals();
    void TrackMove(POINT point);
    void TrackResize(POINT point);
    void EndDrag();
    void ResetDrag();
    void Nudge(int sx, int sy);
    void NudgeSize(int sx, int sy);
    bool NudgeSteps(double& x, double& y) const;
    /// Hands the frame to the owner and writes what it gives back to the element.
    void WriteFrame(const ParseItem& node, jvxImage::TJvxFrame frame, USHORT kind,
                    std::vector<Written>& written);
    void UpdateCursor();

    CImageCompositeCtrlUser* m_owner;
    const DesignerSettings* m_settings;

    ComPtr<jvxImage::IComposite> m_layout;
    LayoutSize m_size{kUnitRelative, 1, 1, 0};
    DWORD m_cookie = 0;
    ComPtr<EventsSink> m_sink;
    CutMarks m_cutMarks;
    std::shared_ptr<CompositeView> m_view;
    ParseItemList m_selection;
    SelectionFrames m_frames;
    CDragFrame m_tracker{1};

    int m_insertMode = 0;
    int m_tracking = 0;
    struct Band
    {
        POINT start{};
        POINT end{};
        LayoutPoint startLayout{1, 0, 0};
        LayoutPoint endLayout{1, 0, 0};
    };
    Band m_insert;
    bool m_insertShown = true;
    Band m_marquee;
    struct DragRecord
    {
        POINT last{};
        POINT offset{};
        FrameBounds bounds;
        int code = 0;
        LayoutPoint anchor{1, 0, 0};
        jvxImage::TJvxFrame unionFrame;
    };
    DragRecord m_drag;
    struct DragOriginal
    {
        jvxImage::TJvxFrame frame;
        jvxImage::TJvxFrame deviceFrame;
    };
    std::map<IUnknown*, DragOriginal> m_dragMap;
    bool m_cursorSet = false;
    bool m_eventsSuppressed = false;
    DWORD m_keptStyle = 0;
    DWORD m_keptExStyle = 0;

    HCURSOR m_arrow = nullptr;
    HCURSOR m_sizeAll = nullptr;
    HCURSOR m_sizeNESW = nullptr;
    HCURSOR m_sizeNS = nullptr;
    HCURSOR m_sizeNWSE = nullptr;
    HCURSOR m_sizeWE = nullptr;
    HCURSOR m_selectArrow = nullptr;
    HCURSOR m_insertCursor = nullptr;
    std::unique_ptr<CFont> m_hFont;
    std::unique_ptr<CFont> m_vFont;

    bool m_rulersShown = true;
    bool m_cutMarksShown = true;
    bool m_gridShown = true;
    bool m_snapping = true;

    RECT m_topRuler{};
    RECT m_leftRuler{};
    RECT m_frameRect{};
    RECT m_content{};
    RECT m_bands[4]{};
    RECT m_area{};
    RECT m_layoutRect{};
    int m_dpiX = 96;
    int m_dpiY = 96;

    Ruler m_hRuler;
    Ruler m_vRuler;
    GridAxis m_gridX;
    GridAxis m_gridY;
    LONG m_gridUnits = 0;
    std::vector<POINT> m_crosses;
    std::vector<POINT> m_dots;
    std::vector<POINT> m_softCuts;
    std::vector<POINT> m_hardCuts;

    // The back buffer: the layout drawn on white with its outline and the grid.
    QImage m_backBuffer;
    RECT m_backRect{};
    bool m_backValid = false;
    bool m_effectsDrawn = false; ///< the back buffer shows an element's effects
    QRegion m_backDirty;         ///< what is to be drawn again in a valid buffer (window pixels)
    int m_renders = 0;
    int m_partialRenders = 0;
    jvxImage::ScaledBitmapCache m_pictures;
};
