/*
 * Routes window messages of a custom-drawn control to an owner object, or to the control's own
 * OnCtl operations when it has none. The owner's default methods call those same operations, so an
 * owner overrides only the events it wants to change, and a derived control supplies the fallback
 * behaviour. Painting takes the same route, with exceptions stopped before they reach the window
 * code. A single timer serves delayed redraws and is cancelled by a paint that comes first.
 */
#include "shared/controls/OwnerCtl.h"

#include "shared/controls/ControlsLogInternal.h"

#include "shared/controls/OwnerCtlEvents.h"
#include "shared/window/SystemInfo.h"

// ---------------------------------------------------------------------------------------------
// COwnerCtlOwner: every default hands the event back to the control.

void COwnerCtlOwner::OnCtlPaint(COwnerCtl* ctl, CDC* dc, const RECT& client, const RECT& clip)
{
    // Calls the control's OnCtl operation and not its message handler, which would send the event
    // straight back to the owner without end. The other defaults follow the same pattern.
    ctl->OnCtlPaint(dc, client, clip);
}
void COwnerCtlOwner::OnCtlLButtonDown(COwnerCtl* ctl, UINT flags, POINT point)
{
    ctl->OnCtlLButtonDown(flags, point);
}
void COwnerCtlOwner::OnCtlLButtonUp(COwnerCtl* ctl, UINT flags, POINT point)
{
    ctl->OnCtlLButtonUp(flags, point);
}
void COwnerCtlOwner::OnCtlLButtonDblClk(COwnerCtl* ctl, UINT flags, POINT point)
{
    ctl->OnCtlLButtonDblClk(flags, point);
}
void COwnerCtlOwner::OnCtlRButtonDown(COwnerCtl* ctl, UINT flags, POINT point)
{
    ctl->OnCtlRButtonDown(flags, point);
}
void COwnerCtlOwner::OnCtlRButtonUp(COwnerCtl* ctl, UINT flags, POINT point)
{
    ctl->OnCtlRButtonUp(flags, point);
}
void COwnerCtlOwner::OnCtlRButtonDblClk(COwnerCtl* ctl, UINT flags, POINT point)
{
    ctl->OnCtlRButtonDblClk(flags, point);
}
void COwnerCtlOwner::OnCtlMouseMove(COwnerCtl* ctl, UINT flags, POINT point)
{
    ctl->OnCtlMouseMove(flags, point);
}
void COwnerCtlOwner::OnCtlMouseWheel(COwnerCtl* ctl, UINT flags, short delta, POINT point)
{
    ctl->OnCtlMouseWheel(flags, delta, point);
}
void COwnerCtlOwner::OnCtlKeyDown(COwnerCtl* ctl, UINT vk, UINT repeat, UINT flags)
{
    ctl->OnCtlKeyDown(vk, repeat, flags);
}
void COwnerCtlOwner::OnCtlKeyUp(COwnerCtl* ctl, UINT vk, UINT repeat, UINT flags)
{
    ctl->OnCtlKeyUp(vk, repeat, flags);
}
void COwnerCtlOwner::OnCtlChar(COwnerCtl* ctl, UINT ch, UINT repeat, UINT flags)
{
    ctl->OnCtlChar(ch, repeat, flags);
}

// ---------------------------------------------------------------------------------------------
// COwnerCtl

COwnerCtl::COwnerCtl(COwnerCtlOwner* owner) : m_owner(owner)
{
    // Get may return null, in which case the control simply receives no events from this source.
    if (EventSource* source = OwnerCtlEventSource::Get())
        source->Connect(this);
}

COwnerCtl::~COwnerCtl()
{
    // Covers sources connected later as well as the one from the constructor. The front is read
    // anew each time because disconnecting changes the list, and the loop depends on that change
    // to end.
    while (!Sources().empty())
        Sources().front()->Disconnect(this);
}

