// COwnerCtl: the base of the small owner-drawn controls. It draws nothing and handles no input
// itself: paint requests and mouse and keyboard events go to an owner (COwnerCtlOwner) or, when
// there is none, to the control's own virtual operations, which a subclass overrides. It offers
// three ways of redrawing and tells its parent about button presses and releases.
#pragma once

#include "shared/foundation/Events.h"
#include "shared/window/Wnd.h"

class COwnerCtl;

/// The callbacks of an owner-drawn control. Every default hands the event back to the control's
/// own operation of the same name, so an owner overrides only what it wants. Focus changes and
/// timers never reach the owner.
class COwnerCtlOwner
{
public:
    virtual void OnCtlPaint(COwnerCtl* ctl, CDC* dc, const RECT& client, const RECT& clip);
    virtual void OnCtlLButtonDown(COwnerCtl* ctl, UINT flags, POINT point);
    virtual void OnCtlLButtonUp(COwnerCtl* ctl, UINT flags, POINT point);
    virtual void OnCtlLButtonDblClk(COwnerCtl* ctl, UINT flags, POINT point);
    virtual void OnCtlRButtonDown(COwnerCtl* ctl, UINT flags, POINT point);
    virtual void OnCtlRButtonUp(COwnerCtl* ctl, UINT flags, POINT point);
    virtual void OnCtlRButtonDblClk(COwnerCtl* ctl, UINT flags, POINT point);
    virtual void OnCtlMouseMove(COwnerCtl* ctl, UINT flags, POINT point);
    /// `point` as delivered with the wheel message (screen coordinates).
    virtual void OnCtlMouseWheel(COwnerCtl* ctl, UINT flags, short delta, POINT point);
    virtual void OnCtlKeyDown(COwnerCtl* ctl, UINT vk, UINT repeat, UINT flags);
    virtual void OnCtlKeyUp(COwnerCtl* ctl, UINT vk, UINT repeat, UINT flags);
    virtual void OnCtlChar(COwnerCtl* ctl, UINT ch, UINT repeat, UINT flags);

    virtual ~COwnerCtlOwner() = default;
};

class COwnerCtl : public Wnd, public EventSink
{
public:
    /// Connects the control to the application's event source (OwnerCtlEventSource).
    explicit COwnerCtl(COwnerCtlOwner* owner = nullptr);
    ~COwnerCtl() override;

    /// Registers the class "jvxOwnerCtl" unless it exists; whether it exists afterwards.
    static BOOL RegisterWindowClass();
    /// Registers "jvxButtonListCtl" as a copy of the grid's class "hqeGridCtl" with the arrow
    /// cursor and the button-face background; FALSE when the grid's class is not registered.
    static BOOL RegisterButtonListClass();

    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);
    /// Takes the place of the dialog's "jvxOwnerCtl" item; then OnInitControl.
    BOOL SubclassDlgItem(UINT id, QWidget* parent);

    COwnerCtlOwner* Owner() const { return m_owner; }

    // Redrawing.
    /// Invalidates the whole client area without erasing.
    virtual void Redraw();
    /// Paints the whole control at once, outside painting.
    virtual void RedrawNow();
    /// Arms (or re-arms) the delayed redraw: the client area is invalidated `elapse` ms after
    /// the last call, unless a paint comes first. Returns the timer id.
    virtual UINT_PTR RedrawDelayed(UINT elapse);
    bool IsRedrawPending() const { return m_redrawTimer != 0; }

    // The control's own operations (used when there is no owner, and by the owner's defaults).
    virtual void OnCtlPaint(CDC* dc, const RECT& client, const RECT& clip);
    virtual void OnCtlLButtonDown(UINT flags, POINT point);
    virtual void OnCtlLButtonUp(UINT flags, POINT point);
    virtual void OnCtlLButtonDblClk(UINT flags, POINT point);
    virtual void OnCtlRButtonDown(UINT flags, POINT point);
    virtual void OnCtlRButtonUp(UINT flags, POINT point);
    virtual void OnCtlRButtonDblClk(UINT flags, POINT point);
    virtual void OnCtlMouseMove(UINT flags, POINT point);
    virtual void OnCtlMouseWheel(UINT flags, short delta, POINT point);
    virtual void OnCtlKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void OnCtlKeyUp(UINT vk, UINT repeat, UINT flags);
    virtual void OnCtlChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnCtlSetFocus(HWND oldWindow);
    virtual void OnCtlKillFocus(HWND newWindow);
    /// Any timer but the delayed redraw; the default passes it to the window's default handling.
    virtual void OnCtlTimer(UINT_PTR id);
    virtual void OnInitControl();

    int OnEvent(EventSource* source, const Event* event) override;

    /// The id of the delayed-redraw timer (subclasses use small ids of their own).
    static constexpr UINT_PTR RedrawTimerId = 0x7FFF0001;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnRButtonDown(UINT flags, POINT point) override;
    void OnRButtonUp(UINT flags, POINT point) override;
    void OnRButtonDblClk(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(HWND oldWindow) override;
    void OnKillFocus(HWND newWindow) override;
    void OnTimer(UINT_PTR id) override;
    void OnEnable(BOOL enable) override;
    UINT OnGetDlgCode() override;

    /// Calls the owner's OnCtlPaint, or the control's own; exceptions are swallowed.
    void PaintThroughOwner(CDC* dc, const RECT& client, const RECT& clip);

private:
    void NotifyParent(UINT code);

    COwnerCtlOwner* const m_owner;
    UINT_PTR m_redrawTimer = 0;
};
