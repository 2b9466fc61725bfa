// The aspect-ratio dialog under the offscreen platform: enable rules and the stored values.
#include "plenwick/document/dialogs/AspectRatiosDlg.h"

#include "plenwick/settings/Options.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

namespace
{
// Drives the aspect-ratio dialog through the names of its child widgets and checks which controls
// are enabled, what is shown and what reaches the stored values. The fixture builds a new dialog
// over its own list for each test, with the first of three rows locked. Tests select rows and type
// values, then read the enable states or call accept and compare the list and the shared settings.
// The dialog holds a reference to the list, so the list must be filled first and must outlive it.
// The last test needs no fixture: it goes through the installed editor and a real modal run.
class AspectRatiosDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The head-guide settings and the options are shared by the whole process and accept
        // writes to them, so both are reset here, or one test's OK would leak into the next.
        GetHeadGuideSettings() = HeadGuideSettings();
        GetOptions().keepAspectRatio = false;
        m_list = AspectRatios::BuiltIn();
        m_list.entries[0].locked = true;
        m_dialog = std::make_unique<CAspectRatiosDlg>(m_list);
    }

    template <class W> W* Child(const char* name)
    {
        // The name must belong to a child of type W: EXPECT_NE records a failure without ending
        // the test, and the callers use the pointer at once.
        W* w = m_dialog->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTableWidget* Grid() { return Child<QTableWidget>("grid1105"); }
    bool Enabled(const char* name) { return Child<QWidget>(name)->isEnabled(); }
    void Select(int row)
    {
        // Clearing first is what makes row -1 mean that nothing is selected.
        Grid()->clearSelection();
        if (row >= 0)
            Grid()->selectRow(row);
    }
    // setText works on a disabled field too, so a test can change a value while its check box is
    // off.
    void Type(const char* name, const char* text) { Child<QLineEdit>(name)->setText(text); }

    // Declared before the dialog so that it is destroyed after it.
    AspectRatios m_list;
    std::unique_ptr<CAspectRatiosDlg> m_dialog;
};

TEST_F(AspectRatiosDialog, RowButtonsFollowSelectionAndLocks)
{
    // Rows: 0 "4:5" locked, 1 "5:7", 2 "2:3".
    const struct
    {
        int row;
        bool remove, up, down;
    } cases[] = {{-1, false, false, false},
                 {0, false, false, false}, // locked
                 {1, true, false, true},   // the entry above is locked
                 {2, true, true, false}};  // the last row
    // A move must not displace a locked neighbour: row 1 cannot go up because that would push
    // locked row 0 down, while row 2 can swap with unlocked row 1.
    for (const auto& c : cases)
    {
        Select(c.row);
        EXPECT_EQ(Enabled("button1107"), c.remove) << c.row;
        EXPECT_EQ(Enabled("button1102"), c.up) << c.row;
        EXPECT_EQ(Enabled("button1103"), c.down) << c.row;
    }
    // Locked cells are read-only.
    EXPECT_FALSE(Grid()->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(Grid()->item(1, 0)->flags() & Qt::ItemIsEditable);
}

TEST_F(AspectRatiosDialog, OkAndDependentControlsFollowTheValues)
{
    EXPECT_FALSE(Enabled("edit3469"));
    EXPECT_FALSE(Enabled("edit3447"));
    EXPECT_TRUE(Enabled("buttonOK"));
    const struct
    {
        const char* what;
        bool trim, head;
        const char *trimW, *ovalW, *fade;
        bool ok;
    } cases[] = {
        {"defaults", false, false, "1", "2", "60", true},
        {"trim with an empty width", true, false, "", "2", "60", false},
        {"trim off ignores the width", false, false, "", "2", "60", true},
        {"head guide with oval 0", false, true, "1", "0", "60", false},
        {"fade 100", false, true, "1", "2", "100", true},
        {"fade 101", false, false, "1", "2", "101", false},
    };
    // Each case sets both boxes and all three fields on the same dialog, so nothing carries over
    // from the case before. An empty or zero size blocks OK only while its box is checked, but a
    // fade of 101 blocks it with both boxes off; 100 is still accepted.
    for (const auto& c : cases)
    {
        Child<QCheckBox>("check3468")->setChecked(c.trim);
        Child<QCheckBox>("check3549")->setChecked(c.head);
        Type("edit3469", c.trimW);
        Type("edit3447", c.ovalW);
        Type("edit3562", c.fade);
        EXPECT_EQ(Enabled("buttonOK"), c.ok) << c.what;
        EXPECT_EQ(Enabled("edit3469"), c.trim) << c.what;
        EXPECT_EQ(Enabled("edit3453"), c.head) << c.what;
    }
}

TEST_F(AspectRatiosDialog, ShowsStoredValuesWithZeroAsAnEmptyField)
{
    m_list.trimWidth = 0;
    m_list.headTop = 0.125f;
    // A second dialog is needed because the fixture's was built in SetUp, before these two values
    // changed.
    CAspectRatiosDlg dialog(m_list);
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("edit3469")->text().isEmpty());
    // Fractions are shown as whole percentages, rounded: 0.125 is 12.5 percent and appears as 13.
    EXPECT_EQ(dialog.findChild<QLineEdit*>("edit3450")->text(), QStringLiteral("13"));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("edit3451")->text(), QStringLiteral("82"));
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("radio3738")->isChecked());
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("radio3556")->isChecked());
}

