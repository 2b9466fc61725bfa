/*
 * Keeps a window showing one layout scaled to fit, and in step with that layout's changes. A
 * change of size runs down one chain: RecalcLayout divides the client area, PlaceLayout fits the
 * layout and rebuilds the lines that depend on its position, then a new view is built and the
 * selection is matched against it. Rendering is separate: the chain only marks the cached picture
 * stale or adds to its dirty region, and OnPaint renders it when it is next needed. The event sink
 * feeds the layout's own change reports into the same path.
 */
#include "shared/design/canvas/ImageCompositeCtrl.h"

#include "shared/design/canvas/CanvasLogInternal.h"
#include "shared/design/canvas/LayoutRenderer.h"

#include "shared/color/SourceSpace.h"
#include "shared/imaging/render/RenderDevice.h"

#include "platform/com/ComError.h"

#include <QPainter>

#include <algorithm>

using jvxImage::IComposite;
using jvxImage::TJvxFrame;

namespace
{
const QString kClassName = QStringLiteral("PwImageCompositeCtrl");
constexpr COLORREF kSurround = RGB(194, 194, 194);
constexpr DWORD kBorderStyles = WS_BORDER | WS_DLGFRAME | WS_THICKFRAME;
constexpr DWORD kExWindowEdge = 0x00000100;
constexpr DWORD kBorderExStyles = WS_EX_DLGMODALFRAME | kExWindowEdge | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;

/// The display's information context: a device of the screen's resolution.
class DisplayInfo : public CDC
{
public:
    DisplayInfo() : CDC(&m_image) {}

private:
    // The image is never shown. It lends its resolution, and it takes the edge that RecalcLayout
    // draws merely to measure it.
    QImage m_image{1, 1, QImage::Format_RGB32};
};
} // namespace

/// The canvas's sink for the layout's change events.
class CImageCompositeCtrl::EventsSink final : public ComObject<jvxImage::IImageEvents>
{
public:
    explicit EventsSink(CImageCompositeCtrl* ctrl) : m_ctrl(ctrl) {}
    // The layout can hold a reference to the sink for longer than the canvas lives; with the
    // pointer cleared, a late event does nothing.
    void Detach() { m_ctrl = nullptr; }
    void OnChanged() override
    {
        if (!m_ctrl)
            return;
        // A change from outside may have changed pictures in place: they are scaled anew.
        if (!m_ctrl->m_eventsSuppressed)
            m_ctrl->m_pictures.Clear();
        m_ctrl->OnLayoutChanged();
    }
    void OnFrameChanged() override {}
    void OnClosing() override {}

private:
    CImageCompositeCtrl* m_ctrl;
};

// The settings are held by pointer and read again at each RecalcLayout, so a struct passed in must
// outlive the canvas, and changed options show after RefreshLayout.
CImageCompositeCtrl::CImageCompositeCtrl(CImageCompositeCtrlUser* owner, const DesignerSettings* settings)
    : m_owner(owner), m_settings(settings ? settings : &TheDesignerSettings()),
      m_sink(MakeCom<EventsSink>(this))
{
}

CImageCompositeCtrl::~CImageCompositeCtrl()
{
    // Letting the layout go ends the event subscription but can throw, and an exception must not
    // leave a destructor. The sink is detached afterwards in either case.
    try
    {
        SetImage(nullptr);
    }
    catch (...)
    {
    }
    m_sink->Detach();
}

BOOL CImageCompositeCtrl::Create(DWORD style, DWORD exStyle, const RECT& rect, QWidget* parent, UINT id)
{
    // The border styles are stored before the window exists, so that size handling during creation
    // already finds them. Of the kept ones, RecalcLayout and OnPaint look at WS_EX_CLIENTEDGE.
    m_keptStyle = style & kBorderStyles;
    m_keptExStyle = exStyle & kBorderExStyles;
    WNDCLASS windowClass;
    // Without this class style Windows sends no double-click messages, and OnLButtonDblClk would
    // not be reached.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpszClassName = kClassName;
    AfxRegisterClass(&windowClass);
    return CreateEx(exStyle & ~kBorderExStyles, kClassName, QString(), style & ~kBorderStyles, rect, parent,
                    id);
}

