/*
 * Drives a COwnerCellCtl with painting, input, scrolling and simulated time, and compares what its
 * owner logged, the pixels and the control's state with what is expected. The fixture installs an
 * event source first, then makes the control, fills it with cells and clears the log, so a test
 * sees only its own effects. The idle handler turns idle passes into events on that source, and
 * this is the path by which deferred cell draws get done. The expected logs are exact, so both the
 * order and the number of calls matter.
 */
#include "shared/controls/OwnerCellCtl.h"

#include "shared/controls/OwnerCtlEvents.h"
#include "shared/window/IdleDriver.h"
#include "shared/window/testing/WindowTest.h"

#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;
using CELLREF = COwnerCellCtl::CELLREF;

// An owner that logs its draws and cell events. Quick draws answer `quickDone`.
class CellOwner : public COwnerCellCtlOwner
{
public:
    BOOL DrawCell(COwnerCellCtl*, CDC* dc, int index, const RECT& cell, const RECT&, int mode) override
    {
        // The entry holds the mode and then the cell: "draw1 3" is a quick draw of cell 3, "draw2
        // 3" the deferred full draw of it, and "draw0 3" a direct one.
        log.push_back("draw" + std::to_string(mode) + " " + std::to_string(index));
        // Quick draws are grey and the others blue, so a single pixel shows which kind of draw
        // came last.
        dc->FillSolidRect(&cell, mode == 1 ? RGB(200, 200, 200) : RGB(0, 0, 255));
        return mode == 1 ? quickDone : TRUE;
    }
    void OnCellLButtonDown(COwnerCellCtl* ctl, int index, const RECT& cell, UINT flags, POINT point) override
    {
        // Logged before the base call, so entries that the base handling causes come after this
        // one.
        log.push_back("down " + std::to_string(index));
        COwnerCellCtlOwner::OnCellLButtonDown(ctl, index, cell, flags, point);
    }
    void OnCellClick(COwnerCellCtl* ctl, UINT flags, int index) override
    {
        log.push_back("click " + std::to_string(index));
        COwnerCellCtlOwner::OnCellClick(ctl, flags, index);
    }
    void OnCellHover(COwnerCellCtl*, int index) override { log.push_back("hover " + std::to_string(index)); }
    void OnCellSelChanged(COwnerCellCtl*, int index) override
    {
        log.push_back("sel " + std::to_string(index));
    }
    void OnTopIndexChanged(COwnerCellCtl* ctl) override
    {
        log.push_back("top " + std::to_string(ctl->GetTopIndex()));
    }

    Log Draws() const
    {
        Log out;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        for (const auto& e : log)
            if (e.rfind("draw", 0) == 0)
                out.push_back(e);
        return out;
    }
    Log log;
    // While this is FALSE, a quick draw under OCS_DEFERDRAW leaves the cell queued for a mode 2
    // draw in idle time.
    BOOL quickDone = FALSE;
};

class OwnerCellCtlTest : public WindowTest
{
protected:
    OwnerCellCtlTest()
    {
        COwnerCellCtl::RegisterWindowClass();
        // The source must be in place before Make constructs a control, since controls attach to
        // the source installed at that time.
        OwnerCtlEventSource::Install(&source);
        // The application's idle handler: the idle event, and more passes while it asks.
        IdleDriver::Instance().SetHandler(
            [this](LONG count)
            {
                ++passes;
                IdleTimeEvent idle(count);
                source.Notify(&idle);
                // TRUE asks the driver for another pass, so a control with cells still queued
                // keeps the passes coming.
                return idle.MoreIdleRequested() ? TRUE : FALSE;
            });
    }
    ~OwnerCellCtlTest() override
    {
        // The control goes first, while the owner it points to and the installed source still
        // exist.
        ctl.reset();
        OwnerCtlEventSource::Install(nullptr);
    }

