// The columns dialog (its list round trip and block moves) and the change-case dialog with
// the command it serves.
#include "PagesTestSupport.h"

#include "plenwick/details/pages/DetailsChangeCaseDlg.h"
#include "plenwick/details/pages/DetailsDataColumnsDlg.h"
#include "plenwick/document/NameCase.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

// Drives both dialogs, the page commands behind them and the helper that disables a parent window.
// The dialogs read shared settings when they are constructed and write them back on accept, so a
// test assigns the settings first and then looks at them, or at a newly made dialog, to see what
// was stored. The tests of page commands call MakeJob and then OpenView, and compare the document
// with what the grid shows.
class DetailsDialogsTest : public PagesTest
{
protected:
    // The item type carries the column id, so the order can be compared without relying on the
    // displayed names.
    static QList<int> Ids(const QListWidget* list)
    {
        QList<int> ids;
        for (int i = 0; i < list->count(); ++i)
            ids << list->item(i)->type();
        return ids;
    }
};

TEST_F(DetailsDialogsTest, TheColumnListComesBackAsTheSavedTextOnOk)
{
    // Each pair is a column id and its visible flag, in display order. "3,1" comes first, so row 0
    // is column 3 and ticked; "1,0" makes row 1 unticked. Row 12 is column 10.
    const QString saved =
        QStringLiteral("3,1;1,0;12,1;2,1;4,0;5,1;6,0;7,0;8,0;20,0;19,0;9,0;10,1;11,1;13,0;14,1");
    GetOptions().detailsColumns = ParseDetailsColumns(saved, Options::DefaultDetailsColumns());
    DetailsDataColumnsDlg dialog(nullptr);
    QListWidget* list = dialog.List();
    ASSERT_EQ(list->count(), 16);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Key"));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(0)->toolTip(), QStringLiteral("The key"));
    EXPECT_TRUE(list->item(12)->font().italic()); // Common fields
    dialog.accept();
    EXPECT_EQ(FormatDetailsColumns(GetOptions().detailsColumns), saved);

    // Unticking everything stores a layout that shows nothing; Cancel changes nothing.
    DetailsDataColumnsDlg second(nullptr);
    for (int i = 0; i < second.List()->count(); ++i)
        second.List()->item(i)->setCheckState(Qt::Unchecked);
    second.reject();
    EXPECT_EQ(FormatDetailsColumns(GetOptions().detailsColumns), saved);
    DetailsDataColumnsDlg third(nullptr);
    for (int i = 0; i < third.List()->count(); ++i)
        third.List()->item(i)->setCheckState(Qt::Unchecked);
    third.accept();
    for (const DetailsColumn& entry : GetOptions().detailsColumns)
        EXPECT_FALSE(entry.visible) << entry.id;
}

TEST_F(DetailsDialogsTest, SelectedRowsMoveAsOneBlock)
{
    // The ids equal the starting positions counted from 1, so an expected list shows directly
    // where each row went.
    GetOptions().detailsColumns = {{1, true},  {2, true},  {3, true},  {4, false},
                                   {5, false}, {6, false}, {7, false}, {8, false}};
    struct Case
    {
        bool up;
        QList<int> expected;
    };
    // The selected rows close up and the block moves one step from its leading edge. Up: row 2
    // goes to the top and 5 follows it. Down: row 5 passes 6 and 2 joins just above it, giving 1,
    // 3, 4, 6, 2, 5, 7, 8.
    for (const Case& c : {Case{true, {2, 5, 1, 3, 4, 6, 7, 8}}, Case{false, {1, 3, 4, 6, 2, 5, 7, 8}}})
    {
        DetailsDataColumnsDlg dialog(nullptr);
        QListWidget* list = dialog.List();
        list->item(1)->setSelected(true); // rows 2 and 5 of 8, counted from 1
        list->item(4)->setSelected(true);
        (c.up ? dialog.UpButton() : dialog.DownButton())->click();
        EXPECT_EQ(Ids(list), c.expected);
        // The selection travels with the rows, so a further click would move the same block again.
        EXPECT_TRUE(list->item(c.up ? 0 : 4)->isSelected());
        EXPECT_TRUE(list->item(c.up ? 1 : 5)->isSelected());
        EXPECT_EQ(list->selectedItems().size(), 2);
    }
    // Without a selection both buttons are off. A selected first row leaves only Down enabled, and
    // a selected last row only Up.
    DetailsDataColumnsDlg dialog(nullptr);
    EXPECT_FALSE(dialog.UpButton()->isEnabled());
    EXPECT_FALSE(dialog.DownButton()->isEnabled());
    dialog.List()->item(0)->setSelected(true);
    EXPECT_FALSE(dialog.UpButton()->isEnabled());
    EXPECT_TRUE(dialog.DownButton()->isEnabled());
    dialog.List()->clearSelection();
    dialog.List()->item(7)->setSelected(true);
    EXPECT_TRUE(dialog.UpButton()->isEnabled());
    EXPECT_FALSE(dialog.DownButton()->isEnabled());
}

