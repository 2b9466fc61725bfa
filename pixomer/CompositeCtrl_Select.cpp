/*
 * Turns mouse and keyboard input into selection, dragging and area marking. A button press chooses
 * the action and stores it in m_tracking, moves are routed by that state, and the release ends it.
 * Dragging computes each proposed frame from the frames recorded at the press, lets the host
 * adjust it and writes it to the enclosing layout. On-screen feedback is inverted, so the old
 * outline or mark must be drawn once more before the data behind it changes, and the new one drawn
 * after.
 */
#include "pixomer/CompositeCtrl.h"
#include "pixomer/CompositeMapping.h"

#include "platform/com/ComError.h"
#include "platform/engine/IComposite.h"
#include "shared/design/FrameVariant.h"

#include <stdexcept>

namespace pixomer
{
namespace
{
// OnDraw compares m_tracking with the plain numbers 2 and 3, so these values cannot be renumbered
// here alone.
enum Tracking
{
    kIdle = 0,
    kMarking = 1,
    kMoving = 2,
    kResizing = 3,
};

// Lies outside the handle codes 1 to 8, so one context value tells a move from a resize. The host
// receives it in AdjustFrame too.
constexpr int kMoveContext = 9;

// Right and bottom are exclusive, so a point on the shared edge of two adjoining rectangles
// belongs to one of them only.
bool Contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Hit testing and the outline share this rounding, so the rectangle removed in ToggleSelection
// equals the one added before.
RECT ViewRect(IImageParseItem* item)
{
    return pixomer::RoundFrameToRect(ItemViewFrame(item));
}
} // namespace

// Elements are compared by COM identity because one object may be reached through different
// interface pointers. An element placed twice is found at its first index.
LONG IndexInLayout(jvxImage::IComposite* layout, IUnknown* element)
{
    LONG count = 0;
    ComCheck(layout->GetCount(&count));
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IUnknown> item;
        ComCheck(layout->GetItem(i, item.ReleaseAndGetAddressOf()));
        if (CompareComIdentity(item.Get(), element) == 0)
            return i;
    }
    return -1;
}

ComPtr<jvxImage::IComposite> EnclosingLayout(IImageParseItem* item)
{
    ComPtr<IImageParseItem> parent = ItemParent(item);
    if (!parent)
        return {};
    ComPtr<IUnknown> element = ItemElement(parent.Get());
    ComPtr<jvxImage::IComposite> layout;
    const HRESULT hr = element.As(layout);
    if (hr == E_NOINTERFACE)
        return {};
    ComCheck(hr);
    return layout;
}

bool CJvxImageCompositeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message)
    {
    case WM_LBUTTONDOWN:
        OnLButtonDown(wParam, PointFromParam(lParam));
        return true;
    case WM_LBUTTONUP:
        OnLButtonUp(wParam, PointFromParam(lParam));
        return true;
    case WM_MOUSEMOVE:
        if (Image())
            OnMouseMove(wParam, PointFromParam(lParam));
        return true;
    case WM_SETCURSOR:
        // The low word holds the hit-test code. Outside the client area, over a border for
        // instance, the message is left unhandled; inside, the result 1 says that the cursor has
        // been set.
        if ((lParam & 0xFFFF) != HTCLIENT)
            return false;
        UpdateCursor();
        *result = 1;
        return true;
    case WM_KEYDOWN:
        if (wParam == WPARAM(VK_TAB))
        {
            TabSelect();
            return true;
        }
        // Ctrl switches to the cycling cursor, so pressing or releasing it must update the cursor
        // even if the mouse stays still. The key still goes on to the base class.
        if (wParam == WPARAM(VK_CONTROL))
            UpdateCursor();
        return CJvxImageCtrl::WindowProc(message, wParam, lParam, result);
    case WM_KEYUP:
        if (wParam == WPARAM(VK_CONTROL))
            UpdateCursor();
        return CJvxImageCtrl::WindowProc(message, wParam, lParam, result);
    default:
        return CJvxImageCtrl::WindowProc(message, wParam, lParam, result);
    }
}

