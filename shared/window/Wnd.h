// Wnd: the window of the program's own controls, a QWidget whose Qt events arrive as the
// window system's messages and handlers, in its order: key-down before the characters of the
// key, press, release and double click (when the class has CS_DBLCLKS), the wheel with its
// delta, focus with the other window. A Wnd keeps a retained surface: OnPaint draws the
// invalid region into it, GetDC draws into it outside painting, and the paint event shows it.
#pragma once

#include "shared/window/DC.h"
#include "shared/window/ScrollBarState.h"
#include "shared/window/WinDefs.h"
#include "shared/window/WndClass.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollBar;

/// A message as the message filter sees it.
struct MSG
{
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

/// Anything that answers messages: every Wnd, and dialogs or frames that take notifications.
class MessageTarget
{
public:
    virtual ~MessageTarget();
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

/// Sends `message` to `window` when it answers messages; 0 otherwise.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
/// Queues `message` for `window` (delivered by the event loop); FALSE for a null window.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
/// The message id of a registered name: the same id for the same name, from 0xC000 on.
UINT RegisterWindowMessage(const QString& name);
/// The filter that sees every key-down and character message before its window: true consumes
/// it (a consumed key-down gives no characters). Returns the previous filter.
using MessageFilter = std::function<bool(const MSG&)>;
MessageFilter SetMessageFilter(MessageFilter filter);
/// The window with the keyboard focus, and the one that has captured the mouse.
HWND GetFocus();
HWND GetCapture();
BOOL ReleaseCapture();
/// Sets the cursor of the window handling the current mouse message (or the capture window);
/// returns the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
/// The control of `dialog` with the id: a layer window with that id, or a widget whose object
/// name ends in the id's digits ("edit3469").
QWidget* GetDlgItem(QWidget* dialog, int id);
/// The id of a layer window, or the trailing digits of a widget's object name; 0 when none.
int GetDlgCtrlID(const QWidget* window);

class Wnd : public QWidget, public MessageTarget
{
public:
    explicit Wnd(QWidget* parent = nullptr);
    ~Wnd() override;

    // Creation.
    /// Creates the window of `className` (a registered class: its style, cursor and background;
    /// empty for none) as child of `parent` (WS_CHILD) or as a top-level or popup window.
    BOOL CreateEx(DWORD exStyle, const QString& className, const QString& text, DWORD style, const RECT& rect,
                  QWidget* parent, UINT id);
    BOOL Create(const QString& className, const QString& text, DWORD style, const RECT& rect, QWidget* parent,
                UINT id);
    /// Takes the place of the dialog's control `id` (its geometry, id and layout slot); the
    /// placeholder is removed.
    BOOL SubclassDlgItem(UINT id, QWidget* parent);
    BOOL DestroyWindow();
    /// True between creation and destruction.
    bool IsWindow() const { return m_created; }
    HWND GetSafeHwnd() { return m_created ? this : nullptr; }

    // Messages.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    /// Sends WM_NOTIFY to the owner with `header` (its window and id are filled in); the
    /// owner's answer, 0 without owner.
    LRESULT SendNotify(NMHDR* header);
    /// The same with a bare NMHDR of `code`.
    LRESULT SendNotify(UINT code);

    // Handlers, with their defaults.
    virtual int OnCreate();
    virtual void OnDestroy();
    virtual void OnPaint();
    /// Fills the update region with the class background; TRUE.
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT vk, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnSysKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void OnSysKeyUp(UINT vk, UINT repeat, UINT flags);
    virtual void OnSysChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnLButtonDown(UINT flags, POINT point);
    virtual void OnLButtonUp(UINT flags, POINT point);
    virtual void OnLButtonDblClk(UINT flags, POINT point);
    virtual void OnRButtonDown(UINT flags, POINT point);
    virtual void OnRButtonUp(UINT flags, POINT point);
    virtual void OnRButtonDblClk(UINT flags, POINT point);
    virtual void OnMButtonDown(UINT flags, POINT point);
    virtual void OnMButtonUp(UINT flags, POINT point);
    virtual void OnMouseMove(UINT flags, POINT point);
    /// `point` in screen coordinates; TRUE when handled (the default passes the wheel to the
    /// parent window and answers what it did).
    virtual BOOL OnMouseWheel(UINT flags, short delta, POINT point);
    virtual void OnSetFocus(HWND oldWindow);
    virtual void OnKillFocus(HWND newWindow);
    virtual void OnEnable(BOOL enable);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnCaptureChanged(HWND newCapture);
    /// The default sets the class cursor in the client area; FALSE.
    virtual BOOL OnSetCursor(HWND window, UINT hitTest, UINT message);
    virtual UINT OnGetDlgCode();
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    /// `bar` is null for the window's own scroll bars.
    virtual void OnVScroll(UINT code, UINT pos, QWidget* bar);
    virtual void OnHScroll(UINT code, UINT pos, QWidget* bar);
    virtual void OnSysColorChange();
    /// WM_SETFONT; the default keeps the font (not owned) and redraws when asked.
    virtual void OnSetFont(CFont* font, BOOL redraw);
    virtual void PostNcDestroy();