TEST_F(DetailsDialogsTest, AParentWindowStaysDisabledOnlyWhileTheDisablerLives)
{
    QWidget window;
    {
        ParentWindowDisabler disabler(&window);
        EXPECT_FALSE(window.isEnabled());
    }
    EXPECT_TRUE(window.isEnabled());
    // A window that was already disabled must stay so: the disabler restores the earlier state
    // instead of simply enabling the window.
    window.setEnabled(false);
    {
        ParentWindowDisabler disabler(&window);
    }
    EXPECT_FALSE(window.isEnabled());
}

TEST_F(DetailsDialogsTest, ChangeCaseOffersTextFieldsAndTheCommandRewritesEverySubject)
{
    MakeJob(6);
    OpenView();
    // A remembered name that matches no field makes the dialog fall back to entry 0, where OK is
    // off.
    GetChangeCaseSettings() = ChangeCaseSettings{QStringLiteral("no such field"), 1};
    const DetailsFields fields = doc->GetSubjectFields();
    {
        CDetailsChangeCaseDlg dialog(fields, nullptr);
        EXPECT_EQ(dialog.FieldList()->currentIndex(), 0); // "[undefined]"
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        // Entry 0 is the undefined choice, so a field's entry is its position plus one: Grade is
        // the fourth field and sits at 4.
        dialog.FieldList()->setCurrentIndex(fields.GetCount() > 3 ? 4 : 0); // Grade, an integer
        EXPECT_EQ(dialog.TypeText()->text(), QStringLiteral("integer no."));
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        dialog.FieldList()->setCurrentIndex(2); // Last name
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        dialog.ModeButton(0)->setChecked(true);
        dialog.accept();
    }
    // The name is remembered in upper case, which is why the next dialog has to look it up without
    // regard to case.
    EXPECT_EQ(GetChangeCaseSettings().field, QStringLiteral("LAST NAME"));
    EXPECT_EQ(GetChangeCaseSettings().type, 0);
    {
        // The remembered name is found in any case.
        CDetailsChangeCaseDlg dialog(fields, nullptr);
        EXPECT_EQ(dialog.FieldList()->currentText(), QStringLiteral("Last name"));
    }
    // Drops earlier events, so the first and last names checked below are those of the command:
    // one begin and end pair around all its changes.
    events.names.clear();
    page->ApplyChangeCase();
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(grid::BstrText(doc->GetSubjectDetail(subjects[n], lastKey)), LastName(n).toUpper());
    EXPECT_EQ(events.names.first(), QStringLiteral("ItemMultipleBeginEvent"));
    EXPECT_EQ(events.names.last(), QStringLiteral("ItemMultipleEndEvent"));
    EXPECT_EQ(Text(RowOfSubject(3), lastKey), LastName(3).toUpper());
    // A case choice outside 0 to 2 stores nothing.
    GetChangeCaseSettings().type = 7;
    page->ApplyChangeCase();
    EXPECT_EQ(grid::BstrText(doc->GetSubjectDetail(subjects[1], lastKey)), LastName(1).toUpper());
}

TEST_F(DetailsDialogsTest, UniqueKeysFillOnlyEmptyKeys)
{
    MakeJob(4);
    OpenView();
    doc->SetSubjectKey(subjects[1], QString());
    // Gives two subjects the same key on purpose. SetUniqueKeys looks only for empty keys, so this
    // duplicate remains.
    doc->SetSubjectKey(subjects[2], doc->GetSubjectKey(subjects[0]));
    const QString kept = doc->GetSubjectKey(subjects[0]);
    page->SetUniqueKeys();
    EXPECT_FALSE(doc->GetSubjectKey(subjects[1]).isEmpty());
    EXPECT_EQ(doc->GetSubjectKey(subjects[2]), kept);
    EXPECT_EQ(doc->GetSubjectKey(subjects[0]), kept);
    // The grid must show the new key as well, without the view being opened again.
    EXPECT_EQ(Text(RowOfSubject(1), QStringLiteral("\tkey")), doc->GetSubjectKey(subjects[1]));
}
