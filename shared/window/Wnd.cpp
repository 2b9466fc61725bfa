// Wnd: Qt events to the window system's messages, the retained surface, scroll bars, timers,
// capture and cursors.
#include "shared/window/Wnd.h"

#include "shared/window/IdleDriver.h"
#include "shared/window/Keys.h"
#include "shared/window/SystemInfo.h"
#include "shared/window/TimerService.h"

#include "shared/foundation/ErrorReporting.h"

#include "platform/win/Clock.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>
#include <map>

namespace
{
// Turns Qt events into window messages with packed parameters and delivers them to handler
// methods, while drawing goes to a retained image. An event override packs its values and calls
// SendMessage, which runs through WindowProc and Dispatch to an On... handler, or to DefWindowProc
// for messages Dispatch does not know. Invalidated areas gather in m_invalid until DoPaint sends
// WM_PAINT; the handler draws into m_surface and paintEvent copies that to the screen. Capture,
// cursor, focus and filter are shared by the windows of the process. CreateEx starts a window's
// message life and DestroyWindow ends it.
QPointer<Wnd> g_capture;
// Set just while DeliverMouse sends WM_SETCURSOR, so that the free SetCursor knows which window
// the call is about. At other times the capturing window is used.
QPointer<Wnd> g_cursorTarget;
HCURSOR g_cursor = nullptr;
MessageFilter g_filter;
// The widget that had the focus before the current change. Qt emits focusChanged after the focus
// events, so focusInEvent can still read the previous holder here.
QPointer<QWidget> g_lastFocus;
bool g_focusTracked = false;

// Connects once for the process, from the first Wnd constructed. Without an application object it
// returns before setting the flag, so a later constructor tries again.
void TrackFocus()
{
    if (g_focusTracked || !qApp)
        return;
    g_focusTracked = true;
    g_lastFocus = QApplication::focusWidget();
    QObject::connect(qApp, &QApplication::focusChanged, [](QWidget*, QWidget* now) { g_lastFocus = now; });
}

/// Delivers a message to a window procedure; an exception that escapes a handler is reported
/// and the program goes on, as the window procedure of every window does.
LRESULT CallSafely(MessageTarget* target, UINT message, WPARAM wParam, LPARAM lParam)
{
    try
    {
        return target->WindowProc(message, wParam, lParam);
    }
    catch (...)
    {
        ReportCurrentException();
        // For WM_CREATE a handler that throws counts as a failed creation: CreateEx sees -1 and
        // destroys the window. For other messages 0 is returned.
        return message == WM_CREATE ? -1 : 0;
    }
}

// True means the filter consumed the message and the caller must not deliver it. A filter that
// throws counts as not having consumed it, so the key still reaches its window.
bool Filtered(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_filter)
        return false;
    MSG msg{window, message, wParam, lParam};
    try
    {
        return g_filter(msg);
    }
    catch (...)
    {
        ReportCurrentException();
        return false;
    }
}

// Combines held buttons and modifiers into one mask: the left button with Shift gives MK_LBUTTON |
// MK_SHIFT. On a release Qt has already taken the released button out of the set, so its bit is
// missing.
UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

bool InDialog(const QWidget* w)
{
    // A window of its own (a popup owned by a control of the dialog) is outside the dialog, as
    // the dialog manager sees it.
    if (w->isWindow())
        return false;
    // The dialog test comes before the window test, because a dialog is normally a window itself.
    // The walk ends at the first window that is not a dialog.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    {
        if (qobject_cast<const QDialog*>(p))
            return true;
        if (p->isWindow())
            return false;
    }
    return false;
}

std::map<QString, UINT>& RegisteredMessages()
{
    static std::map<QString, UINT> messages;
    return messages;
}
} // namespace

MessageTarget::~MessageTarget() = default;

// The cast goes sideways from QWidget to MessageTarget, so a plain Qt widget is a valid argument:
// it gets nothing and the result is 0, as for a null window.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* target = dynamic_cast<MessageTarget*>(window);
    return target ? CallSafely(target, message, wParam, lParam) : 0;
}

// Queues the message for the event loop, so TRUE means accepted and not handled. The parameters
// are captured as plain numbers: a pointer passed in one of them has to stay valid until the loop
// delivers it.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!window)
        return FALSE;
    QPointer<QWidget> guard(window);
    QMetaObject::invokeMethod(
        window,
        [guard, message, wParam, lParam]
        {
            // The window may have been deleted between posting and delivery; then the message is
            // dropped.
            if (guard)
                SendMessage(guard.data(), message, wParam, lParam);
        },
        Qt::QueuedConnection);
    return TRUE;
}

UINT RegisterWindowMessage(const QString& name)
{
    if (name.isEmpty())
        return 0;
    auto& messages = RegisteredMessages();
    auto it = messages.find(name);
    if (it != messages.end())
        return it->second;
    // Names are not removed from the map, so its size gives the next free number: the first name
    // gets 0xC000, the second 0xC001. Asking again for a known name returns its earlier number.
    UINT id = UINT(0xC000 + messages.size());
    messages.emplace(name, id);
    return id;
}

// Returns the filter that was set before, so the caller can put it back or pass messages on to it.
MessageFilter SetMessageFilter(MessageFilter filter)
{
    return std::exchange(g_filter, std::move(filter));
}

HWND GetFocus()
{
    return QApplication::focusWidget();
}

HWND GetCapture()
{
    return g_capture.data();
}