// Takes Tab with the right Ctrl key before normal dispatch. As Ctrl is down, TabSelect extends an
// existing selection instead of replacing it.
bool CJvxImageCompositeCtrl::PreTranslateMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message != WM_KEYDOWN || wParam != WPARAM(VK_TAB) || !KeyDown(VK_RCONTROL))
        return false;
    TabSelect();
    return true;
}

// Tests the separate rectangles, so a press in the gap between two selected elements does not
// count as a hit.
bool CJvxImageCompositeCtrl::PtInRects(POINT point) const
{
    for (const RECT& r : m_tracker.Rects())
        if (Contains(r, point))
            return true;
    return false;
}

void CJvxImageCompositeCtrl::OnLButtonDown(WPARAM flags, POINT point)
{
    OnLButtonDownStock(flags, point);
    if (!Image())
        return;
    if (m_mode == 1)
        BeginAreaMark(point);
    else if (flags & MK_CONTROL)
        CycleSelect(flags, point);
    else
    {
        // A press on a selected element or a handle must not select anew, or a group could never
        // be dragged as a whole.
        if (m_tracker.handleStyle == 1)
        {
            if (!PtInRects(point) && m_tracker.HitTest(point) == 0)
                ClickSelect(flags, point);
        }
        else
            ClickSelect(flags, point);
        // The style is read again because ClickSelect may have changed it: a press on an
        // unselected element selects it and starts moving it at once. Handles are tested before
        // the rectangles they overlap. The root, with style 2, is never dragged.
        if (m_tracker.handleStyle == 1)
        {
            const int h = m_tracker.HitTest(point);
            if (h >= 1 && h <= 8)
            {
                BeginResize(point, h);
                UpdateCursor();
                return;
            }
            if (PtInRects(point))
                BeginMove(point);
        }
    }
    UpdateCursor();
}

void CJvxImageCompositeCtrl::OnLButtonUp(WPARAM flags, POINT point)
{
    if (Image())
    {
        SetCapture(false);
        if (m_tracking == kMarking)
        {
            // The release point is taken into the mark first, so a handler of EndAreaMark reads
            // the final area.
            DrawMarkChange(point);
            m_startFrames.clear();
            m_tracking = kIdle;
            FireEvent(composite::EndAreaMark);
        }
        else if (m_tracking == kMoving || m_tracking == kResizing)
            FinishDrag();
    }
    OnLButtonUpStock(flags, point);
}

void CJvxImageCompositeCtrl::OnMouseMove(WPARAM, POINT point)
{
    if (m_tracking == kMarking)
        TrackAreaMark(point);
    else if (m_tracking == kMoving)
        TrackFrames(point, kMoveContext);
    else if (m_tracking == kResizing)
        TrackFrames(point, m_resizeHandle);
}

// Searches from the last item down, so the root at index 0 is found only where no other item
// contains the point.
IImageParseItem* CJvxImageCompositeCtrl::HitTestImages(POINT point) const
{
    if (!m_view)
        return nullptr;
    for (LONG i = m_view->Count() - 1; i >= 0; --i)
        if (Contains(ViewRect(m_view->Item(i)), point))
            return m_view->Item(i);
    return nullptr;
}

bool CJvxImageCompositeCtrl::IsRootElement(IImageParseItem* item) const
{
    return CompareComIdentity(ItemElement(item).Get(), Image()) == 0;
}

// A null item just empties the selection. The first drawing takes the old outline off and has to
// run while the tracker still holds it. SelectChange is not fired here but left to the callers.
void CJvxImageCompositeCtrl::ReplaceSelection(IImageParseItem* item)
{
    ClientDC dc = GetDC();
    if (dc)
        DrawSelection(*dc.get(), false);
    Selection().RemoveAll();
    m_tracker.Clear();
    if (item)
    {
        m_tracker.AddRect(ViewRect(item));
        Selection().Add(item);
        m_tracker.handleStyle = IsRootElement(item) ? 2 : 1;
    }
    if (dc)
        DrawSelection(*dc.get(), false);
}

