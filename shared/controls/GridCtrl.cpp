// The grid window: creation, fonts and colours, the messages it turns into the core's
// handling, notifications to the owner, scroll bars, capture, timers and the editors it opens.
#include "shared/controls/GridCtrl.h"

#include "shared/controls/GridCellValues.h"
#include "shared/controls/GridFonts.h"
#include "shared/controls/InPlaceEdit.h"
#include "shared/controls/InPlaceList.h"
#include "shared/window/Keys.h"
#include "shared/window/SystemInfo.h"

#include <QApplication>
#include <QCursor>

namespace
{

// Connects the grid core to a real window. Messages arrive in the On... handlers, which add key
// state or limit the mouse point and pass them to the core; the core answers through the
// overridden hooks, which repaint, scroll, capture the mouse, run the timer, notify the owner or
// open an editor. Most repaint hooks do nothing without a window or while m_redraw is off. Open
// editors are not stored: they are found through the keyboard focus, and their result comes back
// as a GVN_ENDEDIT notification. OnCreate sets the font and the sizes derived from it, and
// OnDestroy empties the cells.
constexpr UINT_PTR AutoScrollTimerId = CGridCore::AutoScrollTimer;

} // namespace

// Safe to repeat: a class that is already registered counts as success, so every constructor can
// call this.
BOOL CGridCtrl::RegisterWindowClass()
{
    WNDCLASS windowClass;
    if (GetClassInfo(QString::fromLatin1(ClassName), &windowClass))
        return TRUE;
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A window class takes a system colour as its background in the form of the colour index plus
    // one.
    windowClass.hbrBackground = COLOR_3DFACE + 1;
    windowClass.lpszClassName = QString::fromLatin1(ClassName);
    return AfxRegisterClass(&windowClass);
}

// Only the default font is set here; the row height, column width and margin derived from it
// follow in OnCreate through SetGridFont.
CGridCtrl::CGridCtrl(QWidget* parent) : Wnd(parent)
{
    RegisterWindowClass();
    SetDefaultColours();
    m_wheelLines = int(CurrentSystemInfo().wheelScrollLines);
    // UINT(-1) is the system's setting for scrolling a whole page per wheel notch, kept here as
    // -1.
    if (CurrentSystemInfo().wheelScrollLines == UINT(-1))
        m_wheelLines = -1;
    SetDefaultFont(QFontFromLogFont(CurrentSystemInfo().guiFont));
}

CGridCtrl::~CGridCtrl()
{
    // The window must go while the object is still a CGridCtrl: once the base destructors run,
    // virtual calls no longer reach the overrides here.
    if (IsWindow())
        DestroyWindow();
    m_titleTip.DestroyWindow();
}

// Passes 0 as the extended style. In the five-argument overload the extended style comes before
// the style, so the two are easily swapped.
BOOL CGridCtrl::Create(const RECT& rect, QWidget* parent, UINT id, DWORD style)
{
    return Create(rect, parent, id, 0, style);
}

BOOL CGridCtrl::Create(const RECT& rect, QWidget* parent, UINT id, DWORD exStyle, DWORD style)
{
    if (!CreateEx(exStyle, QString::fromLatin1(ClassName), QString(), style, rect, parent, id))
        return FALSE;
    // The tip window is made only if TitleTips is already set; ShowTitleTip does nothing as long
    // as that window doesn't exist.
    if (TitleTips)
        m_titleTip.Create(this);
    setAcceptDrops(true);
    ResetScrollBars();
    return TRUE;
}

int CGridCtrl::OnCreate()
{
    SetGridFont(GetDefaultFont());
    ResetScrollBars();
    return Wnd::OnCreate();
}

void CGridCtrl::OnDestroy()
{
    // Turned off first so that the notifications and cell changes below cause no repainting of a
    // half-emptied grid.
    m_redraw = false;
    // Must come before the cells are destroyed, because a closing editor reports its text for a
    // cell of this grid.
    EndEditing();
    for (int row = 0; row < GetRowCount(true); ++row)
    {
        // Sent before the row's cells are destroyed, so the owner can still look at them. Column
        // -1 stands for the whole row.
        NotifyParent(grid::GVN_DELETINGROW, row, -1);
        OnDeleteRow(row);
        for (int col = 0; col < GetColumnCount(); ++col)
            DestroyCellAt(row, col);
    }
    m_cells.clear();
    m_rows.clear();
    m_selectedCells.clear();
    m_selectedRows.clear();
    m_keptCells.clear();
    m_keptRows.clear();
    // The focus must not keep pointing at a cell that has just been destroyed.
    m_focus = {};
    m_titleTip.DestroyWindow();
    Wnd::OnDestroy();
}