BOOL ReleaseCapture()
{
    Wnd* old = g_capture.data();
    if (!old)
        return TRUE;
    // Cleared before the message goes out, so that a WM_CAPTURECHANGED handler already finds no
    // capture and a second ReleaseCapture from inside it returns at once.
    g_capture = nullptr;
    if (QWidget::mouseGrabber() == old)
        old->releaseMouse();
    old->SendMessage(WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

// Remembers the cursor even when there is no window to show it on, so the next call returns the
// right previous value. A null cursor hides the pointer by way of the blank shape.
HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = g_cursor;
    g_cursor = cursor;
    Wnd* target = g_cursorTarget ? g_cursorTarget.data() : g_capture.data();
    if (target)
    {
        if (cursor)
            target->setCursor(QCursor(cursor->shape));
        else
            target->setCursor(QCursor(Qt::BlankCursor));
    }
    return old;
}

int GetDlgCtrlID(const QWidget* window)
{
    if (!window)
        return 0;
    if (auto* wnd = dynamic_cast<const Wnd*>(window))
        return wnd->GetDlgCtrlID();
    // A plain Qt widget carries its id as the digits that end its object name: "edit_105" gives
    // 105. A name without final digits gives 0.
    static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
    QRegularExpressionMatch m = digits.match(window->objectName());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QWidget* GetDlgItem(QWidget* dialog, int id)
{
    if (!dialog)
        return nullptr;
    // Two passes, so that a Wnd wins over a plain widget with the same id. After SubclassDlgItem
    // the placeholder still exists under the old name until its delayed deletion, and one mixed
    // pass could return it.
    const QList<QWidget*> children = dialog->findChildren<QWidget*>();
    for (QWidget* child : children)
        if (auto* wnd = dynamic_cast<Wnd*>(child); wnd && wnd->GetDlgCtrlID() == id)
            return child;
    for (QWidget* child : children)
        if (!dynamic_cast<Wnd*>(child) && GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

// The background is left to the surface, which paintEvent copies over the client area, so Qt need
// not clear it first. Mouse tracking is on because WM_MOUSEMOVE is also expected with no button
// held. Focus by Tab comes later, from WS_TABSTOP in CreateEx.
Wnd::Wnd(QWidget* parent) : QWidget(parent)
{
    TrackFocus();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

Wnd::~Wnd()
{
    TimerService::Instance().KillTimers(this);
    // No WM_CAPTURECHANGED is sent here: the derived part is already destroyed, so its handlers
    // can no longer be reached.
    if (g_capture == this)
        g_capture = nullptr;
}

BOOL Wnd::CreateEx(DWORD exStyle, const QString& className, const QString& text, DWORD style,
                   const RECT& rect, QWidget* parent, UINT id)
{
    // The class is looked up before anything changes, so an unknown name returns FALSE with the
    // window untouched. An empty name keeps the default class values.
    WNDCLASS cls;
    if (!className.isEmpty() && !GetClassInfo(className, &cls))
        return FALSE;
    m_class = cls;
    // These four bits are not stored: GetStyle derives them from the widget and the scroll bar
    // states, and a stored copy could disagree with those. The parts below act on the original
    // style argument.
    m_style = style & ~(WS_VISIBLE | WS_DISABLED | WS_VSCROLL | WS_HSCROLL);
    m_exStyle = exStyle;
    m_id = int(id);
    m_text = text;
    if (style & WS_CHILD)
        setParent(parent);
    else if (style & WS_POPUP)
    {
        setParent(parent, Qt::Tool | Qt::FramelessWindowHint);
        m_owner = parent;
    }
    else
    {
        setParent(parent, Qt::Window);
        setWindowTitle(text);
    }
    if (style & WS_TABSTOP)
        setFocusPolicy(Qt::TabFocus);
    setGeometry(QRectOf(NormalizedRect(rect)));
    if (m_class.hCursor)
        setCursor(QCursor(m_class.hCursor->shape));
    // Set after setGeometry, so that a resize caused there sends no WM_SIZE ahead of WM_CREATE. It
    // has to be set before WM_CREATE, because DestroyWindow does nothing for a window that is not
    // created.
    m_created = true;
    ResizeSurface();
    // The surface exists by now, so an OnCreate handler can already draw. When it returns -1,
    // DestroyWindow still sends WM_DESTROY, so that handler has to cope with a half-built window.
    if (SendMessage(WM_CREATE) == -1)
    {
        DestroyWindow();
        return FALSE;
    }
    // The bars come after WM_CREATE. Showing one can change the client size and send a WM_SIZE of
    // its own, so OnSize may run several times during creation.
    if (style & WS_VSCROLL)
        ShowScrollBar(SB_VERT, TRUE);
    if (style & WS_HSCROLL)
        ShowScrollBar(SB_HORZ, TRUE);
    if (style & WS_DISABLED)
        setEnabled(false);
    // The size reported is the client's, without the bars: a 200 by 100 window with a vertical bar
    // 17 wide reports 183 by 100.
    QRect client = ClientQRect();
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
    if (style & WS_VISIBLE)
        show();
    return TRUE;
}

BOOL Wnd::Create(const QString& className, const QString& text, DWORD style, const RECT& rect,
                 QWidget* parent, UINT id)
{
    return CreateEx(0, className, text, style, rect, parent, id);
}

// Takes the place of an existing control instead of attaching to it. Geometry, visibility, enabled
// state, tab stop and class come from the placeholder, and the new window is created with the same
// parent and id. When creation fails, the placeholder stays as it was.
BOOL Wnd::SubclassDlgItem(UINT id, QWidget* parent)
{
    QWidget* placeholder = GetDlgItem(parent, int(id));
    if (!placeholder || placeholder == this)
        return FALSE;
    QWidget* holder = placeholder->parentWidget();
    RECT rect = RectOf(placeholder->geometry());
    // isHidden is asked and not isVisible: while the dialog itself is not yet shown, a control is
    // not visible although nobody hid it, and it would be created hidden.
    DWORD style =
        WS_CHILD | (placeholder->isHidden() ? 0 : WS_VISIBLE) | (placeholder->isEnabled() ? 0 : WS_DISABLED);
    if (placeholder->focusPolicy() & Qt::TabFocus)
        style |= WS_TABSTOP;
    QString className = placeholder->property("windowClass").toString();
    WNDCLASS cls;
    // An unknown class name is dropped, since CreateEx would otherwise refuse to create the
    // window.
    if (!className.isEmpty() && !GetClassInfo(className, &cls))
        className.clear();
    if (!CreateEx(0, className, QString(), style, rect, holder, id))
        return FALSE;
    setObjectName(placeholder->objectName());
    setSizePolicy(placeholder->sizePolicy());
    setMinimumSize(placeholder->minimumSize());
    // replaceWidget hands back the layout item that held the placeholder, and the caller owns it.
    // The recursive option also finds the control in a nested layout.
    if (holder && holder->layout())
        delete holder->layout()->replaceWidget(placeholder, this, Qt::FindChildrenRecursively);
    // Hidden at once but deleted from the event loop, so pointers to the placeholder further up
    // the call stack stay valid until they return.
    placeholder->hide();
    placeholder->deleteLater();
    return TRUE;
}

// The order matters. WM_DESTROY goes out while the window still counts as created, and timers are
// stopped after it, so one started by the handler ends too. m_created is cleared before hide(),
// which therefore sends no WM_SHOWWINDOW. PostNcDestroy comes last, and no member is used after
// it.
BOOL Wnd::DestroyWindow()
{
    if (!m_created)
        return FALSE;
    SendMessage(WM_DESTROY);
    TimerService::Instance().KillTimers(this);
    if (g_capture == this)
        ReleaseCapture();
    m_created = false;
    hide();
    PostNcDestroy();
    return TRUE;
}

LRESULT Wnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallSafely(this, message, wParam, lParam);
}

BOOL Wnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(this, message, wParam, lParam);
}

// Fills in the sender's window and id, so the caller sets just the code and any fields that follow
// the header. The owner receives the header's address during this call, which is why a header on
// the stack is enough. Without an owner the result is 0.
LRESULT Wnd::SendNotify(NMHDR* header)
{
    if (!header)
        return 0;
    header->hwndFrom = this;
    header->idFrom = UINT_PTR(m_id);
    QWidget* owner = GetOwner();
    return owner ? ::SendMessage(owner, WM_NOTIFY, WPARAM(m_id), LPARAM(header)) : 0;
}

LRESULT Wnd::SendNotify(UINT code)
{
    NMHDR header;
    header.code = code;
    return SendNotify(&header);
}

LRESULT Wnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return Dispatch(message, wParam, lParam);
}

LRESULT Wnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_MOUSEWHEEL:
        // Unhandled wheels go to the parent window.
        return GetParent() ? ::SendMessage(GetParent(), message, wParam, lParam) : 0;
    case WM_GETFONT:
        return LRESULT(m_font);
    case WM_GETDLGCODE:
        return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        // A click on one of the window's scroll bars (the screen point in lParam) is a click on
        // the bar itself.
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            if (QScrollBar* bar = ScrollBarWidget(wParam == HTVSCROLL ? SB_VERT : SB_HORZ);
                bar && bar->isVisible())
            {
                const Qt::MouseButton button = message == WM_NCLBUTTONDOWN   ? Qt::LeftButton
                                               : message == WM_NCRBUTTONDOWN ? Qt::RightButton
                                                                             : Qt::MiddleButton;
                const QPoint global(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
                // The bar gets a press and a release directly after each other, in its own
                // coordinates, so it does not stay pressed. The release names the button as its
                // cause but lists none as held, as a real Qt release does.
                const QPoint local = bar->mapFromGlobal(global);
                QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
                QApplication::sendEvent(bar, &press);
                QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton,
                                    Qt::NoModifier);
                QApplication::sendEvent(bar, &release);
            }
        return 0;
    default:
        return 0;
    }
}

