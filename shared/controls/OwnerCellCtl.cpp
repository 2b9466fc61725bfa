/*
 * Connects a window that shows a page of cells to the cell store it inherits, and to an optional
 * owner. Window messages and store hooks come in; mouse positions are hit-tested into a cell
 * index, and each event goes to the owner if there is one, otherwise to the control's own virtual.
 * The owner's defaults call back into those same virtuals, so built-in behaviour such as click
 * selection, key navigation and wheel scrolling still runs unless an override replaces it. Drawing
 * takes three routes: during a paint, at once outside a paint, or deferred to an idle event.
 * Scroll bar updates start from creation, sizing, initialisation and the store, and read the
 * scroll mode from the window style.
 */
#include "shared/controls/OwnerCellCtl.h"

#include "shared/window/IdleDriver.h"

#include "shared/controls/OwnerCtlEvents.h"
#include "shared/window/Keys.h"

#include <typeinfo>

// ---------------------------------------------------------------------------------------------
// COwnerCellCtlOwner: the defaults hand each event back to the control.

void COwnerCellCtlOwner::OnCellInserted(COwnerCellCtl* ctl, int index, void* data)
{
    // This is the control's own virtual, not its Raise function, so the event is not sent to the
    // owner a second time. An owner override that does not call this default suppresses the
    // control's handling.
    ctl->OnCellInserted(index, data);
}
void COwnerCellCtlOwner::OnDeleteCell(COwnerCellCtl* ctl, void* data)
{
    ctl->OnDeleteCell(data);
}
BOOL COwnerCellCtlOwner::DrawCell(COwnerCellCtl* ctl, CDC* dc, int index, const RECT& cell, const RECT& clip,
                                  int mode)
{
    // The result must be passed on: in quick mode FALSE is what asks for a full draw later.
    return ctl->DrawCell(dc, index, cell, clip, mode);
}
int COwnerCellCtlOwner::CompareCells(COwnerCellCtl* ctl, int index1, void* data1, int index2, void* data2)
{
    return ctl->CompareCells(index1, data1, index2, data2);
}
void COwnerCellCtlOwner::OnCellLButtonDown(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags,
                                           POINT point)
{
    ctl->OnCellLButtonDown(index, cell, flags, point);
}
void COwnerCellCtlOwner::OnCellLButtonUp(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags,
                                         POINT point)
{
    ctl->OnCellLButtonUp(index, cell, flags, point);
}
void COwnerCellCtlOwner::OnCellLButtonDblClk(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags,
                                             POINT point)
{
    ctl->OnCellLButtonDblClk(index, cell, flags, point);
}
void COwnerCellCtlOwner::OnCellRButtonDown(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags,
                                           POINT point)
{
    ctl->OnCellRButtonDown(index, cell, flags, point);
}
void COwnerCellCtlOwner::OnCellRButtonUp(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags,
                                         POINT point)
{
    ctl->OnCellRButtonUp(index, cell, flags, point);
}
void COwnerCellCtlOwner::OnCellRButtonDblClk(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags,
                                             POINT point)
{
    ctl->OnCellRButtonDblClk(index, cell, flags, point);
}
void COwnerCellCtlOwner::OnCellMouseMove(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags,
                                         POINT point)
{
    ctl->OnCellMouseMove(index, cell, flags, point);
}
void COwnerCellCtlOwner::OnCellMouseWheel(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags,
                                          short delta, POINT point)
{
    ctl->OnCellMouseWheel(index, cell, flags, delta, point);
}
void COwnerCellCtlOwner::OnCellKeyDown(COwnerCellCtl* ctl, UINT vk, UINT repeat, UINT flags)
{
    ctl->OnCellKeyDown(vk, repeat, flags);
}
void COwnerCellCtlOwner::OnCellKeyUp(COwnerCellCtl* ctl, UINT vk, UINT repeat, UINT flags)
{
    ctl->OnCellKeyUp(vk, repeat, flags);
}
void COwnerCellCtlOwner::OnCellChar(COwnerCellCtl* ctl, UINT ch, UINT repeat, UINT flags)
{
    ctl->OnCellChar(ch, repeat, flags);
}
void COwnerCellCtlOwner::OnCellClick(COwnerCellCtl* ctl, UINT flags, int index)
{
    ctl->OnCellClick(flags, index);
}
void COwnerCellCtlOwner::OnCellRClick(COwnerCellCtl* ctl, UINT flags, int index)
{
    // Goes through the owner's virtual OnCellClick, so an owner that overrides only that one also
    // receives right clicks. The control's OnCellRClick is not involved on this path.
    OnCellClick(ctl, flags, index);
}
void COwnerCellCtlOwner::OnCellDblClick(COwnerCellCtl* ctl, int index)
{
    ctl->OnCellDblClick(index);
}
void COwnerCellCtlOwner::OnCellRDblClick(COwnerCellCtl* ctl, int index)
{
    // As with right clicks, an owner's OnCellDblClick override serves both buttons unless this is
    // overridden too.
    OnCellDblClick(ctl, index);
}
void COwnerCellCtlOwner::OnCellSelChanged(COwnerCellCtl* ctl, int index)
{
    ctl->OnCellSelChanged(index);
}
void COwnerCellCtlOwner::OnCellHover(COwnerCellCtl* ctl, int index)
{
    ctl->OnCellHover(index);
}
void COwnerCellCtlOwner::OnTopIndexChanged(COwnerCellCtl* ctl)
{
    ctl->OnTopIndexChanged();
}
void COwnerCellCtlOwner::UpdateScrollBars(COwnerCellCtl* ctl)
{
    ctl->UpdateScrollBars();
}