    // Returns a control that is created, filled and settled. A second call in the same test would
    // replace the first control and leave its reference dangling.
    COwnerCellCtl& Make(int columns, int rows, unsigned style, int cells, DWORD windowStyle = 0,
                        RECT rect = RECT{0, 0, 300, 200})
    {
        ctl = std::make_unique<COwnerCellCtl>(columns, rows, style, &owner);
        EXPECT_TRUE(ctl->Create(WS_CHILD | WS_VISIBLE | windowStyle, rect, Host(), 7));
        for (int i = 0; i < cells; ++i)
            ctl->InsertCellSorted(reinterpret_cast<void*>(intptr_t(i)), Variant());
        // Handles the events left by creation and insertion before the log is cleared; otherwise
        // their draws would show up in the test's own log.
        ProcessEvents();
        owner.log.clear();
        return *ctl;
    }
    // Also used with a page position that holds no cell, such as 5 when there are four cells on a
    // 3 by 2 page.
    POINT CenterOf(int index) const
    {
        RECT r = ctl->CellRect(index);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    EventSource source;
    CellOwner owner;
    std::unique_ptr<COwnerCellCtl> ctl;
    int passes = 0;
};
} // namespace

// Five cells on a page of six positions: the paint quick-draws cells 0 to 4, and the position left
// over is drawn as index -1 with mode 0, which queues nothing.
TEST_F(OwnerCellCtlTest, DeferredFullDrawsComeOneCellPerIdlePassAtOnce)
{
    COwnerCellCtl& c = Make(3, 2, OCS_DEFERDRAW, 5);
    c.Redraw();
    SurfaceOf(&c);
    EXPECT_EQ(owner.Draws(), (Log{"draw1 0", "draw1 1", "draw1 2", "draw1 3", "draw1 4", "draw0 -1"}));
    EXPECT_EQ(PixelOf(&c, 5, 5), RGB(200, 200, 200));

    owner.log.clear();
    // Passes that ran while the control was being made must not count.
    passes = 0;
    // One pass per cell, each following the last at once, then one that finds nothing.
    EXPECT_EQ(RunIdle(), 6);
    EXPECT_EQ(owner.Draws(), (Log{"draw2 0", "draw2 1", "draw2 2", "draw2 3", "draw2 4"}));
    EXPECT_EQ(passes, 6);
    EXPECT_EQ(PixelOf(&c, 5, 5), RGB(0, 0, 255));
    EXPECT_TRUE(c.InvalidRegion().isEmpty());
}

// Cells left for later wake idle processing that had run out: the next idle moment of the loop
// draws them, without waiting for input or the idle timer.
TEST_F(OwnerCellCtlTest, DeferredDrawsWakeIdleProcessingThatHadRunOut)
{
    COwnerCellCtl& c = Make(3, 2, OCS_DEFERDRAW, 5);
    ProcessEvents();
    // Runs passes until one asks for no more, which gives the exhausted state the test starts
    // from.
    while (IdleDriver::Instance().RunPass())
    {
    }
    ASSERT_TRUE(IdleDriver::Instance().IsExhausted());
    c.Redraw();
    SurfaceOf(&c);
    EXPECT_FALSE(IdleDriver::Instance().IsExhausted());
    owner.log.clear();
    // Five passes draw a cell each and the sixth finds the queue empty.
    EXPECT_EQ(IdleDriver::Instance().RunIdle(), 6);
    EXPECT_EQ(owner.Draws(), (Log{"draw2 0", "draw2 1", "draw2 2", "draw2 3", "draw2 4"}));
}

TEST_F(OwnerCellCtlTest, CellsRedrawnDirectlyOrScrolledAwayGetNoDeferredDraw)
{
    // The page shows two of the six cells. Drawing cell 0 directly takes it off the queue, so only
    // cell 1 is left for idle time.
    COwnerCellCtl& c = Make(2, 1, OCS_DEFERDRAW, 6, WS_VSCROLL);
    c.Redraw();
    SurfaceOf(&c);
    c.RedrawCellNow(CELLREF::Index(0));
    owner.log.clear();
    RunIdle();
    EXPECT_EQ(owner.Draws(), (Log{"draw2 1"}));

    // Quick draws queue cells 2 and 3; a scroll drops them and the repaint queues 4 and 5.
    // (The wheel is input, so idle processing starts again after it.)
    Wheel(&c, POINT{5, 5}, -120);
    EXPECT_EQ(c.GetTopIndex(), 2);
    // This paint is what queues cells 2 and 3; without it the next scroll would have nothing to
    // drop.
    SurfaceOf(&c);
    Wheel(&c, POINT{5, 5}, -120);
    EXPECT_EQ(c.GetTopIndex(), 4);
    SurfaceOf(&c);
    owner.log.clear();
    RunIdle();
    EXPECT_EQ(owner.Draws(), (Log{"draw2 4", "draw2 5"}));
}