void CJvxImageCompositeCtrl::ToggleSelection(IImageParseItem* item)
{
    ClientDC dc = GetDC();
    if (dc)
        DrawSelection(*dc.get(), false);
    const RECT rect = ViewRect(item);
    if (Selection().Contains(item))
    {
        m_tracker.RemoveRect(rect);
        Selection().Remove(item);
    }
    else
    {
        m_tracker.AddRect(rect);
        Selection().Add(item);
    }
    // One style fits the whole selection because the callers first ask MixingBeeps, which keeps
    // the root and other elements apart.
    m_tracker.handleStyle = IsRootElement(item) ? 2 : 1;
    if (dc)
        DrawSelection(*dc.get(), false);
}

// Switching the root off again is allowed, as is adding an element to an empty selection. Only a
// root joining elements, or an element joining the root, is refused.
bool CJvxImageCompositeCtrl::MixingBeeps(IImageParseItem* item)
{
    const bool rootSelected = m_view && m_view->Count() > 0 && Selection().Contains(m_view->Item(0));
    const bool isRoot = IsRootElement(item);
    if ((isRoot && !rootSelected && Selection().GetCount() > 0) || (!isRoot && rootSelected))
    {
        MessageBeep(0);
        return true;
    }
    return false;
}

// Without Shift, a click on a selected item changes nothing and fires nothing, while a click on
// empty space clears the selection. With Shift, the item is toggled and empty space is ignored.
void CJvxImageCompositeCtrl::ClickSelect(WPARAM flags, POINT point)
{
    IImageParseItem* item = HitTestImages(point);
    if (!(flags & MK_SHIFT))
    {
        if (item && Selection().Contains(item))
            return;
        ReplaceSelection(item);
        FireEvent(composite::SelectChange);
        return;
    }
    if (!item || MixingBeeps(item))
        return;
    ToggleSelection(item);
    FireEvent(composite::SelectChange);
}

// Steps down through the items stacked under the point and wraps to the top. With items 0, 2 and 4
// under it, a selected 4 leads to 2, 2 leads to 0, and 0 wraps round to 4.
void CJvxImageCompositeCtrl::CycleSelect(WPARAM flags, POINT point)
{
    if (!m_view)
        return;
    const LONG n = m_view->Count();
    LONG start = n - 1;
    // The last item needs no test, because `start` already stands on it when no lower one matches.
    for (LONG i = 0; i <= n - 2; ++i)
        if (Contains(ViewRect(m_view->Item(i)), point) && Selection().Contains(m_view->Item(i)))
        {
            start = i;
            break;
        }
    LONG found = -1;
    for (LONG i = start - 1; i >= 0 && found < 0; --i)
        if (Contains(ViewRect(m_view->Item(i)), point))
            found = i;
    for (LONG i = n - 1; i >= 0 && found < 0; --i)
        if (Contains(ViewRect(m_view->Item(i)), point))
            found = i;
    if (found < 0)
        return;
    IImageParseItem* item = m_view->Item(found);
    if (!(flags & MK_SHIFT))
    {
        ReplaceSelection(item);
        FireEvent(composite::SelectChange);
        return;
    }
    if (MixingBeeps(item))
        return;
    ToggleSelection(item);
    FireEvent(composite::SelectChange);
}