LRESULT Wnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Decoded as signed values: while the mouse is captured, a point left of or above the client
    // has negative coordinates, such as -5.
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const UINT flags = UINT(wParam);
    switch (message)
    {
    case WM_CREATE:
        return OnCreate();
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // The sender must pass a pointer of the exact type CDC*, as CPaintDC does, because the
        // number is turned back without any adjustment for a derived class.
        return OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));
    case WM_SIZE:
        OnSize(UINT(wParam), LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam)));
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(UINT(wParam), LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam)));
        return 0;
    case WM_KEYUP:
        OnKeyUp(UINT(wParam), LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam)));
        return 0;
    case WM_CHAR:
        OnChar(UINT(wParam), LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam)));
        return 0;
    case WM_SYSKEYDOWN:
        OnSysKeyDown(UINT(wParam), LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam)));
        return 0;
    case WM_SYSKEYUP:
        OnSysKeyUp(UINT(wParam), LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam)));
        return 0;
    case WM_SYSCHAR:
        OnSysChar(UINT(wParam), LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam)));
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(flags, point);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(flags, point);
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(flags, point);
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(flags, point);
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(flags, point);
        return 0;
    case WM_RBUTTONDBLCLK:
        OnRButtonDblClk(flags, point);
        return 0;
    // A double click of the middle button is handled as another press; it has no handler of its
    // own.
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        OnMButtonDown(flags, point);
        return 0;
    case WM_MBUTTONUP:
        OnMButtonUp(flags, point);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(flags, point);
        return 0;
    case WM_MOUSEWHEEL:
        // The high word is read as signed: a delta of -120 travels as 65416 and comes back as
        // -120.
        return OnMouseWheel(LOWORD(wParam), SHORT(HIWORD(wParam)), point);
    case WM_SETFOCUS:
        OnSetFocus(reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus(reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_ENABLE:
        OnEnable(BOOL(wParam));
        return 0;
    case WM_SHOWWINDOW:
        OnShowWindow(BOOL(wParam), UINT(lParam));
        return 0;
    case WM_TIMER:
        OnTimer(UINT_PTR(wParam));
        return 0;
    case WM_CAPTURECHANGED:
        OnCaptureChanged(reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_SETCURSOR:
        return OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(uintptr_t(lParam)),
                           HIWORD(uintptr_t(lParam)));
    case WM_GETDLGCODE:
        return OnGetDlgCode();
    case WM_NOTIFY:
    {
        // OnNotify's own return value is not used. The sender receives what the handler wrote into
        // result, or 0 if it wrote nothing.
        LRESULT result = 0;
        OnNotify(wParam, lParam, &result);
        return result;
    }
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<QWidget*>(lParam));
        return 0;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<QWidget*>(lParam));
        return 0;
    case WM_SYSCOLORCHANGE:
        OnSysColorChange();
        return 0;
    case WM_SETFONT:
        OnSetFont(reinterpret_cast<CFont*>(wParam), BOOL(LOWORD(uintptr_t(lParam))));
        return 0;
    case WM_SETTEXT:
        // Text messages carry the address of a QString in lParam, not a character buffer.
        // WM_GETTEXT below returns the length even when lParam is 0, so a caller can ask for it
        // alone.
        if (lParam)
            SetWindowText(*reinterpret_cast<const QString*>(lParam));
        return TRUE;
    case WM_GETTEXT:
        if (lParam)
            *reinterpret_cast<QString*>(lParam) = m_text;
        return m_text.size();
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

int Wnd::OnCreate()
{
    return 0;
}

void Wnd::OnDestroy() {}

void Wnd::OnPaint()
{
    // Constructing the paint context is enough to erase the background and validate the window, so
    // a window with no paint handler still shows its class colour.
    CPaintDC dc(this);
}

BOOL Wnd::OnEraseBkgnd(CDC* dc)
{
    // The class background is a system colour index plus one, which leaves 0 to mean no
    // background. FALSE tells CPaintDC that the area was not erased.
    if (!dc || m_class.hbrBackground <= 0)
        return FALSE;
    RECT box;
    // Under CPaintDC the drawing is clipped to the update region, so pixels outside it are kept.
    dc->GetClipBox(&box);
    CBrush brush(GetSysColor(m_class.hbrBackground - 1));
    dc->FillRect(&box, &brush);
    return TRUE;
}

void Wnd::OnSize(UINT, int, int) {}
void Wnd::OnKeyDown(UINT, UINT, UINT) {}
void Wnd::OnKeyUp(UINT, UINT, UINT) {}
void Wnd::OnChar(UINT, UINT, UINT) {}
void Wnd::OnSysKeyDown(UINT, UINT, UINT) {}
void Wnd::OnSysKeyUp(UINT, UINT, UINT) {}
void Wnd::OnSysChar(UINT, UINT, UINT) {}
void Wnd::OnLButtonDown(UINT, POINT) {}
void Wnd::OnLButtonUp(UINT, POINT) {}
void Wnd::OnLButtonDblClk(UINT, POINT) {}
void Wnd::OnRButtonDown(UINT, POINT) {}
void Wnd::OnRButtonUp(UINT, POINT) {}
void Wnd::OnRButtonDblClk(UINT, POINT) {}
void Wnd::OnMButtonDown(UINT, POINT) {}
void Wnd::OnMButtonUp(UINT, POINT) {}
void Wnd::OnMouseMove(UINT, POINT) {}

BOOL Wnd::OnMouseWheel(UINT flags, short delta, POINT point)
{
    // The values are packed again as they came and DefWindowProc sends them to the parent. A
    // parent Wnd without its own handler does the same, so the wheel climbs until a window handles
    // it or the chain ends. The point is in screen coordinates and needs no conversion on the way.
    return BOOL(DefWindowProc(WM_MOUSEWHEEL, MAKEWPARAM(int(flags), delta), MAKELPARAM(point.x, point.y)));
}

