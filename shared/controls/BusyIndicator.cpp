/*
 * Shows a busy message with an optional Cancel button while long operations run, nested if need
 * be. An indicator with something to show pushes an entry on one shared stack, and the top entry
 * decides which of two dialogs is up and what it says. WM_BUSY_SHOW carries a wait and an entry,
 * or no entry to hide; WM_BUSY_CANCELLED asks for the flag. As the operation holds up the event
 * loop, events are pumped from the constructor, SetText and IsCancelled. The dialogs are widgets,
 * so these calls belong on the GUI thread.
 */
#include "shared/controls/BusyIndicator.h"

#include "shared/controls/BusyDelay.h"
#include "shared/window/TimerService.h"

#include "platform/win/Clock.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace
{
// Time between two pumps of the busy windows from a long operation.
constexpr DWORD kPumpIntervalMs = 15;

struct BusyState
{
    std::vector<BusyEntry> stack; // innermost last
    BusyDelay delay;
    int nesting = 0;
    // QPointer turns null when a dialog is deleted, also when its owner deletes it, so
    // GetBusyWindow can then make a new one.
    QPointer<CBusyDlg> mainThreadWindow;
    QPointer<CBusyDlg> ownWindow;
    QPointer<QWidget> mainWindow;
    std::function<void(bool)> setBusy;
    std::vector<std::unique_ptr<CBusyIndicator>> servicesStack;
    DWORD lastPump = 0;
    bool pumping = false;
};

BusyState& State()
{
    static BusyState state;
    return state;
}

CBusyDlg* ExistingWindow(bool ownThread)
{
    return ownThread ? State().ownWindow.data() : State().mainThreadWindow.data();
}

void SetMainWindowBusy(bool busy)
{
    BusyState& state = State();
    if (state.setBusy)
        state.setBusy(busy);
}

void RepaintMainWindow()
{
    if (QWidget* main = State().mainWindow.data())
        main->update();
}

bool InsideBusyWindow(QObject* object)
{
    for (QObject* o = object; o; o = o->parent())
        if (dynamic_cast<CBusyDlg*>(o))
            return true;
    return false;
}

bool IsUserInput(QEvent::Type type)
{
    switch (type)
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// While a long operation pumps the busy windows, input for any other window is dropped.
class PumpFilter : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // True swallows the event for good; paint and timer events pass.
        return IsUserInput(event->type()) && !InsideBusyWindow(watched);
    }
};

bool AnyBusyWindowVisible()
{
    const BusyState& state = State();
    return (state.mainThreadWindow && state.mainThreadWindow->isVisible()) ||
           (state.ownWindow && state.ownWindow->isVisible());
}

// Lets the busy windows paint, run their timers and take their own input.
void PumpBusyWindows(bool always)
{
    BusyState& state = State();
    // Handling events can run code that asks IsCancelled again; the flag stops such a nested pump.
    if (state.pumping || !qApp || (!state.mainThreadWindow && !state.ownWindow))
        return;
    const DWORD now = GetTickCount();
    if (!always && TickDifference(now, state.lastPump) < int(kPumpIntervalMs))
        return;
    state.lastPump = now;
    const QScopedValueRollback<bool> pumping(state.pumping, true);
    PumpFilter filter;
    qApp->installEventFilter(&filter);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&filter);
}
} // namespace

void SetBusyMainWindow(QWidget* mainWindow, std::function<void(bool)> setBusy)
{
    State().mainWindow = mainWindow;
    State().setBusy = std::move(setBusy);
}

// ---- the indicator