// ---------------------------------------------------------------------------------------------
// COwnerCellCtl

COwnerCellCtl::COwnerCellCtl(int columns, int rows, unsigned style, COwnerCellCtlOwner* owner)
    : COwnerCtl(owner), COwnerCellCtlCore(columns, rows, style), m_cellOwner(owner)
{
}

COwnerCellCtl::~COwnerCellCtl() = default;

BOOL COwnerCellCtl::RegisterWindowClass()
{
    WNDCLASS wc;
    // A class that is already registered counts as success, so this can be called repeatedly, for
    // instance before each creation.
    if (GetClassInfo(QStringLiteral("jvxOwnerCellCtl"), &wc))
        return TRUE;
    wc = WNDCLASS{};
    // CS_DBLCLKS is needed for Windows to send double-click messages at all; the two redraw flags
    // invalidate the whole window when its width or height changes, as cell sizes then change too.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Win32 takes a system colour as a background brush only in the form of its index plus one.
    wc.hbrBackground = COLOR_BTNFACE + 1;
    wc.lpszClassName = QStringLiteral("jvxOwnerCellCtl");
    return AfxRegisterClass(&wc);
}

// The class name must already be registered, so RegisterWindowClass has to succeed before this is
// called.
BOOL COwnerCellCtl::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    return Wnd::Create(QStringLiteral("jvxOwnerCellCtl"), QString(), style, rect, parent, id);
}

// Pending draws are dropped before the base redraws, because the redraw covers their cells anyway
// and a leftover one would only draw a cell again.
void COwnerCellCtl::Redraw()
{
    DropPendingDraws();
    COwnerCtl::Redraw();
}

void COwnerCellCtl::RedrawNow()
{
    DropPendingDraws();
    COwnerCtl::RedrawNow();
}

UINT_PTR COwnerCellCtl::RedrawDelayed(UINT elapse)
{
    DropPendingDraws();
    return COwnerCtl::RedrawDelayed(elapse);
}

void COwnerCellCtl::DrawCellFrame(CDC* dc, const RECT& rect, BOOL active, BOOL selected)
{
    // The selected flag matters only for an active cell: an inactive one gets the lightest grey
    // whether selected or not.
    const COLORREF colour = !active ? RGB(196, 196, 196) : selected ? RGB(128, 128, 128) : RGB(160, 160, 160);
    CBrush brush(colour);
    dc->FrameRect(&rect, &brush);
}

// --- raising events on the owner or on the control itself ------------------------------------

int COwnerCellCtl::RaiseCompareCells(int index1, void* data1, int index2, void* data2)
{
    // The sign of the result orders the two cells, and both the index and the data of each are
    // given, so a comparison may use either.
    return m_cellOwner ? m_cellOwner->CompareCells(this, index1, data1, index2, data2)
                       : CompareCells(index1, data1, index2, data2);
}

void COwnerCellCtl::RaiseCellInserted(int index, void* data)
{
    if (m_cellOwner)
        m_cellOwner->OnCellInserted(this, index, data);
    else
        OnCellInserted(index, data);
}

