/*
 * Checks how a COwnerCtl shares its work with its parent window, its owner and its own overridable
 * operations, and when it paints. The parent, the owner and the logging control write to one
 * shared log, so the order of calls across these objects can be compared as a single list. Tests
 * that look at notifications call MakeParent before CreateIn; the others put the control straight
 * into the host window. Paint timing is tested on simulated time by counting the owner's paints.
 */
#include "shared/controls/OwnerCtl.h"

#include "shared/controls/OwnerCtlEvents.h"
#include "shared/window/testing/WindowTest.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// A parent that logs the notification codes into the shared log.
class Parent : public NotificationLog
{
public:
    explicit Parent(Log& log) : m_log(log)
    {
        answer = [this](NMHDR* header)
        {
            // The code is unsigned in NMHDR; the cast gives back the negative value, such as -2
            // for NM_CLICK.
            m_log.push_back("notify " + std::to_string(int(header->code)));
            return LRESULT(0);
        };
    }

private:
    // Refers to the fixture's log, which is declared before the parent and so outlives it.
    Log& m_log;
};

// An owner that logs the button events and paints.
class Owner : public COwnerCtlOwner
{
public:
    explicit Owner(Log& log) : m_log(log) {}
    void OnCtlPaint(COwnerCtl*, CDC*, const RECT&, const RECT&) override { m_log.push_back("paint"); }
    void OnCtlLButtonDown(COwnerCtl*, UINT, POINT) override { m_log.push_back("ldown"); }
    void OnCtlLButtonUp(COwnerCtl*, UINT, POINT) override { m_log.push_back("lup"); }
    void OnCtlLButtonDblClk(COwnerCtl*, UINT, POINT) override { m_log.push_back("ldbl"); }
    void OnCtlRButtonDown(COwnerCtl*, UINT, POINT) override { m_log.push_back("rdown"); }
    void OnCtlRButtonUp(COwnerCtl*, UINT, POINT) override { m_log.push_back("rup"); }

private:
    Log& m_log;
};

// A paint-only owner, and a control whose own operations log.
class PaintOwner : public COwnerCtlOwner
{
public:
    void OnCtlPaint(COwnerCtl*, CDC* dc, const RECT& client, const RECT&) override
    {
        // Counted before the throw, so failed paints count as well.
        ++paints;
        if (fail)
            throw std::runtime_error("draw");
        dc->FillSolidRect(&client, RGB(10, 200, 30));
    }
    int paints = 0;
    bool fail = false;
};

// Shows which events reach the control itself when the owner does not override them.
class LoggingCtl : public COwnerCtl
{
public:
    LoggingCtl(COwnerCtlOwner* owner, Log& log) : COwnerCtl(owner), m_log(log) {}
    void OnCtlLButtonDown(UINT, POINT) override { m_log.push_back("own ldown"); }
    void OnCtlMouseMove(UINT, POINT) override { m_log.push_back("own move"); }
    void OnCtlKeyDown(UINT vk, UINT, UINT) override { m_log.push_back("own key " + std::to_string(vk)); }
    void OnCtlSetFocus(HWND) override { m_log.push_back("own setfocus"); }
    void OnCtlKillFocus(HWND) override { m_log.push_back("own killfocus"); }

private:
    Log& m_log;
};

class OwnerCtlTest : public WindowTest
{
protected:
    OwnerCtlTest() { COwnerCtl::RegisterWindowClass(); }

    Parent* MakeParent()
    {
        parent = std::make_unique<Parent>(log);
        parent->Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, Host(), 1);
        return parent.get();
    }
    // Uses the parent if MakeParent has run, else the host. The control gets id 42 and a size of
    // 100 by 50. It has to return void because ASSERT_TRUE leaves the function with a plain
    // return.
    template <typename Ctl> void CreateIn(Ctl& ctl)
    {
        ASSERT_TRUE(ctl.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 60},
                               parent ? (QWidget*)parent.get() : Host(), 42));
        ProcessEvents();
    }

    Log log;
    std::unique_ptr<Parent> parent;
};
} // namespace

