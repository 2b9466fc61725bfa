// The test fixture and helpers of window tests: a manual clock whose advance fires the timers
// on the way, the scripted user-interface services (checked at the end of each test), a shown
// top-level host window, input helpers that deliver Qt events through the application, and
// recorders of messages and notifications.
#pragma once

#include "shared/window/Wnd.h"
#include "shared/window/testing/ScriptedUiServices.h"

#include "platform/win/Clock.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class WindowTest : public ::testing::Test
{
protected:
    WindowTest();
    ~WindowTest() override;
    void TearDown() override;

    /// Moves the manual clock on by `ms`, stopping at each timer's time to fire it, and handles
    /// the events posted on the way.
    void AdvanceTime(int ms);
    /// Handles the pending events, then lets the idle driver run its passes; answers how many.
    int RunIdle();
    /// A shown, active top-level window of `width` by `height` to put child windows in.
    QWidget* Host(int width = 400, int height = 300);

    ManualClock clock;
    ScriptedUiServices ui;

private:
    std::unique_ptr<ScopedMonotonicSource> m_source;
    UiServices* m_previous = nullptr;
    std::unique_ptr<QWidget> m_host;
};

// Input, delivered as Qt events through the application object (so its exception handling
// applies). Points are in the widget's client coordinates.
void SendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = QString());
/// Key press and release of each character of `text` (letters, digits, space and punctuation).
void TypeText(QWidget* widget, const QString& text);
void PressMouse(QWidget* widget, POINT point, Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void ReleaseMouse(QWidget* widget, POINT point, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void MoveMouse(QWidget* widget, POINT point, Qt::MouseButtons buttons = Qt::NoButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
/// Press and release. Two clicks with no time between them at the same place make a double
/// click on a window whose class has CS_DBLCLKS, as on the platform.
void Click(QWidget* widget, POINT point, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
/// Press, release, then the second press as Qt delivers it (a double-click event) and release.
void DoubleClick(QWidget* widget, POINT point, Qt::MouseButton button = Qt::LeftButton);
/// Press at `from`, `steps` moves to `to` with the button down, release at `to`.
void Drag(QWidget* widget, POINT from, POINT to, int steps = 4, Qt::MouseButton button = Qt::LeftButton);
/// A wheel turn of `delta` (120 a notch, positive away from the user) over `point`.
void Wheel(QWidget* widget, POINT point, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
/// Handles the posted events (posted messages included).
void ProcessEvents();
/// Paints what is invalid and answers the window's retained surface.
QImage SurfaceOf(Wnd* window);
/// The surface's pixel after painting.
COLORREF PixelOf(Wnd* window, int x, int y);

/// A window that records every message it gets (after which the handlers run as usual).
class MessageRecorder : public Wnd
{
public:
    struct Message
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        friend bool operator==(const Message& a, const Message& b)
        {
            return a.message == b.message && a.wParam == b.wParam;
        }
    };
    using Wnd::Wnd;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// The recorded messages of the given kinds (all when empty).
    std::vector<Message> Of(std::initializer_list<UINT> kinds) const;
    std::vector<Message> messages;
};

/// An owner window that records the notifications it gets, in order, and answers them with
/// `answer` (0 when unset).
class NotificationLog : public Wnd
{
public:
    struct Entry
    {
        HWND from;
        UINT_PTR id;
        UINT code;
    };
    using Wnd::Wnd;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    std::vector<UINT> Codes() const;
    std::vector<Entry> entries;
    std::function<LRESULT(NMHDR*)> answer;
};