void COwnerCellCtl::RaiseDeleteCell(void* data)
{
    if (m_cellOwner)
        m_cellOwner->OnDeleteCell(this, data);
    else
        OnDeleteCell(data);
}

void COwnerCellCtl::RaiseCellSelChanged(int index)
{
    if (m_cellOwner)
        m_cellOwner->OnCellSelChanged(this, index);
    else
        OnCellSelChanged(index);
}

void COwnerCellCtl::RaiseTopIndexChanged()
{
    if (m_cellOwner)
        m_cellOwner->OnTopIndexChanged(this);
    else
        OnTopIndexChanged();
}

void COwnerCellCtl::RaiseUpdateScrollBars()
{
    if (m_cellOwner)
        m_cellOwner->UpdateScrollBars(this);
    else
        UpdateScrollBars();
}

// The one place where painting and immediate drawing choose between owner and control; the BOOL is
// meaningful to the caller only for a quick draw.
BOOL COwnerCellCtl::RaiseDrawCell(CDC* dc, int index, const RECT& cell, const RECT& clip, int mode)
{
    return m_cellOwner ? m_cellOwner->DrawCell(this, dc, index, cell, clip, mode)
                       : DrawCell(dc, index, cell, clip, mode);
}

// Draws outside a paint message, so it fetches its own device context and passes the whole cell as
// the clip. The result is ignored, since a full draw leaves nothing to defer.
void COwnerCellCtl::RaiseDrawCellNow(int index, const RECT& cell)
{
    CDC* dc = GetDC();
    RaiseDrawCell(dc, index, cell, cell, FullDraw);
    ReleaseDC(dc);
    // The cell is up to date now; without this, an earlier invalidation of it would make the next
    // paint draw it again.
    ValidateRect(&cell);
}

// The full draw that a quick draw put off. It ignores the result, so a FALSE from here does not
// queue the cell again.
void COwnerCellCtl::RaiseDrawCellDeferred(int index, const RECT& cell, const RECT& clip)
{
    CDC* dc = GetDC();
    if (m_cellOwner)
        m_cellOwner->DrawCell(this, dc, index, cell, cell, DeferredDraw);
    else
        DrawCell(dc, index, cell, clip, DeferredDraw);
    ReleaseDC(dc);
    ValidateRect(&cell);
}

RECT COwnerCellCtl::CoreClientRect() const
{
    RECT client;
    GetClientRect(&client);
    return client;
}

void COwnerCellCtl::CoreInvalidateRect(const RECT& rect)
{
    // FALSE skips erasing the background, which avoids flicker but means that drawing a cell has
    // to cover its whole area, empty positions included.
    InvalidateRect(&rect, FALSE);
}

CellScrollMode COwnerCellCtl::CoreScrollMode() const
{
    // The style is read afresh on each call, so the mode follows the bars the window has at that
    // moment. If both styles are set, the horizontal one wins and scrolling is cell by cell.
    const DWORD style = GetStyle();
    if (style & WS_HSCROLL)
        return CellScrollMode::CellWise;
    if (style & WS_VSCROLL)
        return CellScrollMode::RowWise;
    return CellScrollMode::None;
}

// Arms the timer and records it in m_timedArmed, which both OnTimer and CoreKillTimedRedrawTimer
// test. Setting the same id again restarts the timer rather than adding a second one.
void COwnerCellCtl::CoreSetTimedRedrawTimer(UINT elapse)
{
    SetTimer(TimedRedrawTimerId, elapse);
    m_timedArmed = true;
}

void COwnerCellCtl::CoreWantIdle()
{
    // The cells left for later are drawn at the loop's next idle moment, not only after the next
    // input or the idle timer.
    IdleDriver::Instance().Restart();
}

void COwnerCellCtl::CoreKillTimedRedrawTimer()
{
    if (m_timedArmed)
        KillTimer(TimedRedrawTimerId);
    m_timedArmed = false;
}

// --- messages ----------------------------------------------------------------------------------

int COwnerCellCtl::OnCreate()
{
    // A result of -1 makes window creation fail, so it is passed on before anything touches the
    // scroll bars.
    if (COwnerCtl::OnCreate() == -1)
        return -1;
    if (IsDrawingOn())
        RaiseUpdateScrollBars();
    return 0;
}

