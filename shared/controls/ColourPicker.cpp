/*
 * Draws and runs a button that shows a colour and opens a colour popup when clicked. Mouse and
 * space key handling share m_selected, the pushed look, and both end in OnClicked, which creates
 * the popup. The popup answers with messages that WindowProc passes to OnPopupMessage. There
 * m_logic turns them into notification codes, the new colour is stored, and Notify tells the
 * owner.
 */
#include "shared/controls/ColourPicker.h"

#include "shared/controls/ColourPopup.h"
#include "shared/window/DataExchange.h"
#include "shared/window/SystemInfo.h"

#include <algorithm>

CColourPicker::CColourPicker()
    : m_crColourBk(GetSysColor(COLOR_3DFACE)), m_crColourText(GetSysColor(COLOR_BTNTEXT)),
      m_strDefaultText(QStringLiteral("Automatic")), m_strCustomText(QStringLiteral("More Colors..."))
{
}

CColourPicker::~CColourPicker()
{
    // Deleting a null pointer does nothing, so a picker without a popup needs no test.
    delete m_popup.data();
}

COLORREF CColourPicker::GetColour() const
{
    // The selection mode decides which of the two colours the popup edits; SetColour makes the
    // same choice, so the pair must stay in step.
    return m_nSelectionMode == SelectText ? m_crColourText : m_crColourBk;
}

void CColourPicker::SetColour(COLORREF colour)
{
    if (m_nSelectionMode == SelectText)
        SetTextColour(colour);
    else
        SetBkColour(colour);
}

void CColourPicker::SetBkColour(COLORREF colour)
{
    m_crColourBk = colour;
    Repaint();
}

void CColourPicker::SetTextColour(COLORREF colour)
{
    m_crColourText = colour;
    Repaint();
}

void CColourPicker::Repaint()
{
    // Colours may be set before the window exists; they are then just stored and the first paint
    // shows them.
    if (!IsWindow())
        return;
    Invalidate(TRUE);
    // Paints at once instead of waiting for the next paint message.
    UpdateWindow();
}

int CColourPicker::OnCreate()
{
    if (Wnd::OnCreate() == -1)
        return -1;
    AdjustSize();
    return 0;
}

void CColourPicker::AdjustSize()
{
    const int edgeX = GetSystemMetrics(SM_CXEDGE);
    const int edgeY = GetSystemMetrics(SM_CYEDGE);
    // The arrow's side is the largest of the scroll thumb sizes and five edge widths. With edges
    // of 2 and thumbs of 17 it is 17, so the least width is 4 + 34 = 38 and the height is 17 + 4 =
    // 21.
    const int side = std::max(std::max(5 * edgeX, GetSystemMetrics(SM_CXHTHUMB)),
                              std::max(5 * edgeY, GetSystemMetrics(SM_CYVTHUMB)));
    const QRect current = geometry();
    // A wider control keeps its width, but the height is always replaced.
    const int width = std::max(current.width(), 2 * edgeX + 2 * side);
    const int height = side + 2 * edgeY;
    MoveWindow(current.x(), current.y(), width, height, TRUE);
    // Called directly as well, since a move that leaves the size unchanged need not bring OnSize.
    PlaceArrow();
}

void CColourPicker::PlaceArrow()
{
    const int edgeX = GetSystemMetrics(SM_CXEDGE);
    const int edgeY = GetSystemMetrics(SM_CYEDGE);
    // Must match the side used in AdjustSize, or the arrow would not fit the height chosen there.
    const int side = std::max(std::max(5 * edgeX, GetSystemMetrics(SM_CXHTHUMB)),
                              std::max(5 * edgeY, GetSystemMetrics(SM_CYVTHUMB)));
    RECT client;
    GetClientRect(&client);
    // In a client area of 100 x 21 with edges of 2 and a side of 17 the arrow runs from 81 to 98
    // and from 2 to 19.
    m_ArrowRect =
        RECT{client.right - edgeX - side, client.top + edgeY, client.right - edgeX, client.bottom - edgeY};
}

void CColourPicker::OnSize(UINT type, int cx, int cy)
{
    Wnd::OnSize(type, cx, cy);
    PlaceArrow();
}

