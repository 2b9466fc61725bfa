// The cell-list view base: the number and tag switches and the cell layout go through the
// profile section, the focus goes on to the cells and shows the marker, and a new size places
// the children and applies the layout, and the cell-size popup sets the layout.
#include "shared/controls/CellListView.h"

#include "platform/win/RegistryStore.h"
#include "shared/controls/CellSizeCtl.h"
#include "shared/window/testing/WindowTest.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <vector>

namespace
{
// Opens the base class's protected parts to the tests and counts its calls to the two overrides.
// The accessors that return references let a test set a switch or the layout directly, without
// going through the user interface.
class TestView : public CCellListView, public COwnerCellCtlOwner
{
public:
    using CCellListView::CCellListView;
    bool Create() { return CreateCells(this, QStringLiteral("TestCells")); }
    void PlaceChildren() override
    {
        ++placed;
        // The cells may not exist yet when the view is placed, since they are made by Create and
        // not by the constructor. The 12 pixels kept free at the bottom turn a view height of 160
        // into cells of 148.
        if (m_cells)
            m_cells->setGeometry(0, 0, width(), height() - 12);
    }
    void ApplyLayout() override { ++applied; }
    void Load(const RegistryStore& profile) { LoadCellSettings(profile, QStringLiteral("View")); }
    void Save(RegistryStore& profile) const { SaveCellSettings(profile, QStringLiteral("View")); }
    void PickCellSize() { PickCellSizeAt(RECT{100, 100, 400, 300}, 12, 12); }

    COwnerCellCtl* Cells() const { return m_cells; }
    QLabel* Marker() const { return m_focusMarker; }
    CellLayout& Layout() { return m_layout; }
    bool& Numbers() { return m_showNumbers; }
    bool& Tags() { return m_showTags; }

    int placed = 0;
    int applied = 0;
};

class CellListViewTest : public WindowTest
{
};

TEST_F(CellListViewTest, TheSwitchesAndTheLayoutGoThroughTheSection)
{
    QTemporaryDir dir;
    // The store lives in a temporary directory, so each run starts without saved values.
    RegistryStore profile(u"Test", dir.path().toStdString());
    TestView view;
    // A section without the values keeps the view's own.
    view.Numbers() = true;
    view.Load(profile);
    EXPECT_TRUE(view.Numbers());
    EXPECT_FALSE(view.Tags());

    view.Numbers() = false;
    view.Tags() = true;
    view.Layout().NoAcross = 5;
    view.Layout().IsLocked = true;
    view.Save(profile);
    // The default of -1 is neither 0 nor 1, so a value that was never written cannot pass for a
    // saved switch.
    EXPECT_EQ(int(profile.GetProfileInt(u"View", u"View Image Nos", -1)), 0);
    EXPECT_EQ(int(profile.GetProfileInt(u"View", u"View Image Tags", -1)), 1);
    EXPECT_EQ(int(profile.GetProfileInt(u"View", u"CellNoAcross", -1)), 5);

    TestView read;
    // Set to the opposite of the saved value, so that a false afterwards can only come from the
    // profile.
    read.Numbers() = true;
    read.Load(profile);
    EXPECT_FALSE(read.Numbers());
    EXPECT_TRUE(read.Tags());
    EXPECT_EQ(read.Layout().NoAcross, 5);
    EXPECT_TRUE(read.Layout().IsLocked);
}

TEST_F(CellListViewTest, TheFocusGoesToTheCellsAndShowsTheMarkerWhileThere)
{
    QWidget* host = Host(300, 200);
    auto* view = new TestView(host);
    ASSERT_TRUE(view->Create());
    EXPECT_EQ(view->Cells()->objectName(), QStringLiteral("TestCells"));
    // Declared after its parent was made and destroyed before it goes: a QWidget on the stack
    // takes itself off its parent's list when it ends.
    QWidget other(host);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    view->setFocusPolicy(Qt::StrongFocus);
    view->show();
    // isHidden looks at the marker's own setting, whereas isVisible would also depend on the
    // windows around it.
    EXPECT_TRUE(view->Marker()->isHidden());

    view->setFocus(Qt::OtherFocusReason);
    RunIdle();
    EXPECT_TRUE(view->Cells()->hasFocus());
    EXPECT_FALSE(view->Marker()->isHidden());

    other.setFocus(Qt::OtherFocusReason);
    RunIdle();
    EXPECT_TRUE(view->Marker()->isHidden());
}

TEST_F(CellListViewTest, ANewSizePlacesTheChildrenAndAppliesTheLayout)
{
    QWidget* host = Host(300, 200);
    auto* view = new TestView(host);
    ASSERT_TRUE(view->Create());
    view->show();
    RunIdle();
    // Showing the view may place the children too, so the counts are taken once that has settled;
    // the resize must then add exactly one call of each.
    const int placed = view->placed, applied = view->applied;
    view->resize(240, 160);
    RunIdle();
    EXPECT_EQ(view->placed, placed + 1);
    EXPECT_EQ(view->applied, applied + 1);
    EXPECT_EQ(view->Cells()->height(), 148);
}

// One run of the popup: the layout before, the keys pressed, the grid it must open with and the
// one it must leave behind.
struct CellSizePick
{
    const char* what;
    bool arranged;
    int across, down;      // the layout before
    std::vector<int> keys; // pressed in the popup
    int openedAcross, openedDown;
    int pickedAcross, pickedDown;
    bool arrangedAfter;
};

// The parameter interface is added beside the fixture because that already derives from a test
// class; TestWithParam would bring in a second one.
class CellSizePickTest : public CellListViewTest, public ::testing::WithParamInterface<CellSizePick>
{
};

TEST_P(CellSizePickTest, ThePopupOpensAtTheShownGridAndThePickBecomesTheLayout)
{
    const CellSizePick& pick = GetParam();
    QWidget* host = Host(300, 200);
    auto* view = new TestView(host);
    ASSERT_TRUE(view->Create());
    view->show();
    view->Layout().Arrange = pick.arranged;
    view->Layout().NoAcross = pick.across;
    view->Layout().NoDown = pick.down;

    int openedAcross = 0, openedDown = 0;
    // PickCellSize does not return before the popup closes, so the keys must come from inside its
    // event loop. A timer of 0 ms fires each time that loop is idle.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout,
                     [&]
                     {
                         CCellSizeCtl* popup = nullptr;
                         for (QObject* child : view->children())
                             if (auto* found = dynamic_cast<CCellSizeCtl*>(child))
                                 popup = found;
                         // The timer may fire before the popup tracks, and again after the keys
                         // were sent. A nonzero openedAcross marks the work as done, so the keys
                         // go in just once.
                         if (!popup || !popup->IsTracking() || openedAcross != 0)
                             return;
                         // Read before the first key, since the keys change these counts.
                         openedAcross = popup->m_nCols;
                         openedDown = popup->m_nRows;
                         for (int key : pick.keys)
                             SendKey(popup, key);
                     });
    timer.start(0);
    view->PickCellSize();

