// CVeltraneApp: Designer's application object: start-up in its fixed order (no job, no document,
// no database), the message filter (the splash, the wheel), exit with the save list, and the
// program-wide event source (idle time, exit question, command-line switches).
#pragma once

#include "shared/shell/RecentFileList.h"
#include "shared/shell/ShellApp.h"
#include "shared/window/Wnd.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CMainFrame_PackDesign;

class CVeltraneApp : public CShellApp
{
public:
    CVeltraneApp();
    ~CVeltraneApp() override;

    /// Start-up with the program's arguments (the program name first); false ends the program
    /// without a main window and without saving settings.
    bool InitInstance(const QStringList& arguments);
    /// Every input message before its window: true when it was taken.
    bool PreTranslateMessage(const MSG& msg);
    /// The save list, then the recent files written back; the exit code.
    int ExitInstance() override;

    CMainFrame_PackDesign* GetMainFrame() const { return m_mainFrame; }
    CMyRecentFileList& RecentFiles() { return m_recentFiles; }
    /// The show command the program was started with (SW_SHOWNORMAL unless a caller asks for
    /// another), and after start-up the one the main window was shown with.
    void SetShowCommand(int command) { m_showCommand = command; }
    int GetShowCommand() const { return m_showCommand; }

    /// The start-up and exit steps taken, in order (tests and debug lines).
    const std::vector<QString>& Trace() const { return m_trace; }
    /// The screen size the start-up check reads (tests; an empty size: the primary screen's).
    static void SetScreenSizeForTesting(const QSize& size);

private:
    class InputFilter;

    void Step(const QString& name);

    CMainFrame_PackDesign* m_mainFrame = nullptr;
    std::unique_ptr<InputFilter> m_inputFilter;
    CMyRecentFileList m_recentFiles;
    int m_showCommand = SW_SHOWNORMAL;
    bool m_started = false;
    std::vector<QString> m_trace;
};

/// The one application object.
CVeltraneApp& TheApp();

/// What makes the shared design editor Designer's: the Angle edit on the tools bar, the hole
/// dialog with Pose and View and without the image-background option, the template chooser of
/// the stand-alone designer. Start-up calls it; tests may too.
void InstallDesignerEditor();
