#include "designer/VeltraneApp.h"

#include "designer/DesignerLogInternal.h"
#include "designer/DesignerPlacement.h"
#include "designer/MainFrame_PackDesign.h"
#include "designer/ModuleSettings.h"

#include "shared/controls/BusyIndicator.h"
#include "shared/controls/MenuList.h"
#include "shared/controls/OwnerCtl.h"
#include "shared/controls/OwnerCtlEvents.h"
#include "shared/design/Design.h"
#include "shared/design/editor/DesignEditHolderDlg.h"
#include "shared/design/editor/DesignFrame.h"
#include "shared/design/editor/DesignToolsDlg.h"
#include "shared/foundation/SystemFunctions.h"
#include "shared/foundation/UiServices.h"
#include "shared/shell/SplashWnd.h"
#include "shared/window/IdleDriver.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>

#include <clocale>

namespace
{
CVeltraneApp* g_app = nullptr;
QSize g_screenSizeForTesting;

QSize ScreenSize()
{
    if (!g_screenSizeForTesting.isEmpty())
        return g_screenSizeForTesting;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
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

// Every input event passes here before its window: the splash's press first, then the wheel
// with the cursor's screen point. Keys are not looked at (Designer reads no barcodes).
class CVeltraneApp::InputFilter : public QObject
{
public:
    explicit InputFilter(CVeltraneApp& app) : m_app(app) {}

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (m_resending || !receiver->isWidgetType())
            return false;
        if (CSplashWnd::FilterAppEvent(receiver, event))
            return true;
        if (event->type() != QEvent::Wheel)
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        const MSG msg{static_cast<QWidget*>(receiver), WM_MOUSEWHEEL,
                      WPARAM(DWORD(WORD(short(wheel->angleDelta().y()))) << 16),
                      PointLParam(wheel->globalPosition().toPoint())};
        return m_app.PreTranslateMessage(msg);
    }

    void Resend(QWidget* target, QEvent* event)
    {
        m_resending = true;
        QApplication::sendEvent(target, event);
        m_resending = false;
    }

private:
    CVeltraneApp& m_app;
    bool m_resending = false;
};

CVeltraneApp& TheApp()
{
    return *g_app;
}

void InstallDesignerEditor()
{
    SetDesignFileDialogInDesigner(true);
    InstallDesignFileDialog();
    CDesignToolsDlg::SetAngleEdit(true);
    CDesignEditHolderDlg::SetImageBackgroundOption(false);
}

CVeltraneApp::CVeltraneApp()
    : m_inputFilter(std::make_unique<InputFilter>(*this)),
      // Every entry is kept as given and compared exactly, most recent first.
      m_recentFiles(kDesignerProfileName, [](const QString&) { return true; })
{
    g_app = this;
}

CVeltraneApp::~CVeltraneApp()
{
    IdleDriver::Instance().SetHandler({});
    if (qApp)
        qApp->removeEventFilter(m_inputFilter.get());
    delete m_mainFrame;
    if (OwnerCtlEventSource::Get() == this)
        OwnerCtlEventSource::Install(nullptr);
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
    qCDebug(DesignerLog) << "step" << name;
}

bool CVeltraneApp::InitInstance(const QStringList& arguments)
{
    Step(QStringLiteral("locale"));
    std::setlocale(LC_COLLATE, "");

    Step(QStringLiteral("screen"));
    if (const QSize size = ScreenSize(); size.isValid() && (size.width() < 800 || size.height() < 600))
    {
        GetUiServices().MessageBox(
            QStringLiteral("Screen area must be at least 800x600 pixels for this application to run. You can "
                           "adjust this in the display settings of your desktop."),
            QStringLiteral("Designer"), MB_OK | MB_ICONERROR);
        return false;
    }

    Step(QStringLiteral("splash"));
    bool splash = true;
    for (int i = 1; i < arguments.size(); ++i)
    {
        const QString argument = arguments[i].mid(1).toLower();
        if (IsSwitch(arguments[i]) &&
            (argument == QLatin1String("nologo") || argument == QLatin1String("embedding") ||
             argument == QLatin1String("automation")))
            splash = false;
    }
    if (splash)
        CSplashWnd::ShowSplashScreen(true, nullptr);

    Step(QStringLiteral("application names"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    SetApplicationName(QStringLiteral("Designer"));

    Step(QStringLiteral("recent files"));
    m_recentFiles.ReadList();

    Step(QStringLiteral("load settings"));
    LoadModuleSettings();

    Step(QStringLiteral("random"));
    InitRandom();

    Step(QStringLiteral("window classes"));
    CMenuList::RegisterWindowClass();
    COwnerCtl::RegisterWindowClass();
    // The controls and the design frame's tool bars hear the application's idle time.
    OwnerCtlEventSource::Install(this);
    InstallDesignerEditor();

    Step(QStringLiteral("main frame"));
    m_mainFrame = new CMainFrame_PackDesign(*this, m_recentFiles);
    m_mainFrame->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(m_mainFrame, &QObject::destroyed, [this] { m_mainFrame = nullptr; });
    if (!m_mainFrame->LoadDesignFrame())
    {
        delete m_mainFrame;
        return false;
    }
    m_started = true;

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

    Step(QStringLiteral("show command"));
    if (m_showCommand == SW_SHOWNORMAL)
        m_showCommand = SW_RESTORE;
    if (m_showCommand == SW_RESTORE && SavedPlacement().length != 0 &&
        SavedPlacement().showCommand == SW_SHOWMAXIMIZED)
        m_showCommand = SW_SHOWMAXIMIZED;

    // Switches fire their events; no part of Designer acts on them, and a file name is not
    // opened.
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

bool CVeltraneApp::PreTranslateMessage(const MSG& msg)
{
    if (msg.message != WM_MOUSEWHEEL)
        return false;
    // The wheel scrolls the window under the cursor, not the focus window, unless a window has
    // the mouse captured.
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

int CVeltraneApp::ExitInstance()
{
    if (!m_started)
        return 0;
    m_started = false;
    SetBusyMainWindow(nullptr, {});
    CloseBusyWindows();
    if (m_mainFrame)
    {
        // A window that did not close (tests) leaves its placement as it stands now.
        SavedPlacement() = PlacementOf(m_mainFrame);
        delete m_mainFrame;
    }
    Step(QStringLiteral("save settings"));
    SaveModuleSettings();
    Step(QStringLiteral("recent files"));
    m_recentFiles.WriteList();
    IdleDriver::Instance().SetHandler({});
    if (qApp)
        qApp->removeEventFilter(m_inputFilter.get());
    return 0;
}