void COwnerCellCtl::OnSize(UINT type, int cx, int cy)
{
    COwnerCtl::OnSize(type, cx, cy);
    // Deferred draws hold cell rectangles worked out for the old client size, so they must go
    // before anything is drawn at the new one.
    DropDeferredDraws();
    if (IsDrawingOn())
        RaiseUpdateScrollBars();
}

void COwnerCellCtl::OnTimer(UINT_PTR id)
{
    // The flag is tested as well as the id because a timer message may already be queued when the
    // timer is killed; such a late one goes to the base instead of starting a redraw.
    if (id == TimedRedrawTimerId && m_timedArmed)
    {
        OnTimedRedrawTimer();
        return;
    }
    COwnerCtl::OnTimer(id);
}

void COwnerCellCtl::OnHScroll(UINT code, UINT pos, QWidget*)
{
    // Both bars feed the same handler, which is not told which bar moved; the scroll mode decides
    // what a step means.
    OnScrollCode(int(code), int(pos));
}

void COwnerCellCtl::OnVScroll(UINT code, UINT pos, QWidget*)
{
    OnScrollCode(int(code), int(pos));
}

UINT COwnerCellCtl::OnGetDlgCode()
{
    // Inside a dialog, arrow keys would otherwise move the focus between controls and never reach
    // the key navigation here.
    return DLGC_WANTARROWS;
}

void COwnerCellCtl::OnInitControl()
{
    if (IsDrawingOn())
        RaiseUpdateScrollBars();
}

int COwnerCellCtl::OnEvent(EventSource*, const Event* event)
{
    // The null test must come first, as typeid on a dereferenced null pointer throws. The match is
    // on the exact type, so events of a class derived from IdleTimeEvent are ignored too.
    if (!event || typeid(*event) != typeid(IdleTimeEvent))
        return 0;
    // Each idle event runs one step, and more idle time is requested only while RunDeferredDraw
    // reports TRUE, so input is handled between cells and the loop can rest once the queue is
    // empty.
    if (RunDeferredDraw())
        static_cast<const IdleTimeEvent*>(event)->RequestMoreIdle();
    return 0;
}

// --- paint and input ---------------------------------------------------------------------------

void COwnerCellCtl::OnCtlPaint(CDC* dc, const RECT& client, const RECT& clip)
{
    // PaintCells decides which cells to draw and in which mode; the lambda draws one and returns
    // the drawer's answer, from which a FALSE in quick mode leads to a deferred full draw. Each
    // part is validated as soon as it is drawn.
    PaintCells(client, clip,
               [&](int index, const RECT& cell, const RECT& part, DrawMode mode)
               {
                   BOOL done = RaiseDrawCell(dc, index, cell, part, mode);
                   ValidateRect(&part);
                   return done;
               });
}

// Expects client coordinates and uses the current top index and cell count, so the answer holds
// only until the next scroll, resize or change of the cells.
CellHit COwnerCellCtl::Hit(POINT point) const
{
    return HitTestCells(CoreClientRect(), GetColumns(), GetRows(), GetTopIndex(), GetCellCount(), point);
}

void COwnerCellCtl::OnCtlLButtonDown(UINT flags, POINT point)
{
    // Hit-tested once, so the button event and the click that follows carry the same index. The
    // button event is raised even off the cells, with index -1, while the click needs a real cell.
    const CellHit hit = Hit(point);
    if (m_cellOwner)
        m_cellOwner->OnCellLButtonDown(this, hit.index, hit.rect, flags, point);
    else
        OnCellLButtonDown(hit.index, hit.rect, flags, point);
    if (hit.index != -1)
    {
        if (m_cellOwner)
            m_cellOwner->OnCellClick(this, flags, hit.index);
        else
            OnCellClick(flags, hit.index);
    }
}

void COwnerCellCtl::OnCtlLButtonUp(UINT flags, POINT point)
{
    const CellHit hit = Hit(point);
    if (m_cellOwner)
        m_cellOwner->OnCellLButtonUp(this, hit.index, hit.rect, flags, point);
    else
        OnCellLButtonUp(hit.index, hit.rect, flags, point);
}

