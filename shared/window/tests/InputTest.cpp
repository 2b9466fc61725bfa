// Qt input to the window system's messages: keys and their characters, the filter that
// consumes keys, clicks and double clicks, the wheel, focus, capture, and exceptions that a
// handler lets escape.
#include "shared/window/testing/WindowTest.h"

#include "shared/window/Keys.h"
#include "shared/window/SystemInfo.h"

#include "shared/foundation/MyException.h"

#include <QApplication>
#include <QDialog>

#include <new>
#include <stdexcept>

namespace
{
using Msg = MessageRecorder::Message;

// Sends Qt input to small recording windows and compares the window messages that come out, their
// order and their parameters. The key tests filter the record down to key-down and character
// messages, and the mouse tests down to the button messages. A case that runs in a loop creates
// its own window, so the record starts empty, but the message filter and the clock of the clicks
// outlive that window and have to be reset or moved on. The exception tests let a handler throw
// and expect one message box for it, announced before the input is sent.
std::vector<Msg> KeyMessages(const MessageRecorder& w)
{
    return w.Of({WM_KEYDOWN, WM_CHAR, WM_SYSKEYDOWN, WM_SYSCHAR});
}

// One key press: the key and the text as Qt would deliver them, and the messages expected in
// order. The last field of an expected message is 0 throughout the table; the key flags have a
// test of their own.
struct KeyCase
{
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::vector<Msg> expected;
};

class KeyTest : public WindowTest
{
};

TEST_F(KeyTest, KeyDownComesBeforeEachCharacterWithTheControlCharacters)
{
    // This character lies beyond the 16-bit range, so UTF-16 stores it as the pair 0xD83D, 0xDE00,
    // and the window gets one WM_CHAR for each half.
    const QString smiley = QString::fromUtf16(u"\U0001F600");
    // The character does not simply follow the text. Ctrl+V has no text, yet gives 22 because V is
    // the 22nd letter; Ctrl+Enter gives 10 where plain Enter gives 13; Delete has a text but gives
    // no character. Alt turns the key-down into WM_SYSKEYDOWN.
    const KeyCase cases[] = {
        {"letter", Qt::Key_A, Qt::NoModifier, "a", {{WM_KEYDOWN, 'A', 0}, {WM_CHAR, 'a', 0}}},
        {"shifted letter", Qt::Key_A, Qt::ShiftModifier, "A", {{WM_KEYDOWN, 'A', 0}, {WM_CHAR, 'A', 0}}},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, "\x01", {{WM_KEYDOWN, 'A', 0}, {WM_CHAR, 1, 0}}},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, "", {{WM_KEYDOWN, 'V', 0}, {WM_CHAR, 22, 0}}},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, "", {{WM_KEYDOWN, 'Z', 0}, {WM_CHAR, 26, 0}}},
        {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", {{WM_KEYDOWN, VK_RETURN, 0}, {WM_CHAR, 13, 0}}},
        {"keypad Enter",
         Qt::Key_Enter,
         Qt::KeypadModifier,
         "\r",
         {{WM_KEYDOWN, VK_RETURN, 0}, {WM_CHAR, 13, 0}}},
        {"Ctrl+Enter",
         Qt::Key_Return,
         Qt::ControlModifier,
         "",
         {{WM_KEYDOWN, VK_RETURN, 0}, {WM_CHAR, 10, 0}}},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", {{WM_KEYDOWN, VK_ESCAPE, 0}, {WM_CHAR, 27, 0}}},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", {{WM_KEYDOWN, VK_BACK, 0}, {WM_CHAR, 8, 0}}},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", {{WM_KEYDOWN, VK_TAB, 0}, {WM_CHAR, 9, 0}}},
        {"Delete gives no character", Qt::Key_Delete, Qt::NoModifier, "\x7f", {{WM_KEYDOWN, VK_DELETE, 0}}},
        {"arrow", Qt::Key_Down, Qt::NoModifier, "", {{WM_KEYDOWN, VK_DOWN, 0}}},
        {"F5", Qt::Key_F5, Qt::NoModifier, "", {{WM_KEYDOWN, VK_F1 + 4, 0}}},
        {"digit", Qt::Key_7, Qt::NoModifier, "7", {{WM_KEYDOWN, '7', 0}, {WM_CHAR, '7', 0}}},
        {"keypad period",
         Qt::Key_Period,
         Qt::KeypadModifier,
         ".",
         {{WM_KEYDOWN, VK_DECIMAL, 0}, {WM_CHAR, '.', 0}}},
        {"one key, two UTF-16 units",
         Qt::Key_unknown,
         Qt::NoModifier,
         smiley,
         {{WM_CHAR, smiley[0].unicode(), 0}, {WM_CHAR, smiley[1].unicode(), 0}}},
        {"Alt+F", Qt::Key_F, Qt::AltModifier, "", {{WM_SYSKEYDOWN, 'F', 0}}},
    };
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder w;
        w.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, Host(), 1);
        SendKey(&w, c.key, c.modifiers, c.text);
        EXPECT_EQ(KeyMessages(w), c.expected);
        // Qt::Key_unknown has no virtual key code, so it gives neither a key-down nor a key-up,
        // only its characters. The other keys give one release, which is WM_KEYUP or WM_SYSKEYUP.
        EXPECT_EQ(w.Of({WM_KEYUP, WM_SYSKEYUP}).size(), c.key == Qt::Key_unknown ? 0u : 1u);
    }
}