int CImageCompositeCtrl::OnCreate()
{
    m_arrow = LoadCursor(nullptr, IDC_ARROW);
    m_sizeAll = LoadCursor(nullptr, IDC_SIZEALL);
    m_sizeNESW = LoadCursor(nullptr, IDC_SIZENESW);
    m_sizeNS = LoadCursor(nullptr, IDC_SIZENS);
    m_sizeNWSE = LoadCursor(nullptr, IDC_SIZENWSE);
    m_sizeWE = LoadCursor(nullptr, IDC_SIZEWE);
    // The program's selection arrow and its insert cursor (an arrow with a dotted frame) are
    // shown as the system's arrow and cross.
    m_selectArrow = m_arrow;
    m_insertCursor = LoadCursor(nullptr, IDC_CROSS);
    CreateRulerFonts();
    // The interaction state starts afresh with each window, so nothing of an unfinished drag or
    // marquee carries over when the window is created again.
    m_selection.RemoveAll();
    m_insertMode = 0;
    m_tracking = 0;
    m_insert = Band{};
    m_marquee = Band{};
    ResetDrag();
    return Wnd::OnCreate();
}

void CImageCompositeCtrl::OnDestroy()
{
    // Only what belongs to the window goes here; the layout and its event subscription stay until
    // SetImage or the destructor.
    m_selection.RemoveAll();
    m_hFont.reset();
    m_vFont.reset();
    Wnd::OnDestroy();
}

UINT CImageCompositeCtrl::OnGetDlgCode()
{
    // Inside a dialog, Tab and the arrow keys would otherwise move the focus between controls
    // instead of reaching OnKeyDown.
    return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
}

// ---- the shown layout

void CImageCompositeCtrl::SetImage(IUnknown* object)
{
    ComPtr<IComposite> next = object ? ComPtr<IUnknown>(object).As<IComposite>() : ComPtr<IComposite>();
    // Two different interface pointers can belong to one object, so unequal pointers are compared
    // by COM identity before the layout counts as new.
    if (next == m_layout || (next && m_layout && CompareComIdentity(next.Get(), m_layout.Get()) == 0))
        return;
    // The selection is cleared while the old layout and its view are still in place.
    ClearSelection();
    if (m_layout)
    {
        if (auto source = m_layout.As<jvxImage::IImageEventSource>())
            source->Unadvise(m_cookie);
        m_cookie = 0;
        m_size = LayoutSize{kUnitRelative, 1, 1, 0};
        m_layout = nullptr;
    }
    if (next)
    {
        // The calls that can throw come before the members are set: if one fails, m_layout is
        // still null and m_cookie still 0, so no later Unadvise uses a cookie that was never
        // given.
        LayoutSize size;
        ComCheck(next->GetSize(&size));
        ComPtr<jvxImage::IImageEventSource> source;
        const HRESULT found = next.As(source);
        if (FAILED(found))
            _com_issue_error(found);
        DWORD cookie = 0;
        ComCheck(source->Advise(m_sink.Get(), &cookie));
        m_cookie = cookie;
        m_size = size;
        m_layout = next;
    }
    // The marks go with the previous layout, so an owner has to call SetCutMarks after SetImage,
    // not before.
    m_cutMarks.Reset();
    m_backValid = false;
    m_pictures.Clear();
    RecalcLayout(true);
    // A view of a layout no longer shown would let Tab select its nodes: it goes with it.
    BuildView();
    m_selection.Resolve(m_view.get());
}

void CImageCompositeCtrl::RefreshLayout()
{
    // Noted before the selection is resolved, so the owner is told even when resolving leaves
    // nothing selected.
    const bool had = !m_selection.IsEmpty();
    m_pictures.Clear();
    RecalcLayout(true);
    BuildView();
    Resolve();
    RebuildTracker(true);
    if (had)
        m_owner->OnChanged();
}

void CImageCompositeCtrl::RedrawLayout()
{
    // Geometry, view and scaled pictures stay as they are; only the rendered buffer is given up.
    m_backValid = false;
    if (IsWindow())
        InvalidateRect(&m_content, FALSE);
}

// Needs the layout rectangle to be up to date, because the view is mapped onto it; the selection
// is then resolved before the tracker is rebuilt around it.
void CImageCompositeCtrl::RelayoutAndResolve()
{
    const bool had = !m_selection.IsEmpty();
    BuildView();
    Resolve();
    RebuildTracker(true);
    if (had)
        m_owner->OnChanged();
}