void Wnd::OnSetFocus(HWND) {}
void Wnd::OnKillFocus(HWND) {}

void Wnd::OnEnable(BOOL) {}
void Wnd::OnShowWindow(BOOL, UINT) {}
void Wnd::OnTimer(UINT_PTR) {}
void Wnd::OnCaptureChanged(HWND) {}

BOOL Wnd::OnSetCursor(HWND, UINT hitTest, UINT)
{
    // DeliverMouse asks on each mouse move, so the class cursor is set again each time. A window
    // that wants another cursor has to override this handler, or its choice is lost at the next
    // move.
    if (hitTest == HTCLIENT && m_class.hCursor)
        setCursor(QCursor(m_class.hCursor->shape));
    return FALSE;
}

UINT Wnd::OnGetDlgCode()
{
    // 0 claims no keys: inside a dialog Tab, Enter and Escape then stay with the dialog.
    return 0;
}

BOOL Wnd::OnNotify(WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

BOOL Wnd::OnCommand(WPARAM, LPARAM)
{
    return FALSE;
}

void Wnd::OnVScroll(UINT, UINT, QWidget*) {}
void Wnd::OnHScroll(UINT, UINT, QWidget*) {}
void Wnd::OnSysColorChange() {}

void Wnd::OnSetFont(CFont* font, BOOL redraw)
{
    // The pointer is stored, not the font, so the font must live as long as the window uses it.
    // WM_GETFONT returns the same pointer.
    m_font = font;
    if (redraw)
        Invalidate();
}

void Wnd::PostNcDestroy() {}

int Wnd::SetDlgCtrlID(int id)
{
    return std::exchange(m_id, id);
}

// Adds the live bits to the stored style. isHidden is used so that a child of a hidden parent
// still reports WS_VISIBLE, unless it was hidden itself.
DWORD Wnd::GetStyle() const
{
    DWORD style = m_style;
    if (!isHidden())
        style |= WS_VISIBLE;
    if (!isEnabled())
        style |= WS_DISABLED;
    if (m_vBar.visible)
        style |= WS_VSCROLL;
    if (m_hBar.visible)
        style |= WS_HSCROLL;
    return style;
}

BOOL Wnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    DWORD before = GetStyle();
    // Removal comes first, so a bit named in both arguments ends up set.
    DWORD after = (before & ~remove) | add;
    if (before == after)
        return FALSE;
    // Stored before the changes below, because those can send messages and a handler that calls
    // GetStyle then must see the new bits. The XOR tests make sure that just the bits that changed
    // touch the widget.
    m_style = after & ~(WS_VISIBLE | WS_DISABLED | WS_VSCROLL | WS_HSCROLL);
    if ((before ^ after) & WS_VISIBLE)
        setVisible((after & WS_VISIBLE) != 0);
    if ((before ^ after) & WS_DISABLED)
        setEnabled(!(after & WS_DISABLED));
    if ((before ^ after) & WS_VSCROLL)
        ShowScrollBar(SB_VERT, (after & WS_VSCROLL) != 0);
    if ((before ^ after) & WS_HSCROLL)
        ShowScrollBar(SB_HORZ, (after & WS_HSCROLL) != 0);
    return TRUE;
}

BOOL Wnd::ModifyStyleEx(DWORD remove, DWORD add, UINT)
{
    DWORD after = (m_exStyle & ~remove) | add;
    if (after == m_exStyle)
        return FALSE;
    m_exStyle = after;
    return TRUE;
}

void Wnd::SetWindowText(const QString& text)
{
    m_text = text;
    if (isWindow())
        setWindowTitle(text);
}

void Wnd::SetFont(CFont* font, BOOL redraw)
{
    // Goes through the message instead of setting the field, so that a window with its own
    // WM_SETFONT handling learns of the new font.
    SendMessage(WM_SETFONT, WPARAM(font), MAKELPARAM(redraw, 0));
}

QWidget* Wnd::GetOwner() const
{
    // A popup keeps its owner in m_owner; a child window has none there and reports to its parent.
    // SendNotify depends on this choice.
    return m_owner ? m_owner.data() : parentWidget();
}

