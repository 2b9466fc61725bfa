// The cell-list view base: the number and tag switches and the cell layout go through the
// profile section, the focus goes on to the cells and shows the marker, and a new size places
// the children and applies the layout.
#include "shared/controls/CellListView.h"

#include "platform/win/RegistryStore.h"
#include "shared/window/testing/WindowTest.h"

#include <QLabel>
#include <QTemporaryDir>

namespace
{
class TestView : public CCellListView, public COwnerCellCtlOwner
{
public:
    using CCellListView::CCellListView;
    bool Create() { return CreateCells(this, QStringLiteral("TestCells")); }
    void PlaceChildren() override
    {
        ++placed;
        if (m_cells)
            m_cells->setGeometry(0, 0, width(), height() - 12);
    }
    void ApplyLayout() override { ++applied; }
    void Load(const RegistryStore& profile) { LoadCellSettings(profile, QStringLiteral("View")); }
    void Save(RegistryStore& profile) const { SaveCellSettings(profile, QStringLiteral("View")); }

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
    EXPECT_EQ(int(profile.GetProfileInt(u"View", u"View Image Nos", -1)), 0);
    EXPECT_EQ(int(profile.GetProfileInt(u"View", u"View Image Tags", -1)), 1);
    EXPECT_EQ(int(profile.GetProfileInt(u"View", u"CellNoAcross", -1)), 5);

    TestView read;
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
    QWidget other(host);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    view->setFocusPolicy(Qt::StrongFocus);
    view->show();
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
    const int placed = view->placed, applied = view->applied;
    view->resize(240, 160);
    RunIdle();
    EXPECT_EQ(view->placed, placed + 1);
    EXPECT_EQ(view->applied, applied + 1);
    EXPECT_EQ(view->Cells()->height(), 148);
}
} // namespace
