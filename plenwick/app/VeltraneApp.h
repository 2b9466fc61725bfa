// CVeltraneApp: the application object of Plenwick. It starts the program in a fixed order,
// runs the Qt event loop with idle processing, looks at every input message before its window
// (the splash, barcode keys, the wheel), shuts down in a fixed order, and is the program-wide
// event source (idle time, exit question, command-line switches).
#pragma once

#include "shared/shell/RecentFileList.h"
#include "shared/shell/ShellApp.h"
#include "shared/window/Wnd.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class BarcodeKeyFilter;
class CMainFrame_School;
class CTheDocument;
class Event;

class CVeltraneApp : public CShellApp
{
public:
    CVeltraneApp();
    ~CVeltraneApp() override;

    /// Start-up with the program's arguments (the program name first); false ends the program
    /// without a main window.
    bool InitInstance(const QStringList& arguments);
    /// Every input message before its window: true when it was taken (and goes no further).
    bool PreTranslateMessage(const MSG& msg);
    /// The barcode decoder's key-down and character handlers; true when they take the key.
    bool OnBarcodeKeyDown(UINT vk);
    bool OnBarcodeChar(UINT ch, LPARAM lParam);
    /// Shut-down: the document deleted, the database connection closed, the settings saved.
    int ExitInstance() override;

    CTheDocument* GetDocument() const { return m_document.get(); }
    CMainFrame_School* GetMainFrame() const { return m_mainFrame; }
    CMyRecentFileList& RecentFiles() { return m_recentFiles; }
    /// The main window closes: its mode and placement, written by the save list at exit.
    void SetWindowState(int mode, const QByteArray& placement);
    /// The show command the program was started with (SW_SHOWNORMAL unless a caller asks for
    /// another), and the one the main window was shown with.
    void SetShowCommand(int command) { m_showCommand = command; }
    int GetShowCommand() const { return m_showCommand; }

    /// The start-up and exit steps taken, in order (for the tests and the debug lines).
    const std::vector<QString>& Trace() const { return m_trace; }

    /// The screen size the start-up check reads (tests; an empty size goes back to the primary
    /// screen's available size).
    static void SetScreenSizeForTesting(const QSize& size);

    static QString DialogFontName() { return QStringLiteral("MS Shell Dlg 2"); }

private:
    class InputFilter;

    void Step(const QString& name);
    bool OpenFirstJob(const QString& fileName);

    std::unique_ptr<CTheDocument> m_document;
    CMainFrame_School* m_mainFrame = nullptr;
    std::unique_ptr<InputFilter> m_inputFilter;
    std::unique_ptr<BarcodeKeyFilter> m_barcode;
    CMyRecentFileList m_recentFiles;
    int m_showCommand = SW_SHOWNORMAL;
    std::vector<QString> m_trace;
};

/// The one application object.
CVeltraneApp& TheApp();