// The bars take their space at the right and bottom, so client and widget coordinates share the
// same origin. The result is cut off at 0: a width of 10 with a bar of 17 gives 0, not -7.
QRect Wnd::ClientQRect() const
{
    int w = width() - (m_vBar.visible ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    int h = height() - (m_hBar.visible ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    return QRect(0, 0, std::max(0, w), std::max(0, h));
}

void Wnd::GetClientRect(RECT* rect) const
{
    if (rect)
        *rect = RectOf(ClientQRect());
}

void Wnd::GetWindowRect(RECT* rect) const
{
    if (!rect)
        return;
    QPoint origin = mapToGlobal(QPoint(0, 0));
    *rect = RectOf(QRect(origin, size()));
}

void Wnd::ClientToScreen(POINT* point) const
{
    if (!point)
        return;
    QPoint g = mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{g.x(), g.y()};
}

void Wnd::ClientToScreen(RECT* rect) const
{
    if (!rect)
        return;
    // The origin's offset serves for both corners, so the rectangle keeps its size.
    QPoint offset = mapToGlobal(QPoint(0, 0));
    OffsetRect(rect, offset.x(), offset.y());
}

void Wnd::ScreenToClient(POINT* point) const
{
    if (!point)
        return;
    QPoint l = mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{l.x(), l.y()};
}

void Wnd::ScreenToClient(RECT* rect) const
{
    if (!rect)
        return;
    QPoint offset = mapToGlobal(QPoint(0, 0));
    OffsetRect(rect, -offset.x(), -offset.y());
}

void Wnd::MoveWindow(int x, int y, int width, int height, BOOL)
{
    setGeometry(x, y, std::max(0, width), std::max(0, height));
}

void Wnd::MoveWindow(const RECT* rect, BOOL repaint)
{
    if (rect)
        MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL Wnd::ShowWindow(int command)
{
    // Taken before the switch, because the return value tells whether the window was shown before
    // the call.
    BOOL wasVisible = !isHidden();
    switch (command)
    {
    case SW_HIDE:
        hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        showMaximized();
        break;
    case SW_RESTORE:
        showNormal();
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        setAttribute(Qt::WA_ShowWithoutActivating);
        show();
        break;
    default:
        show();
        break;
    }
    return wasVisible;
}

BOOL Wnd::EnableWindow(BOOL enable)
{
    BOOL wasDisabled = !isEnabled();
    setEnabled(enable != FALSE);
    return wasDisabled;
}

HWND Wnd::SetFocus()
{
    HWND old = QApplication::focusWidget();
    setFocus(Qt::OtherFocusReason);
    return old;
}

void Wnd::Invalidate(BOOL erase)
{
    InvalidateRect(nullptr, erase);
}

// Both records are needed: m_invalid makes DoPaint send WM_PAINT, and update() makes Qt call
// paintEvent at all. With update() alone the old image would just be copied again. A request to
// erase stays set until the next paint, even if later calls do not ask for it.
void Wnd::InvalidateRect(const RECT* rect, BOOL erase)
{
    QRect r = rect ? QRectOf(*rect).intersected(ClientQRect()) : ClientQRect();
    if (r.isEmpty())
        return;
    m_invalid += r;
    if (erase)
        m_erase = true;
    update(r);
}

void Wnd::InvalidateRgn(const CRgn* region, BOOL erase)
{
    if (!region)
    {
        Invalidate(erase);
        return;
    }
    QRegion r = region->Region().intersected(ClientQRect());
    if (r.isEmpty())
        return;
    m_invalid += r;
    if (erase)
        m_erase = true;
    update(r);
}

// Once nothing is left to paint, the erase request is dropped too; otherwise a later invalidation
// without erase would inherit it.
void Wnd::ValidateRect(const RECT* rect)
{
    if (rect)
        m_invalid -= QRectOf(*rect);
    else
        m_invalid = QRegion();
    if (m_invalid.isEmpty())
        m_erase = false;
}

void Wnd::DoPaint()
{
    // m_painting stops a WM_PAINT handler that calls UpdateWindow from starting a second paint
    // inside the first.
    if (m_painting || m_invalid.isEmpty() || m_surface.isNull())
        return;
    m_painting = true;
    SendMessage(WM_PAINT);
    // A handler that painted nothing still validates, so that painting does not repeat.
    m_invalid = QRegion();
    m_erase = false;
    m_painting = false;
}

// Brings the surface up to date at once. The screen follows with Qt's next paint event, which
// CPaintDC requests when it ends.
void Wnd::UpdateWindow()
{
    DoPaint();
}

BOOL Wnd::RedrawWindow(const RECT* rect, const CRgn* region, UINT flags)
{
    // The flags work in a fixed order: invalidate, validate, then paint. Painting now therefore
    // covers what this same call invalidated, and a given region takes precedence over the
    // rectangle.
    if (flags & RDW_INVALIDATE)
    {
        if (region)
            InvalidateRgn(region, (flags & RDW_ERASE) != 0);
        else
            InvalidateRect(rect, (flags & RDW_ERASE) != 0);
    }
    if (flags & RDW_VALIDATE)
        ValidateRect(rect);
    if (flags & RDW_UPDATENOW)
        UpdateWindow();
    return TRUE;
}

BOOL Wnd::GetUpdateRect(RECT* rect, BOOL) const
{
    if (rect)
        *rect = m_invalid.isEmpty() ? RECT{} : RectOf(m_invalid.boundingRect());
    return !m_invalid.isEmpty();
}

CDC* Wnd::GetDC()
{
    // The caller owns the context and must give it back through ReleaseDC, which deletes it.
    return new CClientDC(this);
}

int Wnd::ReleaseDC(CDC* dc)
{
    if (!dc)
        return 0;
    delete dc;
    return 1;
}

void Wnd::ResizeSurface()
{
    QRect client = ClientQRect();
    if (!m_surface.isNull() && m_surface.size() == client.size())
        return;
    // At least one pixel each way, because a QImage of zero size is null and DoPaint does not
    // paint on a null surface.
    QImage surface(std::max(1, client.width()), std::max(1, client.height()), QImage::Format_RGB32);
    surface.fill(QColor::fromRgb(
        RgbOf(GetSysColor(m_class.hbrBackground > 0 ? m_class.hbrBackground - 1 : COLOR_WINDOW))));
    QSize oldSize = m_surface.isNull() ? QSize(0, 0) : m_surface.size();
    // The old picture is kept at the top left, so growing the window does not lose what was drawn.
    // The painter ends with this block, before the image is assigned to m_surface.
    if (!m_surface.isNull())
    {
        QPainter p(&surface);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, m_surface);
    }
    m_surface = surface;
    // Growing from 100 by 50 to 120 by 50 normally exposes just the new strip of 20 by 50. With
    // CS_HREDRAW in the class a change of width exposes the full 120 by 50. Shrinking without
    // these styles exposes nothing.
    const bool redrawAll = oldSize.isEmpty() ||
                           ((m_class.style & CS_HREDRAW) && oldSize.width() != client.width()) ||
                           ((m_class.style & CS_VREDRAW) && oldSize.height() != client.height());
    QRegion exposed =
        redrawAll ? QRegion(client) : QRegion(client).subtracted(QRegion(QRect(QPoint(0, 0), oldSize)));
    // Areas waiting to be painted that now lie outside the client are forgotten.
    m_invalid = m_invalid.intersected(client);
    if (!exposed.isEmpty())
    {
        m_invalid += exposed;
        m_erase = true;
        update();
    }
}

void Wnd::paintEvent(QPaintEvent* event)
{
    // Handlers draw first and the copy follows, so the screen gets the current picture. If nothing
    // is invalid, for instance after another window uncovered this one, no message is sent and the
    // retained image is simply shown again.
    DoPaint();
    QPainter p(this);
    QRect r = event->rect().intersected(ClientQRect());
    if (!r.isEmpty())
        p.drawImage(r, m_surface, r);
}

void Wnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Bars and surface take their new size before WM_SIZE goes out, so the handler can measure and
    // draw at once. Before CreateEx has finished its setup no message is sent.
    LayoutClient();
    ResizeSurface();
    if (m_created)
    {
        QRect client = ClientQRect();
        SendMessage(WM_SIZE, isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    MAKELPARAM(client.width(), client.height()));
    }
}

bool Wnd::event(QEvent* event)
{
    // Tab has to be caught here, because QWidget::event would use it to move the focus before
    // keyPressEvent saw it. Outside a dialog the window gets the key; inside one it must ask for
    // it through WM_GETDLGCODE.
    if (event->type() == QEvent::KeyPress)
    {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        {
            const bool wants =
                !InDialog(this) || (SendMessage(WM_GETDLGCODE) & (DLGC_WANTTAB | DLGC_WANTALLKEYS));
            if (wants)
            {
                keyPressEvent(key);
                return true;
            }
        }
    }
    return QWidget::event(event);
}

void Wnd::keyPressEvent(QKeyEvent* event)
{
    SetInputState(event->modifiers(), QApplication::mouseButtons());
    IdleDriver::Instance().Restart();
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && InDialog(this))
    {
        // The dialog asks about the key message itself, as the dialog manager does.
        MSG asked{this, WM_KEYDOWN, VirtualKeyOfQtKey(key, event->modifiers()), KeyLParam(*event, false)};
        if (!(SendMessage(WM_GETDLGCODE, asked.wParam, LPARAM(&asked)) & DLGC_WANTALLKEYS))
        {
            // The dialog's default and cancel buttons take these keys.
            event->ignore();
            return;
        }
    }
    event->accept();
    const bool alt = (event->modifiers() & Qt::AltModifier) != 0;
    const UINT vk = VirtualKeyOfQtKey(key, event->modifiers());
    const LPARAM lParam = KeyLParam(*event, false);
    // A key-down handler may delete the window. The character loop checks this pointer before it
    // touches the object again.
    QPointer<Wnd> self(this);
    // A key without a virtual key code skips the key-down message but can still produce characters
    // below.
    if (vk != 0)
    {
        const UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
        if (Filtered(this, down, vk, lParam))
            return; // a consumed key-down gives no characters
        SendMessage(down, vk, lParam);
    }
    // One message goes out for each UTF-16 unit, so a character outside the basic plane arrives as
    // two. Pressing "a" gives WM_KEYDOWN and then WM_CHAR; with Alt held the system variants of
    // both are used.
    const QString characters = CharactersOfKey(*event);
    for (QChar unit : characters)
    {
        if (!self)
            return;
        const UINT message = alt ? WM_SYSCHAR : WM_CHAR;
        // A consumed character drops just that unit; the rest of the text still goes out.
        if (Filtered(this, message, unit.unicode(), lParam))
            continue;
        SendMessage(message, unit.unicode(), lParam);
    }
}

