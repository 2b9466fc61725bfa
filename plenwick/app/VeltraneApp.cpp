#include "plenwick/app/VeltraneApp.h"

#include "platform/win/RegistryStore.h"
#include "plenwick/app/AppEvents.h"
#include "plenwick/app/MainFrame.h"
#include "plenwick/app/settings/Options.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/SystemFunctions.h"
#include "shared/foundation/UiServices.h"
#include "shared/foundation/WindowState.h"
#include "shared/window/IdleDriver.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <clocale>

namespace
{
CVeltraneApp* g_app = nullptr;

RegistryStore& ProgramProfile()
{
    return RegistryStore::ForApplication(u"Plenwick");
}

// "-x" and "/x" are switches; on Linux an argument that starts with "/" and holds another "/"
// is an absolute path, not a switch.
bool IsSwitch(const QString& argument)
{
    if (argument.size() < 2)
        return false;
    if (argument.startsWith(QLatin1Char('-')))
        return true;
    return argument.startsWith(QLatin1Char('/')) && argument.indexOf(QLatin1Char('/'), 1) < 0;
}

// The database back end is not part of this build: its connect step reports that and answers
// that no connection is open.
bool DatabaseUnavailable()
{
    GetUiServices().MessageBox(QStringLiteral("Database jobs are not available in this version of Plenwick."),
                               ApplicationName(), MB_OK | MB_ICONINFORMATION);
    return false;
}
} // namespace

CVeltraneApp& TheApp()
{
    return *g_app;
}

CVeltraneApp::CVeltraneApp() : m_connect(DatabaseUnavailable)
{
    g_app = this;
}

CVeltraneApp::~CVeltraneApp()
{
    IdleDriver::Instance().SetHandler({});
    if (g_app == this)
        g_app = nullptr;
}

void CVeltraneApp::Step(const QString& name)
{
    m_trace.push_back(name);
}

bool CVeltraneApp::InitInstance(const QStringList& arguments)
{
    Step(QStringLiteral("locale"));
    std::setlocale(LC_COLLATE, "");

    Step(QStringLiteral("screen"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
    {
        const QSize size = screen->availableSize();
        if (size.width() < 800 || size.height() < 600)
        {
            GetUiServices().MessageBox(
                QStringLiteral(
                    "Screen area must be at least 800x600 pixels for this application to run. You can adjust "
                    "this under display properties in Control Panel."),
                ApplicationName(), MB_OK | MB_ICONERROR);
            return false;
        }
    }

    Step(QStringLiteral("command line"));
    QString fileName;
    for (int i = 1; i < arguments.size(); ++i)
        if (!IsSwitch(arguments[i]) && fileName.isEmpty())
            fileName = arguments[i];

    Step(QStringLiteral("application names"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    SetApplicationName(QStringLiteral("Plenwick"));

    Step(QStringLiteral("load settings"));
    GetOptions().Load();
    WindowState windowState;
    windowState.Load(ProgramProfile());

    Step(QStringLiteral("random"));
    InitRandom();

    Step(QStringLiteral("document"));
    const int jobTypes = GetOptions().jobTypes;
    const bool databaseJobs = jobTypes == 0 || jobTypes == 2;
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    // This build has no database back end: the document keeps its jobs in job files whatever
    // the job types are, and the connect step below says so.
    try
    {
        m_document = std::make_unique<CTheDocument>(BackEndJobFile, jobTypes);
    }
    catch (...)
    {
        return false;
    }

    Step(QStringLiteral("main frame"));
    m_mainFrame = new CMainFrame_School(*this, *m_document);
    m_mainFrame->setAttribute(Qt::WA_DeleteOnClose);
    if (windowState.found)
        m_mainFrame->restoreGeometry(windowState.placement);
    if (!m_mainFrame->Create(windowState.lastMode))
    {
        delete m_mainFrame;
        m_mainFrame = nullptr;
        return false;
    }
    QObject::connect(m_mainFrame, &QObject::destroyed, [this] { m_mainFrame = nullptr; });

    if (databaseJobs)
    {
        Step(QStringLiteral("connect"));
        if (!m_connect() && jobTypes == 2)
            return false;
    }

    Step(QStringLiteral("first job"));
    if (!OpenFirstJob(fileName))
        return false;

    Step(QStringLiteral("switches"));
    for (int i = 1; i < arguments.size(); ++i)
    {
        if (!IsSwitch(arguments[i]))
            continue;
        QCoreApplication::processEvents();
        FireEvent(CmdLineParamEvent(arguments[i].mid(1)));
    }

    Step(QStringLiteral("show"));
    IdleDriver::Instance().SetHandler([this](LONG count) { return OnIdle(count) ? TRUE : FALSE; });
    IdleDriver::Instance().Attach();
    m_mainFrame->show();
    return true;
}

bool CVeltraneApp::OpenFirstJob(const QString& fileName)
{
    bool opened = false;
    if (!fileName.isEmpty())
    {
        try
        {
            if (!m_document->OpenFile(fileName, 9))
                return false;
            opened = true;
        }
        catch (...)
        {
            // A job that cannot be opened is reported and ends the program: it never starts
            // on a half-open job.
            ReportCurrentException();
            return false;
        }
    }
    if (!opened && !m_document->NewFile(QString(), 0, PropertyMap(), true))
        return false;
    m_mainFrame->SetMainFrameTitle(m_document->GetFileName());
    return true;
}

int CVeltraneApp::Run()
{
    const int code = QApplication::exec();
    const int exitCode = ExitInstance();
    return code != 0 ? code : exitCode;
}

bool CVeltraneApp::OnIdle(long)
{
    IdleTimeEvent event;
    FireEvent(event);
    IdleDriver::Instance().RearmIdleTimer(250);
    return event.moreIdleTime;
}

int CVeltraneApp::ExitInstance()
{
    Step(QStringLiteral("delete document"));
    delete m_mainFrame;
    m_mainFrame = nullptr;
    m_document.reset();
    Step(QStringLiteral("save settings"));
    GetOptions().Save();
    if (m_lastMode != 0)
    {
        WindowState windowState;
        windowState.Load(ProgramProfile());
        windowState.lastMode = m_lastMode;
        windowState.placement = m_placement;
        windowState.Save(ProgramProfile());
    }
    IdleDriver::Instance().SetHandler({});
    return 0;
}

void CVeltraneApp::FireEvent(const Event& event)
{
    Notify(&event);
}

bool CVeltraneApp::CanExit()
{
    ExitingEvent event;
    FireEvent(event);
    return !event.cancel;
}
