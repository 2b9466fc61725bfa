// CShellMainFrame: the base of the programs' main windows: the frames in a client area they
// share, the command routing from the window through its active frame to the others, the
// active frame's menu bar with its prompts and its shortcuts, the busy state that grays them,
// and the window's messages (a tool bar's command, the rescan of the design catalogues, the
// bitmap messages passed down to every window).
#pragma once

#include "shared/foundation/EventSink.h"
#include "shared/foundation/MenuItem.h"
#include "shared/window/Commands.h"
#include "shared/window/Wnd.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <vector>

class CModeFrame;
class EventSource;
class QGridLayout;
class QMenu;
class QShortcut;

class CShellMainFrame : public QMainWindow, public EventSink, public CommandTarget, public MessageTarget
{
public:
    /// The message a main window posts to itself to rescan the design catalogues.
    static constexpr UINT kRescanDesignsMessage = WM_USER + 3;

    /// The window ("MainFrame") hears the events of `app` as long as it lives.
    explicit CShellMainFrame(EventSource& app);
    ~CShellMainFrame() override;

    /// Carries out the command `id` along the routing: the window, the active frame, then the
    /// other frames of RoutedFrames; false when no one knows it.
    bool OnCommand(UINT id);
    /// The state of command `id` after the update handlers along the routing.
    CCmdUI UpdateCommand(UINT id);
    /// Grays the menu bar, the shortcuts and the frames of RoutedFrames while busy.
    void SetBusy(bool busy);
    bool IsBusy() const { return m_busy; }
    /// The accelerator table of the active frame.
    const std::vector<ACCEL>& CurrentAccelerators() const { return m_accelerators; }

    /// Nothing by default.
    int OnEvent(EventSource* source, const Event* event) override;
    /// A tool bar's command (WM_COMMAND) takes the menu's routing, kRescanDesignsMessage runs
    /// RescanDesigns, a bitmap message goes on to every window below.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// The client area the frames share: each frame added to the grid's one cell fills it and
    /// follows its size.
    QGridLayout* CreateClientArea();
    /// Makes `frame` the active one: the menu bar built from `menu`, each item with its
    /// `prompt`, the shortcuts of `accelerators` (grayed while busy), then the frame activated
    /// (its view takes the focus unless a window of this one has it). The popups' menus, in
    /// order.
    std::vector<QMenu*> ActivateWithMenu(CModeFrame* frame, const std::vector<MenuItem>& menu,
                                         std::vector<ACCEL> accelerators,
                                         const std::function<QString(UINT id)>& prompt);
    CModeFrame* ActiveFrame() const { return m_activeFrame; }

    /// The frames that hear a command after the window and the active frame, in order (the
    /// active one among them is not asked twice), and that the busy state grays.
    virtual std::vector<CModeFrame*> RoutedFrames() const = 0;
    /// Rescans the design catalogues (kRescanDesignsMessage).
    virtual void RescanDesigns() = 0;

private:
    std::vector<CommandTarget*> RoutingChain();

    EventSource& m_app;
    CommandRouter m_router;
    bool m_busy = false;
    CModeFrame* m_activeFrame = nullptr;
    std::vector<ACCEL> m_accelerators;
    std::vector<QShortcut*> m_shortcuts;
};