void Wnd::keyReleaseEvent(QKeyEvent* event)
{
    SetInputState(event->modifiers(), QApplication::mouseButtons());
    const int key = event->key();
    // Asked again for the release, with the same rule as for the press, so a dialog key does not
    // reach the window as a lone key-up.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && InDialog(this))
    {
        MSG asked{this, WM_KEYUP, VirtualKeyOfQtKey(key, event->modifiers()), KeyLParam(*event, true)};
        if (!(SendMessage(WM_GETDLGCODE, asked.wParam, LPARAM(&asked)) & DLGC_WANTALLKEYS))
        {
            event->ignore();
            return;
        }
    }
    event->accept();
    const UINT vk = VirtualKeyOfQtKey(key, event->modifiers());
    if (vk == 0)
        return;
    const UINT up = (event->modifiers() & Qt::AltModifier) ? WM_SYSKEYUP : WM_KEYUP;
    const LPARAM lParam = KeyLParam(*event, true);
    if (!Filtered(this, up, vk, lParam))
        SendMessage(up, vk, lParam);
}

void Wnd::DeliverMouse(QMouseEvent* event, bool press)
{
    // A window that captured the mouse gets every mouse message.
    Wnd* target = this;
    QPoint pos = event->pos();
    if (g_capture && g_capture != this)
    {
        target = g_capture.data();
        // The point goes by way of the screen into the capturing window's coordinates, which may
        // be negative or lie beyond its client area.
        pos = target->mapFromGlobal(mapToGlobal(pos));
    }
    SetInputState(event->modifiers(), event->buttons());
    const UINT flags = MouseFlags(event->buttons(), event->modifiers());
    const LPARAM lParam = MAKELPARAM(pos.x(), pos.y());
    // A WM_SETCURSOR handler may delete the target, so the pointer is checked before the mouse
    // message itself follows.
    QPointer<Wnd> guard(target);
    auto setCursor = [&](UINT message)
    {
        g_cursorTarget = target;
        // Cast to QWidget* before it becomes a number: Wnd has more than one base class, and the
        // receiver reads the value back as an HWND without adjusting the address.
        target->SendMessage(WM_SETCURSOR, WPARAM(static_cast<QWidget*>(target)),
                            MAKELPARAM(HTCLIENT, message));
        g_cursorTarget = nullptr;
    };
    if (event->type() == QEvent::MouseMove)
    {
        setCursor(WM_MOUSEMOVE);
        if (guard)
            target->SendMessage(WM_MOUSEMOVE, flags, lParam);
        return;
    }
    // Reached for buttons only: moves have returned above, so moving the mouse does not restart
    // the idle driver.
    IdleDriver::Instance().Restart();
    UINT down = 0, up = 0, dbl = 0;
    switch (event->button())
    {
    case Qt::LeftButton:
        down = WM_LBUTTONDOWN;
        up = WM_LBUTTONUP;
        dbl = WM_LBUTTONDBLCLK;
        break;
    case Qt::RightButton:
        down = WM_RBUTTONDOWN;
        up = WM_RBUTTONUP;
        dbl = WM_RBUTTONDBLCLK;
        break;
    case Qt::MiddleButton:
        down = WM_MBUTTONDOWN;
        up = WM_MBUTTONUP;
        dbl = WM_MBUTTONDBLCLK;
        break;
    default:
        return;
    }
    if (!press)
    {
        target->SendMessage(up, flags, lParam);
        return;
    }
    // A second press of the same button soon enough and near enough is a double click, for
    // classes that ask for them.
    UINT message = down;
    const ULONGLONG now = GetTickCount64();
    // The last press is kept by the target, so presses on two windows do not combine, and the
    // stored message also identifies the button. The metrics give a full width, hence the half: a
    // value of 4 allows 2 pixels to either side.
    if ((target->m_class.style & CS_DBLCLKS) && target->m_lastPressMessage == down &&
        now - target->m_lastPressTime <= GetDoubleClickTime() &&
        std::abs(pos.x() - target->m_lastPressPos.x()) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
        std::abs(pos.y() - target->m_lastPressPos.y()) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2)
    {
        message = dbl;
        // Forgets the pair, so a third quick press is a plain one again: down, double click, down.
        target->m_lastPressMessage = 0;
    }
    else
    {
        target->m_lastPressMessage = down;
        target->m_lastPressTime = now;
        target->m_lastPressPos = pos;
    }
    setCursor(message);
    if (guard)
        target->SendMessage(message, flags, lParam);
}

void Wnd::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    m_lastMouseWasPress = true;
    DeliverMouse(event, true);
}

// Qt's usual order is press, release, double click, release. The release cleared the flag, so the
// event is delivered as a second press and DeliverMouse judges time and distance. A double click
// that directly follows a press, with no release between, is dropped so that the press is not
// counted twice.
void Wnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    // Qt sends the double click in place of the second press; the layer decides itself.
    if (m_lastMouseWasPress)
        return;
    m_lastMouseWasPress = true;
    DeliverMouse(event, true);
}

void Wnd::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    m_lastMouseWasPress = false;
    DeliverMouse(event, false);
}

void Wnd::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    DeliverMouse(event, false);
}

void Wnd::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // No vertical movement, as with a purely horizontal wheel: the event is left to the parent.
    if (delta == 0)
    {
        event->ignore();
        return;
    }
    event->accept();
    SetInputState(event->modifiers(), event->buttons());
    IdleDriver::Instance().Restart();
    const UINT flags = MouseFlags(event->buttons(), event->modifiers());
    // Wheel messages carry the screen point, unlike the other mouse messages here, which use
    // client coordinates.
    const QPoint global = event->globalPosition().toPoint();
    SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(int(flags), delta), MAKELPARAM(global.x(), global.y()));
}