TEST_F(AspectRatiosDialog, OkStoresRowsInOrderAndSortsTopAndBottom)
{
    Select(2);
    // Selected row 2 swaps with row 1, giving 4:5, 2:3, 5:7; the new row then becomes row 3.
    m_dialog->OnMoveUp(); // "2:3" above "5:7"
    m_dialog->OnNew();    // a new row at the end, selected
    EXPECT_EQ(Grid()->currentRow(), 3);
    Grid()->item(3, 0)->setText("1:1");
    Child<QCheckBox>("check3549")->setChecked(true);
    // The two limits are typed in reverse, 80 then 10, and must come back as top 0.10 and bottom
    // 0.80.
    Type("edit3450", "80");
    Type("edit3451", "10");
    Type("edit3453", "45");
    Child<QRadioButton>("radio3557")->setChecked(true);
    Child<QRadioButton>("radio3739")->setChecked(true);
    Type("edit3562", "75");
    m_dialog->accept();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);

    // ASSERT ends the test on a wrong count, because entries[3] is read below.
    ASSERT_EQ(m_list.entries.size(), 4);
    EXPECT_EQ(m_list.entries[0].description, "4:5");
    EXPECT_TRUE(m_list.entries[0].locked);
    EXPECT_EQ(m_list.entries[1].description, "2:3");
    EXPECT_EQ(m_list.entries[2].description, "5:7");
    const AspectRatios::Entry& added = m_list.entries[3];
    EXPECT_EQ(added.description, "1:1");
    EXPECT_EQ(added.width, 1);
    EXPECT_EQ(added.height, 1);
    EXPECT_EQ(added.color, 0u);
    EXPECT_TRUE(added.on);
    EXPECT_TRUE(m_list.headGuide);
    EXPECT_FLOAT_EQ(m_list.headTop, 0.10f);
    EXPECT_FLOAT_EQ(m_list.headBottom, 0.80f);
    EXPECT_FLOAT_EQ(m_list.headCentre, 0.45f);
    // The line type, the fade and the keep-ratio option live in the shared settings, not in the
    // list, yet the same OK stores them.
    EXPECT_EQ(GetHeadGuideSettings().lineType, 2);
    EXPECT_EQ(GetHeadGuideSettings().fadeAmount, 75);
    EXPECT_TRUE(GetOptions().keepAspectRatio);
}

TEST_F(AspectRatiosDialog, CancelAndARefusedOkChangeNothing)
{
    // A copy is needed, since the dialog refers to m_list itself.
    const AspectRatios before = m_list;
    Select(1);
    m_dialog->OnRemove();
    // The row is gone from the grid only; the list keeps its three entries until an OK is taken.
    EXPECT_EQ(Grid()->rowCount(), 2);
    Type("edit3562", "101");
    m_dialog->accept(); // OK is disabled: nothing is taken
    EXPECT_TRUE(m_list == before);
    m_dialog->reject();
    EXPECT_TRUE(m_list == before);
    // Still the default that SetUp restored, not the 101 that was typed.
    EXPECT_EQ(GetHeadGuideSettings().fadeAmount, 60);
}

// Once installed, the dialog is what editing any list opens (the job's command, the options'
// button): here it opens over the list and OK hands the edited list back.
TEST(AspectRatiosEditor, TheInstalledDialogEditsEveryList)
{
    AspectRatios list = AspectRatios::BuiltIn();
    InstallAspectRatiosDialog();
    bool shown = false;
    // Edit blocks in the dialog's own event loop, so the steps are queued beforehand and run once
    // that loop starts. The captured locals are still alive then, because Edit has not returned.
    QTimer::singleShot(0,
                       [&]
                       {
                           auto* dialog = qobject_cast<CAspectRatiosDlg*>(QApplication::activeModalWidget());
                           shown = dialog != nullptr;
                           if (!dialog)
                               return;
                           auto* grid = dialog->findChild<QTableWidget*>(QStringLiteral("grid1105"));
                           grid->clearSelection();
                           grid->selectRow(2);
                           dialog->OnRemove();
                           dialog->accept();
                       });
    EXPECT_TRUE(list.Edit(nullptr));
    // The editor is static, so it is taken out again to keep later tests from opening the dialog.
    AspectRatios::SetEditor({});
    EXPECT_TRUE(shown);
    EXPECT_EQ(list.entries.size(), AspectRatios::BuiltIn().entries.size() - 1);
}
} // namespace
