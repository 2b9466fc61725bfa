/*
 * Keeps a vector of text lines, paints those in view, and turns mouse, keyboard and scroll bar
 * input into changes of two indexes: the current item and the first one shown. Scrolling ends in
 * SetTopIndex, which clamps the index and copies it to the Qt scroll bar, so the list owns the
 * position, not the bar. SetCurSel reports a change to the parent; the arrow keys and AddItem
 * change the current item silently. While SetRedraw is off the data still changes, and switching
 * it on repaints and updates the bar. Dialogs exchange the selection through WM_USER messages.
 */
#include "shared/controls/PickList.h"

#include "shared/window/SystemInfo.h"

#include <QScrollBar>

#include <algorithm>

namespace
{
constexpr UINT PickListChanged = 1; // the notification code of a new current item
}

// The grip is a square as wide as the scroll bar. Its two sizes are initialised from
// m_scrollWidth, so that member must stay declared before them.
CPickList::CPickList()
    : m_scrollWidth(GetSystemMetrics(SM_CXVSCROLL)), m_gripWidth(m_scrollWidth), m_gripHeight(m_scrollWidth)
{
}

CPickList::~CPickList() = default;

BOOL CPickList::RegisterWindowClass()
{
    WNDCLASS wc;
    if (GetClassInfo(QStringLiteral("hqePickListCtl"), &wc))
        return TRUE;
    // GetClassInfo used the structure as its output, so it is cleared before being filled for
    // registration.
    wc = WNDCLASS{};
    // CS_DBLCLKS is what makes Windows send the message behind OnLButtonDblClk. The two redraw
    // styles repaint the whole client area on a size change, which the grip in the corner and the
    // ellipses in the text depend on.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.cbWndExtra = 4;
    wc.hbrBackground = COLOR_BTNFACE + 1;
    wc.lpszClassName = QStringLiteral("hqePickListCtl");
    return AfxRegisterClass(&wc);
}

BOOL CPickList::Create(DWORD exStyle, DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    // WS_CLIPCHILDREN keeps OnPaint, which fills the whole client area, from painting over the
    // child scroll bar.
    if (!CreateEx(exStyle, QStringLiteral("hqePickListCtl"), QString(), style | WS_CLIPCHILDREN, rect, parent,
                  id))
        return FALSE;
    UpdateScrollBar();
    return m_scrollBar != nullptr;
}

void CPickList::Notify(UINT code)
{
    QWidget* parent = GetParent();
    if (!parent)
        return;
    // The header lives on the stack, which is enough because SendMessage returns only after the
    // parent has handled it. A parent must copy what it wants to keep.
    NMHDR header;
    header.hwndFrom = this;
    header.idFrom = UINT_PTR(GetDlgCtrlID());
    header.code = code;
    ::SendMessage(parent, WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&header));
}

int CPickList::AddItem(const QString* text, BYTE dimmed, BOOL makeCurrent)
{
    ITEM item;
    item.separator = text == nullptr;
    if (text)
        item.text = *text;
    item.dimmed = dimmed;
    m_items.push_back(std::move(item));
    const int index = GetCount() - 1;
    if (makeCurrent)
        m_current = index;
    // With redrawing off the bar is left alone, so a long run of additions costs one update, made
    // by SetRedraw(TRUE).
    if (m_redraw)
        UpdateScrollBar();
    return index;
}

void CPickList::ResetContent()
{
    m_items.clear();
    m_top = 0;
    m_current = -1;
    if (m_redraw)
    {
        UpdateScrollBar();
        Invalidate(TRUE);
    }
}

void CPickList::SetCurSel(int index)
{
    if (index < 0 || index >= GetCount() || index == m_current)
        return;
    // The index is stored before the notification goes out, so a parent that asks for the
    // selection while handling it gets the new item. The handler may itself change the list before
    // control returns here.
    m_current = index;
    Notify(PickListChanged);
    if (m_redraw)
        Invalidate(TRUE);
}

void CPickList::SelectNext()
{
    // With no current item (-1) the search starts at index 0. If only separators follow, the loop
    // runs out and the selection stays as it was.
    for (int i = m_current + 1; i < GetCount(); ++i)
    {
        if (!m_items[i].separator)
        {
            m_current = i;
            EnsureVisible(i);
            if (m_redraw)
                Invalidate(TRUE);
            return;
        }
    }
}