void Wnd::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    QWidget* old = g_lastFocus.data();
    // A window is not named as the one it took the focus from; null is sent instead.
    if (old == this)
        old = nullptr;
    SendMessage(WM_SETFOCUS, WPARAM(old), 0);
}

void Wnd::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    QWidget* now = QApplication::focusWidget();
    if (now == this)
        now = nullptr;
    SendMessage(WM_KILLFOCUS, WPARAM(now), 0);
}

void Wnd::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && m_created)
    {
        SendMessage(WM_ENABLE, isEnabled() ? TRUE : FALSE, 0);
        // DeliverMouse would otherwise go on sending the mouse events of other windows to a
        // disabled one.
        if (!isEnabled() && g_capture == this)
            ReleaseCapture();
    }
}

void Wnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when the user restores a
    // minimized window, and send no WM_SHOWWINDOW.
    if (m_created && !event->spontaneous())
        SendMessage(WM_SHOWWINDOW, TRUE, 0);
}

void Wnd::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_created && !event->spontaneous())
        SendMessage(WM_SHOWWINDOW, FALSE, 0);
}

UINT_PTR Wnd::SetTimer(UINT_PTR id, UINT elapse, void*)
{
    // Timers are registered under this window, which is how KillTimers can end them together on
    // destruction. The third parameter is not used.
    return TimerService::Instance().SetTimer(this, id, elapse);
}

BOOL Wnd::KillTimer(UINT_PTR id)
{
    return TimerService::Instance().KillTimer(this, id);
}

HWND Wnd::SetCapture()
{
    Wnd* old = g_capture.data();
    if (old == this)
        return old;
    // The new owner is recorded before the old one is told, so its handler already sees who has
    // the capture.
    g_capture = this;
    if (old)
    {
        if (QWidget::mouseGrabber() == old)
            old->releaseMouse();
        old->SendMessage(WM_CAPTURECHANGED, 0, LPARAM(static_cast<QWidget*>(this)));
    }
    // Qt can grab the mouse just for a visible widget. Without the grab, DeliverMouse still
    // redirects events that land on other Wnd windows.
    if (isVisible())
        grabMouse();
    return old;
}

// Scroll bars.

void Wnd::LayoutClient()
{
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    const int cy = GetSystemMetrics(SM_CYHSCROLL);
    // The bars lie just outside the client. With bars 17 wide, a 200 by 100 window has a client of
    // 183 by 83, the vertical bar at x 183, the horizontal one at y 83, and the corner piece at
    // the point (183, 83).
    QRect client = ClientQRect();
    if (m_vScroll)
    {
        m_vScroll->setGeometry(client.width(), 0, cx, client.height());
        m_vScroll->setVisible(m_vBar.visible);
    }
    if (m_hScroll)
    {
        m_hScroll->setGeometry(0, client.height(), client.width(), cy);
        m_hScroll->setVisible(m_hBar.visible);
    }
    if (m_vBar.visible && m_hBar.visible)
    {
        if (!m_corner)
        {
            m_corner = new QWidget(this);
            // paintEvent stays within the client, so the corner must fill its own background.
            m_corner->setAutoFillBackground(true);
        }
        m_corner->setGeometry(client.width(), client.height(), cx, cy);
        m_corner->show();
    }
    else if (m_corner)
        m_corner->hide();
}

QScrollBar* Wnd::ScrollBarWidget(int bar) const
{
    // Null until that bar is first shown; callers must test for it. A value other than SB_HORZ
    // selects the vertical bar.
    return bar == SB_HORZ ? m_hScroll : m_vScroll;
}

void Wnd::ShowScrollBar(UINT bar, BOOL show)
{
    if (bar == UINT(SB_BOTH))
    {
        ShowScrollBar(SB_HORZ, show);
        ShowScrollBar(SB_VERT, show);
        return;
    }
    if (bar != UINT(SB_HORZ) && bar != UINT(SB_VERT))
        return;
    ScrollBarState& state = Bar(int(bar));
    // No change means no layout and no message. This also ends the recursion when a WM_SIZE
    // handler asks for the same bar state again.
    if (state.visible == (show != FALSE))
        return;
    QRect before = ClientQRect();
    state.visible = show != FALSE;
    QScrollBar*& widget = bar == UINT(SB_HORZ) ? m_hScroll : m_vScroll;
    // Created on first use and kept when hidden, so the signals are connected once for each bar.
    if (!widget && state.visible)
    {
        const int which = int(bar);
        widget = new QScrollBar(which == SB_HORZ ? Qt::Horizontal : Qt::Vertical, this);
        widget->setFocusPolicy(Qt::NoFocus);
        QObject::connect(widget, &QAbstractSlider::actionTriggered, widget,
                         [this, which](int action) { OnScrollBarAction(which, action); });
        // The end of a drag sends the final position and then SB_ENDSCROLL. The sync that follows
        // puts the thumb where the window's state says, so it jumps back if the handler did not
        // take the new position.
        QObject::connect(widget, &QAbstractSlider::sliderReleased, widget,
                         [this, which]
                         {
                             QScrollBar* w = ScrollBarWidget(which);
                             const UINT message = which == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
                             SendMessage(message, MAKEWPARAM(int(SB_THUMBPOSITION), w->sliderPosition()), 0);
                             SendMessage(message, MAKEWPARAM(int(SB_ENDSCROLL), 0), 0);
                             SyncScrollBar(which);
                         });
    }
    SyncScrollBar(int(bar));
    // State, layout and surface are settled before the message below, since its handler may draw
    // or scroll. It goes out just when the client size really changed.
    LayoutClient();
    ResizeSurface();
    QRect after = ClientQRect();
    if (m_created && after.size() != before.size())
        SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.width(), after.height()));
}

BOOL Wnd::EnableScrollBar(int bar, UINT arrows)
{
    if (bar == SB_BOTH)
    {
        EnableScrollBar(SB_HORZ, arrows);
        EnableScrollBar(SB_VERT, arrows);
        return TRUE;
    }
    if (bar != SB_HORZ && bar != SB_VERT)
        return FALSE;
    // The value is kept as given, but the bar is greyed just for ESB_DISABLE_BOTH. It may be set
    // before the bar exists: ShowScrollBar syncs when it creates one.
    Bar(bar).disabledArrows = arrows;
    SyncScrollBar(bar);
    return TRUE;
}

void Wnd::SyncScrollBar(int bar)
{
    QScrollBar* widget = ScrollBarWidget(bar);
    if (!widget)
        return;
    const ScrollBarState& state = Bar(bar);
    // Changes made by the program must not send signals as if the user had moved the bar.
    QSignalBlocker block(widget);
    widget->setRange(state.min, state.Limit());
    widget->setPageStep(std::max<int>(1, int(state.page)));
    widget->setSingleStep(1);
    // While the user drags, the thumb stays under the mouse; the position is applied by the sync
    // after release.
    if (!widget->isSliderDown())
        widget->setValue(state.pos);
    widget->setEnabled(state.disabledArrows != ESB_DISABLE_BOTH);
}

