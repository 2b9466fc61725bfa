// The command tool bars: buttons named by their commands in order with their separators, a
// click calling the function with its command, and the cell views' bar reporting what its
// command throws.
#include "shared/controls/CommandToolBar.h"

#include "shared/window/testing/WindowTest.h"

#include <QAction>
#include <QToolBar>

#include <stdexcept>
#include <vector>

namespace
{
// Adds nothing of its own; the tests take from WindowTest the ui object that stands in for message
// boxes.
class CommandToolBarTest : public WindowTest
{
};

// An entry with command 0 and no text becomes a separator yet still takes a place among the
// actions, so command 9 is at index 2.
TEST_F(CommandToolBarTest, ButtonsAreNamedByTheirCommandsAndCallTheFunction)
{
    QToolBar bar;
    const ToolBarButton buttons[] = {{7, "Seven"}, {0, nullptr}, {9, "Nine"}};
    std::vector<UINT> ran;
    AddToolBarButtons(bar, buttons, [&ran](UINT id) { ran.push_back(id); });
    const QList<QAction*> actions = bar.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->objectName(), QStringLiteral("command7"));
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Seven"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->objectName(), QStringLiteral("command9"));
    // Triggered in reverse order, so that {9, 7} shows each button passing its own command and not
    // its position.
    actions[2]->trigger();
    actions[0]->trigger();
    EXPECT_EQ(ran, (std::vector<UINT>{9, 7}));
}

// An exception from the command function must end in a message box with its text, and must not
// escape from the trigger.
TEST_F(CommandToolBarTest, CellViewBarHasItsFourCommandsAndReportsWhatTheyThrow)
{
    QWidget parent;
    std::vector<UINT> ran;
    QToolBar* bar = CreateCellViewToolBar(&parent, QStringLiteral("toolbar539"), {11, 12, 13, 14},
                                          [&ran](UINT id)
                                          {
                                              // Recorded before the throw, so the failing command
                                              // appears in the list as well.
                                              ran.push_back(id);
                                              if (id == 13)
                                                  throw std::runtime_error("no cell size");
                                          });
    EXPECT_EQ(bar->parent(), &parent);
    EXPECT_EQ(bar->objectName(), QStringLiteral("toolbar539"));
    EXPECT_EQ(bar->iconSize(), QSize(12, 12));
    QStringList texts;
    // Flattens the bar to one string, so that a single comparison covers names, texts, order and
    // the separator.
    for (QAction* action : bar->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->objectName() + ":" + action->text());
    EXPECT_EQ(texts.join(QStringLiteral(",")),
              QStringLiteral("command11:One cell,command12:Grid of cells,|,command13:Cell size,"
                             "command14:Lock cell size"));
    // Announced before the trigger that raises the box. The click on command 14 afterwards shows
    // that the bar still works after a failure.
    ui.ExpectMessageBox(IDOK, QStringLiteral("no cell size"));
    bar->findChild<QAction*>(QStringLiteral("command13"))->trigger();
    bar->findChild<QAction*>(QStringLiteral("command14"))->trigger();
    EXPECT_EQ(ran, (std::vector<UINT>{13, 14}));
}
} // namespace