void CPickList::SelectPrev()
{
    // With no current item the search starts at the last one: for 5 items, 5 - 1 = 4. From current
    // item 3 it starts at 2.
    for (int i = (m_current == -1 ? GetCount() : m_current) - 1; i >= 0; --i)
    {
        if (!m_items[i].separator)
        {
            m_current = i;
            EnsureVisible(i);
            if (m_redraw)
                Invalidate(TRUE);
            return;
        }
    }
}

QString CPickList::GetItemText(int index) const
{
    // An index outside the items, including the -1 of "no current item", gives an empty string.
    // The WM_USER text messages rely on this.
    return index >= 0 && index < GetCount() ? m_items[index].text : QString();
}

Variant CPickList::GetItemValue(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[index].value : Variant();
}

void CPickList::SetItemValue(int index, const VARIANT& value)
{
    if (index >= 0 && index < GetCount())
        m_items[index].value = value; // a failing copy throws _com_error
}

int CPickList::GetItemHeight()
{
    // A negative height means "not measured yet". The first call measures the control's font and
    // stores the result; later calls return it without looking at the font again. The minimum of 1
    // matters because VisibleLines, ItemAt and OnPaint divide by this value.
    if (m_itemHeight < 0)
    {
        CClientDC dc(this);
        if (CFont* font = GetFont())
            dc.SelectObject(font);
        TEXTMETRIC tm;
        dc.GetTextMetrics(&tm);
        m_itemHeight = std::max<int>(tm.tmHeight + tm.tmExternalLeading, 1);
    }
    return m_itemHeight;
}

void CPickList::SetItemHeight(int height)
{
    m_itemHeight = std::max(height, 1);
    if (m_redraw)
        Invalidate(TRUE);
}

int CPickList::VisibleLines()
{
    RECT client;
    GetClientRect(&client);
    // The division drops a partly visible last line: 100 pixels at 16 per line give 6.
    return RectHeight(client) / GetItemHeight();
}

void CPickList::SetTopIndex(int index)
{
    // The last allowed top index leaves the final page full: 25 items with 10 visible lines stop
    // at 15. When everything fits, the inner max gives 0 and the list does not scroll.
    const int t = std::clamp(index, 0, std::max(0, GetCount() - VisibleLines()));
    if (t == m_top)
        return;
    m_top = t;
    if (m_redraw)
    {
        Invalidate(TRUE);
        UpdateScrollBar();
    }
}

void CPickList::PageUp()
{
    // One line of the old page stays in view: with 10 lines and top 20 the new top is 11, so item
    // 20 moves from the first line to the last.
    SetTopIndex(std::max(0, m_top - VisibleLines() + 1));
}

void CPickList::PageDown()
{
    // The last whole line becomes the first: with 10 lines and top 20 the new top is 29, before
    // SetTopIndex applies its own limit.
    SetTopIndex(std::min(GetCount() - 1, m_top + VisibleLines() - 1));
}

void CPickList::EnsureVisible(int index)
{
    RECT client;
    GetClientRect(&client);
    const int h = GetItemHeight();
    // Position of the item relative to the current top; it is negative for an item scrolled off
    // above.
    const int y = client.top + h * (index - m_top);
    if (y >= client.top && y + h <= client.bottom)
        return;
    // An item below the view is scrolled just far enough to become the last whole line: item 12
    // with 10 lines gives top 3, showing 3 to 12. One above the view becomes the first line
    // instead.
    if (y >= client.top)
        SetTopIndex(index + 1 - VisibleLines());
    else
        SetTopIndex(index);
}

void CPickList::SetRedraw(BOOL on)
{
    m_redraw = on != FALSE;
    if (m_redraw)
    {
        Invalidate(TRUE);
        UpdateScrollBar();
    }
}

void CPickList::OnItemClick(int) {}
void CPickList::OnItemDblClick(int) {}

// --- scroll bar ---------------------------------------------------------------------------------

void CPickList::PlaceScrollBar()
{
    if (!m_scrollBar)
        return;
    RECT client;
    GetClientRect(&client);
    int height = RectHeight(client);
    // The grip occupies the bottom right corner, so the bar ends above it. In a window lower than
    // the grip the height would turn negative, hence the max below.
    if (GetStyle() & PLS_SIZEGRIP)
        height -= m_gripHeight;
    m_scrollBar->setGeometry(client.right - m_scrollWidth, client.top, m_scrollWidth, std::max(height, 0));
}

