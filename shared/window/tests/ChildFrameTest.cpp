// The mode frame base: created hidden, the activate and deactivate protocol and its hooks, and
// the tool-bar commands of a mode frame without a main window.
#include "shared/window/testing/WindowTest.h"

#include "shared/window/ChildFrame.h"
#include "shared/window/ModeFrame.h"

#include <QToolBar>

#include <stdexcept>

namespace
{
// Checks when a mode frame is shown or hidden, when its activation hooks run, and where its
// commands and errors go. LoggingFrame writes down whether it is hidden at the moment a hook is
// called, which lets a test prove the order of showing and calling. CommandFrame notes each
// command id and throws for 13. The base fixture supplies the host window and the scripted message
// boxes.
struct LoggingFrame : CChildFrame
{
    std::vector<std::string>* log;
    explicit LoggingFrame(std::vector<std::string>* l) : log(l) {}
    void OnActivateMode() override { log->push_back(isHidden() ? "activate (hidden)" : "activate (shown)"); }
    void OnDeactivateMode() override
    {
        log->push_back(isHidden() ? "deactivate (hidden)" : "deactivate (shown)");
    }
    UINT GetMenuID() override { return 511; }
};

class ChildFrameTest : public WindowTest
{
};

struct CommandFrame : CModeFrame
{
    CommandFrame() : CModeFrame(4, 0) {}
    bool OnCmdMsg(UINT id, CCmdUI*) override
    {
        // Noted before the throw, so a failing command still appears in `ran`.
        ran.push_back(id);
        if (id == 13)
            throw std::runtime_error("no such command here");
        return true;
    }
    std::vector<UINT> ran;
};

TEST_F(ChildFrameTest, WithoutAMainWindowAToolBarCommandGoesToTheFrameAndWhatItThrowsIsReported)
{
    CommandFrame frame;
    frame.RouteCommand(12);
    // Queued only after command 12, so a message box during that command would fail the test. The
    // text must contain what the exception says.
    ui.ExpectMessageBox(IDOK, QStringLiteral("no such command here"));
    frame.RouteCommand(13);
    EXPECT_EQ(frame.ran, (std::vector<UINT>{12, 13}));
}

TEST_F(ChildFrameTest, AFrameIsCreatedHiddenAndShowsOnlyWhenActivated)
{
    std::vector<std::string> log;
    LoggingFrame frame(&log);
    ASSERT_TRUE(frame.Create(Host(), RECT{0, 0, 200, 100}, 2));
    EXPECT_TRUE(frame.isHidden()) << "created with the visible style, still hidden";
    EXPECT_EQ(frame.GetDlgCtrlID(), 2);
    // Host returns the same window on each call, so this compares with the parent passed to
    // Create.
    EXPECT_EQ(frame.parentWidget(), Host());
    EXPECT_EQ(frame.geometry(), QRect(0, 0, 200, 100));
    EXPECT_FALSE(frame.IsActive());
    EXPECT_TRUE(frame.ToolBar() && frame.ToolBar()->isHidden());
}

TEST_F(ChildFrameTest, HooksRunAfterTheFrameIsShownOrHiddenAndOnlyOnAChange)
{
    std::vector<std::string> log;
    LoggingFrame frame(&log);
    frame.Create(Host(), RECT{0, 0, 200, 100}, 1);
    frame.Deactivate(); // inactive already: nothing
    frame.Activate();
    frame.Activate(); // active already: nothing
    frame.Deactivate();
    frame.Deactivate();
    // Five calls leave two entries, as the repeated ones change nothing. "shown" and "hidden" show
    // that the visibility had already changed when each hook ran.
    EXPECT_EQ(log, (std::vector<std::string>{"activate (shown)", "deactivate (hidden)"}));
}

TEST_F(ChildFrameTest, TheBaseAnswersNoMenuAndFramesAreMadeByClassName)
{
    CChildFrame plain;
    EXPECT_EQ(plain.GetMenuID(), 0u);
    std::vector<std::string> log;
    CChildFrame::RegisterFrameClass("testImagesFrame",
                                    [&log] { return std::make_unique<LoggingFrame>(&log); });
    auto frame = CChildFrame::CreateObject("testImagesFrame");
    ASSERT_NE(frame, nullptr);
    // 511 comes from LoggingFrame's override, which shows that the registered factory made the
    // object; the plain base gives 0.
    EXPECT_EQ(frame->GetMenuID(), 511u);
    EXPECT_EQ(CChildFrame::CreateObject("noSuchFrame"), nullptr);
}
} // namespace
