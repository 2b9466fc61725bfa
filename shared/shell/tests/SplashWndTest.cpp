// The splash and about window: closing by key, by click and after 3000 ms, the press that
// closes it eaten outside the start-up loop, and the two lines drawn over the picture.
#include "shared/shell/SplashWnd.h"
#include "shared/shell/SplashText.h"

#include "shared/window/SystemInfo.h"
#include "shared/window/testing/WindowTest.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace
{
// Gives each test a focused line edit in the host window. Keys sent to it show whether a press was
// eaten or reached its receiver.
class SplashTest : public WindowTest
{
protected:
    SplashTest()
    {
        edit = new QLineEdit(Host());
        edit->show();
        edit->setFocus();
        ProcessEvents();
    }
    ~SplashTest() override
    {
        // The window and the picture are static state that outlives a test, so a window left open
        // here would block the next test's ShowSplashScreen.
        CSplashWnd::HideSplashScreen();
        // Any image that is not null will do: after a test that sets a null picture, later tests
        // could otherwise show no window.
        CSplashWnd::SetPicture(QImage(480, 300, QImage::Format_RGB32));
        ProcessEvents();
    }

    QLineEdit* edit = nullptr;
};

TEST_F(SplashTest, AKeyClosesTheWindowAndIsEaten)
{
    CSplashWnd::ShowSplashScreen(true, nullptr);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    EXPECT_TRUE(CSplashWnd::Current()->isVisible());
    // The key goes to the edit and not to the splash window, so it can close the window only
    // through the filter on the application.
    TypeText(edit, QStringLiteral("a"));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_EQ(edit->text(), QString());
    // The second key arrives, which shows that the filter stopped eating presses once the window
    // was gone.
    TypeText(edit, QStringLiteral("b"));
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
}

TEST_F(SplashTest, TheAboutWindowStaysUntilAClickWhichIsEaten)
{
    auto* button = new QPushButton(QStringLiteral("Other"), Host());
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    CSplashWnd::ShowSplashScreen(false, Host());
    // Twenty times CloseDelayMs passes without effect because StartCloseTimer was not called; the
    // delay belongs to that call, not to the window.
    AdvanceTime(60000);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    Click(button, POINT{3, 3});
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    // The press was eaten before the button saw it, so the button never went down and the release
    // makes no click.
    EXPECT_EQ(clicks, 0);
}

TEST_F(SplashTest, TheMessageFilterTakesButtonAndKeyPresses)
{
    struct Case
    {
        UINT message;
        bool taken;
    };
    // Presses are taken; moves, releases and WM_CHAR pass and leave the window open.
    const Case cases[] = {{WM_LBUTTONDOWN, true},   {WM_RBUTTONDOWN, true}, {WM_MBUTTONDOWN, true},
                          {WM_NCLBUTTONDOWN, true}, {WM_KEYDOWN, true},     {WM_SYSKEYDOWN, true},
                          {WM_MOUSEMOVE, false},    {WM_LBUTTONUP, false},  {WM_CHAR, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        CSplashWnd::ShowSplashScreen(false, Host());
        const MSG msg{edit, c.message, 0, 0};
        // RunModalLoop is not running, so a taken message answers TRUE. Inside the loop the same
        // message would close the window and answer FALSE.
        EXPECT_EQ(CSplashWnd::PreTranslateAppMessage(&msg), c.taken ? TRUE : FALSE);
        EXPECT_EQ(CSplashWnd::Current() == nullptr, c.taken);
        // Closes the window that the untaken messages left open, so that each case starts with a
        // new one; after a taken message it does nothing.
        CSplashWnd::HideSplashScreen();
        // With no window even the press messages are left alone.
        EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(&msg));
    }
}

TEST_F(SplashTest, OnlyOneWindowAtATime)
{
    CSplashWnd::ShowSplashScreen(true, nullptr);
    CSplashWnd* first = CSplashWnd::Current();
    CSplashWnd::ShowSplashScreen(false, Host());
    // The second call returns early, so the start-up window stays and is not moved over the host.
    EXPECT_EQ(CSplashWnd::Current(), first);
}

TEST_F(SplashTest, TheStartUpWindowClosesAfter3000MsInsideTheLoop)
{
    CSplashWnd::ShowSplashScreen(true, nullptr);
    CSplashWnd::StartCloseTimer();
    // One millisecond short of the delay, to pin down the limit from below.
    AdvanceTime(2999);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    // The last millisecond has to pass while the loop runs, so it is put off until RunModalLoop
    // dispatches events. Passed before the loop, it would only set the mark.
    QTimer::singleShot(0, [&] { AdvanceTime(1); });
    CSplashWnd::RunModalLoop();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(SplashTest, TimePassedBeforeTheLoopEndsItAtOnce)
{
    CSplashWnd::ShowSplashScreen(true, nullptr);
    CSplashWnd::StartCloseTimer();
    AdvanceTime(3000);
    EXPECT_NE(CSplashWnd::Current(), nullptr); // the timer only marked the time as passed
    // Finds the mark and closes the window before waiting for any event; without the mark the loop
    // would wait for a timer that has already fired.
    CSplashWnd::RunModalLoop();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(SplashTest, InsideTheLoopAKeyClosesTheWindowAndGoesOn)
{
    CSplashWnd::ShowSplashScreen(true, nullptr);
    CSplashWnd::StartCloseTimer();
    // Posted rather than sent, so the key waits in the queue until RunModalLoop delivers it with
    // its flag set. The queue takes ownership of the event.
    QCoreApplication::postEvent(
        edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q")));
    CSplashWnd::RunModalLoop();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    // The filter closed the window but let the key through, so typing during start-up is not lost.
    EXPECT_EQ(edit->text(), QStringLiteral("q"));
}

TEST_F(SplashTest, WithoutAPictureNothingIsShownAndTheLoopReturns)
{
    CSplashWnd::SetPicture(QImage());
    CSplashWnd::ShowSplashScreen(true, nullptr);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    // Both calls have to return at once when there is no window; a loop that waited here would
    // hang the test.
    CSplashWnd::StartCloseTimer();
    CSplashWnd::RunModalLoop();
}

TEST_F(SplashTest, TheTwoLinesAreDrawnInWhiteInsideTheirRectangles)
{
    // On a black picture any bright pixel must come from the text.
    QImage black(300, 200, QImage::Format_RGB32);
    black.fill(Qt::black);
    CSplashWnd::SetPicture(black);
    CSplashWnd::ShowSplashScreen(true, nullptr);
    CSplashWnd* window = CSplashWnd::Current();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(300, 200));
    const QImage surface = SurfaceOf(window);
    const LONG units = GetDialogBaseUnits();
    // The same call as in OnPaint, with the picture's size as the client area, so the expected
    // rectangles follow the system's base units.
    const SplashLayout layout = ComputeSplashLayout(300, 200, LOWORD(units), HIWORD(units));
    const QRect headline(layout.headline.left, layout.headline.top,
                         layout.headline.right - layout.headline.left,
                         layout.headline.bottom - layout.headline.top);
    const QRect copyright(layout.copyright.left, layout.copyright.top,
                          layout.copyright.right - layout.copyright.left,
                          layout.copyright.bottom - layout.copyright.top);
    int inHeadline = 0;
    int inCopyright = 0;
    int outside = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
        {
            // Darker pixels are background or the faint edges of smoothed letters and are not
            // counted.
            if (qGray(surface.pixel(x, y)) < 128)
                continue;
            if (headline.contains(x, y))
                ++inHeadline;
            else if (copyright.contains(x, y))
                ++inCopyright;
            else
                ++outside;
        }
    // More than a few bright pixels in each rectangle show that both lines were really drawn, and
    // none outside shows that neither spills over.
    EXPECT_GT(inHeadline, 20);
    EXPECT_GT(inCopyright, 20);
    EXPECT_EQ(outside, 0);
}

// Uses no fixture, since SplashHeadline builds its text from the block alone.
TEST(SplashTextTest, TheHeadlineNamesTheVersionOrThePrivateBuild)
{
    struct Case
    {
        const char* name;
        VersionBlock block;
        QString headline;
    };
    // Name, version and private build text are the same in all cases; only what selects the form
    // of the headline varies.
    const auto block =
        [](bool readable, bool privateBuild, const char* computer, const char* user, const char* date)
    {
        VersionBlock b;
        b.readable = readable;
        b.privateBuild = privateBuild;
        b.productName = QStringLiteral("Plenwick");
        b.productVersion = QStringLiteral("8.2.1");
        b.privateBuildText = QStringLiteral("test build");
        b.buildComputer = QString::fromUtf8(computer);
        b.buildUser = QString::fromUtf8(user);
        b.buildDate = QString::fromUtf8(date);
        return b;
    };
    // The ordinary block ignores its computer, user and date. "PC" without a user falls back on
    // "test build", and the unreadable block takes the private form although its privateBuild is
    // false.
    const Case cases[] = {
        {"ordinary", block(true, false, "PC", "ann", "2026-01-02"), QStringLiteral("Plenwick Version 8.2.1")},
        {"private", block(true, true, "PC", "ann", "2026-01-02"),
         QStringLiteral("Private build \u00B7 \\\\PC\\ann \u00B7 2026-01-02")},
        {"private without user", block(true, true, "PC", "", ""),
         QStringLiteral("Private build \u00B7 test build")},
        {"unreadable", block(false, false, "", "", "2026-01-02"),
         QStringLiteral("Private build \u00B7 test build \u00B7 2026-01-02")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplashHeadline(c.block), c.headline);
    }
}
} // namespace