void CPickList::UpdateScrollBar()
{
    // The bar is created on first use as a child of the list, which therefore owns it. The
    // connection uses the bar as its context, so it ends with the bar.
    if (!m_scrollBar)
    {
        m_scrollBar = new QScrollBar(Qt::Vertical, this);
        m_scrollBar->hide();
        QObject::connect(m_scrollBar, &QAbstractSlider::actionTriggered, m_scrollBar,
                         [this](int action)
                         {
                             // Qt emits actionTriggered after moving the slider position but
                             // before the value follows. SliderMove can thus read the dragged
                             // position here, and setting the position afterwards replaces Qt's
                             // step with the list's.
                             switch (action)
                             {
                             case QAbstractSlider::SliderSingleStepSub:
                                 OnVScroll(SB_LINEUP, 0, m_scrollBar);
                                 break;
                             case QAbstractSlider::SliderSingleStepAdd:
                                 OnVScroll(SB_LINEDOWN, 0, m_scrollBar);
                                 break;
                             case QAbstractSlider::SliderPageStepSub:
                                 OnVScroll(SB_PAGEUP, 0, m_scrollBar);
                                 break;
                             case QAbstractSlider::SliderPageStepAdd:
                                 OnVScroll(SB_PAGEDOWN, 0, m_scrollBar);
                                 break;
                             case QAbstractSlider::SliderMove:
                                 OnVScroll(SB_THUMBTRACK, UINT(m_scrollBar->sliderPosition()), m_scrollBar);
                                 break;
                             default:
                                 return;
                             }
                             // The list decides the position; the bar's own step is overridden.
                             m_scrollBar->setSliderPosition(m_top);
                         });
        PlaceScrollBar();
    }
    const int lines = VisibleLines();
    // Signals are blocked so that copying the list's state into the bar is not announced as a
    // change. The range is set before the value because Qt limits the value to the current range.
    m_scrollBar->blockSignals(true);
    m_scrollBar->setRange(0, std::max(0, GetCount() - lines));
    m_scrollBar->setPageStep(std::max(lines, 1));
    m_scrollBar->setValue(m_top);
    m_scrollBar->blockSignals(false);
    m_scrollShown = GetCount() > lines;
    m_scrollBar->setVisible(m_scrollShown);
}

void CPickList::OnSize(UINT type, int cx, int cy)
{
    Wnd::OnSize(type, cx, cy);
    // A size message can arrive during creation, before the bar exists. Later ones also need
    // UpdateScrollBar, since a new height changes the number of visible lines and so the range.
    if (m_scrollBar)
    {
        PlaceScrollBar();
        UpdateScrollBar();
    }
}

void CPickList::OnVScroll(UINT code, UINT pos, QWidget*)
{
    switch (code)
    {
    case SB_LINEUP:
        SetTopIndex(m_top - 1);
        break;
    case SB_LINEDOWN:
        SetTopIndex(m_top + 1);
        break;
    case SB_PAGEUP:
        PageUp();
        break;
    case SB_PAGEDOWN:
        PageDown();
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The bar's range counts items, so its position is directly a top index.
        SetTopIndex(int(pos));
        break;
    default:
        break;
    }
}

// --- messages ---------------------------------------------------------------------------------

LRESULT CPickList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_USER:
        return m_current;
    case WM_USER + 1:
        SetCurSel(int(wParam));
        return LRESULT(wParam);
    case WM_USER + 2:
        // The count includes the terminating 0: "abc" gives 4, and no current item gives 1.
        // WM_USER+3 below returns the length without it, 3 for "abc".
        return GetItemText(m_current).size() + 1;
    case WM_USER + 3:
    {
        // lParam: a buffer of WM_USER+2 characters, filled with the text and a terminating 0.
        const QString text = GetItemText(m_current);
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        if (buffer)
        {
            std::copy(text.utf16(), text.utf16() + text.size(), buffer);
            buffer[text.size()] = 0;
        }
        return text.size();
    }
    default:
        return Wnd::WindowProc(message, wParam, lParam);
    }
}

BOOL CPickList::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased, because OnPaint fills the whole client area itself;
    // erasing first would only add flicker.
    return TRUE;
}

BOOL CPickList::OnMouseWheel(UINT, short, POINT)
{
    return TRUE;
}

void CPickList::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    switch (vk)
    {
    case VK_PRIOR:
        PageUp();
        break;
    case VK_NEXT:
        PageDown();
        break;
    case VK_UP:
        SelectPrev();
        break;
    case VK_DOWN:
        SelectNext();
        break;
    default:
        Wnd::OnKeyDown(vk, repeat, flags);
        break;
    }
}

