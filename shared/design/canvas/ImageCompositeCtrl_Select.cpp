// Selection in the composite canvas: click, Shift- and Ctrl-click, Tab, the marquee, the
// re-resolution after the view is rebuilt and the owner's selection calls.
#include "shared/design/canvas/ImageCompositeCtrl.h"

#include "shared/window/Keys.h"

#include "platform/com/ComError.h"

#include <algorithm>
#include <cmath>

using jvxImage::TJvxFrame;

namespace
{
// Orders the corners so a drag in any direction gives a proper rectangle: (50,10) and (20,40)
// become left 20, top 10, right 50, bottom 40.
RECT Normalised(POINT a, POINT b)
{
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}
} // namespace

std::unique_ptr<CClientDC> CImageCompositeCtrl::ContentDC()
{
    // Clipping to m_content keeps the tracker and marquee from painting outside the content area
    // when an element reaches past it.
    auto dc = std::make_unique<CClientDC>(this);
    dc->IntersectClipRect(&m_content);
    return dc;
}

// Callers use this in pairs around a change of selection, first with the old rectangles and style,
// then with the new. An empty selection draws nothing, so the first or last call of a pair may do
// nothing.
void CImageCompositeCtrl::ToggleTracker()
{
    if (!IsWindow() || m_selection.IsEmpty())
        return;
    m_tracker.Draw(ContentDC().get());
}

bool CImageCompositeCtrl::IsRoot(const ParseItem* node) const
{
    // The plain pointer comparison settles the easy case. The identity check also recognises the
    // layout when the node holds a different interface pointer to the same object.
    return node && m_layout &&
           (node->GetImage() == static_cast<IUnknown*>(m_layout.Get()) ||
            CompareComIdentity(node->GetImage(), m_layout.Get()) == 0);
}

bool CImageCompositeCtrl::RootSelected() const
{
    return std::any_of(m_selection.begin(), m_selection.end(),
                       [this](const ParseItemPtr& n) { return IsRoot(n.get()); });
}

void CImageCompositeCtrl::StyleFor(const ParseItem* node)
{
    // Style 2 marks the root. OnLButtonDown looks for handles and the move area only under style
    // 1, so the root cannot be dragged or resized.
    m_tracker.handleStyle = IsRoot(node) ? 2 : 1;
}

// Tracker, frames and selection are kept in step here, with each frame converted to the layout's
// unit. There is no check for a node that is already present; Shift-click, Ctrl+Shift-click,
// Ctrl+Tab and the marquee test Contains first.
void CImageCompositeCtrl::AddToSelection(const ParseItemPtr& node)
{
    m_tracker.AddRect(node->deviceRect);
    m_frames.Add(ConvertFrame(node->frame, m_size.unit));
    m_selection.Add(node);
}

void CImageCompositeCtrl::RemoveFromSelection(const ParseItemPtr& node)
{
    // Rectangle and frame are removed by value, so the node must still hold the ones it was added
    // with.
    m_tracker.RemoveRect(node->deviceRect);
    m_frames.Remove(ConvertFrame(node->frame, m_size.unit));
    m_selection.Remove(node.get());
}

void CImageCompositeCtrl::ClearSelection()
{
    m_selection.RemoveAll();
    m_frames.Clear();
    m_tracker.Clear();
}

ParseItemPtr CImageCompositeCtrl::HitTest(POINT point) const
{
    if (!m_view)
        return nullptr;
    // Runs from the last item down, so the highest index wins where elements overlap and the root
    // at index 0 is found last.
    for (LONG i = m_view->GetCount() - 1; i >= 0; --i)
    {
        const ParseItemPtr& node = m_view->Item(i);
        if (PtInRect(&node->deviceRect, point))
            return node;
    }
    return nullptr;
}

void CImageCompositeCtrl::OnLButtonDown(UINT flags, POINT point)
{
    SetCapture();
    m_owner->OnMouseCaptured();
    if (!m_layout)
        return;
    if (m_insertMode == 1)
    {
        BeginInsertRect(point);
        return;
    }
    bool chose = false;
    // A press on a handle, or a plain press in the selection's bounds, keeps the selection for a
    // resize or move; a Shift-click inside the bounds still adds or removes the element there.
    const int handle = m_tracker.handleStyle == 1 ? m_tracker.HitTest(point) : 0;
    if (flags & MK_CONTROL)
        chose = CycleSelect(flags, point);
    else if (m_tracker.handleStyle == 1 &&
             ((handle >= 1 && handle <= 8) ||
              (!(flags & MK_SHIFT) && (handle != 0 || m_tracker.PtInBounds(point)))))
        chose = false;
    else
        chose = ClickSelect(flags, point);
    // The tracker is tested again because the selection may just have changed. One press can
    // therefore select an element and start moving it.
    if (m_tracker.handleStyle == 1)
    {
        const int grabbed = m_tracker.HitTest(point);
        if (grabbed >= 1 && grabbed <= 8)
        {
            BeginResize(point, grabbed);
            return;
        }
        if (m_tracker.PtInBounds(point))
        {
            const int zone = m_tracker.ZoneCode(point);
            BeginMove(point, zone, m_tracker.AnchorOf(zone));
            return;
        }
    }
    // Reached when the press hit neither a handle nor the bounds of a style 1 tracker. A plain
    // press on the root lands here too, since ClickSelect returns false for it.
    if (!chose)
        BeginMarquee(point);
}

