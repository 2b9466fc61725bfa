// CImagesView: the editing tools on the cells: crop and scale (tool 1), the head and feet
// marks (tool 4) and the chroma-key tool's zoom, pan and view modes (tool 3) with mouse, wheel
// and keys. Every edit applies to each selected image from its own snapshot, taken for all
// selected images when a drag starts; none changes a read-only job.
#include "plenwick/images/ImagesView.h"

#include "plenwick/document/DocumentEvents.h"
#include "shared/foundation/CellLayout.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/window/Keys.h"

#include <QCursor>

#include <climits>
#include <cmath>

namespace
{
// Truncation to hundredths and to two-hundredths, in the precision the values are computed in.
float TruncHundredths(float v)
{
    // The cast cuts toward zero on both sides: 0.137 gives 0.13 and -0.137 gives -0.13, so a
    // movement of less than a hundredth counts as none.
    return float(int(v * 100.0f)) / 100.0f;
}

double TruncTwoHundredths(double v)
{
    return double(int(v * 200.0)) / 200.0;
}

bool OffsetInRange(double v)
{
    return v >= CropScale::OffsetMin && v <= CropScale::OffsetMax;
}

bool ScaleInRange(double v)
{
    return v >= CropScale::ScaleMin && v <= CropScale::ScaleMax;
}

bool AltDown()
{
    return GetKeyState(VK_MENU) < 0;
}

bool ControlDown()
{
    return GetKeyState(VK_CONTROL) < 0;
}

bool ShiftDown()
{
    return GetKeyState(VK_SHIFT) < 0;
}

bool InRect(const RECT& rect, POINT point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// Leaves the margin on three sides and a line's height at the bottom. In a very small cell the
// sides can cross, which FittedPicture tests for.
RECT ImageArea(const RECT& cell)
{
    return RECT{cell.left + CellMargin(), cell.top + CellMargin(), cell.right - CellMargin(),
                cell.bottom - CellLineHeight()};
}

constexpr UINT kCmdDeleteImages = 33010, kCmdRotateSlightlyRight = 35305, kCmdRotateSlightlyLeft = 35306;
} // namespace

// Walks the selection, asking each time from index + 1, until the list returns a negative index,
// and skips cells without an image id. With withEmpty false, images the document calls empty are
// left out too. The edits call it afresh, so they act on the selection of that moment.
ObjectIDList CImagesView::SelectedImages(bool withEmpty) const
{
    ObjectIDList ids;
    CTheDocument& doc = Doc();
    for (COwnerCellCtl::CELLID cell = m_list.GetFirstSelectedCell(); cell.index >= 0;
         cell = m_list.GetNextSelectedCell(COwnerCellCtl::CELLREF::Index(cell.index + 1)))
    {
        const ObjectID id = GetCellImageId(cell.index);
        if (id.IsEmpty())
            continue;
        if (withEmpty || !doc.IsImageEmpty(id))
            ids << id;
    }
    return ids;
}

// Keeps the offsets and marks to which DragCrop and DragMark apply a drag's whole distance.
// Working from them, rather than from the result of the last move, keeps the rounding of single
// moves from adding up. Entries of images not selected now are left as they are.
void CImagesView::TakeSnapshots()
{
    CTheDocument& doc = Doc();
    for (const ObjectID& id : SelectedImages())
        m_SnapshotValues[id] = Snapshot{doc.GetImageViewCropScale(id, m_ViewName),
                                        doc.GetImageColorCorrection(id), doc.GetImageMarks(id)};
}

// Mouse capture by the list stands for a drag in progress; the move, button-up and key handlers
// take their drag paths only while it holds.
bool CImagesView::HasCapture() const
{
    return GetCapture() == &m_list;
}

POINT CImagesView::PointerInList() const
{
    const QPoint p = m_list.mapFromGlobal(QCursor::pos());
    return POINT{p.x(), p.y()};
}

// The picture's rectangle as fitted into the cell's image area, or all zeros when the bitmap or
// the area has no size. Callers divide by its width or height and so skip an image that gets
// zeros. With ownAspect the bitmap's own proportions count, which the marks use; otherwise the
// display aspect does.
RECT CImagesView::FittedPicture(const ObjectID& id, const RECT& cell, bool ownAspect)
{
    const QSize size = Doc().GetImageBitmapSize(id, false);
    if (size.width() <= 0 || size.height() <= 0)
        return RECT{0, 0, 0, 0};
    const RECT area = ImageArea(cell);
    if (area.right <= area.left || area.bottom <= area.top)
        return RECT{0, 0, 0, 0};
    const SIZE aspect =
        ownAspect ? SIZE{size.width(), size.height()} : GetDisplayAspect(size.width(), size.height());
    return RectOf(FitInside(QRectOf(area), aspect.cx, aspect.cy));
}

// ---- the operations

void CImagesView::PanCrop(int dx, int dy)
{
    if (Doc().IsReadOnly())
        return; // a read-only job keeps its crops and marks
    CTheDocument& doc = Doc();
    for (const ObjectID& id : SelectedImages())
    {
        CropScale cs = doc.GetImageViewCropScale(id, m_ViewName);
        // Rounding after each step keeps repeated steps on whole hundredths. x and y are taken
        // together: if either would leave the range, neither changes, so a diagonal step stops at
        // the first limit.
        const double x = RoundToHundredths(cs.x + dx * 0.01), y = RoundToHundredths(cs.y + dy * 0.01);
        if (OffsetInRange(x) && OffsetInRange(y))
        {
            cs.x = x;
            cs.y = y;
        }
        doc.SetImageCropScale(id, cs, m_ViewName);
    }
}

void CImagesView::ScaleCrop(int steps)
{
    if (Doc().IsReadOnly())
        return; // a read-only job keeps its crops and marks
    CTheDocument& doc = Doc();
    for (const ObjectID& id : SelectedImages())
    {
        CropScale cs = doc.GetImageViewCropScale(id, m_ViewName);
        const double s = RoundToHundredths(cs.scale + steps * 0.01);
        if (ScaleInRange(s))
            cs.scale = s;
        doc.SetImageCropScale(id, cs, m_ViewName);
    }
    m_drag.accumulator += float(steps * 0.01);
}

// dx and dy are the distance from the start of the drag, not from the last move. Dragging across
// the fitted picture's full width is an offset of 1: with a width of 200, dx 31 gives 0.155, cut
// to 0.15, and a snapshot x of 0.10 becomes 0.25.
void CImagesView::DragCrop(const RECT& cell, int dx, int dy)
{
    if (Doc().IsReadOnly())
        return; // a read-only job keeps its crops and marks
    if (cell.right <= cell.left || cell.bottom <= cell.top)
        return;
    CTheDocument& doc = Doc();
    for (const ObjectID& id : SelectedImages())
    {
        const RECT picture = FittedPicture(id, cell, false);
        const int width = picture.right - picture.left, height = picture.bottom - picture.top;
        if (width <= 0 || height <= 0)
            continue;
        const float fx = TruncHundredths(float(dx) / float(width));
        const float fy = TruncHundredths(float(dy) / float(height));
        const Snapshot& snapshot = m_SnapshotValues[id];
        CropScale cs = doc.GetImageViewCropScale(id, m_ViewName);
        const double x = RoundToHundredths(snapshot.cropScale.x + fx);
        const double y = RoundToHundredths(snapshot.cropScale.y + fy);
        if (OffsetInRange(x) && OffsetInRange(y))
        {
            cs.x = x;
            cs.y = y;
        }
        if (cs.x != snapshot.cropScale.x || cs.y != snapshot.cropScale.y)
            doc.SetImageCropScale(id, cs, m_ViewName);
    }
}

void CImagesView::DragScale(const RECT& cell, int dx, int dy)
{
    if (Doc().IsReadOnly())
        return; // a read-only job keeps its crops and marks
    const int width = cell.right - cell.left, height = cell.bottom - cell.top;
    if ((dx == 0 && dy == 0) || width <= 0 || height <= 0)
        return;
    // h is half the cell's diagonal, 250 for a cell of 300 by 400.
    const float h = std::sqrt(float(width) / 2 * float(width) / 2 + float(height) / 2 * float(height) / 2);
    // Vertical distance counts half here, and the sine below weights the result by direction: down
    // enlarges, up reduces, and a level drag does nothing.
    const float r = std::sqrt(float(dx) * float(dx) + float(dy) / 2 * float(dy) / 2) / h;
    const float a = std::atan2(float(dy), float(dx));
    // d is what is still to be applied, the total less what the accumulator holds. In that cell,
    // dy 105 with dx 0 gives r 0.21 and a total of 0.105, so d is 0.10; the next move at the same
    // place leaves 0.005, which is cut to 0, and returns. The rest is not lost but waits for the
    // pointer to go further.
    const float d = TruncHundredths(r * std::sin(a) / 2 - m_drag.accumulator);
    if (d == 0.0f)
        return;
    CTheDocument& doc = Doc();
    for (const ObjectID& id : SelectedImages())
    {
        CropScale cs = doc.GetImageViewCropScale(id, m_ViewName);
        const double s = RoundToHundredths(cs.scale + d);
        if (!ScaleInRange(s))
            continue;
        cs.scale = s;
        doc.SetImageCropScale(id, cs, m_ViewName);
    }
    m_drag.accumulator += d;
}

// A mark below 0 is unset and counts from the top, 1.0: one step down gives 0.995, while a step up
// gives 1.005, is out of range and leaves it unset. Positive steps go down, 0.005 each.
void CImagesView::NudgeHead(int steps)
{
    if (Doc().IsReadOnly())
        return; // a read-only job keeps its crops and marks
    CTheDocument& doc = Doc();
    for (const ObjectID& id : SelectedImages())
    {
        ImageMarks marks = doc.GetImageMarks(id);
        const double v = (marks.head >= 0 ? marks.head : 1.0) - steps * 0.005;
        if (v >= 0 && v < 1)
            marks.head = v;
        doc.SetImageMarks(id, marks.head, marks.feet, marks.navel);
    }
}

void CImagesView::NudgeFeet(int steps)
{
    if (Doc().IsReadOnly())
        return; // a read-only job keeps its crops and marks
    CTheDocument& doc = Doc();
    for (const ObjectID& id : SelectedImages())
    {
        ImageMarks marks = doc.GetImageMarks(id);
        const double v = (marks.feet >= 0 ? marks.feet : 0.0) - steps * 0.005;
        if (v > 0 && v <= 1)
            marks.feet = v;
        doc.SetImageMarks(id, marks.head, marks.feet, marks.navel);
    }
}

void CImagesView::DragHead(const RECT& cell, int y, int dy)
{
    DragMark(cell, y, dy, true);
}

void CImagesView::DragFeet(const RECT& cell, int y, int dy)
{
    DragMark(cell, y, dy, false);
}

// The marks count from the picture's bottom (0) to its top (1). The pointer is measured from
// the bottom of the picture as it is drawn in the cell, so that a mark set by a click shows
// where the click was also when the picture does not fill the image area's height.
void CImagesView::DragMark(const RECT& cell, int y, int dy, bool head)
{
    if (Doc().IsReadOnly())
        return; // a read-only job keeps its crops and marks
    CTheDocument& doc = Doc();
    const auto inRange = [head](double v) { return head ? (v >= 0 && v < 1) : (v > 0 && v <= 1); };
    for (const ObjectID& id : SelectedImages())
    {
        const RECT picture = FittedPicture(id, cell, true);
        const int p = picture.bottom - picture.top;
        if (p <= 0)
            continue;
        // With the picture drawn from 50 to 250 and the pointer at y 100, this is 150 / 200 =
        // 0.75.
        const double v = TruncTwoHundredths(double(picture.bottom - y) / p);
        Snapshot& snapshot = m_SnapshotValues[id];
        double& snapshotMark = head ? snapshot.marks.head : snapshot.marks.feet;
        // The mark goes straight to the pointer if it was unset at the snapshot or if dy is
        // INT_MAX, which OnCellLButtonDblClk passes for this purpose. The snapshot takes the new
        // marks, so the next move of the drag shifts the mark from there. If an unset mark finds
        // the pointer out of range, it stays unset and the next move tries again.
        if (snapshotMark < 0 || dy == INT_MAX)
        {
            ImageMarks marks = doc.GetImageMarks(id);
            if (inRange(v))
                (head ? marks.head : marks.feet) = v;
            snapshot.marks = marks;
            doc.SetImageMarks(id, marks.head, marks.feet, marks.navel);
            continue;
        }
        // Otherwise the mark moves from its snapshot by the drag's distance, wherever the pointer
        // took hold. In a picture 400 high, dy 21 gives 0.0525, cut to 0.05, and takes a mark of
        // 0.60 to 0.55; moving down lowers it.
        const double dv = TruncTwoHundredths(double(dy) / p);
        const double w = snapshotMark - dv;
        ImageMarks marks = doc.GetImageMarks(id);
        if (inRange(w))
            (head ? marks.head : marks.feet) = w;
        if (marks.head != snapshot.marks.head || marks.feet != snapshot.marks.feet ||
            marks.navel != snapshot.marks.navel)
            doc.SetImageMarks(id, marks.head, marks.feet, marks.navel);
    }
}

// ---- the cell callbacks

void CImagesView::OnCellLButtonDown(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point)
{
    m_list.SetFocus();
    if (index < 0)
        return;
    try
    {
        Doc().FireEvent(ImageClickEvent(GetCellImageId(index)));
        if ((m_CurrentTool == 1 || m_CurrentTool == 4) && !AltDown())
        {
            m_drag.start = m_drag.last = point;
            m_drag.cell = cell;
            m_drag.accumulator = 0;
            // Each selected image moves from its own snapshot: all of them are taken now.
            TakeSnapshots();
        }
        else if (m_CurrentTool == 3)
        {
            ChromaKeyButtonDown(index, cell, flags, point);
            COwnerCellCtlOwner::OnCellLButtonDown(ctl, index, cell, flags, point);
            return;
        }
    }
    catch (...)
    {
        ReportCurrentError();
    }
    // The capture makes OnCellMouseMove and OnCellLButtonUp treat the press as a drag. An error
    // above is reported and does not prevent it.
    m_list.SetCapture();
    COwnerCellCtlOwner::OnCellLButtonDown(ctl, index, cell, flags, point);
}

void CImagesView::OnCellMouseMove(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point)
{
    if (!HasCapture())
    {
        COwnerCellCtlOwner::OnCellMouseMove(ctl, index, cell, flags, point);
        return;
    }
    try
    {
        if (m_CurrentTool == 1)
        {
            // Shift turns the drag into scaling, measured from where the pointer was when Shift
            // went down (see OnCellKeyDown), so the crop drag's own start is left untouched.
            if (flags & MK_SHIFT)
                DragScale(cell, point.x - m_drag.shiftOrigin.x, point.y - m_drag.shiftOrigin.y);
            else
                DragCrop(cell, point.x - m_drag.start.x, point.y - m_drag.start.y);
        }
        else if (m_CurrentTool == 3)
        {
            // The order decides: a marquee takes the move even with Alt down, then Alt pans, and
            // only then is a sample tracked, while the pointer is in both the image area and the
            // drawn picture.
            if (IsMarqueeShown())
                MoveMarquee(point);
            else if (AltDown())
                DragPreview(m_panImage, cell, point.x - m_drag.last.x, point.y - m_drag.last.y);
            else if (index >= 0 && !m_sampleImage.IsEmpty() && InRect(ImageArea(cell), point) &&
                     InRect(GetChromaKeyImageRect(m_sampleImage, cell), point))
                TrackChromaKeySample(m_sampleImage, cell, point);
        }
        else if (m_CurrentTool == 4 && index >= 0 && InRect(cell, point))
        {
            // The half of the cell where the drag began chooses the mark for the whole drag, so it
            // does not change when the pointer crosses the middle. In a cell from 100 to 300, a
            // start at y 150 drags the head mark.
            const int middle = (m_drag.cell.top + m_drag.cell.bottom) / 2;
            if (m_drag.start.y < middle)
                DragHead(cell, point.y, point.y - m_drag.start.y);
            else
                DragFeet(cell, point.y, point.y - m_drag.start.y);
        }
        // DragPreview needs the distance since the last move, unlike the crop and mark drags,
        // which count from the start.
        m_drag.last = point;
    }
    catch (...)
    {
        ReportCurrentError();
    }
}

void CImagesView::OnCellLButtonUp(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point)
{
    if (!HasCapture())
    {
        COwnerCellCtlOwner::OnCellLButtonUp(ctl, index, cell, flags, point);
        return;
    }
    if (m_CurrentTool == 3)
    {
        try
        {
            ChromaKeyButtonUp(index, cell, point);
        }
        catch (...)
        {
            ReportCurrentError();
        }
        ApplyPendingAdds();
        return;
    }
    ReleaseCapture();
    ApplyPendingAdds();
    if (m_CurrentTool == 1)
        m_SnapshotValues.clear();
    COwnerCellCtlOwner::OnCellLButtonUp(ctl, index, cell, flags, point);
}

void CImagesView::OnCellLButtonDblClk(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags,
                                      POINT point)
{
    if (index < 0)
        return;
    try
    {
        if (m_CurrentTool == 4 && InRect(cell, point))
        {
            if (point.y < (cell.top + cell.bottom) / 2)
                DragHead(cell, point.y, INT_MAX);
            else
                DragFeet(cell, point.y, INT_MAX);
        }
        if (m_CurrentTool == 3)
        {
            const ObjectID id = GetCellImageId(index);
            if (AltDown())
            {
                // Zoom and pan back to the whole picture.
                m_ChromaKeyZoom.erase(id);
                RedrawImageCell(id);
            }
            else if (BeginChromaKeySample(id, cell, point))
            {
                m_MarqueeEllipse = !(flags & MK_CONTROL);
                BeginMarquee(cell, point, m_MarqueeEllipse);
            }
        }
        else
        {
            if (flags & MK_CONTROL)
            {
                // Ctrl with a double-click leaves only this cell selected. m_SelectionEvents is
                // off during the loop and one selection change is fired after it, ahead of the
                // double-click event, so listeners to that event find the new selection.
                m_SelectionEvents = false;
                for (int i = 0; i < m_list.GetCellCount(); ++i)
                    m_list.SetCellSelected(COwnerCellCtl::CELLREF::Index(i), i == index);
                m_SelectionEvents = true;
                FireSelectionChange();
            }
            Doc().FireEvent(ImageDblClickEvent(GetCellImageId(index)));
        }
    }
    catch (...)
    {
        ReportCurrentError();
    }
    (void)ctl;
}

void CImagesView::OnCellMouseWheel(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, short delta,
                                   POINT point)
{
    // A wheel notch of 120, turned away from the user, gives -2 steps and so reduces the crop
    // scale by 0.02; a delta of less than 60 either way gives 0.
    const int steps = -int(delta) / 60;
    try
    {
        if (m_CurrentTool == 3)
            ZoomPreview(steps);
        else if (m_CurrentTool == 1)
            ScaleCrop(steps);
        else if (m_CurrentTool == 0)
            COwnerCellCtlOwner::OnCellMouseWheel(ctl, index, cell, flags, delta, point);
    }
    catch (...)
    {
        ReportCurrentError();
    }
}

void CImagesView::OnCellRButtonDown(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point)
{
    if (m_CurrentTool != 3)
    {
        COwnerCellCtlOwner::OnCellRButtonDown(ctl, index, cell, flags, point);
        return;
    }
    try
    {
        // The view mode by the modifiers; the mode's own modifiers again bring back the one it
        // replaced.
        const bool ctrl = flags & MK_CONTROL, shift = flags & MK_SHIFT;
        // No modifier is 0, Ctrl 1, both 2 and Shift 3. The value also indexes
        // m_PreviousKeyerViewMode.
        int mode = ctrl ? (shift ? 2 : 1) : (shift ? 3 : 0);
        if (m_KeyerViewMode == mode)
            mode = m_PreviousKeyerViewMode[size_t(mode)];
        SetChromaKeyViewMode(mode);
    }
    catch (...)
    {
        ReportCurrentError();
    }
}

void CImagesView::OnCellKeyDown(COwnerCellCtl* ctl, UINT vk, UINT repeat, UINT flags)
{
    const bool ctrl = ControlDown(), shift = ShiftDown();
    try
    {
        if (m_CurrentTool == 3 && AltDown())
        {
            // The preview's zoom and pan; the key then goes on as any other.
            switch (vk)
            {
            case VK_PRIOR:
                ZoomPreview(-1);
                break;
            case VK_NEXT:
                ZoomPreview(1);
                break;
            case VK_LEFT:
                PanPreview(-1, 0);
                break;
            case VK_UP:
                PanPreview(0, -1);
                break;
            case VK_RIGHT:
                PanPreview(1, 0);
                break;
            case VK_DOWN:
                PanPreview(0, 1);
                break;
            default:
                break;
            }
        }
        else if (m_CurrentTool == 4 && ctrl)
        {
            // The four arrows return at once; otherwise the Ctrl branch below would pan the crop
            // with the same keys.
            switch (vk)
            {
            case VK_LEFT:
                NudgeFeet(-1);
                return;
            case VK_RIGHT:
                NudgeFeet(1);
                return;
            case VK_UP:
                NudgeHead(-1);
                return;
            case VK_DOWN:
                NudgeHead(1);
                return;
            default:
                break;
            }
        }
        // During a drag, keys only steer the drag: none of them goes on to the shortcuts below or
        // to the base class.
        if (HasCapture())
        {
            // Bit 14 says that the key was already down. Without this test a held Shift would keep
            // moving shiftOrigin to the pointer, and DragScale would measure from there.
            const bool autoRepeat = (flags & 0x4000) != 0;
            if (vk == VK_ESCAPE && IsMarqueeShown())
                EndMarquee(); // the drag then ends without an area or a sample
            else if (vk == VK_SHIFT && !autoRepeat)
                m_drag.shiftOrigin = PointerInList();
            else if (vk == VK_CONTROL && IsMarqueeShown())
                SetMarqueeEllipse(!autoRepeat);
            return;
        }
        // These work with whichever tool is current, apart from tool 4's arrows taken above. Other
        // Ctrl keys end here too and do not reach the base class.
        if (ctrl)
        {
            switch (vk)
            {
            case VK_PRIOR:
                ScaleCrop(-1);
                break;
            case VK_NEXT:
                ScaleCrop(1);
                break;
            case VK_LEFT:
                if (shift)
                    OnCmdMsg(kCmdRotateSlightlyLeft, nullptr);
                else
                    PanCrop(-1, 0);
                break;
            case VK_RIGHT:
                if (shift)
                    OnCmdMsg(kCmdRotateSlightlyRight, nullptr);
                else
                    PanCrop(1, 0);
                break;
            case VK_UP:
                PanCrop(0, -1);
                break;
            case VK_DOWN:
                PanCrop(0, 1);
                break;
            default:
                break;
            }
            return;
        }
        if (vk == VK_DELETE)
        {
            CTheDocument& doc = Doc();
            if (doc.IsOpen() && !doc.IsReadOnly() && m_list.GetSelCount() > 0)
                OnCmdMsg(kCmdDeleteImages, nullptr);
            return;
        }
    }
    catch (...)
    {
        ReportCurrentError();
        return;
    }
    COwnerCellCtlOwner::OnCellKeyDown(ctl, vk, repeat, flags);
}

void CImagesView::OnCellKeyUp(COwnerCellCtl* ctl, UINT vk, UINT repeat, UINT flags)
{
    if (HasCapture() && vk == VK_SHIFT)
    {
        // The crop drag goes on from the pointer without a jump.
        const POINT pointer = PointerInList();
        // Moves the start by what the pointer travelled under Shift. With a start x of 100, Shift
        // down at 130 and up at 180, the start becomes 150 and the crop distance is still 30.
        m_drag.start.x += pointer.x - m_drag.shiftOrigin.x;
        m_drag.start.y += pointer.y - m_drag.shiftOrigin.y;
        return;
    }
    COwnerCellCtlOwner::OnCellKeyUp(ctl, vk, repeat, flags);
}
