/*
 * Takes a program from its start-up steps through the event loop to its exit, and stands between
 * Qt's input events and the windows. ShowMainWindow installs the input filter and the idle
 * handler; DetachInput takes both away, at the end of SaveProgramSettings and again in the
 * destructor. In between, a wheel event goes from InputFilter to PreTranslateMessage, which may
 * hand it to another window, and the idle driver calls OnIdle. Idle time, the exit question and
 * the command-line switches reach the listeners through FireEvent, and an answer is read back from
 * the event once that returns.
 */
#include "shared/shell/ShellApp.h"

#include "shared/controls/BusyIndicator.h"
#include "shared/controls/OwnerCtlEvents.h"
#include "shared/foundation/SystemFunctions.h"
#include "shared/foundation/UiServices.h"
#include "shared/shell/CommandLineEvents.h"
#include "shared/shell/ShellEvents.h"
#include "shared/shell/ShellMainFrame.h"
#include "shared/shell/SplashWnd.h"
#include "shared/window/IdleDriver.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWheelEvent>

namespace
{
QSize g_screenSizeForTesting;

// Packs x into the low word and y into the high word. The casts keep negative coordinates, as on a
// screen left of the primary one: x = -5 is stored as 0xFFFB, and PointOfLParam reads it back
// through short as -5.
LPARAM PointLParam(const QPoint& p)
{
    return LPARAM((DWORD(WORD(short(p.y()))) << 16) | DWORD(WORD(short(p.x()))));
}

QPoint PointOfLParam(LPARAM l)
{
    return QPoint(short(WORD(DWORD(l) & 0xFFFF)), short(WORD((DWORD(l) >> 16) & 0xFFFF)));
}
} // namespace

// Every input event of the application passes here before its window: the splash window's
// press first, then key presses to the program's key filter and wheels, with the cursor's
// screen point, to the application's message filter.
class CShellApp::InputFilter : public QObject
{
public:
    explicit InputFilter(CShellApp& app) : m_app(app) {}

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // The filter sits on the whole application, so it also sees objects that are no widgets,
        // which the cast below could not take. A wheel event that Resend is delivering comes
        // through here again and must pass untranslated.
        if (m_resending || !receiver->isWidgetType())
            return false;
        // The splash window takes the press that closes it first.
        if (CSplashWnd::FilterAppEvent(receiver, event))
            return true;
        auto* widget = static_cast<QWidget*>(receiver);
        switch (event->type())
        {
        case QEvent::KeyPress:
            return keyFilter && keyFilter(widget, *static_cast<QKeyEvent*>(event));
        case QEvent::Wheel:
        {
            const auto& wheel = *static_cast<QWheelEvent*>(event);
            // The wheel's turn goes into the high word as a signed 16-bit value: -120 becomes
            // 0xFF88 there, and PreTranslateMessage gets -120 back through short.
            const MSG msg{widget, WM_MOUSEWHEEL, WPARAM(DWORD(WORD(short(wheel.angleDelta().y()))) << 16),
                          PointLParam(wheel.globalPosition().toPoint())};
            return m_app.PreTranslateMessage(msg);
        }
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

    std::function<bool(QWidget*, QKeyEvent&)> keyFilter;

private:
    CShellApp& m_app;
    bool m_resending = false;
};

CShellApp::CShellApp(std::u16string application, std::function<bool(const QString&)> isReference)
    : m_inputFilter(std::make_unique<InputFilter>(*this)),
      m_recentFiles(std::move(application), std::move(isReference))
{
}

CShellApp::~CShellApp()
{
    // The idle handler captures this object, so it has to be gone before the members are
    // destroyed, even when the program never reached SaveProgramSettings.
    DetachInput();
}

int CShellApp::Run()
{
    const int code = QApplication::exec();
    // Runs whatever the loop answered, so the settings can be saved in either case; codes 3 and 0
    // give 3, codes 0 and 2 give 2.
    const int exitCode = ExitInstance();
    return code != 0 ? code : exitCode;
}

BOOL CShellApp::PumpMessage()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return TRUE;
}

bool CShellApp::OnIdle(long count)
{
    IdleTimeEvent event(count);
    FireEvent(event);
    IdleDriver::Instance().RearmIdleTimer(250);
    return event.MoreIdleRequested();
}

void CShellApp::FireEvent(const Event& event)
{
    Notify(&event);
}

bool CShellApp::CanExit()
{
    // The sinks get a const event but can still set `cancel`, which is mutable; a single refusal
    // is enough to keep the program running.
    ExitingEvent event;
    FireEvent(event);
    return !event.cancel;
}

bool CShellApp::IsSwitch(const QString& argument)
{
    if (argument.size() < 2)
        return false;
    if (argument.startsWith(QLatin1Char('-')))
        return true;
    // "/FI12" is a switch, "/home/a.png" is not because of its second slash; a lone "-" or "/" was
    // turned away above for having no name.
    return argument.startsWith(QLatin1Char('/')) && argument.indexOf(QLatin1Char('/'), 1) < 0;
}