void CImageCompositeCtrl::OnSize(UINT type, int cx, int cy)
{
    Wnd::OnSize(type, cx, cy);
    // The layout itself did not change, so OnModified is not called here.
    RecalcLayout(true);
    RelayoutAndResolve();
}

void CImageCompositeCtrl::OnLayoutChanged()
{
    // Without a list the extent of the change is unknown, and the whole buffer is drawn anew.
    LayoutChanged(nullptr);
}

// With a list, the damage is gathered in two halves: the old rectangles before the relayout, and
// the new ones from the view built after it.
void CImageCompositeCtrl::LayoutChanged(const std::vector<Written>* written)
{
    // A change met while the flag is set is dropped entirely, the owner's OnModified included, so
    // the code that sets the flag has to report the change itself afterwards.
    if (m_eventsSuppressed)
        return;
    // The owner is called before the relayout: inside OnModified it still sees the old view and
    // rectangles.
    m_owner->OnModified();
    // Effects reach beyond their elements' rectangles: a layout that shows or had shown them
    // is drawn anew as a whole.
    const bool partial = written && m_backValid && !m_effectsDrawn && !LayoutHasDrawnEffects(m_layout.Get());
    QRegion damage;
    // A rectangle from 10 to 20 becomes a start of 8 and a width of 14, two pixels more on either
    // side.
    const auto damaged = [&damage](const RECT& r)
    {
        // Smooth scaling may touch the pixel beside an edge.
        damage += QRect(r.left - 2, r.top - 2, RectWidth(r) + 4, RectHeight(r) + 4);
    };
    if (partial)
        for (const Written& w : *written)
            damaged(w.before);
    else
        m_backValid = false;
    LayoutSize now{kUnitRelative, 1, 1, 0};
    if (m_layout)
        ComCheck(m_layout->GetSize(&now));
    if (LayoutSizeDiffers(now, m_size))
    {
        m_size = now;
        // In a live window this ends in PlaceLayout, which clears m_backValid. The test after
        // RelayoutAndResolve then fails and the partial update gives way to a full one.
        RecalcLayout(true);
    }
    else if (IsWindow())
        InvalidateRect(&m_content, FALSE);
    RelayoutAndResolve();
    if (partial && m_backValid && m_view)
    {
        // An element that the new view no longer holds adds only its old rectangle.
        for (const Written& w : *written)
            for (LONG i = 1; i < m_view->GetCount(); ++i)
                if (CompareComIdentity(m_view->Item(i)->GetImage(), w.element.Get()) == 0)
                {
                    damaged(m_view->Item(i)->deviceRect);
                    break;
                }
        // The region adds up over several changes between two paints; RenderBackBuffer empties it.
        m_backDirty += damage;
    }
}

void CImageCompositeCtrl::ResetGeometry()
{
    m_rulersShown = m_cutMarksShown = m_gridShown = m_snapping = true;
    for (RECT* r : {&m_topRuler, &m_leftRuler, &m_frameRect, &m_content, &m_area, &m_layoutRect})
        *r = RECT{};
    std::fill(std::begin(m_bands), std::end(m_bands), RECT{});
    m_hRuler = Ruler{};
    m_vRuler = Ruler{};
    m_crosses.clear();
    m_dots.clear();
    m_softCuts.clear();
    m_hardCuts.clear();
}