    EXPECT_EQ(openedAcross, pick.openedAcross);
    EXPECT_EQ(openedDown, pick.openedDown);
    // Escape gives back the opening grid: 2 x 3 with two presses of Right stays 2 x 3, where
    // Return would have taken the grown one.
    EXPECT_EQ(view->Cells()->GetColumns(), pick.pickedAcross);
    EXPECT_EQ(view->Cells()->GetRows(), pick.pickedDown);
    // A pick of 1 x 1 ends the arrangement, and a larger one starts it. From 3 x 3, two Left and
    // two Up lead to 1 x 1 and Arrange goes off; an unarranged view opens at 1 x 1 whatever its
    // stored 4 x 4 says, and Right and Down make it 2 x 2 with Arrange on. The stored counts are
    // compared just while the arrangement is on.
    EXPECT_EQ(view->Layout().Arrange, pick.arrangedAfter);
    if (pick.arrangedAfter)
    {
        EXPECT_EQ(view->Layout().NoAcross, pick.pickedAcross);
        EXPECT_EQ(view->Layout().NoDown, pick.pickedDown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Picks, CellSizePickTest,
    ::testing::Values(
        CellSizePick{"GrownArranged", true, 2, 2, {Qt::Key_Right, Qt::Key_Return}, 2, 2, 3, 2, true},
        CellSizePick{"OneCellEndsTheArrangement",
                     true,
                     3,
                     3,
                     {Qt::Key_Left, Qt::Key_Left, Qt::Key_Up, Qt::Key_Up, Qt::Key_Return},
                     3,
                     3,
                     1,
                     1,
                     false},
        CellSizePick{"SingleCellOpensAtOne",
                     false,
                     4,
                     4,
                     {Qt::Key_Right, Qt::Key_Down, Qt::Key_Return},
                     1,
                     1,
                     2,
                     2,
                     true},
        CellSizePick{"EscapeKeepsTheOpeningGrid",
                     true,
                     2,
                     3,
                     {Qt::Key_Right, Qt::Key_Right, Qt::Key_Escape},
                     2,
                     3,
                     2,
                     3,
                     true}),
    [](const ::testing::TestParamInfo<CellSizePick>& param) { return std::string(param.param.what); });
} // namespace
