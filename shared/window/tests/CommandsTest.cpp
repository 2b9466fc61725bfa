// Command routing with update handlers, menus built from data, accelerators.
#include "shared/window/testing/WindowTest.h"

#include "shared/window/Commands.h"

#include <QAction>
#include <QMenu>

namespace
{
// Stands in for a window or application object in the routing chain. OnCmdMsg serves two requests,
// told apart by `update`: null means carry out the command, which adds a line to the shared log,
// and non-null means only set the state of the item.
struct Target : CommandTarget
{
    Target(std::string n, std::vector<UINT> h, std::vector<std::string>* l)
        : name(std::move(n)), handles(std::move(h)), log(l)
    {
    }
    std::string name;
    std::vector<UINT> handles;
    std::vector<std::string>* log;
    bool OnCmdMsg(UINT id, CCmdUI* update) override
    {
        // False passes the id on to the next target. Here `frame` does not list 2, so command 2
        // gets past it and ends at `main`, although `app` lists it too.
        if (std::find(handles.begin(), handles.end(), id) == handles.end())
            return false;
        if (update)
        {
            if (id == 3)
                update->Enable(FALSE);
            if (id == 2)
                update->SetCheck(1);
        }
        else
            log->push_back(name + " " + std::to_string(id));
        return true;
    }
};

TEST(CommandsTest, ACommandGoesToTheFirstTargetThatKnowsItAndAnUnknownOneIsDisabled)
{
    std::vector<std::string> log;
    Target frame("frame", {1, 3}, &log);
    Target main("main", {1, 2}, &log);
    Target app("app", {2, 4}, &log);
    // The order of this list is the routing order. It holds pointers to the locals above, so the
    // targets must live as long as the router uses them.
    CommandRouter router([&] { return std::vector<CommandTarget*>{&frame, &main, &app}; });
    EXPECT_TRUE(router.Execute(1));
    EXPECT_TRUE(router.Execute(2));
    EXPECT_TRUE(router.Execute(4));
    EXPECT_FALSE(router.Execute(9));
    // Command 1 is known to both `frame` and `main` but appears once, since routing stops at the
    // first target that returns true. Command 9 leaves no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"frame 1", "main 2", "app 4"}));
    EXPECT_TRUE(router.Update(1).m_enabled);
    EXPECT_FALSE(router.Update(3).m_enabled);
    EXPECT_EQ(router.Update(2).m_check, 1);
    EXPECT_FALSE(router.Update(9).m_enabled);
}

TEST(CommandsTest, AMenuFromDataIsUpdatedBeforeItShowsAndCarriesOutItsCommands)
{
    std::vector<std::string> log;
    Target frame("frame", {1, 2, 3}, &log);
    CommandRouter router([&] { return std::vector<CommandTarget*>{&frame}; });
    QMenu menu;
    router.BuildMenu(&menu,
                     {MenuItem::Command(1, "&Open"), MenuItem::Command(2, "&Grid"), MenuItem::Separator(),
                      MenuItem::Command(3, "&Close"), MenuItem::Command(9, "&Unknown")});
    router.UpdateMenu(&menu);
    const QList<QAction*> actions = menu.actions();
    // The separator counts as an action, so it takes index 2, command 3 sits at index 3 and the
    // unknown command 9 at index 4.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_FALSE(actions[3]->isEnabled());
    EXPECT_FALSE(actions[4]->isEnabled());
    actions[0]->trigger();
    EXPECT_EQ(log, (std::vector<std::string>{"frame 1"}));
}

TEST(CommandsTest, AcceleratorsBecomeKeySequences)
{
    struct Case
    {
        ACCEL accel;
        QKeySequence expected;
    };
    // The expected sequences pack the modifiers and the key into one integer. The fifth function
    // key is VK_F1 + 4, and the entry without FVIRTKEY holds a character, where a lower-case 'a'
    // must give plain A with no Shift.
    const Case cases[] = {
        {{FVIRTKEY | FCONTROL, 'O', 1}, QKeySequence(int(Qt::CTRL) | int(Qt::Key_O))},
        {{FVIRTKEY, VK_F1 + 4, 2}, QKeySequence(Qt::Key_F5)},
        {{FVIRTKEY | FSHIFT | FALT, VK_DELETE, 3},
         QKeySequence(int(Qt::SHIFT) | int(Qt::ALT) | int(Qt::Key_Delete))},
        {{0, 'a', 4}, QKeySequence(Qt::Key_A)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeySequenceOf(c.accel), c.expected) << c.accel.cmd;
}
} // namespace
