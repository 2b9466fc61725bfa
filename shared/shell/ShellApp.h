// CShellApp: what the application objects of the programs share: the program-wide event source,
// the Qt event loop with its idle processing (IdleTimeEvent, then the 250 ms idle timer re-armed)
// and the exit question (ExitingEvent), and the steps of start-up that every program takes the
// same way: the screen-size check, the show command, the input filter (the splash's press, the
// wheel to the window under the cursor, the program's own keys) and the trace of the steps.
// Each program derives its own start-up and shut-down.
#pragma once

#include "shared/foundation/EventSource.h"
#include "shared/shell/RecentFileList.h"
#include "shared/window/WinDefs.h"
#include "shared/window/Wnd.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CShellMainFrame;
class Event;
class QKeyEvent;
class QWidget;

class CShellApp : public EventSource
{
public:
    /// The recent files are those of the program whose settings are `application` ("Plenwick");
    /// `isReference` tells the entries that name no file.
    explicit CShellApp(std::u16string application = {}, std::function<bool(const QString&)> isReference = {});
    ~CShellApp() override;

    /// Runs the event loop, then ExitInstance; the loop's exit code, or ExitInstance's when the
    /// loop answered 0.
    int Run();
    /// Lets the event loop process what is pending once; TRUE.
    BOOL PumpMessage();
    /// One idle pass: fires IdleTimeEvent and re-arms the 250 ms idle timer; true when a sink
    /// asked for more idle time.
    bool OnIdle(long count);
    /// Shut-down after the event loop; the program's exit code.
    virtual int ExitInstance() = 0;
    /// Every input message before its window: true when it was taken (and goes no further).
    /// Here the wheel: it scrolls the window under the cursor, not the focus window, unless a
    /// window has the mouse captured.
    virtual bool PreTranslateMessage(const MSG& msg);

    /// Delivers `event` to every sink connected to the application.
    void FireEvent(const Event& event);
    /// Fires ExitingEvent; true when no sink refused.
    bool CanExit();

    /// For each switch among the program's arguments (after the program name), in order: the
    /// messages already queued are dispatched, then CmdLineParamEvent fires with the switch
    /// without its "-" or "/".
    void FireCommandLineSwitches(const QStringList& arguments);
    /// "-x" and "/x" are switches; on Linux an argument that starts with "/" and holds another
    /// "/" is an absolute path, not a switch.
    static bool IsSwitch(const QString& argument);

    /// The show command the program was started with (SW_SHOWNORMAL unless a caller asks for
    /// another), and after start-up the one the main window was shown with.
    void SetShowCommand(int command) { m_showCommand = command; }
    int GetShowCommand() const { return m_showCommand; }

    CMyRecentFileList& RecentFiles() { return m_recentFiles; }

    /// The start-up and exit steps taken, in order (for the tests and the debug lines).
    const std::vector<QString>& Trace() const { return m_trace; }
    /// The screen size the start-up check reads (tests; an empty size goes back to the primary
    /// screen's).
    static void SetScreenSizeForTesting(const QSize& size);

protected:
    /// Notes a step of start-up or exit in the trace.
    virtual void Step(const QString& name);
    /// The primary screen's size (its available area when `availableArea`), or the size set for
    /// the tests; an invalid size without a screen.
    static QSize ScreenSize(bool availableArea);
    /// The start-up's screen check: a screen smaller than 800 x 600 is told to the user in a
    /// message box with `caption`, and false ends the start-up. A size not known passes.
    static bool CheckScreenSize(const QSize& size, const QString& caption);
    /// The steps of start-up after the splash: the organization ("Corvane") and the program's
    /// `name` that the settings are kept under, the recent files read, the program's settings
    /// loaded by `loadSettings`, the random numbers seeded.
    void LoadProgramSettings(const QString& name, const std::function<void()>& loadSettings);
    /// The last steps of exit: the program's settings saved by `saveSettings`, the recent files
    /// written back, the input filter and the idle processing taken away.
    void SaveProgramSettings(const std::function<void()>& saveSettings);
    /// The end of the splash at start-up: its loop runs until it closes (3000 ms, a click or a
    /// key); from then long operations gray the main window that `mainWindow` answers, while
    /// there is one, through its busy state.
    void EndSplash(std::function<CShellMainFrame*()> mainWindow);
    /// The busy windows closed and the main window no longer grayed by long operations (exit).
    static void EndBusyState();
    /// The show command start-up shows the main window with: SW_SHOWNORMAL is taken as
    /// SW_RESTORE, and a restore becomes SW_SHOWMAXIMIZED when `savedMaximized` says the
    /// window was maximized when it last closed (it is asked only then).
    void ResolveShowCommand(const std::function<bool()>& savedMaximized);
    /// The last step of start-up: the input filter installed, the idle processing attached to
    /// the event loop and `mainWindow` shown with the show command.
    void ShowMainWindow(QWidget* mainWindow);
    /// The input filter and the idle processing taken away (exit, destruction); again does
    /// nothing.
    void DetachInput();
    /// The key presses the input filter hands to the program before their window (the barcode
    /// reader of the main program): true takes the press. Without one keys pass.
    void SetKeyFilter(std::function<bool(QWidget* receiver, QKeyEvent& event)> filter);

private:
    class InputFilter;

    std::unique_ptr<InputFilter> m_inputFilter;
    CMyRecentFileList m_recentFiles;
    int m_showCommand = SW_SHOWNORMAL;
    std::vector<QString> m_trace;
};
