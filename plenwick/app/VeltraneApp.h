// CVeltraneApp: the application object of Plenwick. It starts the program in a fixed order,
// shuts down in a fixed order and reads barcode keys before their window; the shell gives it the
// Qt event loop with idle processing, the rest of the message filter (the splash, the wheel) and
// the program-wide event source (idle time, exit question, command-line switches).
#pragma once

#include "shared/shell/ShellApp.h"

#include <QString>
#include <QStringList>

#include <memory>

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
    /// Every input message before its window: the barcode keys, then the shell's (the wheel);
    /// true when it was taken (and goes no further).
    bool PreTranslateMessage(const MSG& msg) override;
    /// The barcode decoder's key-down and character handlers; true when they take the key.
    bool OnBarcodeKeyDown(UINT vk);
    bool OnBarcodeChar(UINT ch, LPARAM lParam);
    /// Shut-down: the document deleted, the database connection closed, the settings saved.
    int ExitInstance() override;

    CTheDocument* GetDocument() const { return m_document.get(); }
    CMainFrame_School* GetMainFrame() const { return m_mainFrame; }
    /// The main window closes: its mode and placement, written by the save list at exit.
    void SetWindowState(int mode, const QByteArray& placement);
    static QString DialogFontName() { return QStringLiteral("MS Shell Dlg 2"); }

private:
    bool OpenFirstJob(const QString& fileName);

    std::unique_ptr<CTheDocument> m_document;
    CMainFrame_School* m_mainFrame = nullptr;
    std::unique_ptr<BarcodeKeyFilter> m_barcode;
};

/// The one application object.
CVeltraneApp& TheApp();