TEST_F(OwnerCellCtlTest, ResizingDropsPendingDrawsAndTheRepaintQueuesThemAgain)
{
    COwnerCellCtl& c = Make(2, 1, OCS_DEFERDRAW, 2);
    c.Redraw();
    SurfaceOf(&c);
    EXPECT_EQ(c.PendingDeferredDraws().size(), 2u);
    c.MoveWindow(0, 0, 240, 120, TRUE);
    ProcessEvents();
    // The repaint may or may not have run by now. Either the queue is still empty, or the log has
    // grown past the two quick draws made before the resize.
    EXPECT_TRUE(c.PendingDeferredDraws().empty() || owner.Draws().size() > 2u);
    c.Invalidate(FALSE);
    SurfaceOf(&c);
    // Still two, even if an earlier repaint had queued the same cells: a cell is not queued twice.
    EXPECT_EQ(c.PendingDeferredDraws().size(), 2u);
}

TEST_F(OwnerCellCtlTest, TimedRedrawsAreSpacedByTenMilliseconds)
{
    COwnerCellCtl& c = Make(3, 2, 0, 6);
    SurfaceOf(&c);
    owner.log.clear();
    // All three fall due at 250 ms but are drawn in index order, not in the order asked: cell 0 at
    // 250, cell 3 at 260 and cell 5 at 270.
    for (int i : {5, 0, 3})
        c.RedrawCellDelayed(CELLREF::Index(i), 250);
    AdvanceTime(249);
    EXPECT_TRUE(owner.Draws().empty());
    AdvanceTime(1);
    EXPECT_EQ(owner.Draws(), (Log{"draw0 0"}));
    AdvanceTime(9);
    EXPECT_EQ(owner.Draws().size(), 1u);
    AdvanceTime(1);
    EXPECT_EQ(owner.Draws(), (Log{"draw0 0", "draw0 3"}));
    AdvanceTime(10);
    EXPECT_EQ(owner.Draws(), (Log{"draw0 0", "draw0 3", "draw0 5"}));
    // A timed redraw happens once, so more time adds nothing.
    AdvanceTime(100);
    EXPECT_EQ(owner.Draws().size(), 3u);
}

TEST_F(OwnerCellCtlTest, ClicksHoverAndTheEmptyPartOfThePage)
{
    COwnerCellCtl& c = Make(3, 2, OCS_MULTISELECT, 4);
    Click(&c, CenterOf(1));
    EXPECT_EQ(owner.log, (Log{"down 1", "click 1", "sel 1"}));
    EXPECT_EQ(c.GetFirstSelectedCell().index, 1);

    owner.log.clear();
    Click(&c, CenterOf(5)); // an empty page position
    // A press outside the cells reports -1, with no click and no selection change after it.
    EXPECT_EQ(owner.log, (Log{"down -1"}));

    owner.log.clear();
    // Keeps the next press from being taken as the second half of a double click.
    AdvanceTime(1000);
    Click(&c, CenterOf(3), Qt::LeftButton, Qt::ControlModifier);
    // Cell 1 stayed selected through the press on the empty position, so adding cell 3 makes two.
    EXPECT_EQ(c.GetSelCount(), 2);
    owner.log.clear();
    MoveMouse(&c, CenterOf(2));
    EXPECT_EQ(owner.log, (Log{"hover 2"}));
    // The control does not take the focus on a click.
    EXPECT_NE(::GetFocus(), &c);
}

