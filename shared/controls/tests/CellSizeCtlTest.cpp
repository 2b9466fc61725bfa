#include "shared/controls/CellSizeCtl.h"

#include "shared/window/SystemInfo.h"
#include "shared/window/testing/WindowTest.h"

#include <QCoreApplication>
#include <QTimer>

#include <functional>

namespace
{
class CellSizeCtlTest : public WindowTest
{
protected:
    /// Runs the popup at `point`; `script` runs inside its loop, with the popup open.
    BOOL Track(CCellSizeCtl& popup, POINT point, std::function<void(CCellSizeCtl&)> script)
    {
        QTimer timer;
        bool done = false;
        QObject::connect(&timer, &QTimer::timeout,
                         [&]
                         {
                             if (!done && popup.IsTracking())
                             {
                                 done = true;
                                 script(popup);
                             }
                         });
        timer.start(0);
        return popup.TrackPopup(point, Host());
    }
};
} // namespace

TEST_F(CellSizeCtlTest, EnterAtOnceKeepsTheCounts)
{
    CCellSizeCtl popup;
    EXPECT_TRUE(Track(popup, POINT{100, 100}, [](CCellSizeCtl& p) { SendKey(&p, Qt::Key_Return); }));
    EXPECT_EQ(popup.m_nCols, 2);
    EXPECT_EQ(popup.m_nRows, 2);
    EXPECT_FALSE(popup.IsWindow());
}

TEST_F(CellSizeCtlTest, EscapeAfterGrowingGivesBackTheOpeningCounts)
{
    CCellSizeCtl popup;
    Track(popup, POINT{100, 100},
          [](CCellSizeCtl& p)
          {
              for (int i = 0; i < 3; ++i)
                  SendKey(&p, Qt::Key_Right);
              SendKey(&p, Qt::Key_Down);
              EXPECT_EQ(p.m_nCols, 5);
              EXPECT_EQ(p.m_nRows, 3);
              SendKey(&p, Qt::Key_Escape);
          });
    EXPECT_EQ(popup.m_nCols, 2);
    EXPECT_EQ(popup.m_nRows, 2);
}

TEST_F(CellSizeCtlTest, NearTheBottomLeftItGrowsRightAndUpAndReleaseCloses)
{
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const POINT start{work.left + 40, work.bottom - 40};
    CCellSizeCtl popup;
    RECT opened{}, grown{};
    Track(popup, start,
          [&](CCellSizeCtl& p)
          {
              EXPECT_EQ(p.Corner(), 2);
              p.GetWindowRect(&opened);
              SendKey(&p, Qt::Key_Right);
              SendKey(&p, Qt::Key_Up);
              p.GetWindowRect(&grown);
              // The arrow keys armed closing: the release of a press closes.
              PressMouse(&p, POINT{1, 1});
              ReleaseMouse(&p, POINT{1, 1});
          });
    EXPECT_EQ(popup.m_nCols, 3);
    EXPECT_EQ(popup.m_nRows, 3);
    EXPECT_EQ(grown.left, opened.left);
    EXPECT_EQ(grown.bottom, opened.bottom);
    EXPECT_GT(grown.right, opened.right);
    EXPECT_LT(grown.top, opened.top);
}

TEST_F(CellSizeCtlTest, QuitWhileOpenClosesThePopupAndStillQuits)
{
    CCellSizeCtl popup;
    bool quitSeen = false;
    QEventLoop outer;
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout,
                     [&]
                     {
                         if (popup.IsTracking())
                             QCoreApplication::exit(3);
                     });
    quit.start(0);
    QTimer::singleShot(0,
                       [&]
                       {
                           popup.TrackPopup(POINT{100, 100}, Host());
                           quitSeen = !popup.IsWindow();
                       });
    // The outer loop ends too: the quit was not swallowed by the popup's loop.
    const int code = outer.exec();
    EXPECT_TRUE(quitSeen);
    EXPECT_EQ(code, 3);
    // The quit stays pending for every later loop until the application's own loop has run:
    // it runs once, so that the popups of the tests after this one open.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}