// Cuts the client area from outside inwards: rulers, sunken edge, margin, layout. At 96 dpi, a
// client of 800 x 600 with rulers and no edge loses 12 pixels at the left and top, which leaves a
// content of 788 x 588 at (12, 12). The margin of 8 then gives an area of 772 x 572 at (20, 20).
void CImageCompositeCtrl::RecalcLayout(bool invalidate)
{
    if (!IsWindow())
        return;
    RECT client;
    GetClientRect(&client);
    if (invalidate)
        Invalidate(FALSE);
    DisplayInfo info;
    m_dpiX = info.GetDeviceCaps(LOGPIXELSX);
    m_dpiY = info.GetDeviceCaps(LOGPIXELSY);
    const int x = m_dpiX, y = m_dpiY;
    // Rulers are left out when the window is narrower or lower than the strips, which would
    // otherwise turn the remaining rectangle inside out.
    m_rulersShown = m_settings->showRulers && RectWidth(client) >= y / 8 && RectHeight(client) >= x / 8;
    if (m_rulersShown)
    {
        m_topRuler = client;
        m_topRuler.bottom = m_topRuler.top + x / 8;
        m_leftRuler = client;
        m_leftRuler.right = m_leftRuler.left + y / 8;
        client.left += y / 8;
        client.top += x / 8;
    }
    else
        m_topRuler = m_leftRuler = RECT{};
    // This rectangle stays outside the edge, since OnPaint draws the edge along it; m_content is
    // what lies within.
    m_frameRect = client;
    m_content = client;
    if (m_keptExStyle & WS_EX_CLIENTEDGE)
    {
        RECT inside = client;
        // BF_ADJUST shrinks the rectangle by the edge's thickness. In a tiny window the result can
        // be inverted, and the content then keeps the full size.
        if (info.DrawEdge(&inside, EDGE_SUNKEN, BF_RECT | BF_ADJUST) && inside.left <= inside.right &&
            inside.top <= inside.bottom)
            m_content = inside;
    }
    m_area = m_content;
    // The margin is skipped where it would use up more than the content: at 96 dpi, a width of 15
    // is below the 16 needed.
    if (RectWidth(m_content) >= 2 * (x / 12) && RectHeight(m_content) >= 2 * (y / 12))
        InflateRect(&m_area, -(x / 12), -(y / 12));
    PlaceLayout(false);
}

void CImageCompositeCtrl::PlaceLayout(bool invalidate)
{
    if (m_layout)
    {
        LayoutSize size;
        ComCheck(m_layout->GetSize(&size));
        const TJvxFrame area = FrameFromRect(m_area, 0);
        m_layoutRect = RoundFrameToRect(BoundingFrame(FrameScale(area, size)));
    }
    else
        m_layoutRect = m_area;
    if (invalidate)
        InvalidateRect(&m_content, FALSE);
    const RECT& k = m_content;
    const RECT& l = m_layoutRect;
    // The four bands surround the layout without overlapping: top and bottom take the full width,
    // left and right only the layout's height. With content (0, 0, 100, 80) and layout (10, 20,
    // 90, 60), the left band is (0, 20, 10, 60).
    m_bands[0] = RECT{k.left, k.top, k.right, l.top};
    m_bands[1] = RECT{k.left, l.top, l.left, l.bottom};
    m_bands[2] = RECT{l.right, l.top, k.right, l.bottom};
    m_bands[3] = RECT{k.left, l.bottom, k.right, k.bottom};
    m_backValid = false;
    // Rulers, grid and cut-mark lines are built last because they follow the layout's new place.
    BuildRulers();
    BuildGrid();
    BuildCutMarkLines(false);
}

CompositeMapping CImageCompositeCtrl::LayoutMapping() const
{
    CompositeMapping mapping(m_layoutRect);
    if (!m_layout)
        return mapping;
    LayoutSize s;
    ComCheck(m_layout->GetSize(&s));
    const double w = RectWidth(m_layoutRect);
    const double h = RectHeight(m_layoutRect);
    if (s.unit != kUnitRelative)
    {
        // The frame is centred at half the size in the layout's own unit: 6 x 4 inches on 600 x
        // 400 pixels has its centre at (3, 2) and maps 100 pixels to the inch.
        const TJvxFrame f{s.unit, s.width / 2, s.height / 2, s.width, s.height, 0};
        BuildMapping(mapping, f, m_layoutRect);
        mapping.frame = f;
    }
    else
    {
        // A relative layout has no unit of its own, so one abstract unit is mapped to one pixel. A
        // size of 1 x 1 on 600 x 400 pixels gives a frame of 600 x 400 centred at (300, 200).
        BuildMapping(mapping, TJvxFrame{kUnitAbstract, w / 2, h / 2, w, h, 0}, m_layoutRect);
        mapping.frame = TJvxFrame{kUnitAbstract, w / 2, h / 2, s.width * w, s.height * h, 0};
    }
    return mapping;
}

void CImageCompositeCtrl::BuildView()
{
    // The old view goes first, so a failed build leaves none rather than one of an outdated
    // layout. Errors are logged and not passed on, and users of m_view must expect null.
    m_view.reset();
    if (!m_layout)
        return;
    try
    {
        m_view = CompositeView::Build(m_layout.Get(), LayoutMapping());
    }
    catch (const _com_error& error)
    {
        qCWarning(CanvasLog, "the layout's view could not be built (0x%08X)",
                  static_cast<unsigned>(error.Error()));
        m_view.reset();
    }
    catch (...)
    {
        qCWarning(CanvasLog, "the layout's view could not be built");
        m_view.reset();
    }
}

