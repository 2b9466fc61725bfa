#include "plenwick/app/VeltraneApp.h"

#include "plenwick/app/AppLogInternal.h"

#include "plenwick/app/AppEvents.h"
#include "plenwick/app/MainFrame.h"
#include "plenwick/app/ModuleSettings.h"
#include "plenwick/app/WindowClasses.h"
#include "plenwick/app/barcode/BarcodeKeyFilter.h"
#include "plenwick/app/dialogs/OptionsDlg.h"
#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/details/pages/DetailsFieldsDlg.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/ExportEngine.h"
#include "plenwick/exchange/ExportValues.h"
#include "plenwick/exchange/dialogs/SchoolWizard.h"
#include "plenwick/imaging/dialogs/ColorManagementDlg.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/BusyIndicator.h"
#include "shared/design/Designs.h"
#include "shared/design/canvas/ImageCompositeCtrl.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/SystemFunctions.h"
#include "shared/foundation/UiServices.h"
#include "shared/shell/SplashWnd.h"
#include "shared/window/IdleDriver.h"
#include "shared/window/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWheelEvent>

#include <clocale>

namespace
{
CVeltraneApp* g_app = nullptr;
QSize g_screenSizeForTesting;

// The primary screen's available size.
QSize ScreenSize()
{
    if (!g_screenSizeForTesting.isEmpty())
        return g_screenSizeForTesting;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableSize() : QSize();
}

LPARAM PointLParam(const QPoint& p)
{
    return LPARAM((DWORD(WORD(short(p.y()))) << 16) | DWORD(WORD(short(p.x()))));
}

QPoint PointOfLParam(LPARAM l)
{
    return QPoint(short(WORD(DWORD(l) & 0xFFFF)), short(WORD((DWORD(l) >> 16) & 0xFFFF)));
}
} // namespace

// Every input event of the application passes here before its window: key presses as the
// key-down and its characters, wheels with the cursor's screen point.
class CVeltraneApp::InputFilter : public QObject
{
public:
    explicit InputFilter(CVeltraneApp& app) : m_app(app) {}

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (m_resending || !receiver->isWidgetType())
            return false;
        // The splash window takes the press that closes it first.
        if (CSplashWnd::FilterAppEvent(receiver, event))
            return true;
        auto* widget = static_cast<QWidget*>(receiver);
        switch (event->type())
        {
        case QEvent::KeyPress:
            return OnKey(widget, *static_cast<QKeyEvent*>(event));
        case QEvent::Wheel:
            return OnWheel(widget, *static_cast<QWheelEvent*>(event));
        default:
            return false;
        }
    }

    /// Sends a copy of an event that the filter passes on itself.
    void Resend(QWidget* target, QEvent* event)
    {
        m_resending = true;
        QApplication::sendEvent(target, event);
        m_resending = false;
    }

private:
    bool OnKey(QWidget* widget, QKeyEvent& event)
    {
        // The barcode decoder sees the key-down and its characters; a press it takes types
        // nothing.
        return m_app.m_barcode->FilterKeyPress(widget, &event);
    }

    bool OnWheel(QWidget* widget, QWheelEvent& event)
    {
        const MSG msg{widget, WM_MOUSEWHEEL, WPARAM(DWORD(WORD(short(event.angleDelta().y()))) << 16),
                      PointLParam(event.globalPosition().toPoint())};
        return m_app.PreTranslateMessage(msg);
    }

    CVeltraneApp& m_app;
    bool m_resending = false;
};

CVeltraneApp& TheApp()
{
    return *g_app;
}

CVeltraneApp::CVeltraneApp()
    : m_inputFilter(std::make_unique<InputFilter>(*this)),
      m_barcode(std::make_unique<BarcodeKeyFilter>([this](const Event& event) { FireEvent(event); })),
      m_recentFiles(u"Plenwick", IsDatabaseJobPath)
{
    g_app = this;
}

CVeltraneApp::~CVeltraneApp()
{
    SetOptionsDialogHooks({});
    IdleDriver::Instance().SetHandler({});
    if (qApp)
        qApp->removeEventFilter(m_inputFilter.get());
    if (OwnerCtlEventSource::Get() == this)
        OwnerCtlEventSource::Install(nullptr);
    if (CTheDocumentSQL::ProgramEventSource() == this)
        CTheDocumentSQL::SetProgramEventSource(nullptr);
    if (g_app == this)
        g_app = nullptr;
}