CBusyIndicator::CBusyIndicator(const QString& text, int delaySeconds, bool ownThread, bool cancellable)
{
    BusyState& state = State();
    const bool hasText = !text.isEmpty();
    BusyEntry entry;
    entry.text = text;
    entry.cancellable = hasText && cancellable;
    entry.ownThread = hasText && ownThread;

    bool show = true;
    int delay = delaySeconds;
    if (!state.stack.empty())
    {
        BusyEntry& top = state.stack.back();
        if (CBusyDlg* window = ExistingWindow(top.ownThread))
        {
            // Keep a Cancel already pressed before the window shows another message.
            if (!top.cancelled)
                top.cancelled = SendMessage(window, WM_BUSY_CANCELLED) != 0;
            if (window->isVisible())
            {
                state.delay.MarkShown();
                delay = 0;
            }
        }
        if (!hasText)
        {
            // Without text, an indicator on top of a main-thread entry adds no entry; on top of an
            // own-thread one it repeats that text in the main-thread window.
            if (!top.ownThread)
                show = false;
            else
                entry.text = top.text;
        }
    }
    else if (!hasText)
    {
        show = false;
    }

    if (show)
    {
        if (CBusyDlg* window = GetBusyWindow(entry.ownThread))
        {
            const bool first = state.stack.empty();
            state.stack.push_back(entry);
            // The position counts from 1; 0 means no entry was pushed, and the destructor then
            // leaves the stack alone.
            m_depth = int(state.stack.size());
            DWORD wait = 0;
            if (first)
            {
                state.delay.Start(GetTickCount(), delay);
                wait = DWORD(delay > 0 ? delay : 0) * 1000u;
            }
            else
            {
                wait = state.delay.Remaining(GetTickCount(), delay);
            }
            // The pointer holds for this call: a later push may move the vector's entries, so the
            // window copies what it needs.
            SendMessage(window, WM_BUSY_SHOW, wait, LPARAM(&state.stack.back()));
            // A null entry hides the other window, so that one message is up at a time.
            if (CBusyDlg* other = ExistingWindow(!entry.ownThread))
                SendMessage(other, WM_BUSY_SHOW, 0, 0);
        }
    }

    SetMainWindowBusy(true);
    ++state.nesting;
    RepaintMainWindow();
    if (AnyBusyWindowVisible())
        PumpBusyWindows(true);
}

CBusyIndicator::~CBusyIndicator()
{
    BusyState& state = State();
    if (m_depth != 0 && m_depth <= int(state.stack.size()))
    {
        const bool wasTop = m_depth == int(state.stack.size());
        // An empty text marks an ended entry. If the second of three ends first, its entry stays
        // as a marker and the positions above it hold; when the third ends, both are popped and
        // the first shows again.
        state.stack[size_t(m_depth - 1)].text.clear();
        while (!state.stack.empty() && state.stack.back().text.isEmpty())
            state.stack.pop_back();
        if (wasTop && !state.stack.empty())
        {
            BusyEntry& top = state.stack.back();
            if (CBusyDlg* window = ExistingWindow(top.ownThread))
                SendMessage(window, WM_BUSY_SHOW, state.delay.Remaining(GetTickCount()), LPARAM(&top));
            if (CBusyDlg* other = ExistingWindow(!top.ownThread))
                SendMessage(other, WM_BUSY_SHOW, 0, 0);
        }
        if (state.stack.empty())
            CloseBusyWindows();
    }
    // Indicators without an entry count here too, so the main window stays busy until the last one
    // ends.
    if (--state.nesting <= 0)
    {
        state.nesting = 0;
        SetMainWindowBusy(false);
    }
    RepaintMainWindow();
}

BOOL CBusyIndicator::IsCancelled()
{
    BusyState& state = State();
    if (m_depth == 0 || state.stack.empty())
        return FALSE;
    // Pumping first lets input handled here count in the answer; the interval limit keeps frequent
    // calls from a loop cheap.
    PumpBusyWindows(false);
    if (m_depth != int(state.stack.size()))
        return state.stack.back().cancelled ? TRUE : FALSE;
    CBusyDlg* window = ExistingWindow(state.stack.back().ownThread);
    return window && SendMessage(window, WM_BUSY_CANCELLED) != 0 ? TRUE : FALSE;
}

void CBusyIndicator::SetText(const QString& text)
{
    BusyState& state = State();
    if (m_depth == 0 || state.stack.empty())
        return;
    BusyEntry& top = state.stack.back();
    if (!text.isEmpty())
        top.text = text;
    if (CBusyDlg* window = ExistingWindow(top.ownThread))
        SendMessage(window, WM_BUSY_SHOW, 0, LPARAM(&top));
    PumpBusyWindows(true);
}

int CBusyIndicator::NestingCount()
{
    return State().nesting;
}