TEST_F(KeyTest, TheKeyFlagsCarryTheRepeatCountAndTheReleaseBits)
{
    MessageRecorder w;
    w.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, Host(), 1);
    SendKey(&w, Qt::Key_Left);
    auto down = w.Of({WM_KEYDOWN});
    auto up = w.Of({WM_KEYUP});
    ASSERT_EQ(down.size(), 1u);
    ASSERT_EQ(up.size(), 1u);
    // The low word of lParam is the repeat count, 1 for a single press.
    EXPECT_EQ(LOWORD(uintptr_t(down[0].lParam)), 1);
    // Bit 31 is the transition state: clear on a press, set on a release.
    EXPECT_FALSE(uintptr_t(down[0].lParam) & (1u << 31));
    EXPECT_TRUE(uintptr_t(down[0].lParam) & (1u << 24)) << "an arrow key is an extended key";
    EXPECT_TRUE(uintptr_t(up[0].lParam) & (1u << 31));
    // Bit 30 says that the key was already down before this message, which holds for a release.
    EXPECT_TRUE(uintptr_t(up[0].lParam) & (1u << 30));
}

TEST_F(KeyTest, AConsumedKeyDownGivesNoCharacterAndAConsumedCharacterIsDropped)
{
    struct Case
    {
        const char* name;
        UINT consumed; // the message the filter consumes
        std::vector<Msg> expected;
    };
    // The character is made only after the key-down has passed the filter, so consuming WM_KEYDOWN
    // leaves nothing at all, while consuming WM_CHAR leaves the key-down. The 0 in the last case
    // matches no key message.
    const Case cases[] = {
        {"key-down consumed", WM_KEYDOWN, {}},
        {"character consumed", WM_CHAR, {{WM_KEYDOWN, VK_OEM_2, 0}}},
        {"nothing consumed", 0, {{WM_KEYDOWN, VK_OEM_2, 0}, {WM_CHAR, '/', 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<UINT> seen;
        SetMessageFilter(
            [&](const MSG& m)
            {
                seen.push_back(m.message);
                // Returning true consumes the message, so the window does not get it.
                return m.message == c.consumed;
            });
        MessageRecorder w;
        w.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, Host(), 1);
        SendKey(&w, Qt::Key_Slash, Qt::NoModifier, "/");
        EXPECT_EQ(KeyMessages(w), c.expected);
        // The filter sees the key-down first, also in the case where it then consumes it.
        EXPECT_EQ(seen.front(), WM_KEYDOWN);
        // The filter refers to the locals of this pass, so it has to be removed before they go out
        // of scope.
        SetMessageFilter(nullptr);
    }
}

TEST_F(KeyTest, EnterAndEscapeInADialogGoToTheDialogUnlessTheControlWantsAllKeys)
{
    struct Wanting : MessageRecorder
    {
        UINT code = 0;
        UINT OnGetDlgCode() override { return code; }
    };
    for (UINT code : {0u, DLGC_WANTALLKEYS})
    {
        // The dialog is declared before the control so that the control is destroyed first. A
        // QWidget deletes its children, and this child lives on the stack.
        QDialog dialog;
        Wanting w;
        w.code = code;
        w.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &dialog, 1);
        SendKey(&w, Qt::Key_Escape);
        // With DLGC_WANTALLKEYS the control gets the key-down and the character 27, two messages.
        // With code 0 the dialog takes Escape and the control sees neither.
        EXPECT_EQ(KeyMessages(w).size(), code ? 2u : 0u) << "dialog code " << code;
    }
}

struct MouseRecorder : MessageRecorder
{
    // The ids from WM_LBUTTONDOWN to WM_MBUTTONDBLCLK are consecutive, so one range check takes
    // the presses, releases and double clicks of the left, right and middle buttons. WM_MOUSEMOVE
    // lies just below the range and WM_MOUSEWHEEL just above it.
    std::vector<UINT> Buttons() const
    {
        std::vector<UINT> out;
        for (const Msg& m : messages)
            if (m.message >= WM_LBUTTONDOWN && m.message <= WM_MBUTTONDBLCLK)
                out.push_back(m.message);
        return out;
    }
};

class MouseTest : public WindowTest
{
protected:
    // Registers two classes that differ only in CS_DBLCLKS. This runs before each test of the
    // fixture, which works because AfxRegisterClass also succeeds for a name that already exists.
    void SetUp() override
    {
        WNDCLASS cls;
        cls.lpszClassName = QStringLiteral("testDblClks");
        cls.style = CS_DBLCLKS;
        AfxRegisterClass(&cls);
        WNDCLASS plain;
        plain.lpszClassName = QStringLiteral("testPlain");
        AfxRegisterClass(&plain);
    }
};

TEST_F(MouseTest, PressReleaseAndDoubleClickComeInTheOrderOfTheClassStyle)
{
    struct Case
    {
        const char* name;
        const char* className;
        int pause;  // ms between the clicks
        int offset; // pixels between the clicks
        bool qtDoubleClick;
        std::vector<UINT> expected;
    };
    // Two separate clicks count as a double click when they are 100 ms and 1 pixel apart, but not
    // at 501 ms or at 3 pixels. Without CS_DBLCLKS the second press stays a plain WM_LBUTTONDOWN,
    // even when Qt itself reports a double click.
    const Case cases[] = {
        {"double click",
         "testDblClks",
         0,
         0,
         true,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {"two quick clicks",
         "testDblClks",
         100,
         1,
         false,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {"too slow",
         "testDblClks",
         501,
         0,
         false,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"too far", "testDblClks", 0, 3, false, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"class without double clicks",
         "testPlain",
         0,
         0,
         true,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MouseRecorder w;
        ASSERT_TRUE(w.Create(c.className, QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, Host(), 1));
        // A double click can come ready-made from Qt, or the window layer has to recognise it from
        // the time and distance between two single clicks. Both ways are driven here.
        if (c.qtDoubleClick)
            DoubleClick(&w, POINT{10, 10});
        else
        {
            Click(&w, POINT{10, 10});
            AdvanceTime(c.pause);
            Click(&w, POINT{10 + c.offset, 10});
        }
        EXPECT_EQ(w.Buttons(), c.expected);
        // Moves the clock well past the double-click time, so that the last click of this case
        // cannot pair with the first click of the next one.
        AdvanceTime(1000);
    }
}

TEST_F(MouseTest, ButtonMessagesCarryTheClientPointAndTheKeyFlags)
{
    MouseRecorder w;
    w.Create("testPlain", QString(), WS_CHILD | WS_VISIBLE, RECT{5, 5, 100, 100}, Host(), 1);
    PressMouse(&w, POINT{12, 34}, Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier);
    auto down = w.Of({WM_RBUTTONDOWN});
    ASSERT_EQ(down.size(), 1u);
    // wParam names the pressed button itself along with the modifier keys.
    EXPECT_EQ(down[0].wParam, MK_RBUTTON | MK_CONTROL | MK_SHIFT);
    // The point is relative to the window's client area, so the window's own position (5, 5) does
    // not enter into it.
    EXPECT_EQ(GET_X_LPARAM(down[0].lParam), 12);
    EXPECT_EQ(GET_Y_LPARAM(down[0].lParam), 34);
    // GetKeyState sets the high bit of a signed 16-bit value while the key is down, which makes
    // the result negative.
    EXPECT_LT(GetKeyState(VK_CONTROL), 0) << "the key state is that of the event being handled";
    // The cursor is asked for before the button message.
    ASSERT_GE(w.messages.size(), 2u);
    // The button message is the last one recorded, so the one before it is at size - 2. The size
    // check above keeps this unsigned index from wrapping round.
    EXPECT_EQ(w.messages[w.messages.size() - 2].message, WM_SETCURSOR);
}

TEST_F(MouseTest, TheWheelGivesItsDeltaTheKeyFlagsAndTheScreenPoint)
{
    struct Case
    {
        int delta;
        Qt::KeyboardModifiers modifiers;
        UINT flags;
    };
    const Case cases[] = {
        {120, Qt::NoModifier, 0}, {-240, Qt::ControlModifier, MK_CONTROL}, {30, Qt::ShiftModifier, MK_SHIFT}};
    for (const Case& c : cases)
    {
        MouseRecorder w;
        w.Create("testPlain", QString(), WS_CHILD | WS_VISIBLE, RECT{10, 20, 100, 100}, Host(), 1);
        Wheel(&w, POINT{5, 6}, c.delta, c.modifiers);
        auto wheel = w.Of({WM_MOUSEWHEEL});
        ASSERT_EQ(wheel.size(), 1u);
        // The delta sits in the high word as a signed 16-bit number. -240 is stored there as
        // 65296, and the cast to SHORT turns it back.
        EXPECT_EQ(SHORT(HIWORD(wheel[0].wParam)), c.delta);
        EXPECT_EQ(LOWORD(wheel[0].wParam), c.flags);
        // Unlike the button messages, the wheel carries a screen position, so the client point (5,
        // 6) is converted before it is compared.
        QPoint global = w.mapToGlobal(QPoint(5, 6));
        EXPECT_EQ(GET_X_LPARAM(wheel[0].lParam), global.x());
        EXPECT_EQ(GET_Y_LPARAM(wheel[0].lParam), global.y());
    }
}

TEST_F(MouseTest, AnUnhandledWheelGoesToTheParentWindow)
{
    // The parent comes before the child, so the child on the stack is destroyed first and the
    // parent does not try to delete it.
    MouseRecorder parent;
    parent.Create("testPlain", QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 200}, Host(), 1);
    // A plain Wnd does nothing with the wheel here, so the message goes on to the parent.
    Wnd child;
    child.Create("testPlain", QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &parent, 2);
    Wheel(&child, POINT{5, 5}, 120);
    EXPECT_EQ(parent.Of({WM_MOUSEWHEEL}).size(), 1u);
}

TEST_F(MouseTest, FocusChangesNameTheOtherWindow)
{
    QWidget* host = Host();
    MessageRecorder a, b;
    a.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, host, 1);
    b.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{60, 0, 110, 50}, host, 2);
    a.SetFocus();
    // Lets the first focus change finish, so that a really has the focus when b takes it.
    ProcessEvents();
    b.SetFocus();
    ProcessEvents();
    auto killed = a.Of({WM_KILLFOCUS});
    auto set = b.Of({WM_SETFOCUS});
    ASSERT_EQ(killed.size(), 1u);
    ASSERT_EQ(set.size(), 1u);
    // wParam of WM_KILLFOCUS is the window that gains the focus, and wParam of WM_SETFOCUS the one
    // that loses it.
    EXPECT_EQ(reinterpret_cast<HWND>(killed[0].wParam), static_cast<QWidget*>(&b));
    EXPECT_EQ(reinterpret_cast<HWND>(set[0].wParam), static_cast<QWidget*>(&a));
    EXPECT_EQ(GetFocus(), static_cast<QWidget*>(&b));
}

TEST_F(MouseTest, CaptureSendsTheMouseToTheCapturingWindowAndTellsTheOneThatLosesIt)
{
    QWidget* host = Host();
    MouseRecorder a, b;
    a.Create("testPlain", QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, host, 1);
    b.Create("testPlain", QString(), WS_CHILD | WS_VISIBLE, RECT{100, 0, 150, 50}, host, 2);
    a.SetCapture();
    EXPECT_EQ(GetCapture(), static_cast<QWidget*>(&a));
    MoveMouse(&b, POINT{5, 5});
    auto moves = a.Of({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u) << "a move over b reaches a";
    // b starts 100 pixels to the right of a, so the point x = 5 in b is 100 + 5 = 105 in a. A
    // captured position can therefore lie outside the window's own width of 50.
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 105) << "in a's client coordinates";
    EXPECT_TRUE(b.Of({WM_MOUSEMOVE}).empty());

    // b takes the capture while a still holds it. a is told through WM_CAPTURECHANGED, whose
    // lParam names the new holder.
    b.SetCapture();
    auto changed = a.Of({WM_CAPTURECHANGED});
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(changed[0].lParam), static_cast<QWidget*>(&b));
    ReleaseCapture();
    auto released = b.Of({WM_CAPTURECHANGED});
    ASSERT_EQ(released.size(), 1u);
    // After ReleaseCapture no window follows, so lParam is 0.
    EXPECT_EQ(released[0].lParam, 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MouseTest, TheCursorSetInOnSetCursorIsTheWindowsCursor)
{
    struct Sizing : Wnd
    {
        BOOL OnSetCursor(HWND, UINT, UINT) override
        {
            ::SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
            // TRUE says that the cursor has been dealt with, so default handling does not replace
            // it.
            return TRUE;
        }
    };
    Sizing w;
    w.Create("testPlain", QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, Host(), 1);
    // The mouse move is what makes the window ask for its cursor through OnSetCursor.
    MoveMouse(&w, POINT{3, 3});
    EXPECT_EQ(w.cursor().shape(), Qt::SizeHorCursor);
}

class ExceptionTest : public WindowTest
{
};

TEST_F(ExceptionTest, AnExceptionInAHandlerGivesOneMessageBoxAndTheProgramGoesOn)
{
    struct Case
    {
        const char* name;
        std::function<void()> thrower;
        QString text;
    };
    // One case for each kind of exception: the program's own type, a standard exception with a
    // text, a failed allocation, and an int that only a catch-all can take.
    const Case cases[] = {
        {"program exception", [] { throw CMyException(E_INVALIDARG, "E_INVALIDARG", "Grid", 12); },
         "Grid(12)"},
        {"standard exception", [] { throw std::runtime_error("the disk is full"); }, "the disk is full"},
        {"out of memory", [] { throw std::bad_alloc(); }, QString()},
        {"anything else", [] { throw 42; }, QString()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        struct Throwing : Wnd
        {
            std::function<void()> thrower;
            int presses = 0;
            void OnLButtonDown(UINT, POINT) override
            {
                // Only the first press throws. The second one has to return normally, which shows
                // that the window still receives input after the exception.
                if (++presses == 1)
                    thrower();
            }
        };
        Throwing w;
        w.thrower = c.thrower;
        w.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, Host(), 1);
        // The answer has to be prepared before the click, because the box opens while the click is
        // being handled.
        ui.ExpectMessageBox(IDOK, c.text);
        Click(&w, POINT{5, 5});
        ui.Verify();
        // Keeps the second click from counting as the second half of a double click, which may
        // arrive as another message than the press counted here.
        AdvanceTime(1000);
        Click(&w, POINT{5, 5});
        EXPECT_EQ(w.presses, 2) << "the window goes on handling input";
    }
    EXPECT_EQ(ui.CallsOf("MessageBox").size(), 4u);
}

TEST_F(ExceptionTest, AnExceptionOutsideTheLayersWindowsIsReportedByTheApplication)
{
    // Plain derives from QWidget alone, so no handler of Wnd stands between the throw and the
    // application.
    struct Plain : QWidget
    {
        void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("plain widget failed"); }
    };
    Plain w;
    w.resize(20, 20);
    ui.ExpectMessageBox(IDOK, "plain widget failed");
    PressMouse(&w, POINT{2, 2});
}
} // namespace