TEST_F(OwnerCtlTest, PressAndReleaseNotifyTheParentBeforeTheOwner)
{
    MakeParent();
    Owner owner(log);
    COwnerCtl ctl(&owner);
    CreateIn(ctl);
    // Creation may already have logged a paint, which would break the exact comparison below.
    log.clear();

    Click(&ctl, POINT{5, 5});
    Click(&ctl, POINT{5, 5}, Qt::RightButton);
    // For each button the press and the release send a code of their own: NM_CLICK (-2) and
    // NM_DBLCLK (-3) for the left, NM_RCLICK (-5) and NM_RDBLCLK (-6) for the right.
    EXPECT_EQ(log, (Log{"notify -2", "ldown", "notify -3", "lup", "notify -5", "rdown", "notify -6", "rup"}));

    // The second press of a double click sends nothing; its release sends NM_DBLCLK as usual.
    log.clear();
    // Separates the double click from the clicks above, so its first press counts as a single one.
    AdvanceTime(1000);
    DoubleClick(&ctl, POINT{5, 5});
    EXPECT_EQ(log, (Log{"notify -2", "ldown", "notify -3", "lup", "ldbl", "notify -3", "lup"}));
    EXPECT_EQ(parent->entries.back().id, 42u);
    EXPECT_EQ(parent->entries.back().from, &ctl);
}

TEST_F(OwnerCtlTest, AnOwnerOfPaintOnlyLeavesInputToTheControlAndFocusNeverReachesTheOwner)
{
    PaintOwner owner;
    LoggingCtl ctl(&owner, log);
    CreateIn(ctl);
    log.clear();
    Click(&ctl, POINT{3, 3});
    MoveMouse(&ctl, POINT{4, 4});
    ctl.SetFocus();
    ProcessEvents();
    SendKey(&ctl, Qt::Key_Right);
    // 39 is VK_RIGHT: the Qt key arrives as a Windows virtual key code.
    EXPECT_EQ(log, (Log{"own ldown", "own move", "own setfocus", "own key 39"}));
    // This answer tells a dialog to leave the arrow keys to the control instead of moving the
    // focus with them.
    EXPECT_EQ(ctl.SendMessage(WM_GETDLGCODE), LRESULT(DLGC_WANTARROWS));
}

TEST_F(OwnerCtlTest, WithoutOwnerNothingIsDrawnAndThePreviousContentStays)
{
    COwnerCtl ctl;
    CreateIn(ctl);
    {
        // Puts known content on the surface by drawing outside a paint; the redraw below must
        // neither erase nor replace it.
        CDC* dc = ctl.GetDC();
        RECT all{0, 0, 100, 50};
        dc->FillSolidRect(&all, RGB(1, 2, 3));
        ctl.ReleaseDC(dc);
    }
    ctl.Redraw();
    EXPECT_EQ(PixelOf(&ctl, 50, 25), RGB(1, 2, 3));
}

TEST_F(OwnerCtlTest, AFailingDrawStaysInsideThePaint)
{
    PaintOwner owner;
    owner.fail = true;
    COwnerCtl ctl(&owner);
    CreateIn(ctl);
    ctl.Redraw();
    SurfaceOf(&ctl);
    ctl.RedrawNow();
    // At least one paint from Redraw and one from RedrawNow: the exception does not get out to the
    // caller, nor does it stop later paints.
    EXPECT_GE(owner.paints, 2);
    owner.fail = false;
    ctl.RedrawNow();
    EXPECT_EQ(PixelOf(&ctl, 1, 1), RGB(10, 200, 30));
}

