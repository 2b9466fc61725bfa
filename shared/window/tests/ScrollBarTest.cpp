// The scroll bars of a window: the page and position rules, hiding or disabling a bar that is
// not needed, with the style bit, and the client area they take.
#include "shared/window/testing/WindowTest.h"

#include "shared/window/SystemInfo.h"

#include <QScrollBar>

namespace
{
// Drives a child window's scroll bars from three sides: ranges set by the program, bars shown or
// removed through calls and style bits, and a user's step on the bar widget. Each test creates its
// own 100 by 80 window under the shared host, then reads back the style, the client size and the
// stored position. These must agree, since a visible bar sets its style bit and takes its
// thickness from the client area.
class ScrollBarTest : public WindowTest
{
};

TEST_F(ScrollBarTest, ABarThatIsNotNeededHidesOrIsDisabledWithItsStyleBit)
{
    struct Case
    {
        const char* name;
        UINT mask;
        int min, max;
        UINT page;
        int pos;
        bool visible, enabled;
        int expectedPos;
        UINT expectedPage;
    };
    // The last reachable position is max - page + 1, so in the first row 95 is cut to 99 - 10 + 1
    // = 90. A bar is needed only while the range holds more than one page: 0 to 9 is ten units,
    // which a page of 10 covers. A page above the range is cut to its length, so 10 becomes 5 for
    // 0 to 4. With no page the maximum itself is the limit, and 9 becomes 5.
    const Case cases[] = {
        {"needed", SIF_ALL, 0, 99, 10, 95, true, true, 90, 10},
        {"range equal to the page", SIF_ALL, 0, 9, 10, 3, false, false, 0, 10},
        {"page larger than the range", SIF_ALL, 0, 4, 10, 0, false, false, 0, 5},
        {"disabled, not hidden", SIF_ALL | SIF_DISABLENOSCROLL, 0, 9, 10, 0, true, false, 0, 10},
        {"no page: range alone", SIF_RANGE | SIF_POS, 0, 5, 0, 9, true, true, 5, 0},
        {"empty range", SIF_RANGE, 3, 3, 0, 0, false, false, 3, 0},
        {"negative position", SIF_ALL, 0, 50, 10, -4, true, true, 0, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new window for each row keeps the range, page and style bit of the previous row out of
        // the result.
        Wnd w;
        w.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 80}, Host(), 1);
        SCROLLINFO info;
        info.fMask = c.mask;
        info.nMin = c.min;
        info.nMax = c.max;
        info.nPage = c.page;
        info.nPos = c.pos;
        w.SetScrollInfo(SB_VERT, &info);
        EXPECT_EQ((w.GetStyle() & WS_VSCROLL) != 0, c.visible);
        RECT client;
        w.GetClientRect(&client);
        // A disabled bar is still visible, so it narrows the client area just as an enabled one
        // does.
        EXPECT_EQ(client.right, c.visible ? 100 - GetSystemMetrics(SM_CXVSCROLL) : 100);
        QScrollBar* bar = w.ScrollBarWidget(SB_VERT);
        if (c.visible)
        {
            ASSERT_NE(bar, nullptr);
            EXPECT_FALSE(bar->isHidden());
            EXPECT_EQ(bar->isEnabled(), c.enabled);
        }
        else if (bar)
        {
            // A bar that isn't needed may have no widget at all or a hidden one; both are
            // accepted.
            EXPECT_TRUE(bar->isHidden());
        }
        SCROLLINFO got;
        // The mask selects which fields the query fills in, so it must be set before the call.
        got.fMask = SIF_ALL;
        ASSERT_TRUE(w.GetScrollInfo(SB_VERT, &got));
        EXPECT_EQ(got.nPos, c.expectedPos);
        EXPECT_EQ(got.nPage, c.expectedPage);
    }
}

TEST_F(ScrollBarTest, ShowingABarResizesTheClientAreaAndSaysSo)
{
    MessageRecorder w;
    w.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 80}, Host(), 1);
    // Drops what creation recorded, so the sizes found below come from ShowScrollBar.
    w.messages.clear();
    w.ShowScrollBar(SB_BOTH, TRUE);
    EXPECT_EQ(w.GetStyle() & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
    auto sizes = w.Of({WM_SIZE});
    ASSERT_FALSE(sizes.empty());
    // Two bars may arrive through more than one WM_SIZE, so the last one is checked. Its low word
    // is the width and its high word the height, each less one bar's thickness.
    EXPECT_EQ(LOWORD(uintptr_t(sizes.back().lParam)), 100 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(HIWORD(uintptr_t(sizes.back().lParam)), 80 - GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(w.Surface().width(), 100 - GetSystemMetrics(SM_CXVSCROLL));
    w.ModifyStyle(WS_HSCROLL, 0);
    EXPECT_FALSE(w.GetStyle() & WS_HSCROLL);
}

TEST_F(ScrollBarTest, TheUsersActionsArriveAsScrollMessagesAndTheWindowMovesThePosition)
{
    struct Scroller : MessageRecorder
    {
        void OnVScroll(UINT code, UINT, QWidget*) override
        {
            // The window, not the bar, sets the new position. A step of 3 differs from Qt's
            // default single step of 1, which lets the final check tell the two apart.
            if (code == SB_LINEDOWN)
                SetScrollPos(SB_VERT, GetScrollPos(SB_VERT) + 3);
        }
    };
    Scroller w;
    w.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 80}, Host(), 1);
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    info.nMax = 99;
    info.nPage = 10;
    w.SetScrollInfo(SB_VERT, &info);
    QScrollBar* bar = w.ScrollBarWidget(SB_VERT);
    ASSERT_NE(bar, nullptr);
    // The action is handled before this call returns, so the message and the new position can be
    // checked without running an event loop.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    auto scrolls = w.Of({WM_VSCROLL});
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(LOWORD(scrolls[0].wParam), SB_LINEDOWN);
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 3);
    EXPECT_EQ(bar->value(), 3) << "the bar shows what the window decided, not its own step";
}
} // namespace