void COwnerCellCtl::OnCtlLButtonDblClk(UINT flags, POINT point)
{
    const CellHit hit = Hit(point);
    if (m_cellOwner)
        m_cellOwner->OnCellLButtonDblClk(this, hit.index, hit.rect, flags, point);
    else
        OnCellLButtonDblClk(hit.index, hit.rect, flags, point);
    // Windows sends a double-click message in place of the second button-down, so a double click
    // on a cell gives one OnCellClick and then one OnCellDblClick, not two clicks.
    if (hit.index != -1)
    {
        if (m_cellOwner)
            m_cellOwner->OnCellDblClick(this, hit.index);
        else
            OnCellDblClick(hit.index);
    }
}

void COwnerCellCtl::OnCtlRButtonDown(UINT flags, POINT point)
{
    const CellHit hit = Hit(point);
    if (m_cellOwner)
        m_cellOwner->OnCellRButtonDown(this, hit.index, hit.rect, flags, point);
    else
        OnCellRButtonDown(hit.index, hit.rect, flags, point);
    if (hit.index != -1)
    {
        if (m_cellOwner)
            m_cellOwner->OnCellRClick(this, flags, hit.index);
        else
            OnCellRClick(flags, hit.index);
    }
}

void COwnerCellCtl::OnCtlRButtonUp(UINT flags, POINT point)
{
    const CellHit hit = Hit(point);
    if (m_cellOwner)
        m_cellOwner->OnCellRButtonUp(this, hit.index, hit.rect, flags, point);
    else
        OnCellRButtonUp(hit.index, hit.rect, flags, point);
}

void COwnerCellCtl::OnCtlRButtonDblClk(UINT flags, POINT point)
{
    const CellHit hit = Hit(point);
    if (m_cellOwner)
        m_cellOwner->OnCellRButtonDblClk(this, hit.index, hit.rect, flags, point);
    else
        OnCellRButtonDblClk(hit.index, hit.rect, flags, point);
    if (hit.index != -1)
    {
        if (m_cellOwner)
            m_cellOwner->OnCellRDblClick(this, hit.index);
        else
            OnCellRDblClick(hit.index);
    }
}

void COwnerCellCtl::OnCtlMouseMove(UINT flags, POINT point)
{
    const CellHit hit = Hit(point);
    if (m_cellOwner)
        m_cellOwner->OnCellMouseMove(this, hit.index, hit.rect, flags, point);
    else
        OnCellMouseMove(hit.index, hit.rect, flags, point);
    // Raised for each mouse move over a cell, not just on entering it; a handler that wants
    // changes only must remember the last index.
    if (hit.index != -1)
    {
        if (m_cellOwner)
            m_cellOwner->OnCellHover(this, hit.index);
        else
            OnCellHover(hit.index);
    }
}

void COwnerCellCtl::OnCtlMouseWheel(UINT flags, short delta, POINT point)
{
    // Wheel messages carry screen coordinates, unlike the other mouse messages, so a converted
    // copy is used for the hit test. The handler still receives the original screen point.
    POINT client = point;
    ScreenToClient(&client);
    const CellHit hit = Hit(client);
    if (m_cellOwner)
        m_cellOwner->OnCellMouseWheel(this, hit.index, hit.rect, flags, delta, point);
    else
        OnCellMouseWheel(hit.index, hit.rect, flags, delta, point);
}

void COwnerCellCtl::OnCtlKeyDown(UINT vk, UINT repeat, UINT flags)
{
    if (m_cellOwner)
        m_cellOwner->OnCellKeyDown(this, vk, repeat, flags);
    else
        OnCellKeyDown(vk, repeat, flags);
}

void COwnerCellCtl::OnCtlKeyUp(UINT vk, UINT repeat, UINT flags)
{
    if (m_cellOwner)
        m_cellOwner->OnCellKeyUp(this, vk, repeat, flags);
    else
        OnCellKeyUp(vk, repeat, flags);
}

void COwnerCellCtl::OnCtlChar(UINT ch, UINT repeat, UINT flags)
{
    if (m_cellOwner)
        m_cellOwner->OnCellChar(this, ch, repeat, flags);
    else
        OnCellChar(ch, repeat, flags);
}

// --- the control's own cell operations -------------------------------------------------------