void CPickList::OnChar(UINT ch, UINT repeat, UINT flags)
{
    // Escape during a size drag goes back to the rectangle saved at the button press and ends the
    // drag. Otherwise the character takes the default path.
    if (ch == VK_ESCAPE && m_resizing)
    {
        MoveWindow(&m_dragWindow, TRUE);
        m_resizing = false;
        ReleaseCapture();
        return;
    }
    Wnd::OnChar(ch, repeat, flags);
}

int CPickList::ItemAt(POINT point)
{
    RECT client;
    GetClientRect(&client);
    const int y = point.y - client.top;
    // Tested before dividing, because integer division rounds towards zero and would turn a point
    // just above the client area into the top item.
    if (y < 0)
        return -1;
    // With lines of 16 pixels and top 3, y = 40 gives 3 + 2 = 5. A partly visible bottom line
    // counts as a hit, and separators are returned too, so callers filter them.
    const int index = m_top + y / GetItemHeight();
    return index < GetCount() ? index : -1;
}

bool CPickList::InGrip(POINT point) const
{
    if (!(GetStyle() & PLS_SIZEGRIP))
        return false;
    RECT client;
    GetClientRect(&client);
    RECT grip{client.right - m_gripWidth, client.bottom - m_gripHeight, client.right, client.bottom};
    return PtInRect(&grip, point);
}

void CPickList::OnLButtonDown(UINT, POINT point)
{
    // The grip is tested first because it lies over the item lines; otherwise a press on it would
    // select the item beneath.
    if (InGrip(point))
    {
        // The start point and window rectangle have meaning only while m_resizing is set. The
        // capture keeps mouse moves coming when the pointer leaves the window.
        m_dragStart = point;
        GetWindowRect(&m_dragWindow);
        SetCapture();
        m_resizing = true;
        return;
    }
    const int index = ItemAt(point);
    if (index < 0 || m_items[index].separator)
        return;
    SetCurSel(index);
    // SetCurSel may have notified the parent, whose handler can select something else; the click
    // is reported only if this item is still current. Clicking the item that was already current
    // also passes this test.
    if (m_current == index)
    {
        OnItemClick(index);
        Notify(NM_CLICK);
    }
}

void CPickList::OnLButtonUp(UINT, POINT)
{
    if (m_resizing)
    {
        m_resizing = false;
        ReleaseCapture();
    }
}

void CPickList::OnLButtonDblClk(UINT, POINT point)
{
    const int index = ItemAt(point);
    // The first press of the double click has normally made the item current, so a mismatch means
    // the selection changed in between or the press hit no selectable item.
    if (index >= 0 && index == m_current)
    {
        OnItemDblClick(index);
        Notify(NM_DBLCLK);
    }
}

void CPickList::OnMouseMove(UINT, POINT point)
{
    if (m_resizing)
    {
        // The size is worked out from the saved rectangle and the press point, not from the
        // previous move, so rounding or missed moves do not add up. A 200 pixel wide window
        // pressed at x = 195 and dragged to 215 becomes 220. The grip's size is the minimum.
        const int width = std::max<int>(RectWidth(m_dragWindow) + (point.x - m_dragStart.x), m_gripWidth);
        const int height = std::max<int>(RectHeight(m_dragWindow) + (point.y - m_dragStart.y), m_gripHeight);
        RECT rect{m_dragWindow.left, m_dragWindow.top, m_dragWindow.left + width, m_dragWindow.top + height};
        MoveWindow(&rect, TRUE);
        SetCursor(LoadCursor(nullptr, IDC_SIZENWSE));
        return;
    }
    if (InGrip(point))
    {
        SetCursor(LoadCursor(nullptr, IDC_SIZENWSE));
        return;
    }
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (GetStyle() & PLS_HOVERSELECT)
    {
        const int index = ItemAt(point);
        // Moving within one item is cheap: SetCurSel returns at once for the current item, so the
        // parent hears only of real changes.
        if (index >= 0 && !m_items[index].separator)
            SetCurSel(index);
    }
}

void CPickList::OnSetFocus(HWND oldWindow)
{
    Wnd::OnSetFocus(oldWindow);
    Invalidate(TRUE);
    Notify(NM_SETFOCUS);
}

