// CVeltraneApp: the application object of Plenwick. It starts the program in a fixed order,
// runs the Qt event loop with idle processing, shuts down in a fixed order, and is the
// program-wide event source (idle time, exit question, command-line switches).
#pragma once

#include "shared/foundation/EventSource.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CMainFrame_School;
class CTheDocument;
class QApplication;
class Event;

class CVeltraneApp : public EventSource
{
public:
    CVeltraneApp();
    ~CVeltraneApp() override;

    /// Start-up with the program's arguments (the program name first); false ends the program
    /// without a main window. `app` is the Qt application the caller made.
    bool InitInstance(const QStringList& arguments);
    /// Runs the event loop, then ExitInstance; the exit code.
    int Run();
    /// One idle pass: fires IdleTimeEvent and re-arms the 250 ms idle timer; true when a sink
    /// asked for more idle time.
    bool OnIdle(long count);
    /// Shut-down: the document deleted, the settings saved.
    int ExitInstance();

    /// Delivers `event` to every sink connected to the application.
    void FireEvent(const Event& event);
    /// Fires ExitingEvent; true when no sink refused.
    bool CanExit();

    CTheDocument* GetDocument() const { return m_document.get(); }
    CMainFrame_School* GetMainFrame() const { return m_mainFrame; }
    /// The mode the main window had when it closed, saved at exit.
    void SetWindowState(int mode, const QByteArray& placement)
    {
        m_lastMode = mode;
        m_placement = placement;
    }

    /// The start-up and exit steps taken, in order (for the tests and the debug lines).
    const std::vector<QString>& Trace() const { return m_trace; }
    /// Replaces the database connect step (tests); it answers whether a connection is open.
    void SetConnectStep(std::function<bool()> connect) { m_connect = std::move(connect); }

    static QString DialogFontName() { return QStringLiteral("MS Shell Dlg 2"); }

private:
    void Step(const QString& name);
    bool OpenFirstJob(const QString& fileName);

    std::unique_ptr<CTheDocument> m_document;
    CMainFrame_School* m_mainFrame = nullptr;
    std::function<bool()> m_connect;
    int m_lastMode = 0;
    QByteArray m_placement;
    std::vector<QString> m_trace;
};

/// The one application object.
CVeltraneApp& TheApp();