BOOL COwnerCtl::RegisterWindowClass()
{
    WNDCLASS wc;
    // A class that exists already counts as success, so this can be called before each creation.
    if (GetClassInfo(QStringLiteral("jvxOwnerCtl"), &wc))
        return TRUE;
    wc = WNDCLASS{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Windows takes a system colour index plus 1 in place of a brush handle.
    wc.hbrBackground = COLOR_BTNFACE + 1;
    wc.lpszClassName = QStringLiteral("jvxOwnerCtl");
    return AfxRegisterClass(&wc);
}

BOOL COwnerCtl::RegisterButtonListClass()
{
    WNDCLASS wc;
    if (GetClassInfo(QStringLiteral("jvxButtonListCtl"), &wc))
        return TRUE;
    // The button list takes over the window procedure of the grid class, so that class must be
    // registered first; otherwise the answer is FALSE.
    if (!GetClassInfo(QStringLiteral("hqeGridCtl"), &wc))
        return FALSE;
    return CloneWindowClass(QStringLiteral("hqeGridCtl"), QStringLiteral("jvxButtonListCtl"),
                            LoadCursor(nullptr, IDC_ARROW), COLOR_BTNFACE + 1);
}

BOOL COwnerCtl::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    // Relies on RegisterWindowClass having been called, as the class is not registered here.
    return Wnd::Create(QStringLiteral("jvxOwnerCtl"), QString(), style, rect, parent, id);
}

BOOL COwnerCtl::SubclassDlgItem(UINT id, QWidget* parent)
{
    if (!Wnd::SubclassDlgItem(id, parent))
        return FALSE;
    // Runs only after the window is attached, so an override can already use it.
    OnInitControl();
    return TRUE;
}

void COwnerCtl::Redraw()
{
    Invalidate(FALSE);
}

void COwnerCtl::RedrawNow()
{
    // Draws at once through a client DC instead of waiting for a paint message. The whole client
    // area serves as the clip, and any area already marked for repainting stays marked.
    CClientDC dc(this);
    RECT client;
    GetClientRect(&client);
    PaintThroughOwner(&dc, client, client);
}

UINT_PTR COwnerCtl::RedrawDelayed(UINT elapse)
{
    // At most one redraw timer runs; a new request replaces it and starts the wait again. A value
    // of 0 in m_redrawTimer means that none is pending.
    if (m_redrawTimer)
        KillTimer(m_redrawTimer);
    m_redrawTimer = SetTimer(RedrawTimerId, elapse);
    return m_redrawTimer;
}

void COwnerCtl::PaintThroughOwner(CDC* dc, const RECT& client, const RECT& clip)
{
    try
    {
        if (m_owner)
            m_owner->OnCtlPaint(this, dc, client, clip);
        else
            OnCtlPaint(dc, client, clip);
    }
    catch (...)
    {
        LogSwallowedException(ControlsLog(), "the owner did not draw the control");
        // A failing draw never leaves the paint handler.
    }
}

void COwnerCtl::OnPaint()
{
    if (m_redrawTimer)
    {
        KillTimer(m_redrawTimer);
        m_redrawTimer = 0;
        Invalidate(FALSE); // this paint covers everything
    }
    // The constructor begins the paint and fixes m_rcPaint, so the Invalidate above must come
    // first for the clip to grow to the whole client area.
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    PaintThroughOwner(&dc, client, dc.m_rcPaint);
}

BOOL COwnerCtl::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased without touching it, which avoids flicker but leaves the
    // paint code to fill the whole clip.
    return TRUE;
}

void COwnerCtl::OnSize(UINT, int, int) {}

void COwnerCtl::NotifyParent(UINT code)
{
    QWidget* parent = GetParent();
    if (!parent)
        return;
    // A local header is enough because SendMessage returns only after the parent has handled the
    // notification.
    NMHDR header;
    header.hwndFrom = this;
    header.idFrom = UINT_PTR(GetDlgCtrlID());
    header.code = code;
    ::SendMessage(parent, WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&header));
}

void COwnerCtl::OnLButtonDown(UINT flags, POINT point)
{
    NotifyParent(NM_CLICK);
    if (m_owner)
        m_owner->OnCtlLButtonDown(this, flags, point);
    else
        OnCtlLButtonDown(flags, point);
}

void COwnerCtl::OnLButtonUp(UINT flags, POINT point)
{
    NotifyParent(NM_DBLCLK);
    if (m_owner)
        m_owner->OnCtlLButtonUp(this, flags, point);
    else
        OnCtlLButtonUp(flags, point);
}

void COwnerCtl::OnRButtonDown(UINT flags, POINT point)
{
    NotifyParent(NM_RCLICK);
    if (m_owner)
        m_owner->OnCtlRButtonDown(this, flags, point);
    else
        OnCtlRButtonDown(flags, point);
}

void COwnerCtl::OnRButtonUp(UINT flags, POINT point)
{
    NotifyParent(NM_RDBLCLK);
    if (m_owner)
        m_owner->OnCtlRButtonUp(this, flags, point);
    else
        OnCtlRButtonUp(flags, point);
}