void Wnd::OnScrollBarAction(int bar, int action)
{
    QScrollBar* widget = ScrollBarWidget(bar);
    if (!widget)
        return;
    UINT code;
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
    default:
        return;
    }
    ScrollBarState& state = Bar(bar);
    const int track = widget->sliderPosition();
    // The full position is kept before the message is sent, because the message word holds 16
    // bits: 70000 would arrive as 4464.
    if (code == SB_THUMBTRACK)
        state.trackPos = track;
    SendMessage(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                MAKEWPARAM(int(code), code == SB_THUMBTRACK ? track : 0), 0);
    // The window moves the position itself (SetScrollPos); the bar shows what it decided.
    if (code != SB_THUMBTRACK)
        widget->setSliderPosition(Bar(bar).pos);
}

BOOL Wnd::SetScrollInfo(int bar, SCROLLINFO* info, BOOL)
{
    if (!info || (bar != SB_HORZ && bar != SB_VERT))
        return FALSE;
    ScrollBarState& state = Bar(bar);
    switch (state.Apply(*info))
    {
    case ScrollBarState::Action::Show:
        // Showing a bar can send WM_SIZE, and its handler may call SetScrollInfo again. The bar
        // already counts as visible by then, so the inner call does not show it a second time.
        ShowScrollBar(UINT(bar), TRUE);
        // A change of the page size alone leaves disabled arrows as they are.
        if (info->fMask != SIF_PAGE)
            state.disabledArrows = ESB_ENABLE_BOTH;
        break;
    case ScrollBarState::Action::Hide:
        ShowScrollBar(UINT(bar), FALSE);
        break;
    case ScrollBarState::Action::Disable:
        ShowScrollBar(UINT(bar), TRUE);
        state.disabledArrows = ESB_DISABLE_BOTH;
        break;
    case ScrollBarState::Action::None:
        break;
    }
    // Comes after the action, so that the bar also receives the arrow state set above.
    SyncScrollBar(bar);
    return TRUE;
}

BOOL Wnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const
{
    if (!info || (bar != SB_HORZ && bar != SB_VERT))
        return FALSE;
    // The mask already in info counts when the mask argument is SIF_ALL and info names some
    // fields; in the other cases the argument replaces it.
    if (mask != SIF_ALL || info->fMask == 0)
        info->fMask = mask;
    Bar(bar).Fill(*info);
    return TRUE;
}

int Wnd::GetScrollPos(int bar) const
{
    return (bar == SB_HORZ || bar == SB_VERT) ? Bar(bar).pos : 0;
}

int Wnd::SetScrollPos(int bar, int pos, BOOL redraw)
{
    if (bar != SB_HORZ && bar != SB_VERT)
        return 0;
    int old = Bar(bar).pos;
    SCROLLINFO info;
    // The mask names the position alone, so the range and page fields left at their defaults are
    // not meant to be applied.
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(bar, &info, redraw);
    return old;
}

void Wnd::SetScrollRange(int bar, int min, int max, BOOL redraw)
{
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = min;
    info.nMax = max;
    SetScrollInfo(bar, &info, redraw);
}

void Wnd::GetScrollRange(int bar, int* min, int* max) const
{
    if (bar != SB_HORZ && bar != SB_VERT)
        return;
    if (min)
        *min = Bar(bar).min;
    if (max)
        *max = Bar(bar).max;
}

int Wnd::GetScrollLimit(int bar) const
{
    return (bar == SB_HORZ || bar == SB_VERT) ? Bar(bar).Limit() : 0;
}

// Moves pixels inside the surface instead of repainting them. In a client of 100 by 100 with dy
// -10, rows 10 to 99 move to 0 to 89, and rows 90 to 99 become invalid and are painted anew.
void Wnd::ScrollWindow(int dx, int dy, const RECT* rect, const RECT* clip)
{
    const QRect client = ClientQRect();
    const QRect area = rect ? QRectOf(*rect).intersected(client) : client;
    const QRect bounds = clip ? QRectOf(*clip).intersected(client) : client;
    if ((dx == 0 && dy == 0) || m_surface.isNull())
        return;
    const QRect moved = area.translated(dx, dy).intersected(bounds);
    if (!moved.isEmpty())
    {
        // A copy is needed because source and target overlap in the same image.
        QImage copy = m_surface.copy(area);
        QPainter p(&m_surface);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setClipRect(moved);
        p.drawImage(area.topLeft() + QPoint(dx, dy), copy);
    }
    // What was waiting to be painted moves along; what the move uncovered is painted anew.
    QRegion pending = m_invalid.intersected(area);
    // Without this shift, pixels that were already out of date would be moved and then stay on the
    // screen.
    m_invalid -= pending;
    m_invalid += pending.translated(dx, dy).intersected(bounds);
    QRegion uncovered = QRegion(area.intersected(bounds)).subtracted(QRegion(moved));
    if (!uncovered.isEmpty())
    {
        m_invalid += uncovered;
        m_erase = true;
    }
    // Child windows move along just when no rectangle is given. The scroll bars, the corner and
    // popups are not part of the scrolled content and keep their place.
    if (!rect)
    {
        for (QObject* child : children())
        {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w == m_hScroll || w == m_vScroll || w == m_corner || w->isWindow())
                continue;
            w->move(w->pos() + QPoint(dx, dy));
        }
    }
    // The moved pixels changed too, so the whole client is copied again; WM_PAINT still covers
    // just the invalid part.
    update(client);
}

// Device contexts of a window.

CPaintDC::CPaintDC(Wnd* window) : CDC(window ? &window->m_surface : nullptr), m_window(window)
{
    if (!window)
        return;
    QRegion region = window->m_invalid.intersected(window->ClientQRect());
    m_rcPaint = region.isEmpty() ? RECT{} : RectOf(region.boundingRect());
    // Drawing outside the update region is cut off, so a handler may redraw everything and still
    // change just what was invalid.
    SetDeviceClip(region);
    const bool erase = window->m_erase;
    // Validated before the erase message, so the region is already taken over when handlers run.
    window->m_invalid = QRegion();
    window->m_erase = false;
    if (erase)
        m_bErase = window->SendMessage(WM_ERASEBKGND, WPARAM(static_cast<CDC*>(this)), 0) ? FALSE : TRUE;
}

CPaintDC::~CPaintDC()
{
    // Asks for a copy to the screen without marking anything invalid, so the paint event that
    // follows sends no new WM_PAINT and painting does not loop.
    if (m_window)
        m_window->update(QRectOf(m_rcPaint));
}

CClientDC::CClientDC(Wnd* window) : CDC(window ? &window->m_surface : nullptr), m_window(window)
{
    if (!window)
        return;
    QPointer<Wnd> guard(window);
    // Drawing outside WM_PAINT goes into the surface as well; the hook requests a screen copy of
    // the rectangle it is given. m_invalid is left alone, so the paint handler is not called to
    // draw over the result.
    SetDrawHook(
        [guard](const QRect& r)
        {
            if (guard)
                guard->update(r);
        });
}

CClientDC::~CClientDC() = default;