void CVeltraneApp::SetScreenSizeForTesting(const QSize& size)
{
    g_screenSizeForTesting = size;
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
    if (const QSize size = ScreenSize(); size.isValid())
    {
        if (size.width() < 800 || size.height() < 600)
        {
            GetUiServices().MessageBox(
                QStringLiteral(
                    "Screen area must be at least 800x600 pixels for this application to run. You can adjust "
                    "this in the display settings of your desktop."),
                ApplicationName(), MB_OK | MB_ICONERROR);
            return false;
        }
    }

    Step(QStringLiteral("command line"));
    QString fileName;
    for (int i = 1; i < arguments.size(); ++i)
        if (!IsSwitch(arguments[i]) && fileName.isEmpty())
            fileName = arguments[i];
    Step(QStringLiteral("splash"));
    CSplashWnd::ShowSplashScreen(true, nullptr);

    Step(QStringLiteral("application names"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    SetApplicationName(QStringLiteral("Plenwick"));

    Step(QStringLiteral("recent files"));
    m_recentFiles.ReadList();

    Step(QStringLiteral("load settings"));
    LoadModuleSettings();
    Step(QStringLiteral("trim settings"));
    LoadTrimSettings();
    LoadSchoolSettings();

    Step(QStringLiteral("random"));
    InitRandom();

    Step(QStringLiteral("database library"));
    InitMySqlLibrary();

    Step(QStringLiteral("document"));
    const int jobTypes = GetOptions().jobTypes;
    const bool databaseJobs = jobTypes == 0 || jobTypes == 2;
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    CTheDocument::RegisterBackEnd(BackEndDatabase, typeid(CTheDocumentSQL),
                                  [](CTheDocument* d)
                                  { return std::make_shared<CTheDocumentSQL>(GlobalMySqlConnection(), d); });
    CTheDocument::SetDatabaseConnectionCheck(
        []
        {
            const std::shared_ptr<sql::MySql>& connection = GlobalMySqlConnection();
            return connection && connection->IsConnected();
        });
    OwnerCtlEventSource::Install(this);
    // A scanned key barcode opens the job of its subject or image in the database back end.
    CTheDocumentSQL::SetProgramEventSource(this);
    OptionsDialogHooks optionsHooks;
    optionsHooks.fire = [this](const Event& event) { FireEvent(event); };
    optionsHooks.rescanUserDesignCatalogues = RescanJobFolderCatalogues;
    // The "Detail Fields" sheet: the job's fields ("Fields ...") and the defaults of new job files.
    CTheDocumentZQB::SetDetailsFieldsDialog(RunDetailsFieldsDialog);
    CTheDocumentSQL::SetDetailsFieldsDialog(RunDetailsFieldsDialog);
    optionsHooks.editDefaultDetailFields = [](QWidget* parent)
    {
        DetailsSetup setup = GetDefaultDetailsSetup();
        if (!RunDetailsFieldsDialog(parent, setup))
            return false;
        SetDefaultDetailsSetup(setup);
        return true;
    };
    SetOptionsDialogHooks(std::move(optionsHooks));
    try
    {
        m_document =
            std::make_unique<CTheDocument>(databaseJobs ? BackEndDatabase : BackEndJobFile, jobTypes);
    }
    catch (...)
    {
        LogSwallowedException(AppLog(), "the job document was not made");
        return false;
    }

    Step(QStringLiteral("window classes"));
    RegisterControlWindowClasses();

    Step(QStringLiteral("main frame"));
    const WindowState& windowState = ProgramWindowState();
    m_mainFrame = new CMainFrame_School(*this, *m_document);
    m_mainFrame->setAttribute(Qt::WA_DeleteOnClose);
    MainFrameServices services;
    services.colorManagement = [this](QWidget* parent)
    { RunColorManagementDialog(parent, m_document.get()); };
    services.rescanDesigns = RescanDesignCatalogues;
    // The frame's export engine lives as long as the frame's services.
    services.exportJob = [this, school = std::make_shared<CSchool>(m_document.get())](QWidget* parent)
    { RunSchoolExport(*m_document, *school, parent); };
    m_mainFrame->SetServices(std::move(services));
    QObject::connect(m_mainFrame, &QObject::destroyed, [this] { m_mainFrame = nullptr; });
    if (!m_mainFrame->Create(windowState.lastMode, windowState.found ? windowState.placement : QByteArray()))
    {
        delete m_mainFrame;
        return false;
    }
    Step(QStringLiteral("splash loop"));
    CSplashWnd::StartCloseTimer();
    CSplashWnd::RunModalLoop();

    // Long operations gray the main window through its busy state.
    SetBusyMainWindow(m_mainFrame,
                      [this](bool busy)
                      {
                          if (m_mainFrame)
                              m_mainFrame->SetBusy(busy);
                      });

    if (databaseJobs)
    {
        Step(QStringLiteral("connect"));
        if (!EnsureMySqlConnection(nullptr) && jobTypes == 2)
            return false;
    }

    Step(QStringLiteral("first job"));
    if (!OpenFirstJob(fileName))
        return false;

    Step(QStringLiteral("show command"));
    if (m_showCommand == SW_SHOWNORMAL)
        m_showCommand = SW_RESTORE;
    int savedShow = SW_HIDE;
    if (windowState.found && m_showCommand == SW_RESTORE)
    {
        QWidget probe;
        if (ApplyWindowPlacement(&probe, windowState.placement, &savedShow) && savedShow == SW_SHOWMAXIMIZED)
            m_showCommand = SW_SHOWMAXIMIZED;
    }

    Step(QStringLiteral("switches"));
    FireCommandLineSwitches(arguments);

    Step(QStringLiteral("show"));
    qApp->installEventFilter(m_inputFilter.get());
    IdleDriver::Instance().SetHandler([this](LONG count) { return OnIdle(count) ? TRUE : FALSE; });
    IdleDriver::Instance().Attach();
    switch (m_showCommand)
    {
    case SW_SHOWMAXIMIZED:
        m_mainFrame->showMaximized();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        m_mainFrame->showMinimized();
        break;
    default:
        m_mainFrame->show();
        break;
    }
    return true;
}

bool CVeltraneApp::OpenFirstJob(const QString& fileName)
{
    if (!fileName.isEmpty())
    {
        try
        {
            if (!m_document->OpenFile(fileName, 9))
                return false;
        }
        catch (...)
        {
            // A job that cannot be opened is reported and ends the program: it never starts
            // on a half-open job.
            ReportCurrentException();
            return false;
        }
        m_recentFiles.Add(m_document->GetPathName());
    }
    else if (!m_document->NewFile(QString(), 0, PropertyMap(), true))
        return false;
    m_mainFrame->SetMainFrameTitle(m_document->GetFileName());
    return true;
}

bool CVeltraneApp::PreTranslateMessage(const MSG& msg)
{
    switch (msg.message)
    {
    case WM_KEYDOWN:
        return OnBarcodeKeyDown(UINT(msg.wParam));
    case WM_CHAR:
        return OnBarcodeChar(UINT(msg.wParam), msg.lParam);
    case WM_MOUSEWHEEL:
    {
        // The wheel scrolls the window under the cursor, not the focus window, unless a window
        // has the mouse captured.
        if (GetCapture())
            return false;
        const QPoint point = PointOfLParam(msg.lParam);
        QWidget* target = QApplication::widgetAt(point);
        if (!target || target == msg.hwnd || (msg.hwnd && msg.hwnd->isAncestorOf(target)))
            return false;
        if (dynamic_cast<MessageTarget*>(target))
        {
            SendMessage(target, WM_MOUSEWHEEL, msg.wParam, msg.lParam);
            return true;
        }
        const int delta = short(WORD((DWORD(msg.wParam) >> 16) & 0xFFFF));
        QWheelEvent wheel(QPointF(target->mapFromGlobal(point)), QPointF(point), QPoint(), QPoint(0, delta),
                          Qt::NoButton, QGuiApplication::keyboardModifiers(), Qt::NoScrollPhase, false);
        m_inputFilter->Resend(target, &wheel);
        return true;
    }
    default:
        return false;
    }
}

bool CVeltraneApp::OnBarcodeKeyDown(UINT vk)
{
    return m_barcode->Decoder().OnBarcodeKeyDown(vk);
}

bool CVeltraneApp::OnBarcodeChar(UINT ch, LPARAM lParam)
{
    return m_barcode->Decoder().OnBarcodeChar(ch, lParam);
}

int CVeltraneApp::ExitInstance()
{
    Step(QStringLiteral("delete document"));
    SetBusyMainWindow(nullptr, {});
    CloseBusyWindows();
    delete m_mainFrame;
    // No canvas may ask the job's colour spaces after this.
    CImageCompositeCtrl::SetSourceSpaceFactory(nullptr);
    m_document.reset();
    Step(QStringLiteral("close database"));
    CloseMySqlConnection();
    Step(QStringLiteral("save settings"));
    SaveModuleSettings();
    Step(QStringLiteral("trim settings"));
    SaveTrimSettings();
    SaveSchoolSettings();
    Step(QStringLiteral("recent files"));
    m_recentFiles.WriteList();
    IdleDriver::Instance().SetHandler({});
    if (qApp)
        qApp->removeEventFilter(m_inputFilter.get());
    return 0;
}

void CVeltraneApp::SetWindowState(int mode, const QByteArray& placement)
{
    WindowState& state = ProgramWindowState();
    if (mode != 0)
        state.lastMode = mode;
    state.placement = placement;
    state.found = !placement.isEmpty();
}