// Fills the enabled and the disabled colours together, whatever state the window is in. Every
// colour is overwritten, including those set on the grid earlier.
void CGridCtrl::SetDefaultColours()
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    m_textColour = GetSysColor(COLOR_WINDOWTEXT);
    m_bkColour = GetSysColor(COLOR_WINDOW);
    m_fixedTextColour = GetSysColor(COLOR_WINDOWTEXT);
    m_fixedBkColour = GetSysColor(COLOR_BTNFACE);
    m_emptyColour = face;
    m_gridColour = face;
    m_disabledTextColour = GetSysColor(COLOR_GRAYTEXT);
    m_disabledBkColour = face;
}

SIZE CGridCtrl::CheckBoxSize()
{
    const LONG units = GetDialogBaseUnits();
    const int baseX = LOWORD(units), baseY = HIWORD(units);
    // The sizes are cut to whole pixels, then even ones grow by one so that the box has a middle
    // pixel. Base units of 7 by 13 give 8.4, so 8 and then 9, for the width and 7.8, so 7, for the
    // height.
    int width = int(baseX * 4.8 / 4), height = int(baseY * 4.8 / 8);
    if (width % 2 == 0)
        ++width;
    if (height % 2 == 0)
        ++height;
    return {width, height};
}

// Gives every existing cell the font, then measures it on a memory DC to derive the margin (the
// width of a space), the default row height and the default column width. It needs no window, and
// repaints only if there is one.
void CGridCtrl::SetGridFont(const QFont& font)
{
    SetDefaultFont(font);
    for (int row = 0; row < GetRowCount(true); ++row)
        for (int col = 0; col < GetColumnCount(); ++col)
            Cell(row, col)->font = font;
    m_displayFont = font;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont gdiFont;
    const LOGFONT logFont = LogFontOf(font);
    gdiFont.CreateFontIndirect(&logFont);
    dc.SelectObject(&gdiFont);
    TEXTMETRIC metrics;
    dc.GetTextMetrics(&metrics);
    SetMargin(dc.GetTextExtent(QStringLiteral(" ")).cx);
    // The line height plus three eighths of the dialog base height, in whole numbers: a font
    // height of 16, no external leading and a base height of 16 give 16 + 0 + 6 = 22.
    SetDefaultRowHeight(metrics.tmHeight + metrics.tmExternalLeading + HIWORD(GetDialogBaseUnits()) * 3 / 8);
    // Room for 16 average characters and a margin on both sides: 7 pixels a character and a margin
    // of 4 give 112 + 8 = 120.
    SetDefaultColumnWidth(16 * metrics.tmAveCharWidth + 2 * GetMargin());
    if (IsWindow())
        Invalidate(FALSE);
}

void CGridCtrl::OnSetFont(CFont* font, BOOL redraw)
{
    Wnd::OnSetFont(font, redraw);
    // The base class gets every font, but a null or uncreated one leaves the cells and sizes as
    // they are.
    if (!font || !font->IsCreated())
        return;
    SetGridFont(font->ToQFont());
}

// Looks in three places: an active popup list belonging to this grid, a focused widget somewhere
// below the grid, and a focused list that is not a child but names this grid as its own. The grid
// having the focus itself means that no editor is open.
QWidget* CGridCtrl::FocusedEditor() const
{
    if (auto* list = dynamic_cast<CInPlaceList*>(QApplication::activePopupWidget());
        list && list->Grid() == this)
        return list;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == this)
        return nullptr;
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (w == this)
            return focus;
    if (auto* list = dynamic_cast<CInPlaceList*>(focus); list && list->Grid() == this)
        return focus;
    return nullptr;
}

bool CGridCtrl::HasEditorFocus() const
{
    return FocusedEditor() != nullptr;
}

void CGridCtrl::EndEditing()
{
    if (auto* list = dynamic_cast<CInPlaceList*>(FocusedEditor()))
    {
        // A list is closed by a direct call instead of by moving the focus, and nothing more is to
        // be done for it.
        list->EndWith(0);
        return;
    }
    if (QWidget* editor = FocusedEditor())
    {
        // Taking the focus away makes the editor report and close itself.
        const_cast<CGridCtrl*>(this)->setFocus(Qt::OtherFocusReason);
        // If the grid could not take the focus, the editor is made to give it up, so that it still
        // sees the loss and closes.
        if (QApplication::focusWidget() == editor)
            editor->clearFocus();
    }
}