BOOL CColourPicker::OnEraseBkgnd(CDC*)
{
    // Reports the erasing as done, because OnPaint covers the area itself and a separate erase
    // would flicker.
    return TRUE;
}

void CColourPicker::OnPaint()
{
    CPaintDC dc(this);
    RECT rect;
    GetClientRect(&rect);
    const bool disabled = !IsWindowEnabled();
    const bool focused = hasFocus();

    RECT arrow = m_ArrowRect;
    UINT arrowState = DFCS_SCROLLDOWN;
    // The arrow looks pushed while the control is held down and for as long as m_logic is active.
    if (m_logic.active || m_selected)
        arrowState |= DFCS_PUSHED;
    if (disabled)
        arrowState |= DFCS_INACTIVE;
    dc.DrawFrameControl(&arrow, DFC_SCROLL, arrowState);

    dc.DrawEdge(&rect, EDGE_SUNKEN, BF_RECT);
    InflateRect(&rect, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
    // From here on rect is the colour field: inside the sunken edge and left of the arrow.
    rect.right = m_ArrowRect.left;

    // CLR_DEFAULT is a marker and not a colour to paint with, so the button face stands in for it,
    // as it does for a disabled control.
    const COLORREF background =
        disabled || m_crColourBk == CLR_DEFAULT ? GetSysColor(COLOR_3DFACE) : m_crColourBk;
    dc.FillSolidRect(&rect, background);

    const QString text = GetWindowText();
    if (!text.isEmpty())
    {
        // A null oldFont means that no font was selected, so there is none to put back at the end.
        CFont* oldFont = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
        dc.SetBkMode(TRANSPARENT);
        if (disabled)
        {
            // Disabled text looks engraved: a light copy one pixel down and to the right, then the
            // shadow-coloured text over it.
            RECT shifted = rect;
            OffsetRect(&shifted, 1, 1);
            dc.SetTextColor(GetSysColor(COLOR_3DHILIGHT));
            dc.DrawText(text, &shifted, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
            dc.SetTextColor(GetSysColor(COLOR_3DSHADOW));
            dc.DrawText(text, &rect, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        }
        else
        {
            dc.SetTextColor(m_crColourText == CLR_DEFAULT ? RGB(0, 0, 0) : m_crColourText);
            dc.DrawText(text, &rect, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        }
        if (oldFont)
            dc.SelectObject(oldFont);
    }
    if (focused)
    {
        RECT focus = rect;
        InflateRect(&focus, -1, -1);
        dc.DrawFocusRect(&focus);
    }
}

void CColourPicker::OnLButtonDown(UINT flags, POINT point)
{
    Wnd::OnLButtonDown(flags, point);
    // A control whose focus policy is NoFocus can be clicked without taking the focus.
    if (focusPolicy() != Qt::NoFocus)
        SetFocus();
    // m_pressed says that the button went down here, and m_selected that releasing it now would
    // count as a click.
    m_pressed = true;
    m_selected = true;
    // The capture brings moves and the release here even when the pointer has left the control.
    SetCapture();
    Repaint();
}

void CColourPicker::OnLButtonDblClk(UINT flags, POINT point)
{
    // A double click is a second click.
    OnLButtonDown(flags, point);
}

void CColourPicker::OnMouseMove(UINT flags, POINT point)
{
    Wnd::OnMouseMove(flags, point);
    if (!m_pressed)
        return;
    RECT client;
    GetClientRect(&client);
    const bool inside = PtInRect(&client, point);
    // Repaints just when the pointer crosses the border, not on each move.
    if (inside != m_selected)
    {
        m_selected = inside;
        Repaint();
    }
}

void CColourPicker::OnLButtonUp(UINT flags, POINT point)
{
    Wnd::OnLButtonUp(flags, point);
    if (!m_pressed)
        return;
    m_pressed = false;
    if (GetCapture() == this)
        ReleaseCapture();
    // Saved before the reset, so the control is drawn released before the popup opens. A release
    // outside the control leaves this false and nothing is opened.
    const bool clicked = m_selected;
    m_selected = false;
    Repaint();
    if (clicked)
        OnClicked();
}

void CColourPicker::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    // The m_spaceDown test keeps the key's auto-repeat from starting the press again.
    if (vk == VK_SPACE && !m_spaceDown)
    {
        m_spaceDown = true;
        m_selected = true;
        Repaint();
        return;
    }
    Wnd::OnKeyDown(vk, repeat, flags);
}

void CColourPicker::OnKeyUp(UINT vk, UINT repeat, UINT flags)
{
    // The click comes on release, and just for a press that began here and was not cancelled by
    // losing the focus.
    if (vk == VK_SPACE && m_spaceDown)
    {
        m_spaceDown = false;
        m_selected = false;
        Repaint();
        OnClicked();
        return;
    }
    Wnd::OnKeyUp(vk, repeat, flags);
}

void CColourPicker::OnSetFocus(HWND oldWindow)
{
    Wnd::OnSetFocus(oldWindow);
    Repaint();
}

void CColourPicker::OnKillFocus(HWND newWindow)
{
    Wnd::OnKillFocus(newWindow);
    // Losing the focus cancels a press by the space key, so its later release does not click. A
    // mouse press keeps its look, as OnLButtonUp will end it.
    m_spaceDown = false;
    if (m_selected && !m_pressed)
        m_selected = false;
    Repaint();
}

void CColourPicker::OnEnable(BOOL enable)
{
    Wnd::OnEnable(enable);
    Repaint();
}

UINT CColourPicker::OnGetDlgCode()
{
    // Tells the dialog's keyboard handling to treat the control as a button.
    return DLGC_BUTTON;
}

void CColourPicker::OnClicked()
{
    // m_logic works on its own copy of the colour, which must be brought up to date before each
    // call.
    m_logic.colour = GetColour();
    const std::vector<int> codes = m_logic.OnClick();
    RECT window;
    GetWindowRect(&window);
    // An earlier popup goes first, so the picker holds at most one.
    delete m_popup.data();
    auto* popup = new CColourPopup;
    // The popup opens at the picker's bottom left corner. It is kept in m_popup when it could be
    // made, else deleted here.
    if (popup->Create(POINT{window.left, window.bottom}, GetColour(), this, m_strDefaultText,
                      m_strCustomText))
        m_popup = popup;
    else
        delete popup;
    // Sent last, when the popup already stands.
    for (int code : codes)
        Notify(code, GetColour());
}

void CColourPicker::Notify(int code, COLORREF colour)
{
    if (!GetOwner())
        return;
    // The record is a local, so a receiver that needs its values later must copy them.
    NMCOLOURPICKER record{};
    record.hdr.hwndFrom = this;
    record.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    record.hdr.code = UINT(code);
    record.clr = colour;
    SendNotify(&record.hdr);
}

void CColourPicker::OnPopupMessage(UINT message, COLORREF colour)
{
    m_logic.colour = GetColour();
    const std::vector<int> codes = m_logic.OnPopupMessage(message, colour);
    // No codes means nothing to report, and the picker's colour stays as it was.
    if (codes.empty())
        return;
    // Stored before the owner is told, so an owner that calls GetColour while handling the
    // notification gets the new colour.
    SetColour(m_logic.colour);
    for (int code : codes)
        Notify(code, m_logic.colour);
}

LRESULT CColourPicker::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case ColourPopup::SelChangeMessage:
    case ColourPopup::SelEndOkMessage:
    case ColourPopup::SelEndCancelMessage:
        OnPopupMessage(message, COLORREF(wParam));
        // The closing messages repaint in any case: OnPopupMessage may return without setting a
        // colour, yet the pushed arrow may have to be drawn released.
        if (message != ColourPopup::SelChangeMessage)
            Repaint();
        return 0;
    default:
        return Wnd::WindowProc(message, wParam, lParam);
    }
}

void DDX_ColourPicker(CDataExchange* dx, int id, COLORREF& colour)
{
    auto* picker = dynamic_cast<CColourPicker*>(dx->PrepareCtrl(id));
    // When the control is not a CColourPicker, the caller's colour is left untouched.
    if (!picker)
        return;
    // True moves the value from the control to the variable, false from the variable to the
    // control.
    if (dx->m_bSaveAndValidate)
        colour = picker->GetColour();
    else
        picker->SetColour(colour);
}