// Tab walks down the view's items and Shift+Tab walks up, both wrapping at the ends. Ctrl adds the
// item reached to the selection, unless the root is selected, which cannot be combined with
// others.
void CJvxImageCompositeCtrl::TabSelect()
{
    // Without an image there is no view, and Tab does nothing.
    if (!m_view || m_view->Count() == 0)
        return;
    const LONG n = m_view->Count();
    const bool add = KeyDown(VK_CONTROL) && Selection().GetCount() > 0;
    if (add && Selection().Contains(m_view->Item(0)))
    {
        MessageBeep(0);
        return;
    }
    const bool shift = KeyDown(VK_SHIFT);
    LONG i = 0;
    if (Selection().GetCount() > 0)
    {
        // The walk continues from the entry at the end of the collection. If that item is not in
        // the view, there is no position to continue from and nothing happens.
        IImageParseItem* last = Selection().GetAt(Selection().GetCount() - 1, false);
        i = -1;
        for (LONG j = n - 1; j >= 0 && i < 0; --j)
            if (CompareComIdentity(m_view->Item(j), last) == 0)
                i = j;
        if (i < 0)
            return;
        // When adding, the walk leaves out the root. With four items Tab goes from 1 to 3 when
        // adding, but from 1 to 0 when replacing.
        const LONG low = add ? 1 : 0;
        if (!shift)
            i = i == low ? n - 1 : i - 1;
        else
            i = i + 1 >= n ? low : i + 1;
    }
    IImageParseItem* item = m_view->Item(i);
    if (!add)
    {
        ReplaceSelection(item);
        return;
    }
    if (Selection().Contains(item))
        return;
    ClientDC dc = GetDC();
    if (dc)
        DrawSelection(*dc.get(), false);
    m_tracker.AddRect(ViewRect(item));
    Selection().Add(item);
    if (dc)
        DrawSelection(*dc.get(), false);
}

// Keeps each element's frame in layout units and in view pixels as they were at the press.
// Computing every step from these stops rounding errors from adding up over a drag. Items without
// an enclosing layout are left out. The map's keys are plain pointers used for lookup, not
// references.
void CJvxImageCompositeCtrl::RecordStartFrames()
{
    m_startFrames.clear();
    for (LONG i = 0; i < Selection().GetCount(); ++i)
    {
        IImageParseItem* item = Selection().GetAt(i, false);
        if (!EnclosingLayout(item))
            continue;
        m_startFrames[ItemElement(item).Get()] = StartFrames{ItemFrame(item), ItemViewFrame(item)};
    }
}

void CJvxImageCompositeCtrl::BeginMove(POINT point)
{
    m_tracking = kMoving;
    if (ClientDC dc = GetDC())
    {
        // The first call takes the outline off if the selection is shown, and the second draws it
        // regardless of the property. A hidden selection thus becomes visible for the drag, and a
        // shown one stays visible.
        DrawSelection(*dc.get(), false);
        DrawTrackerAlways(*dc.get());
    }
    m_firstMoveDone = false;
    m_dragStart = point;
    RecordStartFrames();
}

void CJvxImageCompositeCtrl::BeginResize(POINT point, int handle)
{
    m_tracking = kResizing;
    if (ClientDC dc = GetDC())
    {
        DrawSelection(*dc.get(), false);
        DrawTrackerAlways(*dc.get());
    }
    m_firstMoveDone = false;
    m_dragStart = point;
    // Passed on with each mouse move to tell TrackFrames which edges follow the pointer.
    m_resizeHandle = handle;
    RecordStartFrames();
}

jvxImage::TJvxFrame CJvxImageCompositeCtrl::AdjustFrame(const jvxImage::TJvxFrame& proposed, SHORT context)
{
    Variant frame;
    FrameToVariant(proposed, frame);
    VARIANT byRef;
    VariantInit(&byRef);
    // The event carries a reference to the local `frame`, so what a handler writes there can be
    // read back once FireEvent returns.
    byRef.vt = VT_BYREF | VT_VARIANT;
    byRef.pvarVal = &frame;
    VARIANT where;
    VariantInit(&where);
    where.vt = VT_I2;
    where.iVal = context;
    FireEvent(composite::AdjustFrame, {byRef, where});
    try
    {
        jvxImage::TJvxFrame answered;
        FrameFromVariant(answered, frame);
        return answered;
    }
    catch (const std::invalid_argument&)
    {
        // A handler that left no array in the frame keeps the proposed one.
        return proposed;
    }
}

