/*
 * Starts the program in named steps, hands key input to the barcode decoder and takes everything
 * down again at exit. InitInstance builds each stage on the one before: settings, database
 * library, back ends, document, main frame, connection, first job and only then the visible
 * window. A stage that fails returns false, and the later ones do not run. ExitInstance goes the
 * other way, with the frame deleted before the document it refers to, and the settings saved last.
 */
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
#include "shared/design/Designs.h"
#include "shared/design/canvas/ImageCompositeCtrl.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"
#include "shared/shell/SplashWnd.h"
#include "shared/window/WindowPlacement.h"

#include <QKeyEvent>
#include <QWidget>

#include <clocale>

namespace
{
// Set by the constructor and cleared by the destructor, so TheApp() may be called only while an
// application object exists.
CVeltraneApp* g_app = nullptr;
} // namespace

CVeltraneApp& TheApp()
{
    return *g_app;
}

CVeltraneApp::CVeltraneApp()
    : CShellApp(u"Plenwick", IsDatabaseJobPath),
      m_barcode(std::make_unique<BarcodeKeyFilter>([this](const Event& event) { FireEvent(event); }))
{
    g_app = this;
    // The barcode decoder sees the key-down and its characters; a press it takes types nothing.
    SetKeyFilter([this](QWidget* receiver, QKeyEvent& event)
                 { return m_barcode->FilterKeyPress(receiver, &event); });
}

CVeltraneApp::~CVeltraneApp()
{
    // The hooks set in InitInstance capture this object, so they are replaced by empty ones before
    // it goes.
    SetOptionsDialogHooks({});
    DetachInput();
    // This and the next two checks withdraw only this object: a source or application installed
    // later by someone else stays in place.
    if (OwnerCtlEventSource::Get() == this)
        OwnerCtlEventSource::Install(nullptr);
    if (CTheDocumentSQL::ProgramEventSource() == this)
        CTheDocumentSQL::SetProgramEventSource(nullptr);
    if (g_app == this)
        g_app = nullptr;
}