    // Ids, styles, class and text.
    int GetDlgCtrlID() const { return m_id; }
    int SetDlgCtrlID(int id);
    DWORD GetStyle() const;
    DWORD GetExStyle() const { return m_exStyle; }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    const QString& GetClassName() const { return m_class.lpszClassName; }
    const WNDCLASS& GetClass() const { return m_class; }
    void SetWindowText(const QString& text);
    QString GetWindowText() const { return m_text; }
    CFont* GetFont() const { return m_font; }
    void SetFont(CFont* font, BOOL redraw = TRUE);

    // Relations and geometry.
    QWidget* GetParent() const { return parentWidget(); }
    /// The window notifications go to: the owner given, else the parent.
    QWidget* GetOwner() const;
    void SetOwner(QWidget* owner) { m_owner = owner; }
    void GetClientRect(RECT* rect) const;
    void GetWindowRect(RECT* rect) const;
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT* rect, BOOL repaint = TRUE);
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const { return isVisible(); }
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const { return isEnabled(); }
    /// Gives the focus to this window; returns the window that had it.
    HWND SetFocus();

    // Painting.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void InvalidateRgn(const CRgn* region, BOOL erase = TRUE);
    void ValidateRect(const RECT* rect);
    /// Paints the invalid region now (OnPaint into the surface), if there is one.
    void UpdateWindow();
    BOOL RedrawWindow(const RECT* rect = nullptr, const CRgn* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    /// The bounds of the invalid region; FALSE when nothing is invalid.
    BOOL GetUpdateRect(RECT* rect, BOOL erase = FALSE) const;
    /// A device context over the retained surface outside painting; give it back with ReleaseDC.
    CDC* GetDC();
    int ReleaseDC(CDC* dc);
    /// The retained surface (the client area as last drawn) and what is still to be painted.
    const QImage& Surface() const { return m_surface; }
    QRegion InvalidRegion() const { return m_invalid; }

    // Timers: WM_TIMER with the id, through the timer service.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* unused = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Mouse capture: mouse messages come here until ReleaseCapture; the window losing the
    // capture gets OnCaptureChanged.
    HWND SetCapture();

    // Scroll bars.
    BOOL SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL) const;
    int GetScrollPos(int bar) const;
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    void SetScrollRange(int bar, int min, int max, BOOL redraw = TRUE);
    void GetScrollRange(int bar, int* min, int* max) const;
    int GetScrollLimit(int bar) const;
    /// Shows or hides SB_HORZ, SB_VERT or SB_BOTH, setting or clearing WS_HSCROLL / WS_VSCROLL.
    void ShowScrollBar(UINT bar, BOOL show = TRUE);
    BOOL EnableScrollBar(int bar, UINT arrows = ESB_ENABLE_BOTH);
    /// The Qt scroll bar that shows SB_HORZ or SB_VERT (for tests).
    QScrollBar* ScrollBarWidget(int bar) const;
    /// Moves the surface's pixels by (dx, dy) inside `rect` (the client area when null) and
    /// invalidates what was uncovered; child windows move along when `rect` is null.
    void ScrollWindow(int dx, int dy, const RECT* rect = nullptr, const RECT* clip = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class CPaintDC;
    friend class CClientDC;
    friend HCURSOR SetCursor(HCURSOR cursor);
    friend BOOL ReleaseCapture();

    void DeliverMouse(QMouseEvent* event, bool press);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void DoPaint();
    void LayoutClient();
    void ResizeSurface();
    QRect ClientQRect() const;
    ScrollBarState& Bar(int bar) { return bar == SB_HORZ ? m_hBar : m_vBar; }
    const ScrollBarState& Bar(int bar) const { return bar == SB_HORZ ? m_hBar : m_vBar; }
    void SyncScrollBar(int bar);
    void OnScrollBarAction(int bar, int action);

    bool m_created = false;
    int m_id = 0;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    WNDCLASS m_class;
    QString m_text;
    CFont* m_font = nullptr;
    QPointer<QWidget> m_owner;
    QImage m_surface;
    QRegion m_invalid;
    bool m_erase = false;
    bool m_painting = false;
    ScrollBarState m_hBar;
    ScrollBarState m_vBar;
    QScrollBar* m_hScroll = nullptr;
    QScrollBar* m_vScroll = nullptr;
    QWidget* m_corner = nullptr;
    HCURSOR m_cursor = nullptr;
    // Double-click detection of the class style CS_DBLCLKS.
    UINT m_lastPressMessage = 0;
    ULONGLONG m_lastPressTime = 0;
    QPoint m_lastPressPos;
    bool m_lastMouseWasPress = false;
};