void CJvxImageCompositeCtrl::TrackFrames(POINT point, int context)
{
    // The offset is counted from the press, not from the previous move, to match the recorded
    // start frames.
    const LONG dx = point.x - m_dragStart.x, dy = point.y - m_dragStart.y;
    if (context == kMoveContext && dx == 0 && dy == 0)
        return;
    // The heads are held: a handler may change the selection while the frames are set.
    std::vector<ComPtr<IImageParseItem>> items;
    for (LONG i = 0; i < Selection().GetCount(); ++i)
        items.emplace_back(Selection().GetAt(i, false));
    bool stopped = false;
    m_batching = true;
    try
    {
        for (const ComPtr<IImageParseItem>& item : items)
        {
            if (!ItemParent(item.Get()))
                continue;
            ComPtr<jvxImage::IComposite> layout = EnclosingLayout(item.Get());
            if (!layout)
            {
                stopped = true;
                break;
            }
            ComPtr<IUnknown> element = ItemElement(item.Get());
            StartFrames start;
            if (auto it = m_startFrames.find(element.Get()); it != m_startFrames.end())
                start = it->second;
            const jvxImage::TJvxFrame& f0 = start.frame;
            const jvxImage::TJvxFrame& fv = start.viewFrame;
            // An element shown without width or height has no scale to move it by.
            if (fv.width == 0 || fv.height == 0)
                continue;
            // Converts pixels to layout units: an element 2 units wide and shown 100 pixels wide
            // has a factor of 0.02, so dragging by 30 pixels moves it by 0.6.
            const double sx = f0.width / fv.width, sy = f0.height / fv.height;
            const double ddx = sx * dx, ddy = sy * dy;
            jvxImage::TJvxFrame f = f0;
            if (context == kMoveContext)
            {
                f.x = f0.x + ddx;
                f.y = f0.y + ddy;
            }
            else
            {
                const bool left = context == 1 || context == 7 || context == 8;
                const bool right = context == 3 || context == 4 || context == 5;
                const bool top = context == 1 || context == 2 || context == 3;
                const bool bottom = context == 5 || context == 6 || context == 7;
                if (left || right)
                {
                    // As x is the centre, it moves by half the drag while the size takes all of
                    // it, which holds the opposite edge still. With x 5 and width 4 the element
                    // spans 3 to 7; pulling the right edge by 2 gives x 6 and width 6, thus 3 to
                    // 9.
                    f.x = f0.x + ddx / 2;
                    f.width = f0.width + (right ? ddx : -ddx);
                }
                if (top || bottom)
                {
                    f.y = f0.y + ddy / 2;
                    f.height = f0.height + (bottom ? ddy : -ddy);
                }
            }
            f = AdjustFrame(f, SHORT(context));
            // Looked up after the event, because a handler may have rearranged the layout; an
            // element no longer in it is passed over.
            const LONG index = IndexInLayout(layout.Get(), element.Get());
            if (index >= 0)
                ComCheck(layout->SetItemFrame(index, &f));
        }
    }
    catch (...)
    {
        // Batching ends before the rebuild, so later notices work normally again. Frames already
        // set stay set, and the view is brought in line with them before the error goes on.
        m_batching = false;
        m_changePending = false;
        RebuildAfterChange();
        throw;
    }
    m_batching = false;
    if (std::exchange(m_changePending, false))
        RebuildAfterChange();
    // The cursor is updated once per drag, after the first step that was not broken off.
    if (!stopped && !m_firstMoveDone)
    {
        UpdateCursor();
        m_firstMoveDone = true;
    }
}

