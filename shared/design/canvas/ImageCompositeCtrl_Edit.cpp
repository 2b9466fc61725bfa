// Editing in the composite canvas: snapping, the insert rectangle, moving and resizing the
// selection with the mouse, nudging with the keys, deleting, and the cursor.
#include "shared/design/canvas/ImageCompositeCtrl.h"

#include "shared/design/FrameVariant.h"

#include "shared/window/Keys.h"

#include "platform/com/ComError.h"

#include <QCursor>

#include <algorithm>
#include <cmath>

using jvxImage::IComposite;
using jvxImage::TJvxFrame;

namespace
{
// Orders two opposite corners, so a drag up or to the left still gives a rectangle with left <=
// right and top <= bottom: (50,40) and (10,60) become left 10, top 40, right 50, bottom 60.
RECT Normalised(POINT a, POINT b)
{
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// GetKeyState reports a held key in the top bit, which makes the SHORT negative; the toggle state
// in the low bit does not count here.
bool KeyDown(int vk)
{
    return GetKeyState(vk) < 0;
}

/// Restores the events-suppressed flag when the loop leaves, also by an exception.
class Suppress
{
public:
    // Keeps the value found on entry rather than assuming false, so nested uses unwind correctly.
    // The flag is held by reference and must outlive this object.
    Suppress(bool& flag, bool value) : m_flag(flag), m_previous(flag) { m_flag = value; }
    ~Suppress() { m_flag = m_previous; }
    Suppress(const Suppress&) = delete;
    Suppress& operator=(const Suppress&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

/// The layout holding the node's element; null for the root and for elements of anything else.
ComPtr<IComposite> CompositeOf(const ParseItem& node)
{
    const ParseItem* parent = node.GetParent();
    return parent ? ComPtr<IUnknown>(parent->GetImage()).As<IComposite>() : ComPtr<IComposite>();
}

// Linear search for the element's position in its layout, or -1 when it is not there. Positions
// shift when elements are removed, so callers look the index up just before they use it.
LONG IndexIn(IComposite* composite, IUnknown* element)
{
    LONG count = 0;
    ComCheck(composite->GetCount(&count));
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IUnknown> item;
        ComCheck(composite->GetItem(i, item.ReleaseAndGetAddressOf()));
        // One COM object can be reached through different interface pointers, so identity is
        // compared and not the raw pointer.
        if (CompareComIdentity(item.Get(), element) == 0)
            return i;
    }
    return -1;
}

/// Moves the bounds' edges that the handle drags.
void ApplyHandle(int handle, double dx, double dy, double& l, double& r, double& t, double& b)
{
    // Handles run clockwise from the top left corner: odd codes are corners and move two edges,
    // even codes are sides and move one. Other codes, such as 9 for a move, leave the bounds as
    // they are. No ordering is enforced here, so callers must check that the edges have not
    // crossed.
    switch (handle)
    {
    case 1:
        l += dx;
        t += dy;
        break;
    case 2:
        t += dy;
        break;
    case 3:
        r += dx;
        t += dy;
        break;
    case 4:
        r += dx;
        break;
    case 5:
        r += dx;
        b += dy;
        break;
    case 6:
        b += dy;
        break;
    case 7:
        l += dx;
        b += dy;
        break;
    case 8:
        l += dx;
        break;
    default:
        break;
    }
}
} // namespace

// Works in both directions: the result is the position in layout units, while `point` is rewritten
// to the matching snapped pixel. Callers that store or draw the pixel must therefore use it after
// this call. Without snapping `point` stays as it was.
LayoutPoint CImageCompositeCtrl::SnapPoint(POINT& point) const
{
    // No snapping without a grid step: after a geometry reset the steps are zero.
    if (!m_snapping || m_gridX.majorPixels <= 0 || m_gridY.majorPixels <= 0)
        return DeviceToLayout(point);
    LayoutPoint result{m_gridUnits, 0, 0};
    LONG x = point.x, y = point.y;
    result.x = SnapAxis(point.x, m_layoutRect.left, m_gridX, x);
    result.y = SnapAxis(point.y, m_layoutRect.top, m_gridY, y);
    point = POINT{x, y};
    return result;
}

// ---- the insert rectangle

void CImageCompositeCtrl::SetInsertMode(int mode)
{
    // Values other than 0 and 1 are ignored and leave the present mode in force.
    if (mode != m_insertMode && (mode == 0 || mode == 1))
        m_insertMode = mode;
}

// Forgets the rectangle without drawing. Pixels that are still inverted have to be restored first
// with ShowInsertRect(false), which needs the old corners.
void CImageCompositeCtrl::ClearInsertRect()
{
    m_insert = Band{};
}

RECT CImageCompositeCtrl::InsertRect() const
{
    return Normalised(m_insert.start, m_insert.end);
}

// Inverting is its own undo: a second call with the same rectangle restores the pixels. The insert
// rectangle is drawn and erased this way, so m_insert must match what is on the screen.
void CImageCompositeCtrl::InvertInsertRect(CDC& dc, const RECT& rect) const
{
    dc.InvertRect(&rect);
}

void CImageCompositeCtrl::ShowInsertRect(bool show)
{
    // Needed for correctness, not speed: a second inversion for the same state would erase the
    // rectangle instead of showing it.
    if (show == m_insertShown)
        return;
    m_insertShown = show;
    if (IsWindow())
        InvertInsertRect(*ContentDC(), InsertRect());
}

// A frame holds its centre and its size, so the corners are averaged and their differences made
// positive: (10,20) to (30,60) gives centre (20,40), width 20, height 40. Without a layout, or
// when the two corners were taken in different units, the result is a default frame.
TJvxFrame CImageCompositeCtrl::GetInsertFrame() const
{
    const LayoutPoint& a = m_insert.startLayout;
    const LayoutPoint& b = m_insert.endLayout;
    if (!m_layout || a.units != b.units)
        return TJvxFrame{};
    return TJvxFrame{a.units, (a.x + b.x) / 2, (a.y + b.y) / 2, std::fabs(b.x - a.x), std::fabs(b.y - a.y),
                     0};
}

void CImageCompositeCtrl::BeginInsertRect(POINT point)
{
    // Sends the following mouse moves to TrackInsertRect and the button release to EndInsertRect.
    m_tracking = 1;
    // The previous rectangle is erased while m_insert still holds its corners; after the
    // assignments below it could no longer be found.
    if (m_insertShown)
        InvertInsertRect(*ContentDC(), InsertRect());
    const LayoutPoint at = SnapPoint(point);
    // SnapPoint has already moved `point` onto the grid, so pixel and layout corners describe the
    // same place. Both ends coincide, so the new rectangle starts empty.
    m_insert.start = m_insert.end = point;
    m_insert.startLayout = m_insert.endLayout = at;
    m_owner->OnBeginInsertRect();
}

void CImageCompositeCtrl::TrackInsertRect(POINT point)
{
    const LayoutPoint at = SnapPoint(point);
    {
        // The part both rectangles cover stays inverted: only the difference is drawn.
        auto dc = ContentDC();
        // Both rectangles are worked out before m_insert.end changes, since InsertRect reads it.
        const RECT before = InsertRect();
        const RECT after = Normalised(m_insert.start, point);
        RECT common;
        if (IntersectRect(&common, &before, &after))
            dc->ExcludeClipRect(&common);
        // With the common part clipped away, this restores the area that the old rectangle covered
        // alone; the inversion after the update darkens or lightens just the newly covered area.
        // Both must use the same clipped device context.
        if (m_insertShown)
            InvertInsertRect(*dc, before);
        m_insert.end = point;
        m_insert.endLayout = at;
        if (m_insertShown)
            InvertInsertRect(*dc, after);
    }
    // Called outside the block, when the device context is gone and m_insert is up to date, so the
    // owner can query the new frame or hide the rectangle.
    m_owner->OnTrackInsertRect();
}

// Takes the release point as the last corner with the same difference drawing as TrackInsertRect,
// then leaves tracking mode before the owner is told, so the owner finds the canvas idle and can
// read GetInsertFrame.
void CImageCompositeCtrl::EndInsertRect(POINT point)
{
    const LayoutPoint at = SnapPoint(point);
    {
        auto dc = ContentDC();
        const RECT before = InsertRect();
        const RECT after = Normalised(m_insert.start, point);
        RECT common;
        if (IntersectRect(&common, &before, &after))
            dc->ExcludeClipRect(&common);
        if (m_insertShown)
            InvertInsertRect(*dc, before);
        m_insert.end = point;
        m_insert.endLayout = at;
        // The final rectangle is shown as it stands, so that hiding it later leaves nothing.
        if (m_insertShown)
            InvertInsertRect(*dc, after);
    }
    m_dragMap.clear();
    m_tracking = 0;
    m_owner->OnEndInsertRect();
}

// ---- moving and resizing

void CImageCompositeCtrl::ResetDrag()
{
    m_drag = DragRecord{};
}

// Records what the drag is measured from. The layout anchor is the point of the selection's union
// frame that follows the mouse: a corner or side for handles 1 to 8, the centre otherwise.
// `anchor` is that point's pixel position as the caller sees it.
void CImageCompositeCtrl::BeginDrag(POINT point, int code, POINT anchor)
{
    const TJvxFrame u = m_frames.Union();
    const FrameBounds b = FrameEdges(u);
    double x = u.x, y = u.y;
    // Side handles replace one coordinate and keep the centre for the other, which ApplyHandle
    // does not use for them.
    switch (code)
    {
    case 1:
        x = b.left, y = b.top;
        break;
    case 2:
        y = b.top;
        break;
    case 3:
        x = b.right, y = b.top;
        break;
    case 4:
        x = b.right;
        break;
    case 5:
        x = b.right, y = b.bottom;
        break;
    case 6:
        y = b.bottom;
        break;
    case 7:
        x = b.left, y = b.bottom;
        break;
    case 8:
        x = b.left;
        break;
    default:
        break;
    }
    m_drag.anchor = LayoutPoint{m_size.unit, ConvertLength(x, u.units, m_size.unit),
                                ConvertLength(y, u.units, m_size.unit)};
    m_drag.last = point;
    // Distance from the anchor pixel to the press. Pressing at x 105 with the anchor at 100 gives
    // 5, which later moves subtract, so the anchor is what snaps to the grid and not the mouse
    // position. BeginResize passes the press itself as anchor and gets zero.
    m_drag.offset = POINT{point.x - anchor.x, point.y - anchor.y};
    m_drag.bounds = b;
    m_drag.code = code;
    m_drag.unionFrame = u;
}

// Keeps the frames as they were at the press, keyed by element. Tracking computes from these and
// not from the last written frames, so neither rounding nor the owner's adjustments pile up during
// a drag. Nodes whose parent is no composite are left out, as they are in the tracking loops.
void CImageCompositeCtrl::SaveDragOriginals()
{
    m_dragMap.clear();
    for (const ParseItemPtr& node : m_selection)
        if (CompositeOf(*node))
            m_dragMap[node->GetImage()] = DragOriginal{node->frame, node->deviceFrame};
}

void CImageCompositeCtrl::BeginMove(POINT point, int zone, POINT anchor)
{
    BeginDrag(point, zone, anchor);
    m_tracking = 3;
    SaveDragOriginals();
    // Lets the first tracked step set the drag cursor once; later steps skip it.
    m_cursorSet = false;
    // Told last, when the drag record, the originals and the tracking mode are in place. EndDrag
    // sends the matching OnEndBatch.
    m_owner->OnBeginBatch();
}

void CImageCompositeCtrl::BeginResize(POINT point, int handle)
{
    BeginDrag(point, handle, point);
    m_tracking = 4;
    SaveDragOriginals();
    m_cursorSet = false;
    m_owner->OnBeginBatch();
}

// Writes one element's frame after the owner has had its say. The node must lie in a composite,
// which the callers check first. COM failures leave as exceptions. The element is added to
// `written` after a successful write, together with the device rectangle its node holds at that
// moment, for the caller's single LayoutChanged call.
void CImageCompositeCtrl::WriteFrame(const ParseItem& node, TJvxFrame frame, USHORT kind,
                                     std::vector<Written>& written)
{
    const ComPtr<IComposite> composite = CompositeOf(node);
    Variant value;
    FrameToVariant(frame, value);
    m_owner->OnAdjustFrame(&value, kind);
    // Reads back what the owner left, so the frame written below may differ from the one computed.
    FrameFromVariant(frame, value);
    VariantClear(&value);
    const LONG index = IndexIn(composite.Get(), node.GetImage());
    if (index < 0)
        _com_issue_error(E_POINTER);
    ComCheck(composite->SetItemFrame(index, &frame));
    written.push_back(Written{ComPtr<IUnknown>(node.GetImage()), node.deviceRect});
}

// Moves the selection to where the mouse is now. The shift is the whole distance from the drag's
// anchor, not from the previous move: with the anchor at 10, snapped positions 13 and then 14 put
// an element that began at 20 to 23 and then to 24.
void CImageCompositeCtrl::TrackMove(POINT point)
{
    if (point == m_drag.last)
        return;
    POINT p{point.x - m_drag.offset.x, point.y - m_drag.offset.y};
    // Snaps the anchor's pixel rather than the mouse position, so the selection keeps its place
    // relative to the pointer.
    const LayoutPoint at = SnapPoint(p);
    // The difference below is meaningful just within one unit, so a position in another unit is
    // ignored.
    if (at.units != m_drag.anchor.units)
        return;
    const double dx = at.x - m_drag.anchor.x;
    const double dy = at.y - m_drag.anchor.y;
    std::vector<Written> written;
    {
        // Holds m_eventsSuppressed while the elements are written one by one; after the block a
        // single LayoutChanged covers them all.
        Suppress suppress(m_eventsSuppressed, true);
        // The loop walks a copy because WriteFrame calls the owner, and a change of m_selection
        // from there would disturb the iteration.
        const ParseItemList selected = m_selection;
        for (const ParseItemPtr& node : selected)
        {
            if (!CompositeOf(*node))
                continue;
            const auto found = m_dragMap.find(node->GetImage());
            const TJvxFrame original = found != m_dragMap.end() ? found->second.frame : TJvxFrame{};
            TJvxFrame f = ConvertFrame(original, at.units);
            f.x += dx;
            f.y += dy;
            // The shift is added in the snapped position's unit, then the frame goes back to the
            // element's own unit, so a drag does not change how the element is measured.
            ConvertFrameInPlace(f, original.units);
            WriteFrame(*node, f, 9, written);
        }
    }
    if (!written.empty())
        LayoutChanged(&written);
    m_drag.last = point;
    if (!m_cursorSet)
    {
        UpdateCursor();
        m_cursorSet = true;
    }
}

// Resizes the selection from the bounds at the press. Without Shift the elements scale with the
// union bounds; with Shift each gets the same edge movement. Shift is read on each move, so it can
// be pressed or released in mid-drag.
void CImageCompositeCtrl::TrackResize(POINT point)
{
    if (point == m_drag.last)
        return;
    const bool shift = KeyDown(VK_SHIFT);
    POINT p{point.x - m_drag.offset.x, point.y - m_drag.offset.y};
    const LayoutPoint at = SnapPoint(p);
    if (at.units != m_drag.anchor.units)
        return;
    const double dx = at.x - m_drag.anchor.x;
    const double dy = at.y - m_drag.anchor.y;
    const FrameBounds& start = m_drag.bounds;
    double l = start.left, r = start.right, t = start.top, b = start.bottom;
    ApplyHandle(m_drag.code, dx, dy, l, r, t, b);
    // A drag past the opposite edge is ignored and the last good size stays. The negated form also
    // turns away NaN.
    if (!(r - l > 0) || !(b - t > 0))
        return;
    const double oldWidth = start.right - start.left, oldHeight = start.bottom - start.top;
    std::vector<Written> written;
    {
        Suppress suppress(m_eventsSuppressed, true);
        const ParseItemList selected = m_selection;
        for (const ParseItemPtr& node : selected)
        {
            if (!CompositeOf(*node))
                continue;
            const auto found = m_dragMap.find(node->GetImage());
            const TJvxFrame original = found != m_dragMap.end() ? found->second.frame : TJvxFrame{};
            TJvxFrame f = ConvertFrame(original, at.units);
            const FrameBounds e = FrameEdges(f);
            double nl = e.left, nr = e.right, nt = e.top, nb = e.bottom;
            if (shift)
                ApplyHandle(m_drag.code, dx, dy, nl, nr, nt, nb);
            else
            {
                // Maps each edge from the old bounds to the new. With bounds 0 to 100 and handle 4
                // dragged by 50, an element from 20 to 40 becomes 30 to 60; with Shift it would
                // become 20 to 90.
                nl = (e.left - start.left) * (r - l) / oldWidth + l;
                nr = (e.right - start.left) * (r - l) / oldWidth + l;
                nt = (e.top - start.top) * (b - t) / oldHeight + t;
                nb = (e.bottom - start.top) * (b - t) / oldHeight + t;
            }
            // With Shift a small element can collapse although the union does not; it is skipped
            // for this move while the others go on.
            if (!(nr > nl) || !(nb > nt))
                continue;
            SetFrameEdges(f, nl, nr, nt, nb);
            ConvertFrameInPlace(f, original.units);
            WriteFrame(*node, f, static_cast<USHORT>(m_drag.code), written);
        }
    }
    if (!written.empty())
        LayoutChanged(&written);
    m_drag.last = point;
    if (!m_cursorSet)
    {
        UpdateCursor();
        m_cursorSet = true;
    }
}

// Writes no frame: the last tracked position stands, and the release point is not used. State is
// cleared before the owner hears of the end.
void CImageCompositeCtrl::EndDrag()
{
    m_dragMap.clear();
    ResetDrag();
    m_tracking = 0;
    m_owner->OnEndBatch();
}

// ---- mouse

void CImageCompositeCtrl::OnMouseMove(UINT flags, POINT point)
{
    // Moves count as tracking while this window holds the capture, so plain hovering does not
    // drag.
    if (GetCapture() == this && m_layout)
        switch (m_tracking)
        {
        case 1:
            TrackInsertRect(point);
            break;
        case 2:
            TrackMarquee(point);
            break;
        case 3:
            TrackMove(point);
            break;
        case 4:
            TrackResize(point);
            break;
        default:
            break;
        }
    Wnd::OnMouseMove(flags, point);
}

void CImageCompositeCtrl::OnLButtonUp(UINT flags, POINT point)
{
    // Released before the tracking mode is looked at, so the owner's end calls run without the
    // capture.
    ReleaseCapture();
    if (m_layout)
        switch (m_tracking)
        {
        case 1:
            EndInsertRect(point);
            break;
        case 2:
            EndMarquee(flags, point);
            break;
        case 3:
        case 4:
            EndDrag();
            break;
        default:
            break;
        }
    Wnd::OnLButtonUp(flags, point);
}

void CImageCompositeCtrl::OnLButtonDblClk(UINT, POINT)
{
    // Released again by the button-up that follows a double click.
    SetCapture();
    m_owner->OnDblClick();
}

// ---- keyboard

bool CImageCompositeCtrl::NudgeSteps(double& x, double& y) const
{
    switch (m_size.unit)
    {
    case kUnitAbstract:
        x = m_settings->nudgeAbstractX;
        y = m_settings->nudgeAbstractY;
        return true;
    case kUnitInch:
    case kUnitMillimetre:
    {
        // Any nonzero setting means millimetres. A step of 1 inch in a millimetre layout becomes
        // 25.4.
        const LONG from = m_settings->nudgeAbsoluteUnits != 0 ? kUnitMillimetre : kUnitInch;
        x = ConvertLength(m_settings->nudgeAbsoluteX, from, m_size.unit);
        y = ConvertLength(m_settings->nudgeAbsoluteY, from, m_size.unit);
        return true;
    }
    default:
        return false;
    }
}

// Starts from each node's present frame, so repeated key presses add up, unlike the mouse drag.
// The grid plays no part: steps come from the settings alone, multiplied by `sx` and `sy`.
void CImageCompositeCtrl::Nudge(int sx, int sy)
{
    double stepX = 0, stepY = 0;
    if (!m_layout || !NudgeSteps(stepX, stepY))
        return;
    std::vector<Written> written;
    {
        Suppress suppress(m_eventsSuppressed, true);
        const ParseItemList selected = m_selection;
        for (const ParseItemPtr& node : selected)
        {
            if (!CompositeOf(*node))
                continue;
            TJvxFrame f = ConvertFrame(node->frame, m_size.unit);
            f.x += sx * stepX;
            f.y += sy * stepY;
            ConvertFrameInPlace(f, node->frame.units);
            WriteFrame(*node, f, 9, written);
        }
    }
    if (!written.empty())
        LayoutChanged(&written);
}

// Keeps the left and top edges and moves the right and bottom ones. SetFrameEdges then derives the
// frame from the edges again.
void CImageCompositeCtrl::NudgeSize(int sx, int sy)
{
    double stepX = 0, stepY = 0;
    if (!m_layout || !NudgeSteps(stepX, stepY))
        return;
    std::vector<Written> written;
    {
        Suppress suppress(m_eventsSuppressed, true);
        const ParseItemList selected = m_selection;
        for (const ParseItemPtr& node : selected)
        {
            if (!CompositeOf(*node))
                continue;
            TJvxFrame f = ConvertFrame(node->frame, m_size.unit);
            FrameBounds e = FrameEdges(f);
            e.right += sx * stepX;
            e.bottom += sy * stepY;
            // An element 5 wide that should shrink by 10 is left as it is, while the rest of the
            // selection is still resized.
            if (!(e.left < e.right) || !(e.bottom > e.top))
                continue;
            SetFrameEdges(f, e.left, e.right, e.top, e.bottom);
            ConvertFrameInPlace(f, node->frame.units);
            WriteFrame(*node, f, 9, written);
        }
    }
    if (!written.empty())
        LayoutChanged(&written);
}

void CImageCompositeCtrl::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    const bool ctrl = KeyDown(VK_CONTROL);
    const bool shift = KeyDown(VK_SHIFT);
    // Control makes a step ten times as large; Shift turns a move into a size change. The two
    // combine.
    const int step = ctrl ? 10 : 1;
    switch (vk)
    {
    // Tab and the arrows return here and do not reach the base class; Control and the remaining
    // keys do.
    case VK_TAB:
        TabSelect(shift, ctrl);
        return;
    case VK_CONTROL:
        UpdateCursor();
        break;
    case VK_LEFT:
        shift ? NudgeSize(-step, 0) : Nudge(-step, 0);
        return;
    case VK_RIGHT:
        shift ? NudgeSize(step, 0) : Nudge(step, 0);
        return;
    case VK_UP:
        shift ? NudgeSize(0, -step) : Nudge(0, -step);
        return;
    case VK_DOWN:
        shift ? NudgeSize(0, step) : Nudge(0, step);
        return;
    default:
        break;
    }
    Wnd::OnKeyDown(vk, repeat, flags);
}

void CImageCompositeCtrl::OnKeyUp(UINT vk, UINT repeat, UINT flags)
{
    if (vk == VK_CONTROL)
        UpdateCursor();
    Wnd::OnKeyUp(vk, repeat, flags);
}

void CImageCompositeCtrl::DeleteSelection()
{
    if (m_selection.IsEmpty())
        return;
    {
        // One notification after the loop replaces one per removed element.
        Suppress suppress(m_eventsSuppressed, true);
        while (!m_selection.IsEmpty())
        {
            // Holds its own reference, since RemoveAt below drops the list's.
            const ParseItemPtr node = m_selection[0];
            const ComPtr<IComposite> composite = CompositeOf(*node);
            // The node is still in the list at this point, so skipping it with `continue` would
            // loop forever. Deleting ends here, and this node and those after it stay selected.
            if (!composite)
                break;
            m_selection.RemoveAt(0);
            // Looked up afresh for each element, as an earlier removal in the same layout moves
            // later ones down.
            const LONG index = IndexIn(composite.Get(), node->GetImage());
            if (index >= 0)
                ComCheck(composite->Remove(index));
        }
    }
    // Cleared outright, whatever value Suppress restored, before the layout change is handled.
    m_eventsSuppressed = false;
    OnLayoutChanged();
}

// ---- cursor

void CImageCompositeCtrl::UpdateCursor()
{
    // Opposite handles resize along the same line and share a cursor; 9 stands for a move.
    const auto byHandle = [this](int code) -> HCURSOR
    {
        switch (code)
        {
        case 1:
        case 5:
            return m_sizeNWSE;
        case 2:
        case 6:
            return m_sizeNS;
        case 3:
        case 7:
            return m_sizeNESW;
        case 4:
        case 8:
            return m_sizeWE;
        case 9:
            return m_sizeAll;
        default:
            return m_selectArrow;
        }
    };
    // Checked in order of priority: insert mode first, then the handle style, then a running drag,
    // and last what lies under the mouse. During a drag the recorded code decides, because the
    // pointer may have left the handle.
    HCURSOR cursor = m_selectArrow;
    if (m_insertMode == 1)
        cursor = m_insertCursor;
    else if (m_tracker.handleStyle != 1)
        cursor = m_selectArrow;
    else if (m_tracking == 3)
        cursor = m_sizeAll;
    else if (m_tracking == 4)
        cursor = m_drag.code >= 1 && m_drag.code <= 8 ? byHandle(m_drag.code) : m_selectArrow;
    else
    {
        // QCursor reports screen coordinates, while the hit test is given the canvas's own.
        const QPoint at = mapFromGlobal(QCursor::pos());
        cursor = byHandle(m_tracker.HitTest(POINT{at.x(), at.y()}));
    }
    if (cursor)
        ::SetCursor(cursor);
}

BOOL CImageCompositeCtrl::OnSetCursor(HWND window, UINT hitTest, UINT message)
{
    // TRUE ends the processing of the message, so the cursor chosen here is not replaced. Borders
    // and other windows go to the base class.
    if (window == this && hitTest == HTCLIENT)
    {
        UpdateCursor();
        return TRUE;
    }
    return Wnd::OnSetCursor(window, hitTest, message);
}