bool CVeltraneApp::InitInstance(const QStringList& arguments)
{
    Step(QStringLiteral("locale"));
    // Only the collation category changes here. LC_NUMERIC is left alone, so this call does not
    // alter the decimal point the C functions read and print.
    std::setlocale(LC_COLLATE, "");

    Step(QStringLiteral("screen"));
    // The primary screen's available size.
    if (!CheckScreenSize(ScreenSize(true), ApplicationName()))
        return false;

    Step(QStringLiteral("command line"));
    QString fileName;
    // Index 0 is the program name. The first argument that is not a switch becomes the job and
    // later ones are ignored: with "Plenwick", "a", "b" the job is "a". The switches themselves
    // wait until that job is open.
    for (int i = 1; i < arguments.size(); ++i)
        if (!IsSwitch(arguments[i]) && fileName.isEmpty())
            fileName = arguments[i];
    Step(QStringLiteral("splash"));
    CSplashWnd::ShowSplashScreen(true, nullptr);

    // The callback has its counterpart in ExitInstance: a group of settings loaded here needs its
    // save there, or changes to it are lost at exit.
    LoadProgramSettings(QStringLiteral("Plenwick"),
                        [this]
                        {
                            LoadModuleSettings();
                            Step(QStringLiteral("trim settings"));
                            LoadTrimSettings();
                            LoadSchoolSettings();
                        });

    Step(QStringLiteral("database library"));
    InitMySqlLibrary();

    Step(QStringLiteral("document"));
    // 0 and 2 start on the database back end, other values, such as 3, on job files. The two
    // database values differ only when no connection is made: 2 ends the program, 0 goes on.
    const int jobTypes = GetOptions().jobTypes;
    const bool databaseJobs = jobTypes == 0 || jobTypes == 2;
    // Both back ends are registered whichever one is chosen, and before the document is made,
    // because its constructor is given the id of one of them.
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    CTheDocument::RegisterBackEnd(BackEndDatabase, typeid(CTheDocumentSQL),
                                  [](CTheDocument* d)
                                  { return std::make_shared<CTheDocumentSQL>(GlobalMySqlConnection(), d); });
    CTheDocument::SetDatabaseConnectionCheck(
        []
        {
            // The connection is fetched anew at each check, so one made later, in the connect
            // step, is seen too; without a connection the answer is false.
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
        // The dialog works on a copy, so the stored defaults change only when it returns true.
        DetailsSetup setup = GetDefaultDetailsSetup();
        if (!RunDetailsFieldsDialog(parent, setup))
            return false;
        SetDefaultDetailsSetup(setup);
        return true;
    };
    SetOptionsDialogHooks(std::move(optionsHooks));
    // Any exception from the document or its back end is logged and ends the start-up. No main
    // frame exists yet, so none has to be deleted.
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
    // A reference to the shared state, not a copy: SetWindowState writes to the same object.
    const WindowState& windowState = ProgramWindowState();
    m_mainFrame = new CMainFrame_School(*this, *m_document);
    // Qt deletes the frame when it closes, so m_mainFrame does not own it in the usual sense and
    // can outlive it without the connection below.
    m_mainFrame->setAttribute(Qt::WA_DeleteOnClose);
    MainFrameServices services;
    services.colorManagement = [this](QWidget* parent)
    { RunColorManagementDialog(parent, m_document.get()); };
    services.rescanDesigns = RescanDesignCatalogues;
    // The frame's export engine lives as long as the frame's services.
    services.exportJob = [this, school = std::make_shared<CSchool>(m_document.get())](QWidget* parent)
    { RunSchoolExport(*m_document, *school, parent); };
    m_mainFrame->SetServices(std::move(services));
    // Clears the pointer however the frame goes: by closing, by the delete after a failed Create,
    // or in ExitInstance. A second delete then meets null and does nothing.
    QObject::connect(m_mainFrame, &QObject::destroyed, [this] { m_mainFrame = nullptr; });
    if (!m_mainFrame->Create(windowState.lastMode, windowState.found ? windowState.placement : QByteArray()))
    {
        delete m_mainFrame;
        return false;
    }
    // The splash until it closes; then long operations gray the main window.
    EndSplash([this] { return m_mainFrame; });

    if (databaseJobs)
    {
        Step(QStringLiteral("connect"));
        // Tried after the frame exists and before the first job, which the database back end may
        // have to supply.
        if (!EnsureMySqlConnection(nullptr) && jobTypes == 2)
            return false;
    }

    Step(QStringLiteral("first job"));
    if (!OpenFirstJob(fileName))
        return false;

    Step(QStringLiteral("show command"));
    // Answers whether the window was last maximized. The saved placement is applied to a throwaway
    // widget just to read its show state; SW_HIDE is the starting value, so a missing or unusable
    // placement counts as not maximized.
    ResolveShowCommand(
        [&windowState]
        {
            int savedShow = SW_HIDE;
            QWidget probe;
            return windowState.found && ApplyWindowPlacement(&probe, windowState.placement, &savedShow) &&
                   savedShow == SW_SHOWMAXIMIZED;
        });

    Step(QStringLiteral("switches"));
    // Fired after the first job is open, so that listeners find a document and a frame, and before
    // the window is shown.
    FireCommandLineSwitches(arguments);

    Step(QStringLiteral("show"));
    ShowMainWindow(m_mainFrame);
    return true;
}

// Opens the named job, or makes a new untitled one when the name is empty. A false result from the
// document is passed on without a report here, while an exception is reported first; either way
// InitInstance stops before the window is shown.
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
        // Added only after a successful open, and with the path the document reports instead of
        // the argument as typed.
        RecentFiles().Add(m_document->GetPathName());
    }
    else if (!m_document->NewFile(QString(), 0, PropertyMap(), true))
        return false;
    m_mainFrame->SetMainFrameTitle(m_document->GetFileName());
    return true;
}

// Key-down and character messages get the decoder's answer alone, even when it is false; other
// messages go to the shell. The Qt key filter set in the constructor feeds the same decoder, so
// one key press must arrive by one of the two ways only.
bool CVeltraneApp::PreTranslateMessage(const MSG& msg)
{
    switch (msg.message)
    {
    case WM_KEYDOWN:
        return OnBarcodeKeyDown(UINT(msg.wParam));
    case WM_CHAR:
        return OnBarcodeChar(UINT(msg.wParam), msg.lParam);
    default:
        return CShellApp::PreTranslateMessage(msg);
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

// The order matters: the frame's services hold pointers to the document, and the database back end
// was given the connection, so frame, document and connection go in that order.
int CVeltraneApp::ExitInstance()
{
    Step(QStringLiteral("delete document"));
    EndBusyState();
    delete m_mainFrame;
    // No canvas may ask the job's colour spaces after this.
    CImageCompositeCtrl::SetSourceSpaceFactory(nullptr);
    m_document.reset();
    Step(QStringLiteral("close database"));
    CloseMySqlConnection();
    // Last, so that a placement stored through SetWindowState while the frame went down is still
    // saved.
    SaveProgramSettings(
        [this]
        {
            SaveModuleSettings();
            Step(QStringLiteral("trim settings"));
            SaveTrimSettings();
            SaveSchoolSettings();
        });
    return 0;
}

// Mode 0 keeps the mode stored before, while the placement is always replaced. An empty placement
// clears found, so the next start creates the frame without one.
void CVeltraneApp::SetWindowState(int mode, const QByteArray& placement)
{
    WindowState& state = ProgramWindowState();
    if (mode != 0)
        state.lastMode = mode;
    state.placement = placement;
    state.found = !placement.isEmpty();
}
