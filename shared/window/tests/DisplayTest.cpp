// A layer window on a real X display (the Xvfb server that the test script starts): its
// retained surface is what the display shows. Under the test script a missing display fails
// the test; run alone without one, the test is skipped.
#include "shared/window/Wnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

namespace
{
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

struct Halves : Wnd
{
    void OnPaint() override
    {
        CPaintDC dc(this);
        RECT client;
        GetClientRect(&client);
        dc.FillSolidRect(0, 0, client.right / 2, client.bottom, kRed);
        // The right half takes the remainder instead of a second half, so an odd width leaves no
        // unpainted column: 161 splits into 80 and 81.
        dc.FillSolidRect(client.right / 2, 0, client.right - client.right / 2, client.bottom, kBlue);
    }
};

// Runs the event loop until the condition holds or the time is up. It does not report which of the
// two happened, so callers have to check the condition again afterwards.
void Wait(int ms, const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

TEST(DisplayTest, TheSurfaceIsWhatARealDisplayShows)
{
    const QByteArray display = qgetenv("PW_TEST_DISPLAY");
    if (display.isEmpty())
    {
        if (qgetenv("PW_REQUIRE_DISPLAY") == "1")
            FAIL() << "the test script started no X display (PW_TEST_DISPLAY is empty)";
        GTEST_SKIP() << "no X display: scripts/services.sh start_xvfb exports PW_TEST_DISPLAY";
    }
    // Qt reads both variables when the application object is created, so they must be set before
    // it. A process can hold only one QApplication, so this test cannot run beside one that
    // already exists.
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    // QApplication keeps references to these, so they have to live as long as `app` does.
    int argc = 1;
    char name[] = "shared_window_display_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");

    Halves w;
    ASSERT_TRUE(w.Create(QString(), "Plenwick window layer", WS_OVERLAPPED | WS_VISIBLE,
                         RECT{20, 20, 180, 120}, nullptr, 0));
    // The window system shows the window asynchronously. Until it is exposed, a grab could not be
    // expected to hold its picture.
    Wait(5000, [&] { return w.windowHandle() && w.windowHandle()->isExposed(); });
    ASSERT_TRUE(w.windowHandle() && w.windowHandle()->isExposed()) << "the window was never shown";
    w.repaint();
    QImage shot;
    // Painting reaches the display with a delay, so the grab is repeated until the left half is
    // red. The other colour is checked afterwards.
    Wait(5000,
         [&]
         {
             QCoreApplication::processEvents();
             shot = w.screen()->grabWindow(w.winId()).toImage();
             return !shot.isNull() && ColorRefOf(shot.pixel(40, 50)) == kRed;
         });
    ASSERT_FALSE(shot.isNull());
    // The window is 160 wide, so x = 40 and x = 120 lie near the middle of each half, well away
    // from the line between them.
    EXPECT_EQ(ColorRefOf(shot.pixel(40, 50)), kRed);
    EXPECT_EQ(ColorRefOf(shot.pixel(120, 50)), kBlue);
    EXPECT_EQ(ColorRefOf(w.Surface().pixel(120, 50)), kBlue) << "the same pixels as the surface";
}
} // namespace