void CPickList::OnKillFocus(HWND newWindow)
{
    Wnd::OnKillFocus(newWindow);
    Invalidate(TRUE);
    Notify(NM_KILLFOCUS);
}

void CPickList::OnEnable(BOOL enable)
{
    Wnd::OnEnable(enable);
    Invalidate(FALSE);
}

UINT CPickList::OnGetDlgCode()
{
    return Wnd::OnGetDlgCode();
}

// --- painting -----------------------------------------------------------------------------------

void CPickList::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
    const int h = GetItemHeight();
    if (CFont* font = GetFont())
        dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    // The low word is the horizontal dialog base unit, and a quarter of it is one dialog unit: a
    // base of 8 gives an inset of 2 pixels on each side.
    const int inset = LOWORD(GetDialogBaseUnits()) / 4;
    const int lines = RectHeight(client) / h;
    for (int n = 0; n <= lines; ++n)
    {
        const int index = m_top + n;
        if (index >= GetCount())
            break;
        RECT line{client.left, client.top + n * h, client.right, client.top + (n + 1) * h};
        RECT part;
        // Lines outside the area to be repainted are skipped.
        if (!IntersectRect(&part, &line, &dc.m_rcPaint))
            continue;
        const ITEM& item = m_items[index];
        if (item.separator)
        {
            const int middle = (line.top + line.bottom) / 2;
            dc.Draw3dRect(line.left, middle, RectWidth(line), 1, GetSysColor(COLOR_3DDKSHADOW),
                          GetSysColor(COLOR_BTNSHADOW));
            continue;
        }
        if (index == m_current)
        {
            dc.FillSolidRect(&part, GetSysColor(COLOR_HIGHLIGHT));
            dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        else
            dc.SetTextColor(GetSysColor(item.dimmed ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        RECT text = line;
        InflateRect(&text, -inset, 0);
        dc.DrawText(item.text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (GetStyle() & PLS_SIZEGRIP)
    {
        RECT grip{client.right - m_gripWidth, client.bottom - m_gripHeight, client.right, client.bottom};
        // With the bar showing, the corner takes the scroll bar colour so that the two look like
        // one strip. The grip is drawn last, over any item text there.
        if (m_scrollShown)
            dc.FillSolidRect(&grip, GetSysColor(COLOR_SCROLLBAR));
        DrawGrip(dc, grip);
    }
}

void CPickList::DrawGrip(CDC& dc, const RECT& grip)
{
    const COLORREF colours[4] = {GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW),
                                 GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_SCROLLBAR)};
    // Each group takes four diagonals, and the smaller side decides how many fit: a 17 pixel grip
    // gets 4 groups, at distances 1 to 16 from the corner.
    const int groups = std::min(m_gripWidth / 4, m_gripHeight / 4);
    int distance = 1;
    for (int g = 0; g < groups; ++g)
    {
        for (int c = 0; c < 4; ++c, ++distance)
        {
            CPen pen(PS_SOLID, 1, colours[c]);
            CPen* old = dc.SelectObject(&pen);
            // From the bottom edge to the right edge, `distance` pixels from the corner.
            dc.MoveTo(grip.right - distance, grip.bottom - 1);
            dc.LineTo(grip.right, grip.bottom - 1 - distance);
            // The old pen goes back before `pen` is destroyed at the end of the pass, since a GDI
            // pen must not be deleted while selected into a device context.
            dc.SelectObject(old);
        }
    }
}

// --- data exchange ------------------------------------------------------------------------------

void DDX_PickList(bool saving, QWidget* dialog, int id, int& index)
{
    QWidget* control = GetDlgItem(dialog, id);
    if (saving)
        index = int(::SendMessage(control, WM_USER));
    else
        ::SendMessage(control, WM_USER + 1, WPARAM(index));
}

void DDX_PickListText(bool saving, QWidget* dialog, int id, QString& text)
{
    if (!saving)
        return;
    QWidget* control = GetDlgItem(dialog, id);
    const int length = int(::SendMessage(control, WM_USER + 2));
    // The length already counts the terminator. The minimum of 1 covers a control that answers 0,
    // so that buffer.back() exists and fromUtf16, which reads up to a 0, finds its end.
    std::vector<char16_t> buffer(size_t(std::max(length, 1)), 0);
    ::SendMessage(control, WM_USER + 3, 0, reinterpret_cast<LPARAM>(buffer.data()));
    buffer.back() = 0;
    text = QString::fromUtf16(buffer.data());
}
