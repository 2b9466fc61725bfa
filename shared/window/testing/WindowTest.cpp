// The fixture and helpers of window tests.
#include "shared/window/testing/WindowTest.h"

#include "shared/window/IdleDriver.h"
#include "shared/window/TimerService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

// Gives window tests a known starting state and drives windows without a user. The constructor
// puts in a manual clock, clears timers, idle handler and message filter, and installs the
// scripted services; the destructor clears up again, beginning with the host window. Within a
// test, AdvanceTime moves the clock and runs the timers that fall due, while the input helpers
// build Qt events and send them synchronously, so their effects can be checked on return. The
// recorder classes log what a window receives before it is handled.
WindowTest::WindowTest() : clock(std::chrono::milliseconds(1'000'000))
{
    m_source = std::make_unique<ScopedMonotonicSource>(clock.Source());
    TimerService::Instance().Clear();
    TimerService::Instance().SetAutomatic(false);
    IdleDriver::Instance().SetHandler(nullptr);
    SetMessageFilter(nullptr);
    m_previous = SetUiServices(&ui);
}

WindowTest::~WindowTest()
{
    // The host goes first, while the manual clock and the scripted services are still in place for
    // whatever its destruction sets off; the events posted by that are handled next.
    m_host.reset();
    ProcessEvents();
    TimerService::Instance().Clear();
    IdleDriver::Instance().SetHandler(nullptr);
    SetMessageFilter(nullptr);
    ReleaseCapture();
    // `ui` is destroyed with the fixture right after this body, so the services must no longer
    // point to it.
    SetUiServices(m_previous);
}

void WindowTest::TearDown()
{
    // Runs before the destructor and empties the script, so a modal call made while the host is
    // destroyed counts as unexpected.
    ui.Verify();
}

void WindowTest::AdvanceTime(int ms)
{
    // The end time is fixed once, however many stops are made on the way. With ms = 100 and a
    // timer due after 30, the clock moves 30, the timer runs, and the last 70 are added after the
    // loop if nothing else falls due.
    const ULONGLONG target = GetTickCount64() + ULONGLONG(ms);
    for (;;)
    {
        // Pending events come first, since their handlers may set or remove timers. NextDue is
        // asked afresh in each round, so a timer set by another timer's handler still fires if it
        // is due by the target.
        ProcessEvents();
        ULONGLONG due = 0;
        if (!TimerService::Instance().NextDue(due) || due > target)
            break;
        ULONGLONG now = GetTickCount64();
        // A timer already overdue runs without moving the clock.
        if (due > now)
            clock.AdvanceMilliseconds(int64_t(due - now));
        TimerService::Instance().RunDue();
    }
    ULONGLONG now = GetTickCount64();
    if (target > now)
        clock.AdvanceMilliseconds(int64_t(target - now));
    ProcessEvents();
}

int WindowTest::RunIdle()
{
    ProcessEvents();
    return IdleDriver::Instance().RunIdle();
}

QWidget* WindowTest::Host(int width, int height)
{
    // The size counts only on the first call of a test; later calls return the same window
    // whatever size they ask for.
    if (!m_host)
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(width, height);
        m_host->show();
        m_host->activateWindow();
        QApplication::setActiveWindow(m_host.get());
        ProcessEvents();
    }
    return m_host.get();
}

namespace
{
QString DefaultText(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return QString();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
    {
        // Key_C with Shift gives 'a' + 2 = 'c', then 'C'.
        QChar c(ushort('a' + (key - Qt::Key_A)));
        return (modifiers & Qt::ShiftModifier) ? QString(c.toUpper()) : QString(c);
    }
    // In this range Qt's key codes equal the character codes. Shift is not applied here, so Shift
    // with Key_1 still gives "1"; pass the text to SendKey for anything else.
    if ((key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde))
        return QString(QChar(ushort(key)));
    switch (key)
    {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Escape:
        return QString(QChar(0x1B));
    default:
        return QString();
    }
}

int KeyOfCharacter(QChar c)
{
    // Both 'b' and 'B' give Key_B; TypeText expresses the case through the Shift modifier.
    if (c.isLetter() && c.toLatin1() != 0)
        return Qt::Key_A + (c.toUpper().toLatin1() - 'A');
    if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
        return c.unicode();
    return 0;
}

void Send(QWidget* widget, QEvent* event)
{
    QApplication::sendEvent(widget, event);
}

QPoint Q(POINT p)
{
    return QPoint(p.x, p.y);
}
} // namespace

void SendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (!widget)
        widget = QApplication::focusWidget();
    if (!widget)
    {
        ADD_FAILURE() << "SendKey: no widget and no focus";
        return;
    }
    // Tests for null, not empty: a caller can pass an empty, non-null string to send a key without
    // text.
    QString t = text.isNull() ? DefaultText(key, modifiers) : text;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, t);
    Send(widget, &press);
    // Goes to the same widget as the press, even if handling the press moved the focus.
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, t);
    Send(widget, &release);
}

void TypeText(QWidget* widget, const QString& text)
{
    for (QChar c : text)
    {
        int key = KeyOfCharacter(c);
        Qt::KeyboardModifiers mods = (c.isLetter() && c.isUpper()) ? Qt::ShiftModifier : Qt::NoModifier;
        // A character without a key code is sent as Key_unknown and still arrives through the
        // event's text.
        SendKey(widget, key ? key : Qt::Key_unknown, mods, QString(c));
    }
}

static void SendMouse(QWidget* widget, QEvent::Type type, POINT point, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    QPoint local = Q(point);
    QMouseEvent event(type, local, local, widget->mapToGlobal(local), button, buttons, modifiers);
    Send(widget, &event);
}

void PressMouse(QWidget* widget, POINT point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    SendMouse(widget, QEvent::MouseButtonPress, point, button, button, modifiers);
}

void ReleaseMouse(QWidget* widget, POINT point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // No button is given as held, because Qt leaves the released button out of the buttons state.
    SendMouse(widget, QEvent::MouseButtonRelease, point, button, Qt::NoButton, modifiers);
}

void MoveMouse(QWidget* widget, POINT point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    SendMouse(widget, QEvent::MouseMove, point, Qt::NoButton, buttons, modifiers);
}

void Click(QWidget* widget, POINT point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    PressMouse(widget, point, button, modifiers);
    ReleaseMouse(widget, point, button, modifiers);
}

void DoubleClick(QWidget* widget, POINT point, Qt::MouseButton button)
{
    Click(widget, point, button);
    SendMouse(widget, QEvent::MouseButtonDblClick, point, button, button, Qt::NoModifier);
    ReleaseMouse(widget, point, button);
}

void Drag(QWidget* widget, POINT from, POINT to, int steps, Qt::MouseButton button)
{
    PressMouse(widget, from, button);
    for (int i = 1; i <= steps; ++i)
    {
        // Multiplies before dividing to keep the integer steps even: from 0 to 10 in 4 steps gives
        // 2, 5, 7 and 10. The last move lands exactly on `to`.
        POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        MoveMouse(widget, p, button);
    }
    ReleaseMouse(widget, to, button);
}

void Wheel(QWidget* widget, POINT point, int delta, Qt::KeyboardModifiers modifiers)
{
    QPointF local = Q(point);
    QWheelEvent event(local, widget->mapToGlobal(Q(point)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    Send(widget, &event);
}

void ProcessEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Delivers what the handlers posted during processEvents.
    QCoreApplication::sendPostedEvents();
}

QImage SurfaceOf(Wnd* window)
{
    window->UpdateWindow();
    return window->Surface();
}

COLORREF PixelOf(Wnd* window, int x, int y)
{
    QImage s = SurfaceOf(window);
    if (!s.rect().contains(x, y))
        return CLR_INVALID;
    return ColorRefOf(s.pixel(x, y));
}

LRESULT MessageRecorder::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before handling, so messages sent from within a handler follow the one that caused
    // them.
    messages.push_back(Message{message, wParam, lParam});
    return Wnd::WindowProc(message, wParam, lParam);
}

std::vector<MessageRecorder::Message> MessageRecorder::Of(std::initializer_list<UINT> kinds) const
{
    std::vector<Message> out;
    for (const Message& m : messages)
        if (kinds.size() == 0 || std::find(kinds.begin(), kinds.end(), m.message) != kinds.end())
            out.push_back(m);
    return out;
}

BOOL NotificationLog::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header)
        return FALSE;
    entries.push_back(Entry{header->hwndFrom, header->idFrom, header->code});
    // `answer` runs only when there is a result to fill, but the entry is logged either way.
    if (answer && result)
        *result = answer(header);
    return TRUE;
}

std::vector<UINT> NotificationLog::Codes() const
{
    std::vector<UINT> out;
    for (const Entry& e : entries)
        out.push_back(e.code);
    return out;
}
