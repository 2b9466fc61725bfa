/*
 * Joins the frames of a main window to one command routing, one menu bar and one busy state. A
 * command from the menu, a shortcut or a tool bar's WM_COMMAND goes through the router, which asks
 * RoutingChain for its targets. ActivateWithMenu changes the active frame, and with it the second
 * place in that chain.
 */
#include "shared/shell/ShellMainFrame.h"

#include "shared/foundation/EventSource.h"
#include "shared/shell/ShellFrame.h"
#include "shared/window/ModeFrame.h"

#include <QGridLayout>
#include <QMenuBar>

// The router gets a function, not a fixed list, so a change of the active frame needs no new
// router.
CShellMainFrame::CShellMainFrame(EventSource& app) : m_app(app), m_router([this] { return RoutingChain(); })
{
    setObjectName(QStringLiteral("MainFrame"));
    app.Connect(this);
}

CShellMainFrame::~CShellMainFrame()
{
    m_app.Disconnect(this);
}

bool CShellMainFrame::OnCommand(UINT id)
{
    return m_router.Execute(id);
}

CCmdUI CShellMainFrame::UpdateCommand(UINT id)
{
    return m_router.Update(id);
}

std::vector<CommandTarget*> CShellMainFrame::RoutingChain()
{
    std::vector<CommandTarget*> chain{this};
    if (m_activeFrame)
        chain.push_back(m_activeFrame);
    // With active frame B among A, B, C the chain is window, B, A, C; frames not created yet may
    // be null.
    for (CModeFrame* frame : RoutedFrames())
        if (frame && frame != m_activeFrame)
            chain.push_back(frame);
    return chain;
}

void CShellMainFrame::SetBusy(bool busy)
{
    // The state is a flag, not a count: after two calls with true, one with false ends it.
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The window's close is refused while busy (the programs' closeEvent).
    EnableMenuBar(menuBar(), m_shortcuts, !busy);
    for (CModeFrame* frame : RoutedFrames())
        if (frame)
            frame->setEnabled(!busy);
}

QGridLayout* CShellMainFrame::CreateClientArea()
{
    auto* client = new QWidget(this);
    setCentralWidget(client);
    auto* layout = new QGridLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

std::vector<QMenu*> CShellMainFrame::ActivateWithMenu(CModeFrame* frame, const std::vector<MenuItem>& menu,
                                                      std::vector<ACCEL> accelerators,
                                                      const std::function<QString(UINT id)>& prompt)
{
    std::vector<QMenu*> menus = BuildMenuBar(menuBar(), menu, m_router, prompt);
    m_accelerators = std::move(accelerators);
    ReplaceShortcuts(this, m_shortcuts, m_accelerators, m_router, !m_busy);
    // Set before the activation, so that a command raised while the frame becomes active already
    // finds it in the routing.
    m_activeFrame = frame;
    ActivateFrame(this, frame);
    return menus;
}

int CShellMainFrame::OnEvent(EventSource*, const Event*)
{
    return 0;
}

LRESULT CShellMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
    {
        // WM_COMMAND carries the command id in the low word; the high word holds a notification
        // code.
        OnCommand(LOWORD(wParam));
        return 0;
    }
    if (message == kRescanDesignsMessage)
    {
        RescanDesigns();
        return 0;
    }
    ForwardBitmapMessage(this, message, wParam, lParam);
    return 0;
}