TEST_F(OwnerCellCtlTest, WheelAndKeysScrollAndNavigate)
{
    COwnerCellCtl& c = Make(4, 3, 0, 25, WS_VSCROLL);
    // Each 120 of wheel movement is one row, so -240 moves two rows of four cells, to 8. The 60
    // that follows is half a step and moves nothing.
    Wheel(&c, POINT{10, 10}, -240);
    EXPECT_EQ(c.GetTopIndex(), 8);
    Wheel(&c, POINT{10, 10}, 60);
    EXPECT_EQ(c.GetTopIndex(), 8);
    c.SetFocus();
    ProcessEvents();
    owner.log.clear();
    SendKey(&c, Qt::Key_Home);
    EXPECT_EQ(c.GetTopIndex(), 0);
    EXPECT_EQ(c.GetFirstSelectedCell().index, 0);
    SendKey(&c, Qt::Key_End);
    EXPECT_EQ(c.GetFirstSelectedCell().index, 24);
    // Cell 24 is alone in row 6. With three rows to a page the top row is 4, and 4 * 4 = 16.
    EXPECT_EQ(c.GetTopIndex(), 16);
}

TEST_F(OwnerCellCtlTest, ScrollBarFollowsTheCellsPageAndTopIndex)
{
    COwnerCellCtl& c = Make(4, 3, 0, 12, WS_VSCROLL);
    SCROLLINFO info;
    ASSERT_TRUE(c.GetScrollInfo(SB_VERT, &info, SIF_ALL));
    EXPECT_EQ(info.nMin, 0);
    // Counted in rows: 12 cells / 4 columns = 3. With a page of 3 the last position is 3 - 3 + 1 =
    // 1, so PageDown moves one row, to cell 4.
    EXPECT_EQ(info.nMax, 3);
    EXPECT_EQ(info.nPage, 3u);
    c.PageDown();
    ASSERT_TRUE(c.GetScrollInfo(SB_VERT, &info, SIF_ALL));
    EXPECT_EQ(info.nPos, 1);
    EXPECT_EQ(c.GetTopIndex(), 4);
    EXPECT_TRUE(c.GetStyle() & WS_VSCROLL); // shown disabled when not needed
}

TEST_F(OwnerCellCtlTest, HiddenScrollBarIsRememberedAndComesBack)
{
    COwnerCellCtl& c = Make(2, 2, OCS_HIDESCROLL, 3, WS_VSCROLL);
    EXPECT_FALSE(c.GetStyle() & WS_VSCROLL); // all cells fit: the bar went and took its style
    // Seven more cells make ten, or five rows of two on a page of two rows, so the bar is needed
    // again.
    for (int i = 3; i < 10; ++i)
        c.InsertCellSorted(reinterpret_cast<void*>(intptr_t(i)), Variant());
    EXPECT_TRUE(c.GetStyle() & WS_VSCROLL);
    SCROLLINFO info;
    ASSERT_TRUE(c.GetScrollInfo(SB_VERT, &info, SIF_ALL));
    EXPECT_EQ(info.nMax, 5);
}

TEST_F(OwnerCellCtlTest, CellFrameColours)
{
    // With no cells, the cell drawing cannot paint over the frames.
    COwnerCellCtl& c = Make(1, 1, 0, 0);
    CDC* dc = c.GetDC();
    const RECT rects[] = {{0, 0, 10, 10}, {20, 0, 30, 10}, {40, 0, 50, 10}};
    COwnerCellCtl::DrawCellFrame(dc, rects[0], FALSE, TRUE);
    COwnerCellCtl::DrawCellFrame(dc, rects[1], TRUE, TRUE);
    COwnerCellCtl::DrawCellFrame(dc, rects[2], TRUE, FALSE);
    c.ReleaseDC(dc);
    EXPECT_EQ(PixelOf(&c, 0, 5), RGB(196, 196, 196));
    // Right and bottom are exclusive, so (29, 9) is the last pixel inside the second rectangle.
    EXPECT_EQ(PixelOf(&c, 29, 9), RGB(128, 128, 128));
    EXPECT_EQ(PixelOf(&c, 45, 0), RGB(160, 160, 160));
}