void CShellApp::FireCommandLineSwitches(const QStringList& arguments)
{
    for (int i = 1; i < arguments.size(); ++i)
    {
        if (!IsSwitch(arguments[i]))
            continue;
        // Done before each switch, not once before the loop, so that whatever the listeners of the
        // previous switch posted is handled before the next one fires.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        FireEvent(CmdLineParamEvent(arguments[i].mid(1)));
    }
}

bool CShellApp::PreTranslateMessage(const MSG& msg)
{
    if (msg.message != WM_MOUSEWHEEL)
        return false;
    if (GetCapture())
        return false;
    const QPoint point = PointOfLParam(msg.lParam);
    QWidget* target = QApplication::widgetAt(point);
    // False leaves the event to Qt's usual delivery. That is right when the cursor is over none of
    // the application's widgets, over the receiver itself or over one of its children.
    if (!target || target == msg.hwnd || (msg.hwnd && msg.hwnd->isAncestorOf(target)))
        return false;
    // A window with its own WindowProc takes the message as it is, with the packed parameters; a
    // plain Qt widget needs a QWheelEvent built from them.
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

void CShellApp::SetScreenSizeForTesting(const QSize& size)
{
    g_screenSizeForTesting = size;
}

void CShellApp::Step(const QString& name)
{
    // The callers note a step before they run it, so the last entry names the step in which a
    // start-up or exit stopped.
    m_trace.push_back(name);
}

QSize CShellApp::ScreenSize(bool availableArea)
{
    if (!g_screenSizeForTesting.isEmpty())
        return g_screenSizeForTesting;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QSize();
    return availableArea ? screen->availableSize() : screen->size();
}

bool CShellApp::CheckScreenSize(const QSize& size, const QString& caption)
{
    // A default QSize is -1 x -1 and so not valid, which is how ScreenSize reports that there is
    // no screen. Both sides must reach their limit: 800x600 passes, 1920x599 does not.
    if (!size.isValid() || (size.width() >= 800 && size.height() >= 600))
        return true;
    GetUiServices().MessageBox(
        QStringLiteral(
            "Screen area must be at least 800x600 pixels for this application to run. You can adjust "
            "this in the display settings of your desktop."),
        caption, MB_OK | MB_ICONERROR);
    return false;
}

void CShellApp::LoadProgramSettings(const QString& name, const std::function<void()>& loadSettings)
{
    Step(QStringLiteral("application names"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    SetApplicationName(name);

    Step(QStringLiteral("recent files"));
    m_recentFiles.ReadList();

    Step(QStringLiteral("load settings"));
    loadSettings();

    Step(QStringLiteral("random"));
    InitRandom();
}

void CShellApp::SaveProgramSettings(const std::function<void()>& saveSettings)
{
    Step(QStringLiteral("save settings"));
    saveSettings();
    Step(QStringLiteral("recent files"));
    m_recentFiles.WriteList();
    DetachInput();
}

void CShellApp::EndSplash(std::function<CShellMainFrame*()> mainWindow)
{
    Step(QStringLiteral("splash loop"));
    CSplashWnd::StartCloseTimer();
    CSplashWnd::RunModalLoop();

    // Asked for in a statement of its own, because the call below moves `mainWindow` into the
    // lambda and the order in which arguments are evaluated is not fixed. The lambda asks again at
    // each change, so it meets null rather than a stale pointer once the owner stops answering a
    // window.
    QWidget* window = mainWindow();
    SetBusyMainWindow(window,
                      [mainWindow = std::move(mainWindow)](bool busy)
                      {
                          if (CShellMainFrame* frame = mainWindow())
                              frame->SetBusy(busy);
                      });
}

void CShellApp::EndBusyState()
{
    SetBusyMainWindow(nullptr, {});
    CloseBusyWindows();
}

void CShellApp::ResolveShowCommand(const std::function<bool()>& savedMaximized)
{
    // Both tests run in turn, so SW_SHOWNORMAL can end as SW_SHOWMAXIMIZED; a start that was asked
    // to be minimized matches neither and stays so.
    if (m_showCommand == SW_SHOWNORMAL)
        m_showCommand = SW_RESTORE;
    if (m_showCommand == SW_RESTORE && savedMaximized && savedMaximized())
        m_showCommand = SW_SHOWMAXIMIZED;
}

void CShellApp::ShowMainWindow(QWidget* mainWindow)
{
    qApp->installEventFilter(m_inputFilter.get());
    IdleDriver::Instance().SetHandler([this](LONG count) { return OnIdle(count) ? TRUE : FALSE; });
    IdleDriver::Instance().Attach();
    switch (m_showCommand)
    {
    case SW_SHOWMAXIMIZED:
        mainWindow->showMaximized();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        mainWindow->showMinimized();
        break;
    default:
        mainWindow->show();
        break;
    }
}

void CShellApp::DetachInput()
{
    IdleDriver::Instance().SetHandler({});
    // The QApplication may already be destroyed when the destructor comes here.
    if (qApp)
        qApp->removeEventFilter(m_inputFilter.get());
}

void CShellApp::SetKeyFilter(std::function<bool(QWidget*, QKeyEvent&)> filter)
{
    m_inputFilter->keyFilter = std::move(filter);
}
