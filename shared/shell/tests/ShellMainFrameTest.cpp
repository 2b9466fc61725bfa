// The main-window base: a command goes to the window, the active frame, then the other routed
// frames, each once; the active frame's menu bar and shortcuts are built from the data given;
// the busy state grays them and the routed frames only; the window's messages go where they
// belong.
#include "shared/shell/ShellMainFrame.h"

#include "shared/foundation/EventSource.h"
#include "shared/window/ModeFrame.h"
#include "shared/window/testing/WindowTest.h"

#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include <memory>
#include <vector>

namespace
{
constexpr UINT kNobodysCommand = 100;
constexpr UINT kFrameCommand = 101;

// Notes every command it is asked about; answers kFrameCommand when told to.
class RecordingFrame : public CModeFrame
{
public:
    RecordingFrame(int mode, std::vector<int>& asked) : CModeFrame(mode, 500), m_asked(asked) {}
    bool OnCmdMsg(UINT id, CCmdUI* update) override
    {
        if (!update)
            m_asked.push_back(GetMode());
        if (id != kFrameCommand || !answers)
            return false;
        if (update)
            update->Enable(TRUE);
        else
            ++carriedOut;
        return true;
    }
    bool answers = false;
    int carriedOut = 0;

private:
    std::vector<int>& m_asked;
};

class TestMainFrame : public CShellMainFrame
{
public:
    explicit TestMainFrame(EventSource& app) : CShellMainFrame(app)
    {
        QGridLayout* layout = CreateClientArea();
        for (int mode = 1; mode <= 3; ++mode)
        {
            auto* frame = new RecordingFrame(mode, asked);
            frame->Create(centralWidget(), RECT{0, 0, 100, 100}, UINT(mode));
            layout->addWidget(frame, 0, 0);
            frames.push_back(frame);
        }
    }
    bool OnCmdMsg(UINT, CCmdUI* update) override
    {
        if (!update)
            asked.push_back(0);
        return false;
    }
    std::vector<QMenu*> Show(int mode)
    {
        const std::vector<MenuItem> menu = {
            MenuItem::Popup(QStringLiteral("&File"),
                            {MenuItem::Command(kFrameCommand, QStringLiteral("&Go"))}),
            MenuItem::Popup(QStringLiteral("&Edit"),
                            {MenuItem::Command(kNobodysCommand, QStringLiteral("&Stay"))})};
        return ActivateWithMenu(frames[std::size_t(mode - 1)], menu,
                                {{FVIRTKEY | FCONTROL, 'G', WORD(kFrameCommand)}},
                                [](UINT id) { return QStringLiteral("prompt %1").arg(id); });
    }
    CModeFrame* Active() const { return ActiveFrame(); }
    void RescanDesigns() override { ++rescans; }

    std::vector<int> asked; // 0: the window, else the frame's mode
    std::vector<RecordingFrame*> frames;
    int rescans = 0;

protected:
    // The third frame hears commands only while active, and keeps its state while busy.
    std::vector<CModeFrame*> RoutedFrames() const override { return {frames[0], frames[1]}; }
};

class ShellMainFrameTest : public WindowTest
{
protected:
    EventSource app;
};

TEST_F(ShellMainFrameTest, ACommandGoesToTheWindowTheActiveFrameThenTheOthersOnce)
{
    TestMainFrame window(app);
    EXPECT_EQ(window.objectName(), QStringLiteral("MainFrame"));
    EXPECT_FALSE(window.OnCommand(kNobodysCommand));
    EXPECT_EQ(window.asked, (std::vector<int>{0, 1, 2}));

    window.Show(2);
    EXPECT_EQ(window.Active(), window.frames[1]);
    window.asked.clear();
    EXPECT_FALSE(window.OnCommand(kNobodysCommand));
    EXPECT_EQ(window.asked, (std::vector<int>{0, 2, 1}));

    // A frame outside the routed ones hears commands while it is the active one.
    window.Show(3);
    window.asked.clear();
    window.frames[2]->answers = true;
    EXPECT_TRUE(window.OnCommand(kFrameCommand));
    EXPECT_EQ(window.asked, (std::vector<int>{0, 3}));
    EXPECT_EQ(window.frames[2]->carriedOut, 1);
    EXPECT_TRUE(window.UpdateCommand(kFrameCommand).IsEnabled());

    // A tool bar's command takes the same routing.
    SendMessage(&window, WM_COMMAND, kFrameCommand, 0);
    EXPECT_EQ(window.frames[2]->carriedOut, 2);
}

TEST_F(ShellMainFrameTest, TheActiveFramesMenuBarAndShortcutsComeFromItsData)
{
    TestMainFrame window(app);
    const std::vector<QMenu*> menus = window.Show(1);
    ASSERT_EQ(menus.size(), 2u);
    ASSERT_EQ(window.menuBar()->actions().size(), 2);
    EXPECT_EQ(menus[0]->title(), QStringLiteral("&File"));
    ASSERT_EQ(menus[0]->actions().size(), 1);
    EXPECT_EQ(menus[0]->actions()[0]->statusTip(), QStringLiteral("prompt 101"));
    ASSERT_EQ(window.CurrentAccelerators().size(), 1u);
    EXPECT_EQ(window.findChildren<QShortcut*>().size(), 1);

    // Another frame's menu replaces the bar and the shortcuts.
    window.Show(2);
    EXPECT_EQ(window.menuBar()->actions().size(), 2);
    EXPECT_EQ(window.findChildren<QShortcut*>().size(), 1);
}

TEST_F(ShellMainFrameTest, BusyGraysTheMenuBarTheShortcutsAndTheRoutedFramesOnly)
{
    TestMainFrame window(app);
    window.Show(1);
    window.SetBusy(true);
    EXPECT_TRUE(window.IsBusy());
    for (QAction* popup : window.menuBar()->actions())
        EXPECT_FALSE(popup->isEnabled());
    for (QShortcut* shortcut : window.findChildren<QShortcut*>())
        EXPECT_FALSE(shortcut->isEnabled());
    EXPECT_FALSE(window.frames[0]->isEnabled());
    EXPECT_FALSE(window.frames[1]->isEnabled());
    EXPECT_TRUE(window.frames[2]->isEnabled());

    // Shortcuts made while busy start grayed.
    window.Show(2);
    for (QShortcut* shortcut : window.findChildren<QShortcut*>())
        EXPECT_FALSE(shortcut->isEnabled());

    window.SetBusy(false);
    for (QAction* popup : window.menuBar()->actions())
        EXPECT_TRUE(popup->isEnabled());
    for (QShortcut* shortcut : window.findChildren<QShortcut*>())
        EXPECT_TRUE(shortcut->isEnabled());
    EXPECT_TRUE(window.frames[0]->isEnabled());
    EXPECT_TRUE(window.frames[1]->isEnabled());
}

TEST_F(ShellMainFrameTest, TheRescanMessageRescansTheDesigns)
{
    TestMainFrame window(app);
    SendMessage(&window, CShellMainFrame::kRescanDesignsMessage, 0, 0);
    EXPECT_EQ(window.rescans, 1);
}
} // namespace