TEST_F(OwnerCtlTest, DelayedRedrawIsPostponedByEachCallAndTakenOverByAPaint)
{
    PaintOwner owner;
    COwnerCtl ctl(&owner);
    CreateIn(ctl);
    SurfaceOf(&ctl);
    // A baseline, since the number of paints during creation is not fixed.
    const int before = owner.paints;

    // 100 ms asked for every 50 ms: nothing until the calls stop.
    for (int i = 0; i < 6; ++i)
    {
        ctl.RedrawDelayed(100);
        AdvanceTime(50);
        SurfaceOf(&ctl);
        EXPECT_EQ(owner.paints, before) << i;
    }
    // The last call came at 250 ms and the loop ended at 300, so the redraw is due at 350. This
    // stops at 349, and the next millisecond brings the paint.
    AdvanceTime(49);
    SurfaceOf(&ctl);
    EXPECT_EQ(owner.paints, before);
    AdvanceTime(1);
    SurfaceOf(&ctl);
    EXPECT_EQ(owner.paints, before + 1);
    EXPECT_FALSE(ctl.IsRedrawPending());

    // A paint that comes first covers the whole control and cancels the pending redraw.
    ctl.RedrawDelayed(100);
    // Only a 5 by 5 corner is invalidated, yet the paint has to cover the whole control; otherwise
    // it could not stand in for the pending redraw.
    RECT corner{0, 0, 5, 5};
    ctl.InvalidateRect(&corner, FALSE);
    ctl.UpdateWindow();
    EXPECT_FALSE(ctl.IsRedrawPending());
    EXPECT_EQ(owner.paints, before + 2);
    EXPECT_TRUE(ctl.InvalidRegion().isEmpty()); // the paint covered everything
    // Well past the 100 ms asked for, to show that the cancelled redraw does not come after all.
    AdvanceTime(200);
    SurfaceOf(&ctl);
    EXPECT_EQ(owner.paints, before + 2);
}

TEST_F(OwnerCtlTest, ControlsListenToTheInstalledEventSource)
{
    EventSource source;
    OwnerCtlEventSource::Install(&source);
    {
        // Construction alone attaches the control, with no window created, and the end of this
        // scope detaches it.
        COwnerCtl ctl;
        EXPECT_EQ(source.SinkCount(), 1u);
        IdleTimeEvent idle;
        source.Notify(&idle);
        // With nothing left to draw, the control does not ask for another idle pass.
        EXPECT_FALSE(idle.MoreIdleRequested());
    }
    EXPECT_EQ(source.SinkCount(), 0u);
    // The source is local, so it is uninstalled before it goes out of scope.
    OwnerCtlEventSource::Install(nullptr);
}

TEST_F(OwnerCtlTest, ButtonListClassIsACopyOfTheGridClass)
{
    // Window classes outlive a single test, so both are removed first to start from a known state.
    UnregisterClass(QStringLiteral("jvxButtonListCtl"));
    UnregisterClass(QStringLiteral("hqeGridCtl"));
    // Without the grid class there is nothing to copy, and registration fails.
    EXPECT_FALSE(COwnerCtl::RegisterButtonListClass());
    WNDCLASS grid;
    grid.style = CS_DBLCLKS | CS_VREDRAW;
    grid.hCursor = LoadCursor(nullptr, IDC_CROSS);
    grid.lpszClassName = QStringLiteral("hqeGridCtl");
    ASSERT_TRUE(RegisterClass(&grid));
    EXPECT_TRUE(COwnerCtl::RegisterButtonListClass());
    WNDCLASS copy;
    ASSERT_TRUE(GetClassInfo(QStringLiteral("jvxButtonListCtl"), &copy));
    // The style is taken from the grid class, while the cursor and the background are set anew:
    // the cross becomes an arrow.
    EXPECT_EQ(copy.style, grid.style);
    EXPECT_EQ(copy.hCursor, LoadCursor(nullptr, IDC_ARROW));
    // Windows reads a small value here as a system colour index plus one.
    EXPECT_EQ(copy.hbrBackground, COLOR_BTNFACE + 1);
    // Registering again while the class exists counts as success.
    EXPECT_TRUE(COwnerCtl::RegisterButtonListClass());
    UnregisterClass(QStringLiteral("jvxButtonListCtl"));
    UnregisterClass(QStringLiteral("hqeGridCtl"));
}
