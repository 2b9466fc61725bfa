/*
 * Lets the user choose one of several values from a popup menu and shows the chosen text in a box.
 * The current entry is a copy separate from the list, so sorting does not disturb it. A click runs
 * the menu, passes the chosen value to SetCurValue and then notifies the parent with WM_NOTIFY;
 * values set from code or by message redraw the box without notifying. Lookups compare with
 * MenuListValuesEqual, which throws for value types it does not cover.
 */
#include "shared/controls/MenuList.h"

#include "platform/com/ComError.h"
#include "shared/controls/MenuListValue.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/SystemInfo.h"

#include <algorithm>

CMenuList::CMenuList() = default;
CMenuList::~CMenuList() = default;

BOOL CMenuList::RegisterWindowClass()
{
    WNDCLASS wc;
    if (GetClassInfo(QStringLiteral("hqeMenuListCtl"), &wc))
        return TRUE;
    wc = WNDCLASS{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.cbWndExtra = 4;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Windows takes a system colour as a class brush when it is given as the colour index plus
    // one.
    wc.hbrBackground = COLOR_BTNFACE + 1;
    wc.lpszClassName = QStringLiteral("hqeMenuListCtl");
    return AfxRegisterClass(&wc);
}

void CMenuList::AddItem(const VARIANT& value, const QString& text, BOOL makeCurrent)
{
    Item item{Variant(value), text};
    // The copy must be made before the item is moved into the list, which leaves it without its
    // contents.
    if (makeCurrent)
        m_current = item;
    m_items.push_back(std::move(item));
}

void CMenuList::ResetContent()
{
    m_items.clear();
    m_current.reset();
    Invalidate(TRUE);
}

void CMenuList::SortItems()
{
    // Texts are ordered by character code, not by language rules, so "Z" comes before "a". Entries
    // with equal texts may change places.
    std::sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) { return a.text < b.text; });
}

void CMenuList::GetCurValue(VARIANT* value) const
{
    // VariantCopy and VariantClear both release what `value` held before, so the caller must pass
    // an initialized VARIANT. Without a current entry it becomes VT_EMPTY.
    if (m_current)
        ComCheck(VariantCopy(value, &m_current->value));
    else
    {
        VariantClear(value);
    }
}

QString CMenuList::GetItemText(const VARIANT& value) const
{
    for (const Item& item : m_items)
        if (MenuListValuesEqual(item.value, value))
            return item.text;
    return QString();
}

void CMenuList::SetCurValue(const VARIANT& value)
{
    for (const Item& item : m_items)
    {
        if (MenuListValuesEqual(item.value, value))
        {
            m_current = item;
            Invalidate(TRUE);
            return;
        }
    }
    if (value.vt == VT_EMPTY)
    {
        m_current.reset();
        Invalidate(TRUE);
    }
}

LRESULT CMenuList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The answer is 0 both for no current entry and for a value of 0.
    if (message == WM_USER)
        return m_current ? m_current->value.As(VT_INT).intVal : 0;
    if (message == WM_USER + 1)
    {
        // The number is looked up as VT_INT, so it matches only entries stored with that type: 3
        // does not find a VT_I4 3. The result is wParam whether or not an entry matched.
        Variant value;
        value.vt = VT_INT;
        value.intVal = int(wParam);
        SetCurValue(value);
        return LRESULT(wParam);
    }
    return Wnd::WindowProc(message, wParam, lParam);
}

void CMenuList::OnLButtonDown(UINT, POINT)
{
    // A single entry that is not current still opens the menu, so that it can be chosen.
    if (m_items.size() == 1 && m_current)
        return; // nothing to choose
    std::vector<MenuItem> menu;
    // Ids start at 1 because the menu returns 0 when it is dismissed; id 3 therefore means
    // m_items[2].
    UINT id = 1;
    for (const Item& item : m_items)
    {
        MenuItem entry;
        entry.id = id++;
        entry.text = item.text;
        entry.flags = MF_STRING;
        if (m_current && MenuListValuesEqual(item.value, m_current->value))
            entry.flags |= MF_CHECKED;
        menu.push_back(entry);
    }
    RECT window;
    GetWindowRect(&window);
    const UINT chosen =
        GetUiServices().TrackPopupMenu(menu, window.left + 1, window.top + 1, TPM_RETURNCMD | TPM_NONOTIFY);
    if (chosen == 0 || chosen > m_items.size())
        return;
    SetCurValue(m_items[chosen - 1].value);
    if (QWidget* parent = GetParent())
    {
        // The header lives on the stack, so the parent may use it only during the call. It is sent
        // even if the entry chosen was already current.
        NMHDR header;
        header.hwndFrom = this;
        header.idFrom = UINT_PTR(GetDlgCtrlID());
        header.code = 1;
        ::SendMessage(parent, WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&header));
    }
}

void CMenuList::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    if (vk == VK_UP || vk == VK_DOWN)
        return; // swallowed: they reach neither the list nor the dialog
    Wnd::OnKeyDown(vk, repeat, flags);
}

BOOL CMenuList::OnMouseWheel(UINT, short, POINT)
{
    // The wheel counts as handled, but does not change the value.
    return TRUE;
}

void CMenuList::OnSetFocus(HWND oldWindow)
{
    Wnd::OnSetFocus(oldWindow);
    // OnPaint draws the focus rectangle according to the present focus, so a change of focus needs
    // a redraw.
    Invalidate(FALSE);
}

void CMenuList::OnKillFocus(HWND newWindow)
{
    Wnd::OnKillFocus(newWindow);
    Invalidate(FALSE);
}

void CMenuList::OnEnable(BOOL enable)
{
    Wnd::OnEnable(enable);
    Invalidate(FALSE);
}

void CMenuList::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(64, 64, 64));
    // The part of the dark fill left uncovered is the frame: one pixel at the left and top, two at
    // the right and bottom. A client area of 100 by 20 gives {1, 1, 98, 18}.
    RECT inner{client.left + 1, client.top + 1, client.right - 2, client.bottom - 2};
    dc.FillSolidRect(&inner, IsWindowEnabled() ? RGB(255, 255, 255) : RGB(194, 194, 194));
    if (::GetFocus() == this)
        dc.DrawFocusRect(&inner);
    if (m_current)
    {
        if (CFont* font = GetFont())
            dc.SelectObject(font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        // DT_NOPREFIX draws an ampersand as it is instead of underlining the next character.
        dc.DrawText(m_current->text, &inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}