bool CGridCtrl::HasWindow() const
{
    return const_cast<CGridCtrl*>(this)->IsWindow();
}

SIZE CGridCtrl::GetClientSize() const
{
    RECT rect;
    GetClientRect(&rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Copies the core's notification into a record that begins with an NMHDR, so that the owner can
// get from the header back to the whole record. Keys use a record of their own without a cell. The
// result is the owner's answer, or 0 when there is no window.
intptr_t CGridCtrl::DeliverNotify(const CGridCore::NOTIFY& notify)
{
    if (!IsWindow())
        return 0;
    if (notify.code == grid::GVN_KEYDOWN)
    {
        KEYNOTIFY record;
        record.hdr.code = UINT(notify.code);
        record.key = WORD(notify.key);
        record.flags = notify.keyFlags;
        return SendNotify(&record.hdr);
    }
    NOTIFY record;
    record.hdr.code = UINT(notify.code);
    record.row = notify.row;
    record.col = notify.col;
    record.otherRow = notify.otherRow;
    record.otherCol = notify.otherCol;
    return SendNotify(&record.hdr);
}

// Repaints a visible cell with two extra pixels to the right and below, and asks for the
// background to be erased. InvalidateCellRect differs in following GridLines and in not erasing.
void CGridCtrl::InvalidateCell(int row, int col)
{
    if (!IsWindow() || !m_redraw || !IsValid(row, col) || !IsCellVisible(row, col))
        return;
    RECT rect;
    if (!GetCellRect(row, col, rect))
        return;
    rect.right += 2;
    rect.bottom += 2;
    InvalidateRect(&rect, TRUE);
}

void CGridCtrl::InvalidateCellRect(int row, int col)
{
    if (!IsWindow() || !m_redraw)
        return;
    RECT rect;
    if (!GetCellRect(row, col, rect))
        return;
    // One pixel is added because the cell's right and bottom edges belong to it, and another for
    // each grid line drawn. With GridLines 0, a rectangle ending at 100, 20 grows to 102, 22; with
    // GridLines 1 it grows to 102, 21.
    rect.right += 1;
    rect.bottom += 1;
    if (GridLines == 0 || GridLines == 1)
        ++rect.right;
    if (GridLines == 0 || GridLines == 2)
        ++rect.bottom;
    InvalidateRect(&rect, FALSE);
}

bool CGridCtrl::RedrawCell(int row, int col)
{
    return RedrawCellWith(row, col, nullptr);
}

void CGridCtrl::RedrawRange(const CELLRANGE& range)
{
    if (!IsWindow() || !m_redraw)
        return;
    const CELLRANGE visible = GetVisibleNonFixedCellRange();
    // The overlap of the range and the visible cells: rows 2 to 50 with 10 to 30 visible give 10
    // to 30. Rows 2 to 5 would give a first row of 10 and a last of 5, which is no range, so
    // nothing is repainted.
    CELLRANGE part{std::max(range.minRow, visible.minRow), std::max(range.minCol, visible.minCol),
                   std::min(range.maxRow, visible.maxRow), std::min(range.maxCol, visible.maxCol)};
    if (!part.IsValid())
        return;
    RECT rect;
    if (GetCellRangeRect(part, rect))
    {
        rect.right += 1;
        rect.bottom += 1;
        InvalidateRect(&rect, FALSE);
    }
}

void CGridCtrl::RedrawRow(int row)
{
    if (!IsWindow() || !m_redraw)
        return;
    // One DC serves the whole row, and the cells are drawn at once instead of being invalidated.
    CClientDC dc(this);
    for (int col = 0; col < GetColumnCount(); ++col)
        RedrawCellWith(row, col, &dc);
}

void CGridCtrl::InvalidateGrid()
{
    if (IsWindow() && m_redraw)
        Invalidate(FALSE);
}

void CGridCtrl::InvalidateArea(const RECT& rect)
{
    if (IsWindow() && m_redraw)
        InvalidateRect(&rect, FALSE);
}

void CGridCtrl::ScrollContent(int dx, int dy)
{
    if (!IsWindow() || !m_redraw)
        return;
    RECT client;
    GetClientRect(&client);
    // Only the fixed part that stays put in the scrolled direction is cut out. A vertical scroll
    // leaves the fixed rows alone but moves the fixed columns along with their rows.
    if (dy != 0)
        client.top = GetFixedRowHeight();
    if (dx != 0)
        client.left = GetFixedColumnWidth();
    ScrollWindow(dx, dy, &client, &client);
}

void CGridCtrl::ApplyScrollBars(int hRange, int vRange, int hPage, int vPage)
{
    ShowScrollBar(SB_VERT, vRange != 0);
    ShowScrollBar(SB_HORZ, hRange != 0);
    SCROLLINFO info;
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = vRange;
    // A negative page must become 0 first, since -1 as a UINT would be the largest possible page.
    info.nPage = UINT(std::max(0, vPage));
    info.nPos = GetScrollPosition(true);
    SetScrollInfo(SB_VERT, &info);
    info.nMax = hRange;
    info.nPage = UINT(std::max(0, hPage));
    info.nPos = GetScrollPosition(false);
    SetScrollInfo(SB_HORZ, &info);
}

void CGridCtrl::OnScrollPositionChanged(bool vertical, int position)
{
    if (IsWindow())
        SetScrollPos(vertical ? SB_VERT : SB_HORZ, position);
}

bool CGridCtrl::HasKeyboardFocus() const
{
    return QApplication::focusWidget() == this;
}

void CGridCtrl::TakeKeyboardFocus()
{
    if (QApplication::focusWidget() != this)
        SetFocus();
}

void CGridCtrl::SetCaptureMouse(bool capture)
{
    if (capture)
        SetCapture();
    else if (GetCapture() == this)
        ReleaseCapture();
}

bool CGridCtrl::HasMouseCapture() const
{
    return GetCapture() == this;
}

void CGridCtrl::SetCursorShape(int shape)
{
    const int id = shape == CursorSizeWE ? IDC_SIZEWE : shape == CursorSizeNS ? IDC_SIZENS : IDC_ARROW;
    SetCursor(LoadCursor(nullptr, id));
}

void CGridCtrl::SetTimerRunning(bool running)
{
    // Asking for the current state does nothing, so a running 25 ms timer is not started afresh on
    // each call.
    if (running == m_timerRunning)
        return;
    m_timerRunning = running;
    if (running)
        SetTimer(AutoScrollTimerId, 25);
    else
        KillTimer(AutoScrollTimerId);
}

void CGridCtrl::DrawTrackLine(bool vertical, int position)
{
    if (!IsWindow())
        return;
    RECT client;
    GetClientRect(&client);
    CClientDC dc(this);
    RECT line = vertical ? RECT{position, client.top, position + 2, client.bottom}
                         : RECT{client.left, position, client.right, position + 2};
    // Inverting the same two-pixel strip twice restores the picture, so a second call at the same
    // position removes the line.
    dc.InvertRect(&line);
}

// Stores a lower limit for the mouse instead of holding the real cursor; Confined applies it to
// moves and button releases. A negative position lifts the limit.
void CGridCtrl::ConfineCursor(bool vertical, int position)
{
    m_confineVertical = vertical;
    m_confineEdge = position;
}

// Posted rather than sent, so the owner handles the click after the current mouse message is
// finished.
void CGridCtrl::PostClickCommand()
{
    ::PostMessage(GetOwner(), WM_COMMAND, WPARAM(GetDlgCtrlID()),
                  reinterpret_cast<LPARAM>(static_cast<QWidget*>(this)));
}

POINT CGridCtrl::GetCursorClientPos() const
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    return {p.x(), p.y()};
}

void CGridCtrl::ShowTitleTip(const RECT& textRect, const QString& text, const RECT& hoverRect,
                             const QFont& font)
{
    if (!m_titleTip.IsWindow())
        return;
    RECT rect = textRect;
    RECT hover = hoverRect;
    // A local copy, so the font record behind the pointer lasts for the whole call to Show.
    const LOGFONT logFont = LogFontOf(font);
    m_titleTip.Show(rect, text, 0, &hover, &logFont);
}

void CGridCtrl::HideTitleTip()
{
    m_titleTip.Hide();
}

// Qt stacks override cursors, so each call with true needs one with false, or the wait cursor
// stays.
void CGridCtrl::OnHeaderSortWait(bool waiting)
{
    if (waiting)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Queues one scroll message per step; they come back through OnVScroll or OnHScroll like those of
// the window's own bars. A count of 0 posts nothing.
void CGridCtrl::WheelScroll(bool vertical, int code, int times)
{
    for (int i = 0; i < times; ++i)
        PostMessage(vertical ? WM_VSCROLL : WM_HSCROLL, WPARAM(code), 0);
}

bool CGridCtrl::IsShiftHeld() const
{
    return GetKeyState(VK_SHIFT) < 0;
}

bool CGridCtrl::IsCtrlHeld() const
{
    return GetKeyState(VK_CONTROL) < 0;
}

void CGridCtrl::OnPaint()
{
    CPaintDC dc(this);
    OnDraw(&dc);
}

// Reports the background as erased without touching it, which leaves the whole client area to
// OnDraw and avoids flicker.
BOOL CGridCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CGridCtrl::OnSize(UINT type, int cx, int cy)
{
    // Sizes that arrive while m_inSize is set are dropped, so a layout already under way is not
    // started again from within.
    if (m_inSize || !IsWindow())
        return;
    EndEditing();
    Wnd::OnSize(type, cx, cy);
    OnGridSize();
}

void CGridCtrl::OnKeyDown(UINT vk, UINT, UINT flags)
{
    HideTitleTip();
    HandleKeyDown(vk, flags, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
}

void CGridCtrl::OnChar(UINT ch, UINT, UINT)
{
    HandleChar(ch, GetKeyState(VK_CONTROL) < 0);
}

namespace
{

// With a vertical limit at 40, x = 25 becomes 40 and x = 60 stays; y is never changed. An edge of
// 0 is a real limit, and only a negative one means none.
POINT Confined(POINT point, bool vertical, int edge)
{
    if (edge >= 0)
    {
        if (vertical)
            point.x = std::max<LONG>(point.x, edge);
        else
            point.y = std::max<LONG>(point.y, edge);
    }
    return point;
}

} // namespace

void CGridCtrl::OnLButtonDown(UINT flags, POINT point)
{
    HandleLButtonDown(flags, point);
}

void CGridCtrl::OnLButtonUp(UINT flags, POINT point)
{
    Wnd::OnLButtonUp(flags, point);
    HandleLButtonUp(flags, Confined(point, m_confineVertical, m_confineEdge));
}

void CGridCtrl::OnLButtonDblClk(UINT flags, POINT point)
{
    HandleLButtonDblClk(flags, point);
    Wnd::OnLButtonDblClk(flags, point);
}

void CGridCtrl::OnMouseMove(UINT flags, POINT point)
{
    HandleMouseMove(flags, Confined(point, m_confineVertical, m_confineEdge));
}

BOOL CGridCtrl::OnMouseWheel(UINT, short delta, POINT)
{
    OnWheel(delta);
    return TRUE;
}

void CGridCtrl::OnSetFocus(HWND oldWindow)
{
    Wnd::OnSetFocus(oldWindow);
    // The focus cell is repainted when the focus comes and again when it goes; with no valid focus
    // cell there is nothing to update.
    if (IsValid(m_focus.row, m_focus.col))
        InvalidateCellRect(m_focus.row, m_focus.col);
}

void CGridCtrl::OnKillFocus(HWND newWindow)
{
    Wnd::OnKillFocus(newWindow);
    if (IsValid(m_focus.row, m_focus.col))
        InvalidateCellRect(m_focus.row, m_focus.col);
}

void CGridCtrl::OnEnable(BOOL enable)
{
    Wnd::OnEnable(enable);
    // Enabled and disabled grids have different colours, so the whole grid is repainted.
    Invalidate(FALSE);
}

void CGridCtrl::OnTimer(UINT_PTR id)
{
    if (id == AutoScrollTimerId)
        HandleAutoScrollTimer();
    else
        Wnd::OnTimer(id);
}

void CGridCtrl::OnCaptureChanged(HWND newCapture)
{
    if (newCapture != this)
    {
        // Pretends that the timer runs so that SetTimerRunning gets past its check for an
        // unchanged state and really kills it. Losing the capture thus ends auto-scrolling in any
        // case.
        m_timerRunning = true;
        SetTimerRunning(false);
    }
    Wnd::OnCaptureChanged(newCapture);
}

BOOL CGridCtrl::OnSetCursor(HWND window, UINT hitTest, UINT message)
{
    if (hitTest == HTCLIENT)
    {
        SetCursorShape(m_mouseMode == MouseOverRowDivide   ? CursorSizeNS
                       : m_mouseMode == MouseOverColDivide ? CursorSizeWE
                                                           : CursorArrow);
        // TRUE ends the handling here; otherwise the default handling could put another cursor in
        // place of the divider's.
        return TRUE;
    }
    return Wnd::OnSetCursor(window, hitTest, message);
}

UINT CGridCtrl::OnGetDlgCode()
{
    return GetDlgCode(GetKeyState(VK_CONTROL) < 0);
}

BOOL CGridCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The header is checked for null before its code is read. Only the end-of-edit code under the
    // editors' id is taken, since only then may the header be read as an EDITNOTIFY.
    if (wParam == WPARAM(grid::InPlaceEditId) && header && header->code == UINT(grid::GVN_ENDEDIT))
    {
        if (IsWindow())
            OnEndInPlaceEdit(reinterpret_cast<EDITNOTIFY*>(header)->item);
        if (result)
            *result = 0;
        return TRUE;
    }
    return Wnd::OnNotify(wParam, lParam, result);
}

BOOL CGridCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case ID_EDIT_COPY:
        OnEditCopy();
        return TRUE;
    case ID_EDIT_CUT:
        OnEditCut();
        return TRUE;
    case ID_EDIT_PASTE:
        OnEditPaste();
        return TRUE;
    case ID_EDIT_SELECT_ALL:
        OnEditSelectAll();
        return TRUE;
    default:
        return Wnd::OnCommand(wParam, lParam);
    }
}