// Scales the distance from the layout's corner: 6 inches over 600 pixels, with a point 300 pixels
// in, gives 3. Points outside are not clamped and come out negative or beyond the size; a side
// without pixels gives 0.
LayoutPoint CImageCompositeCtrl::DeviceToLayout(POINT p) const
{
    LayoutPoint result{m_size.unit, 0, 0};
    const LONG w = RectWidth(m_layoutRect), h = RectHeight(m_layoutRect);
    if (w > 0)
        result.x = m_size.width / w * (p.x - m_layoutRect.left);
    if (h > 0)
        result.y = m_size.height / h * (p.y - m_layoutRect.top);
    return result;
}

// ---- painting

BOOL CImageCompositeCtrl::OnEraseBkgnd(CDC*)
{
    // Reports the background as done: erasing it before OnPaint draws the surround and the buffer
    // would flicker.
    return TRUE;
}

namespace
{
CImageCompositeCtrl::SourceSpaceFactory& SourceSpaces()
{
    static CImageCompositeCtrl::SourceSpaceFactory factory;
    return factory;
}
} // namespace

void CImageCompositeCtrl::SetSourceSpaceFactory(SourceSpaceFactory factory)
{
    // One factory serves all canvases. Nothing is repainted here; a canvas picks the new factory
    // up when its buffer is next rendered.
    SourceSpaces() = std::move(factory);
}

void CImageCompositeCtrl::DrawThroughDevice(QPainter& painter, const QRect& clip)
{
    if (!m_layout)
        return;
    // The screen's render device: every picture of the layout converted from its source space
    // to the monitor's, graphics (SVG included) drawn as sRGB, effects as the engine draws them.
    std::unique_ptr<IcmSourceSpace> space = SourceSpaces() ? SourceSpaces()() : nullptr;
    // Covers both cases, no factory set and a factory that returns null.
    if (!space)
        space = std::make_unique<sRgbSourceSpace>();
    CDC dc(&painter);
    DisplayDevice device(&dc);
    // Pictures scaled once are taken again while elements are dragged.
    const jvxImage::ScaledBitmapScope scaled(&m_pictures);
    const CompositeMapping mapping = LayoutMapping();
    // QRect's right() and bottom() name the last pixel inside, while a RECT ends one past it: left
    // 10 with width 5 has right() 14 and becomes 15.
    const RECT bounds{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1};
    const CompositeMappingClip clipped(mapping, bounds);
    const HRESULT hr = device.DrawImage(*space, m_layout.Get(), &clipped, &mapping.frame, nullptr, 0);
    if (FAILED(hr))
        qCWarning(CanvasLog, "the layout was drawn in part (0x%08x)", unsigned(hr));
}

