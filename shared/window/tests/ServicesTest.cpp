// The Qt user-interface services' conversions (filters, menus), and the window placement record.
#include "shared/window/testing/WindowTest.h"

#include "shared/window/QtUiServices.h"
#include "shared/window/WindowPlacement.h"

#include "shared/foundation/WindowState.h"

#include "platform/win/RegistryStore.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

namespace
{
// Checks conversions between the program's own data and Qt's: piped filter strings to name
// filters, menu item lists to actions, and a window's geometry to a byte record and back. The
// placement tests first apply a record directly, then send one through a saved and reloaded window
// state. In both, a record of the wrong form must be turned down without harming what is already
// there or stored beside it.
TEST(QtFileFilterTest, TheFiltersOfThePipeFormBecomeQtNameFilters)
{
    struct Case
    {
        QString filter;
        QString expected;
    };
    // Descriptions and patterns alternate between the bars, and the pairs are joined with ";;". In
    // "Pictures|*.jpg;*.jpeg;*.png||" the semicolons become spaces inside one bracket. A bracket
    // that holds no pattern, such as "(JPEG)", stays and the pattern bracket follows it. Doubled
    // spaces before a bracket shrink to one, a single closing bar is enough, and an empty filter
    // stays empty.
    const Case cases[] = {
        // Patterns shown in the description are not shown twice; "*.*" is every name.
        {"Job files (*.zqb)|*.zqb|All files (*.*)|*.*||", "Job files (*.zqb);;All files (*)"},
        {"Corvane Tolvex Job Files  (*.zqb)|*.zqb|All Files (*.*)|*.*||",
         "Corvane Tolvex Job Files (*.zqb);;All Files (*)"},
        {"Pictures (JPEG)|*.jpg||", "Pictures (JPEG) (*.jpg)"},
        {"Pictures|*.jpg;*.jpeg;*.png||", "Pictures (*.jpg *.jpeg *.png)"},
        {"Text|*.txt|", "Text (*.txt)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtFileFilter(c.filter), c.expected) << c.filter.toStdString();
}

TEST(MenuDataTest, ItemsBecomeActionsWithTheirIdsStatesAndPopups)
{
    QMenu menu;
    AppendMenuItems(&menu,
                    {MenuItem::Command(101, "&Open...\tCtrl+O"), MenuItem::Separator(),
                     MenuItem::Command(102, "&Save", MF_GRAYED), MenuItem::Command(103, "Grid", MF_CHECKED),
                     MenuItem::Popup("&Recent", {MenuItem::Command(201, "one")})});
    const QList<QAction*> actions = menu.actions();
    // The separator and the popup each take a place in the list, so the indexes below match the
    // order of the items. The count is asserted before any of them is used.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->data().toUInt(), 101u);
    EXPECT_EQ(actions[0]->text(), "&Open...\tCtrl+O");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_TRUE(actions[3]->isChecked());
    ASSERT_NE(actions[4]->menu(), nullptr);
    EXPECT_EQ(actions[4]->menu()->actions().at(0)->data().toUInt(), 201u);
}

class PlacementTest : public WindowTest
{
};

TEST_F(PlacementTest, ThePlacementComesBackOnlyFromARecordOfOurOwn)
{
    QWidget window;
    window.setGeometry(30, 40, 300, 200);
    const QByteArray record = WindowPlacementOf(&window);
    EXPECT_EQ(record.size(), kWindowPlacementSize);

    QWidget other;
    // Starts from another rectangle, so a match afterwards can only come from the record.
    other.setGeometry(0, 0, 100, 100);
    // Zero is SW_HIDE, so SW_SHOWNORMAL below shows that the call filled this in.
    int show = 0;
    ASSERT_TRUE(ApplyWindowPlacement(&other, record, &show));
    EXPECT_EQ(other.geometry(), QRect(30, 40, 300, 200));
    EXPECT_EQ(show, SW_SHOWNORMAL);

    QByteArray foreign(44, '\x2c'); // another system's placement: 44 bytes
    EXPECT_FALSE(ApplyWindowPlacement(&other, foreign));
    QByteArray damaged = record;
    // Changing one byte keeps the length right, so this refusal depends on the content and not on
    // the size.
    damaged[0] = 'X';
    EXPECT_FALSE(ApplyWindowPlacement(&other, damaged));
    // Both refused records must leave the geometry applied by the good one.
    EXPECT_EQ(other.geometry(), QRect(30, 40, 300, 200));
}

TEST_F(PlacementTest, TheWindowStateKeepsOnlyAPlacementOfTheRecordsSize)
{
    // Declared before the store so that it is destroyed after it, and the folder outlives its
    // user.
    QTemporaryDir dir;
    RegistryStore profile(u"Plenwick", dir.path().toStdString());
    WindowState state;
    QWidget window;
    window.setGeometry(10, 10, 120, 80);
    state.placement = WindowPlacementOf(&window);
    state.lastMode = 3;
    SaveWindowState(profile, state);
    // Loaded into a fresh state, so matching values must have come from the store.
    WindowState read;
    LoadWindowState(profile, read);
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.placement, state.placement);
    EXPECT_EQ(read.lastMode, 3);

    // Replaces the good placement in the same profile with one of 44 bytes. It must not come back,
    // yet the mode saved beside it must, so one bad field doesn't spoil the others.
    state.placement = QByteArray(44, '\x01');
    SaveWindowState(profile, state);
    WindowState foreign;
    LoadWindowState(profile, foreign);
    EXPECT_FALSE(foreign.found);
    EXPECT_TRUE(foreign.placement.isEmpty());
    EXPECT_EQ(foreign.lastMode, 3);
}
} // namespace