void COwnerCellCtl::OnCellInserted(int, void*) {}
// Releases nothing: cell data that needs freeing must be freed by an override here or in the
// owner.
void COwnerCellCtl::OnDeleteCell(void*) {}
BOOL COwnerCellCtl::DrawCell(CDC*, int, const RECT&, const RECT&, int)
{
    // TRUE means that the quick draw was enough, so a control without any drawing code never
    // queues deferred draws.
    return TRUE;
}
int COwnerCellCtl::CompareCells(int index1, void*, int index2, void*)
{
    // Orders cells by their present position, ignoring their data: indices 2 and 5 give -1, 5 and
    // 2 give 1, and equal ones 0.
    return index1 < index2 ? -1 : index1 > index2 ? 1 : 0;
}
void COwnerCellCtl::OnCellLButtonDown(int, const RECT&, UINT, POINT) {}
void COwnerCellCtl::OnCellLButtonUp(int, const RECT&, UINT, POINT) {}
void COwnerCellCtl::OnCellLButtonDblClk(int, const RECT&, UINT, POINT) {}
void COwnerCellCtl::OnCellRButtonDown(int, const RECT&, UINT, POINT) {}
void COwnerCellCtl::OnCellRButtonUp(int, const RECT&, UINT, POINT) {}
void COwnerCellCtl::OnCellRButtonDblClk(int, const RECT&, UINT, POINT) {}
void COwnerCellCtl::OnCellMouseMove(int, const RECT&, UINT, POINT) {}
void COwnerCellCtl::OnCellMouseWheel(int, const RECT&, UINT, short delta, POINT)
{
    DefaultMouseWheel(delta);
}
void COwnerCellCtl::OnCellKeyDown(UINT vk, UINT, UINT)
{
    // GetKeyState sets the high bit while a key is down, which makes the short negative, so the
    // second argument is true while Shift is held.
    DefaultKeyDown(vk, GetKeyState(VK_SHIFT) < 0);
}
void COwnerCellCtl::OnCellKeyUp(UINT, UINT, UINT) {}
void COwnerCellCtl::OnCellChar(UINT, UINT, UINT) {}
void COwnerCellCtl::OnCellClick(UINT flags, int index)
{
    DefaultCellClick(flags, index);
}
// Reached when there is no owner, since the owner's default right click goes to the owner's
// OnCellClick instead. Right clicks therefore follow the same selection rules as left ones.
void COwnerCellCtl::OnCellRClick(UINT flags, int index)
{
    OnCellClick(flags, index);
}
void COwnerCellCtl::OnCellDblClick(int) {}
void COwnerCellCtl::OnCellRDblClick(int index)
{
    OnCellDblClick(index);
}
void COwnerCellCtl::OnCellHover(int) {}
void COwnerCellCtl::OnCellSelChanged(int) {}
void COwnerCellCtl::OnTopIndexChanged() {}

void COwnerCellCtl::UpdateScrollBars()
{
    // The store can ask for an update before the window exists or after it is gone, when there is
    // no bar to set.
    if (!IsWindow())
        return;
    const CellScrollMode mode = CoreScrollMode();
    // Windows clears the scroll style of a bar it hides, so the mode then reads as None. The bar
    // remembered from an earlier call is used in that case; otherwise a hidden bar could never
    // come back once there are enough cells again.
    int bar = mode == CellScrollMode::CellWise  ? SB_HORZ
              : mode == CellScrollMode::RowWise ? SB_VERT
                                                : m_rememberedBar;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (bar != -1 && !GetScrollInfo(bar, &info, SIF_ALL))
        return;
    if (GetCellStyle() & OCS_HIDESCROLL)
    {
        // Without SIF_DISABLENOSCROLL, Windows hides a bar that has nothing to scroll; with it,
        // the bar stays visible but disabled. For example, a range of 0 to 9 with a page of 10
        // fits completely, so the bar vanishes here and is greyed in the other branch.
        info.fMask = SIF_ALL & ~SIF_DISABLENOSCROLL;
        m_rememberedBar = bar;
    }
    else
        info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    // -1 means no scroll style now and none remembered, so there is no bar to update.
    if (bar == -1)
        return;
    const CellScrollInfo numbers = ScrollBarInfo();
    info.nMin = numbers.minimum;
    // In Win32 the maximum is inclusive, and the furthest position a bar can reach is the maximum
    // minus the page plus 1: a range of 0 to 19 with a page of 5 stops at 15.
    info.nMax = numbers.maximum;
    info.nPage = UINT(numbers.page);
    info.nPos = numbers.position;
    SetScrollInfo(bar, &info, TRUE);
}