bool CImageCompositeCtrl::ClickSelect(UINT flags, POINT point)
{
    const ParseItemPtr r = HitTest(point);
    if (!(flags & MK_SHIFT))
    {
        // A selected node stays as it is, along with the rest of the selection, and the owner gets
        // no OnChanged.
        if (r && m_selection.Contains(r.get()))
            return !IsRoot(r.get());
        ToggleTracker();
        ClearSelection();
        if (r)
        {
            AddToSelection(r);
            StyleFor(r.get());
            ToggleTracker();
        }
        m_owner->OnChanged();
        return r && !IsRoot(r.get());
    }
    if (!r)
        return false;
    // Keeps the root and its elements from being selected together: the root may be toggled only
    // when it is selected or nothing is, an element only while the root is not selected.
    if (IsRoot(r.get()) ? !(RootSelected() || m_selection.IsEmpty()) : RootSelected())
        return false;
    ToggleTracker();
    if (m_selection.Contains(r.get()))
        RemoveFromSelection(r);
    else
        AddToSelection(r);
    StyleFor(r.get());
    ToggleTracker();
    m_owner->OnChanged();
    return !IsRoot(r.get());
}

// Picks the next item below the selected one under the pointer, wrapping to the top. With items 0,
// 1 and 3 of four under the point, repeated Ctrl-clicks from 3 give 1, 0, then 3 again. Unlike
// ClickSelect it returns true for the root as well, so no marquee follows.
bool CImageCompositeCtrl::CycleSelect(UINT flags, POINT point)
{
    if (!m_view)
        return false;
    const LONG n = m_view->GetCount();
    const auto under = [&](LONG i) { return PtInRect(&m_view->Item(i)->deviceRect, point) != FALSE; };
    // The last index is the default start, so the scan for a selected item can stop at n - 2. With
    // nothing selected the search also begins below the last item.
    LONG s = n - 1;
    for (LONG i = 0; i <= n - 2; ++i)
        if (under(i) && m_selection.Contains(m_view->Item(i).get()))
        {
            s = i;
            break;
        }
    LONG d = -1;
    for (LONG i = s - 1; i >= 0 && d < 0; --i)
        if (under(i))
            d = i;
    // Wraps round from the top and may come back to the starting item when nothing else lies under
    // the point. With an empty view d stays -1.
    for (LONG i = n - 1; i >= 0 && d < 0; --i)
        if (under(i))
            d = i;
    if (d < 0)
        return false;
    const ParseItemPtr node = m_view->Item(d);
    if (flags & MK_SHIFT)
    {
        if (IsRoot(node.get()) ? !(RootSelected() || m_selection.IsEmpty()) : RootSelected())
            return false;
        // Ctrl+Shift only adds; a node that is already selected stays selected, and the owner is
        // notified either way.
        if (!m_selection.Contains(node.get()))
        {
            ToggleTracker();
            AddToSelection(node);
            StyleFor(node.get());
            ToggleTracker();
        }
        m_owner->OnChanged();
        return true;
    }
    ToggleTracker();
    ClearSelection();
    AddToSelection(node);
    StyleFor(node.get());
    ToggleTracker();
    m_owner->OnChanged();
    return true;
}

// Plain Tab steps down the view's order and Shift+Tab up, both wrapping. Ctrl adds the item
// instead of replacing the selection and skips the root. With four items and item 1 selected last,
// Tab goes to 0 but Ctrl+Tab goes to 3.
void CImageCompositeCtrl::TabSelect(bool shift, bool ctrl)
{
    if (!m_view || m_view->GetCount() == 0)
        return;
    const LONG n = m_view->GetCount();
    LONG next = 0;
    // With nothing selected, next stays 0 and the root is selected, whichever modifiers are held.
    if (m_selection.IsEmpty())
        ctrl = false;
    else
    {
        if (ctrl && RootSelected())
            return;
        const LONG i = m_view->IndexOf(m_selection[m_selection.GetCount() - 1].get());
        if (i < 0)
            return;
        if (shift)
            next = i + 1 < n ? i + 1 : (ctrl ? 1 : 0);
        else
            next = i > (ctrl ? 1 : 0) ? i - 1 : n - 1;
    }
    const ParseItemPtr node = m_view->Item(next);
    if (!ctrl)
    {
        ToggleTracker();
        ClearSelection();
        AddToSelection(node);
        StyleFor(node.get());
        ToggleTracker();
    }
    else if (!m_selection.Contains(node.get()))
    {
        // With ctrl set, next is at least 1, so the root is never added beside elements.
        ToggleTracker();
        AddToSelection(node);
        ToggleTracker();
    }
    m_owner->OnChanged();
}

