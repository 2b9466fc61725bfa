// CMainFrame_PackDesign: Designer's main window: one design frame (item templates) filling the
// client area, menu 512 with its shortcuts, the status bar, the window placement, the busy
// state, and the close that every listener of the application may refuse.
#pragma once

#include "shared/foundation/EventSink.h"
#include "shared/shell/ShellFrame.h"
#include "shared/window/Commands.h"
#include "shared/window/Wnd.h"

#include <QMainWindow>

#include <vector>

class CDesignFrame;
class CShellApp;
class CMyRecentFileList;
class QShortcut;

/// The main window's title: "Designer", and " - " with the path when one is given.
void DesignerTitle(QWidget* mainWindow, const QString& path);

/// The registered window messages and clipboard formats Designer shares with the main program.
using DesignerRegisteredIds = ShellRegisteredIds;
const DesignerRegisteredIds& DesignerIds();

class CMainFrame_PackDesign : public QMainWindow, public EventSink, public CommandTarget, public MessageTarget
{
public:
    /// `recentFiles` gets every template opened or saved under a name.
    CMainFrame_PackDesign(CShellApp& app, CMyRecentFileList& recentFiles);
    ~CMainFrame_PackDesign() override;

    /// Creates the design frame, the placement (the saved one, or the record taken from the
    /// window), the status bar, then activates the design frame; false when a window could not
    /// be created.
    bool LoadDesignFrame();
    /// Menu 512 and its shortcuts on the window, the design frame active and focused.
    bool ActivateDesignFrame();
    /// Grays the menu bar, the shortcuts and the design frame while busy; refuses the close.
    void SetBusy(bool busy);
    bool IsBusy() const { return m_busy; }

    CDesignFrame* DesignFrame() const { return m_designFrame; }
    const std::vector<ACCEL>& Accelerators() const { return m_accelerators; }
    /// Carries out a command along the routing (the frame, then the design frame).
    bool OnCommand(UINT id);
    CCmdUI UpdateCommand(UINT id);

    bool OnCmdMsg(UINT id, CCmdUI* update) override;
    int OnEvent(EventSource* source, const Event* event) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<CommandTarget*> RoutingChain();
    void NoteRecentFile();

    CShellApp& m_app;
    CMyRecentFileList& m_recentFiles;
    CommandRouter m_router;
    bool m_busy = false;
    CDesignFrame* m_designFrame = nullptr;
    CDesignFrame* m_activeChild = nullptr;
    std::vector<ACCEL> m_accelerators;
    std::vector<QShortcut*> m_shortcuts;
};