void COwnerCtl::OnLButtonDblClk(UINT flags, POINT point)
{
    if (m_owner)
        m_owner->OnCtlLButtonDblClk(this, flags, point);
    else
        OnCtlLButtonDblClk(flags, point);
}

void COwnerCtl::OnRButtonDblClk(UINT flags, POINT point)
{
    if (m_owner)
        m_owner->OnCtlRButtonDblClk(this, flags, point);
    else
        OnCtlRButtonDblClk(flags, point);
}

void COwnerCtl::OnMouseMove(UINT flags, POINT point)
{
    if (m_owner)
        m_owner->OnCtlMouseMove(this, flags, point);
    else
        OnCtlMouseMove(flags, point);
}

BOOL COwnerCtl::OnMouseWheel(UINT flags, short delta, POINT point)
{
    if (m_owner)
        m_owner->OnCtlMouseWheel(this, flags, delta, point);
    else
        OnCtlMouseWheel(flags, delta, point);
    // Marks the wheel message as handled, whatever the owner or the control did with it.
    return TRUE;
}

void COwnerCtl::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    if (m_owner)
        m_owner->OnCtlKeyDown(this, vk, repeat, flags);
    else
        OnCtlKeyDown(vk, repeat, flags);
}

void COwnerCtl::OnKeyUp(UINT vk, UINT repeat, UINT flags)
{
    if (m_owner)
        m_owner->OnCtlKeyUp(this, vk, repeat, flags);
    else
        OnCtlKeyUp(vk, repeat, flags);
}

void COwnerCtl::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (m_owner)
        m_owner->OnCtlChar(this, ch, repeat, flags);
    else
        OnCtlChar(ch, repeat, flags);
}

void COwnerCtl::OnSetFocus(HWND oldWindow)
{
    // Focus changes go straight to the control's own operation; the owner is not asked.
    OnCtlSetFocus(oldWindow);
}

void COwnerCtl::OnKillFocus(HWND newWindow)
{
    OnCtlKillFocus(newWindow);
}

void COwnerCtl::OnTimer(UINT_PTR id)
{
    // The redraw timer works once: it is stopped on its first message and then asks for a normal
    // paint. Other timer ids go on to OnCtlTimer.
    if (id == RedrawTimerId && m_redrawTimer)
    {
        KillTimer(m_redrawTimer);
        m_redrawTimer = 0;
        Invalidate(FALSE);
        return;
    }
    OnCtlTimer(id);
}

void COwnerCtl::OnEnable(BOOL enable)
{
    Wnd::OnEnable(enable);
    // Repaints so that the drawing can show the enabled or disabled state.
    Invalidate(FALSE);
}

UINT COwnerCtl::OnGetDlgCode()
{
    // Asks the dialog to pass arrow keys to this control; otherwise they would move the focus
    // between controls and never reach OnKeyDown.
    return DLGC_WANTARROWS;
}

int COwnerCtl::OnEvent(EventSource*, const Event*)
{
    // The constructor connects every control, so this default lets those that need no events
    // ignore them.
    return 0;
}

// The control's own operations do nothing by default.
void COwnerCtl::OnCtlPaint(CDC*, const RECT&, const RECT&) {}
void COwnerCtl::OnCtlLButtonDown(UINT, POINT) {}
void COwnerCtl::OnCtlLButtonUp(UINT, POINT) {}
void COwnerCtl::OnCtlLButtonDblClk(UINT, POINT) {}
void COwnerCtl::OnCtlRButtonDown(UINT, POINT) {}
void COwnerCtl::OnCtlRButtonUp(UINT, POINT) {}
void COwnerCtl::OnCtlRButtonDblClk(UINT, POINT) {}
void COwnerCtl::OnCtlMouseMove(UINT, POINT) {}
void COwnerCtl::OnCtlMouseWheel(UINT, short, POINT) {}
void COwnerCtl::OnCtlKeyDown(UINT, UINT, UINT) {}
void COwnerCtl::OnCtlKeyUp(UINT, UINT, UINT) {}
void COwnerCtl::OnCtlChar(UINT, UINT, UINT) {}
void COwnerCtl::OnCtlSetFocus(HWND) {}
void COwnerCtl::OnCtlKillFocus(HWND) {}
void COwnerCtl::OnCtlTimer(UINT_PTR id)
{
    // Timers that a derived control does not handle itself go to the base window.
    Wnd::OnTimer(id);
}
void COwnerCtl::OnInitControl() {}