void CImageCompositeCtrl::BeginMarquee(POINT point)
{
    m_tracking = 2;
    {
        auto dc = ContentDC();
        DrawMarquee(*dc);
    }
    // Both ends start on the same point, so DrawMarquee has nothing to draw until the pointer
    // moves.
    m_marquee.start = m_marquee.end = point;
    m_marquee.startLayout = m_marquee.endLayout = DeviceToLayout(point);
}

void CImageCompositeCtrl::TrackMarquee(POINT point)
{
    auto dc = ContentDC();
    // Inverting the old outline a second time erases it. This must happen before m_marquee.end
    // changes, or the old lines would stay on screen.
    DrawMarquee(*dc);
    m_marquee.end = point;
    m_marquee.endLayout = DeviceToLayout(point);
    DrawMarquee(*dc);
}

void CImageCompositeCtrl::DrawMarquee(CDC& dc) const
{
    const RECT r = Normalised(m_marquee.start, m_marquee.end);
    if (r.left == r.right && r.top == r.bottom)
        return;
    CPen pen(PS_DOT, 1, RGB(0, 0, 0));
    CPen* old = dc.SelectObject(&pen);
    // R2_NOT inverts the pixels, so drawing the same outline twice restores what was there.
    const int rop = dc.SetROP2(R2_NOT);
    dc.MoveTo(r.left, r.top);
    dc.LineTo(r.right, r.top);
    dc.LineTo(r.right, r.bottom);
    dc.LineTo(r.left, r.bottom);
    dc.LineTo(r.left, r.top);
    dc.SetROP2(rop);
    dc.SelectObject(old);
}

void CImageCompositeCtrl::EndMarquee(UINT flags, POINT point)
{
    {
        auto dc = ContentDC();
        DrawMarquee(*dc);
    }
    m_marquee.end = point;
    const RECT m = Normalised(m_marquee.start, m_marquee.end);
    // A marquee without width or height selects nothing and leaves the selection alone, even
    // though a straight line was visible during the drag.
    if (!IsRectEmpty(&m) && m_view)
    {
        if (!(flags & MK_SHIFT))
            ClearSelection();
        // Starts at 1 to leave out the root. An element is caught by its centre, not by overlap:
        // with a marquee from 100 to 150, a centre at 149.9 is cut to 149 and counts, while 150
        // does not, because PtInRect excludes the right and bottom edges.
        for (LONG i = 1; i < m_view->GetCount(); ++i)
        {
            const ParseItemPtr& node = m_view->Item(i);
            const POINT centre{static_cast<LONG>(std::trunc(node->deviceFrame.x)),
                               static_cast<LONG>(std::trunc(node->deviceFrame.y))};
            if (PtInRect(&m, centre) && !m_selection.Contains(node.get()))
            {
                AddToSelection(node);
                m_tracker.handleStyle = 1;
            }
        }
        m_owner->OnChanged();
    }
    m_marquee = Band{};
    m_tracking = 0;
    // The tracker was not toggled while the selection changed, so a repaint brings the screen up
    // to date.
    Invalidate(FALSE);
}

// Reads the rectangles from the selected nodes, so the selection must already hold current ones.
// It neither draws nor notifies the owner.
void CImageCompositeCtrl::RebuildTracker(bool withFrames)
{
    if (withFrames)
        m_frames.Clear();
    m_tracker.Clear();
    for (const ParseItemPtr& node : m_selection)
    {
        m_tracker.AddRect(node->deviceRect);
        // In the layout's units, as every selecting path adds them.
        if (withFrames)
            m_frames.Add(ConvertFrame(node->frame, m_size.unit));
    }
}

void CImageCompositeCtrl::Resolve()
{
    // Updates m_selection alone; the tracker and frames keep their old values until RebuildTracker
    // runs.
    m_selection.Resolve(m_view.get());
}

// A null list clears the selection. The list must not be m_selection itself, which is emptied
// before the list is read. The last node decides the handle style.
void CImageCompositeCtrl::SetSelection(const ParseItemList* list)
{
    if (!m_view)
        return;
    ToggleTracker();
    ClearSelection();
    if (list)
        for (const ParseItemPtr& node : *list)
        {
            AddToSelection(node);
            StyleFor(node.get());
        }
    ToggleTracker();
    m_owner->OnChanged();
}

// The first node with the same COM identity becomes the whole selection, and the root can match
// too. Without a match nothing changes and the owner is not called.
void CImageCompositeCtrl::SelectImage(IUnknown* element)
{
    if (!m_view || !element)
        return;
    for (LONG i = 0; i < m_view->GetCount(); ++i)
    {
        const ParseItemPtr& node = m_view->Item(i);
        if (CompareComIdentity(node->GetImage(), element) == 0)
        {
            ToggleTracker();
            ClearSelection();
            AddToSelection(node);
            StyleFor(node.get());
            ToggleTracker();
            m_owner->OnChanged();
            return;
        }
    }
}

bool CImageCompositeCtrl::CanDeleteSelection() const
{
    return !m_selection.IsEmpty() && !RootSelected();
}