void CJvxImageCompositeCtrl::FinishDrag()
{
    if (ClientDC dc = GetDC())
    {
        // Undoes the pair of drawings made at the start: the drag outline goes, and the selection
        // returns only if its property shows it.
        DrawTrackerAlways(*dc.get());
        DrawSelection(*dc.get(), false);
    }
    if (m_tracking == kMoving)
        m_startFrames.clear();
    m_tracking = kIdle;
}

void CJvxImageCompositeCtrl::BeginAreaMark(POINT point)
{
    m_tracking = kMarking;
    // The previous mark is taken off before its rectangle is overwritten. The new one begins as a
    // single point without area, so it needs no drawing yet.
    if (ClientDC dc = GetDC())
        DrawMarkedArea(*dc.get(), false);
    m_marked = RECT{point.x, point.y, point.x, point.y};
    FireEvent(composite::StartAreaMark);
}

// Inverts only what differs between the old and the new mark, so the common part does not flicker.
// Growing from 10..50 to 10..60 at equal height excludes 10..50, and only the strip from 50 to 60
// is inverted. If the drag crosses its starting point there is no overlap, so the old mark goes
// and the new one appears in full.
void CJvxImageCompositeCtrl::DrawMarkChange(POINT point)
{
    const RECT old = NormalisedMark();
    const RECT next{std::min(m_marked.left, point.x), std::min(m_marked.top, point.y),
                    std::max(m_marked.left, point.x), std::max(m_marked.top, point.y)};
    const RECT overlap{std::max(old.left, next.left), std::max(old.top, next.top),
                       std::min(old.right, next.right), std::min(old.bottom, next.bottom)};
    ClientDC dc = GetDC();
    if (dc)
    {
        if (overlap.left < overlap.right && overlap.top < overlap.bottom)
            dc->ExcludeClipRect(overlap);
        DrawMarkedArea(*dc.get(), false);
    }
    // Only this corner follows the pointer; left and top stay where the drag began.
    m_marked.right = point.x;
    m_marked.bottom = point.y;
    if (dc)
    {
        DrawMarkedArea(*dc.get(), false);
        dc->ResetClip();
    }
}

void CJvxImageCompositeCtrl::TrackAreaMark(POINT point)
{
    DrawMarkChange(point);
    // Fired after the mark is updated, so a handler reading AreaMarked gets the current area.
    FireEvent(composite::ContinueAreaMark);
}

// Marking mode takes precedence, then Ctrl while nothing is being dragged, then the handle under
// the pointer. Opposite handles stretch along the same line and so share a cursor.
void CJvxImageCompositeCtrl::UpdateCursor()
{
    LONG cursor = CursorDefault;
    if (m_mode == 1)
        cursor = CursorMark;
    else if (m_tracking == kIdle && KeyDown(VK_CONTROL))
        cursor = CursorCycle;
    else if (m_tracker.handleStyle == 1)
    {
        const POINT p = CursorPos();
        switch (m_tracker.HitTest(p))
        {
        case 0:
            cursor = m_tracking == kMoving && PtInRects(p) ? IDC_SIZEALL : CursorDefault;
            break;
        case 1:
        case 5:
            cursor = IDC_SIZENWSE;
            break;
        case 2:
        case 6:
            cursor = IDC_SIZENS;
            break;
        case 3:
        case 7:
            cursor = IDC_SIZENESW;
            break;
        case 4:
        case 8:
            cursor = IDC_SIZEWE;
            break;
        default:
            cursor = IDC_SIZEALL;
            break;
        }
    }
    SetCursor(cursor);
}

// Changes only the stored rectangles and draws nothing: RebuildAfterChange has already invalidated
// the control, and the repaint shows the new outline.
void CJvxImageCompositeCtrl::UpdateTracker()
{
    m_tracker.Clear();
    for (LONG i = 0; i < Selection().GetCount(); ++i)
        m_tracker.AddRect(ViewRect(Selection().GetAt(i, false)));
}
} // namespace pixomer