// ---- the windows

CBusyDlg* GetBusyWindow(bool ownThread)
{
    BusyState& state = State();
    QPointer<CBusyDlg>& window = ownThread ? state.ownWindow : state.mainThreadWindow;
    // The own-thread window has no owner and is centred on the screen; the other belongs to the
    // main window, if one is set, and is deleted with it.
    if (!window)
        window = new CBusyDlg(ownThread ? nullptr : state.mainWindow.data());
    return window.data();
}

void CloseBusyWindows()
{
    BusyState& state = State();
    // Deleting clears both QPointers, and the next indicator starts with fresh windows; delete on
    // null does nothing.
    delete state.mainThreadWindow.data();
    delete state.ownWindow.data();
}

CBusyDlg::CBusyDlg(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("dialog692"));
    setWindowTitle(QApplication::applicationName());
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::WaitCursor);
    auto* layout = new QVBoxLayout(this);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("static3515"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMinimumWidth(240);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("button2"));
    // Keeps Enter from pressing Cancel.
    m_cancel->setAutoDefault(false);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CBusyDlg::~CBusyDlg()
{
    // The timer's callback holds `this` and would call a deleted dialog.
    if (m_timer != 0)
        ::KillTimer(nullptr, m_timer);
}

// Records the wish and keeps the window up; the flag is read later through WM_BUSY_CANCELLED.
void CBusyDlg::OnCancel()
{
    m_cancelled = true;
    m_cancel->setEnabled(false);
    m_cancel->setCursor(Qt::WaitCursor);
}

// Escape arrives here. The base class is not called, so the dialog stays open, and the key counts
// as Cancel where that button can be used.
void CBusyDlg::reject()
{
    if (m_cancel->isVisibleTo(this) && m_cancel->isEnabled())
        OnCancel();
}

void CBusyDlg::ShowNow()
{
    if (m_timer != 0)
        ::KillTimer(nullptr, m_timer);
    m_timer = 0;
    show();
    // Paints at once, since the operation may not return to the event loop for long.
    repaint();
}

LRESULT CBusyDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CBusyIndicator::WM_BUSY_CANCELLED)
        return m_cancelled ? 1 : 0;
    if (message != CBusyIndicator::WM_BUSY_SHOW)
        return 0;
    const auto* entry = reinterpret_cast<const BusyEntry*>(lParam);
    if (!entry)
    {
        m_message->clear();
        m_cancel->setEnabled(false);
        if (m_timer != 0)
            ::KillTimer(nullptr, m_timer);
        m_timer = 0;
        m_cancelled = false;
        hide();
        return 0;
    }
    m_message->setText(entry->text);
    m_cancelled = entry->cancelled;
    m_cancel->setEnabled(entry->cancellable && !entry->cancelled);
    m_cancel->setCursor(m_cancel->isEnabled() ? Qt::BusyCursor : Qt::WaitCursor);
    // Without Cancel the window ends just above the button.
    m_cancel->setVisible(entry->cancellable);
    // The size must be settled before centring: an owner of 1000 x 800 at 0,0 and a 300 x 100
    // dialog give (499, 399) - (149, 49) = (350, 350).
    adjustSize();
    if (const QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // A wait above 0 starts the timer for a hidden window; one already up just takes the new text.
    if (wParam == 0)
        ShowNow();
    else if (!isVisible())
        m_timer = ::SetTimer(nullptr, m_timer, UINT(wParam), [this](UINT_PTR) { ShowNow(); });
    return 0;
}

// ---- the user-interface services' busy calls

void BeginBusyIndicator(const QString& text, int delayMs)
{
    // Rounds up to whole seconds: 1500 ms gives 2499 / 1000 = 2, and 1 ms gives 1 rather than an
    // immediate window.
    const int seconds = delayMs <= 0 ? 0 : (delayMs + 999) / 1000;
    State().servicesStack.push_back(std::make_unique<CBusyIndicator>(text, seconds));
}

void EndBusyIndicator()
{
    BusyState& state = State();
    // Ends the newest indicator; a call without a matching begin does nothing.
    if (!state.servicesStack.empty())
        state.servicesStack.pop_back();
}