void CImageCompositeCtrl::RenderBackBuffer()
{
    // At least one pixel each way, because QPainter cannot paint on an empty image.
    const QSize size(std::max<LONG>(1, RectWidth(m_layoutRect)), std::max<LONG>(1, RectHeight(m_layoutRect)));
    const QRect whole(m_layoutRect.left, m_layoutRect.top, size.width(), size.height());
    // A partial render needs a valid buffer of the same place and size; otherwise the dirty region
    // is ignored and everything is drawn.
    const bool partial = m_backValid && EqualRect(&m_backRect, &m_layoutRect) && m_backBuffer.size() == size;
    const QRegion dirty = partial ? m_backDirty.intersected(whole) : QRegion(whole);
    // Emptied before drawing, so a failed draw is not tried again at each paint.
    m_backDirty = QRegion();
    // Remembered for LayoutChanged: once effects are in the buffer, the next change has to redraw
    // it whole, even if that change removed them.
    m_effectsDrawn = LayoutHasDrawnEffects(m_layout.Get());
    if (!partial)
        m_backBuffer = QImage(size, QImage::Format_RGB32);
    {
        // Window coordinates throughout, clipped to what is drawn anew.
        QPainter painter(&m_backBuffer);
        // The layout's corner in the window becomes the buffer's pixel (0, 0), so window
        // coordinates can be used unchanged.
        painter.translate(-m_layoutRect.left, -m_layoutRect.top);
        painter.setClipRegion(dirty);
        painter.fillRect(whole, Qt::white);
        painter.setPen(QColor(128, 128, 128));
        // A one-pixel outline reaches one further than the size given to drawRect, so the size is
        // reduced by one to keep the right and bottom lines inside the buffer.
        painter.drawRect(whole.left(), whole.top(), size.width() - 1, size.height() - 1);
        try
        {
            DrawThroughDevice(painter, dirty.boundingRect());
        }
        catch (...)
        {
            // A failed draw leaves the buffer as filled so far.
            qCWarning(CanvasLog, "the layout could not be drawn");
        }
    }
    // The grid is written straight into the pixel rows, after the block above has ended the
    // painter on the same image.
    if (m_gridShown)
    {
        // Crosses of eight pixels and single dots, set in plain black.
        const QRect bounds = dirty.boundingRect();
        // Testing against the bounding rectangle can reach pixels that were not redrawn, but those
        // already hold the same black.
        const auto set = [this, &bounds](LONG x, LONG y)
        {
            if (!bounds.contains(int(x), int(y)))
                return;
            x -= m_layoutRect.left;
            y -= m_layoutRect.top;
            if (x >= 0 && y >= 0 && x < m_backBuffer.width() && y < m_backBuffer.height())
                reinterpret_cast<QRgb*>(m_backBuffer.scanLine(y))[x] = 0xFF000000u;
        };
        for (const POINT& c : m_crosses)
        {
            // The offsets form a diagonal cross of 4 x 4 pixels: a point at (100, 50) colours
            // pixels from (98, 48) to (101, 51).
            static const int offsets[8][2] = {{-2, -2}, {1, -2}, {-1, -1}, {0, -1},
                                              {-1, 0},  {0, 0},  {-2, 1},  {1, 1}};
            for (const auto& o : offsets)
                set(c.x + o[0], c.y + o[1]);
        }
        for (const POINT& d : m_dots)
            set(d.x, d.y);
    }
    m_backRect = m_layoutRect;
    m_backValid = true;
    ++(partial ? m_partialRenders : m_renders);
}

void CImageCompositeCtrl::OnPaint()
{
    // Read before the paint context exists, because beginning to paint validates the window and
    // would leave the region empty.
    const QRegion region = InvalidRegion();
    CPaintDC dc(this);
    if (m_rulersShown)
        PaintRulers(dc, region);
    if (m_keptExStyle & WS_EX_CLIENTEDGE)
    {
        RECT edge = m_frameRect;
        dc.DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
    }
    const QRect content(m_content.left, m_content.top, RectWidth(m_content), RectHeight(m_content));
    const QRect layoutRect(m_layoutRect.left, m_layoutRect.top, RectWidth(m_layoutRect),
                           RectHeight(m_layoutRect));
    if (QImage* surface = dc.Image())
    {
        // The surround and the layout's buffer in one pass over the surface.
        QPainter painter(surface);
        // Limited to the invalid part of the content, so rulers and edge, drawn just before, are
        // not painted over.
        painter.setClipRegion(region.intersected(content));
        const QColor grey(GetRValue(kSurround), GetGValue(kSurround), GetBValue(kSurround));
        for (const RECT& band : m_bands)
            if (!IsRectEmpty(&band))
                painter.fillRect(QRect(band.left, band.top, RectWidth(band), RectHeight(band)), grey);
        if (!m_layout)
            painter.fillRect(layoutRect, grey);
        else if (region.intersects(layoutRect) && !layoutRect.isEmpty())
        {
            // Rendering happens only here, so several changes between two paints cost one render.
            if (!m_backValid || !EqualRect(&m_backRect, &m_layoutRect) || !m_backDirty.isEmpty())
                RenderBackBuffer();
            painter.drawImage(layoutRect.topLeft(), m_backBuffer);
        }
    }
    dc.SaveDC();
    // Keeps the lines and overlays off the rulers and the edge until RestoreDC lifts the clip
    // again.
    dc.IntersectClipRect(&m_content);
    // The cut-mark lines go below the inverted overlays, so that hiding an overlay outside
    // painting restores them too.
    if (m_cutMarksShown)
        PaintCutMarks(dc);
    // The paint context is clipped to the invalid region, so inverting touches only pixels just
    // repainted; anywhere else a second inversion would wipe the overlay out.
    if (m_insertShown)
        InvertInsertRect(dc, InsertRect());
    DrawMarquee(dc);
    if (!m_selection.IsEmpty())
        m_tracker.Draw(&dc);
    dc.RestoreDC(-1);
}
