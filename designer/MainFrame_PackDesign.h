// CMainFrame_PackDesign: Designer's main window: one design frame (item templates) filling the
// client area, menu 512 with its shortcuts, the status bar, the window placement, the busy
// state, and the close that every listener of the application may refuse.
#pragma once

#include "shared/shell/ShellFrame.h"
#include "shared/shell/ShellMainFrame.h"

class CDesignFrame;
class CShellApp;
class CMyRecentFileList;

/// The main window's title: "Designer", and " - " with the path when one is given.
void DesignerTitle(QWidget* mainWindow, const QString& path);

/// The registered window messages and clipboard formats Designer shares with the main program.
using DesignerRegisteredIds = ShellRegisteredIds;
const DesignerRegisteredIds& DesignerIds();

class CMainFrame_PackDesign : public CShellMainFrame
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

    CDesignFrame* DesignFrame() const { return m_designFrame; }

    bool OnCmdMsg(UINT id, CCmdUI* update) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    std::vector<CModeFrame*> RoutedFrames() const override;
    void RescanDesigns() override;

private:
    void NoteRecentFile();

    CShellApp& m_app;
    CMyRecentFileList& m_recentFiles;
    CDesignFrame* m_designFrame = nullptr;
};