void CGridCtrl::OnVScroll(UINT code, UINT pos, QWidget* bar)
{
    // A bar is given only for a separate scroll bar control; the window's own bars and
    // WheelScroll's messages come without one and scroll the grid.
    if (bar)
    {
        Wnd::OnVScroll(code, pos, bar);
        return;
    }
    OnScroll(true, int(code), int(pos));
}

void CGridCtrl::OnHScroll(UINT code, UINT pos, QWidget* bar)
{
    if (bar)
    {
        Wnd::OnHScroll(code, pos, bar);
        return;
    }
    OnScroll(false, int(code), int(pos));
}

void CGridCtrl::OnSysColorChange()
{
    Wnd::OnSysColorChange();
    SetDefaultColours();
    Invalidate(FALSE);
}

// Opens the editor that fits the request. No pointer to it is kept here: FocusedEditor finds it
// later, and its result returns through OnNotify.
void CGridCtrl::StartEditor(const EditorRequest& request)
{
    const DWORD style = WS_CHILD | (request.alignment == 1   ? ES_RIGHT
                                    : request.alignment == 2 ? ES_CENTER
                                                             : 0);
    switch (request.kind)
    {
    case EditorEdit:
        (new CInPlaceEdit)
            ->Create(this, request.rect, style, grid::InPlaceEditId, request.row, request.col, request.text,
                     request.inputMode, request.multiLine, request.startChar);
        break;
    case EditorDate:
    {
        DateValue date;
        // An empty value opens the editor as null, and one that can't be converted, such as the
        // text "abc", as invalid. The editor opens in either case.
        if (request.value.IsEmpty())
            date.status = StatusNull;
        else
        {
            Variant converted;
            if (VariantChangeType(&converted, &request.value, 0, VT_DATE) >= 0)
                date.date = converted.date;
            else
                date.status = StatusInvalid;
        }
        (new CInPlaceDate)
            ->Create(this, request.rect, style, grid::InPlaceEditId, request.row, request.col, date,
                     request.startChar);
        break;
    }
    case EditorCurrency:
    {
        CurrencyValue amount;
        if (request.value.IsEmpty())
            amount.status = StatusNull;
        else
        {
            // Converts into a separate variant, so the request's own value stays as it was.
            Variant converted;
            if (VariantChangeType(&converted, &request.value, 0, VT_CY) >= 0)
                amount.value = converted.cyVal;
            else
                amount.status = StatusInvalid;
        }
        (new CInPlaceCurrency)
            ->Create(this, request.rect, style, grid::InPlaceEditId, request.row, request.col, amount,
                     request.startChar);
        break;
    }
    case EditorListText:
    case EditorListValue:
        CInPlaceList::Open(this, request);
        break;
    default:
        break;
    }
}
