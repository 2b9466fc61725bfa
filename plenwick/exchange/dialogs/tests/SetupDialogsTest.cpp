// The three setup dialogs: what they show for the settings, their enabling rules and what OK
// stores.
#include "plenwick/exchange/dialogs/ExportSetupDialog.h"
#include "plenwick/exchange/dialogs/FromImagesSetupDialog.h"
#include "plenwick/exchange/dialogs/ImportSetupDialog.h"
#include "plenwick/exchange/dialogs/tests/DialogsTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace
{
using SetupDialogsTest = JobWindowTest;

// Each test fills a settings structure, opens a dialog on it, works the controls and calls accept,
// then reads the same structure for the result. Controls are found by object name, while rows and
// list positions follow the order of the job's subject fields, with LastName, FirstName and ID
// first. Names given in another letter case must find their field, and most results show the
// spelling that the dialog stores in their place. In the import grid the four job fields follow 13
// fixed rows, so ID, the third, is at row 15.
TEST_F(SetupDialogsTest, ImportSetupShowsTheRowsInUseAndStoresTheColumns)
{
    DetailsImportSettings s;
    s.fieldFolder = {0, 0, 5};
    s.fieldMapItem.Set(QStringLiteral("ID"), {0, 0, 1});
    s.itemUniqueField = QStringLiteral("id");
    s.itemMatchImage = true;
    s.importCropping = true;
    CItemsDetailsImportSetupDlg dialog(*doc, Host(), s);
    QTableWidget* grid = dialog.Grid();
    ASSERT_EQ(grid->rowCount(), 13 + 4 + 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Folder"));
    EXPECT_EQ(grid->item(15, 0)->text(), QStringLiteral("ID"));
    EXPECT_EQ(grid->item(17, 0)->text(), QStringLiteral("Label"));
    EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("5"));
    EXPECT_TRUE(grid->isColumnHidden(1)) << "delimited: From and To hidden";
    EXPECT_FALSE(grid->isColumnHidden(3));
    EXPECT_TRUE(grid->isRowHidden(2)) << "the Key row only for [key]";
    EXPECT_TRUE(grid->isRowHidden(3)) << "no image-id row while matching by order";
    EXPECT_FALSE(grid->isRowHidden(7)) << "cropping is set";
    EXPECT_TRUE(grid->isRowHidden(4));
    EXPECT_EQ(Child<QComboBox>(&dialog, QStringLiteral("list3150"))->currentText(), QStringLiteral("ID"));

    Child<QRadioButton>(&dialog, QStringLiteral("radio3240"))->click();
    EXPECT_FALSE(grid->isRowHidden(3));
    Child<QRadioButton>(&dialog, QStringLiteral("radio2001"))->click();
    EXPECT_FALSE(grid->isColumnHidden(1));
    EXPECT_FALSE(Child<QLineEdit>(&dialog, QStringLiteral("edit2003"))->isEnabled());
    grid->item(15, 1)->setText(QStringLiteral("1"));
    grid->item(15, 2)->setText(QStringLiteral("6"));
    grid->item(14, 1)->setText(QStringLiteral("x")); // FirstName: not a number, 0
    Child<QLineEdit>(&dialog, QStringLiteral("edit2003"))->clear();
    dialog.accept();
    EXPECT_EQ(s.fileType, 0);
    EXPECT_EQ(s.fieldDelimiter, 0) << "an empty delimiter box stores 0";
    EXPECT_EQ(s.matchBy, 1);
    EXPECT_EQ(s.fieldMapItem.Lookup(QStringLiteral("ID")), (ImportColumn{1, 6, 1}));
    EXPECT_EQ(s.itemUniqueField, QStringLiteral("ID"));
    EXPECT_EQ(s.fieldItem, (ImportColumn{1, 6, 1})) << "the search field's row";
    EXPECT_TRUE(s.fieldMapItem.Lookup(QStringLiteral("FirstName")).IsZero());
}

TEST_F(SetupDialogsTest, ExportSetupKeepsItsColumnsAndMovesRows)
{
    DetailsExportSettings s;
    // The names differ on purpose from what the dialog offers: two only in letter case, one is a
    // field the job lacks and one a token that is not offered.
    s.columns.AddToken(QStringLiteral("{NAME}"), 20);
    s.columns.AddField(QStringLiteral("grade"), 0);
    s.columns.AddField(QStringLiteral("Gone"), 4);
    s.columns.AddToken(QStringLiteral("{height}"), 0);
    CItemsDetailsExportSetupDlg dialog(*doc, Host(), s);
    ASSERT_EQ(dialog.Grid()->rowCount(), 4);
    // A row's value tells its kind: tokens are negative, job fields count from 1, and 0 means
    // nothing was found. So {NAME} gives -1, grade gives 4 as the fourth field, and the last two
    // give 0.
    EXPECT_EQ(dialog.FieldValue(0), -1);
    EXPECT_EQ(dialog.FieldValue(1), 4);
    EXPECT_EQ(dialog.FieldValue(2), 0);
    EXPECT_EQ(dialog.FieldValue(3), 0);
    dialog.Grid()->setCurrentCell(3, 1);
    EXPECT_FALSE(Child<QPushButton>(&dialog, QStringLiteral("button3335"))->isEnabled())
        << "Down on the last row";
    EXPECT_TRUE(Child<QPushButton>(&dialog, QStringLiteral("button3334"))->isEnabled());
    dialog.Grid()->setCurrentCell(0, 1);
    EXPECT_FALSE(Child<QPushButton>(&dialog, QStringLiteral("button3334"))->isEnabled())
        << "Up on the first row";
    // The current row moves down with its content, which makes a second press carry on with the
    // same column. The number in the first cell belongs to the position, so row 1 still shows 2.
    dialog.OnDown();
    EXPECT_EQ(dialog.FieldValue(0), 4);
    EXPECT_EQ(dialog.FieldValue(1), -1);
    EXPECT_EQ(dialog.Grid()->currentRow(), 1);
    EXPECT_EQ(dialog.Grid()->item(1, 0)->text(), QStringLiteral("2"));
    // The new row is appended at index 4, and -6 selects the token that is read back as
    // {image:no}.
    dialog.OnNew();
    dialog.SetFieldValue(4, -6);
    dialog.accept();
    ASSERT_EQ(s.columns.GetCount(), 5);
    EXPECT_EQ(s.columns.GetAt(0), (DetailsExportColumn{QString(), QStringLiteral("Grade"), 0}));
    // The 20 has moved along with its token, and the token is stored in lower case although it was
    // given as {NAME}.
    EXPECT_EQ(s.columns.GetAt(1), (DetailsExportColumn{QStringLiteral("{name}"), QString(), 20}));
    EXPECT_EQ(s.columns.GetAt(2), (DetailsExportColumn{QString(), QString(), 4})) << "a field the job lacks";
    EXPECT_EQ(s.columns.GetAt(3), (DetailsExportColumn{})) << "{height} is not offered";
    EXPECT_EQ(s.columns.GetAt(4).id, QStringLiteral("{image:no}"));
}

TEST_F(SetupDialogsTest, FromImagesSetupFindsFieldsWithoutCaseAndNeedsOneForEachTickedRow)
{
    DetailsFromImagesSettings s;
    s.useImageTag = true;
    // Only the tag row is ticked. The image number also names a field, but one that the job lacks;
    // as its row is not ticked, OK stays enabled.
    s.imageTagField = QStringLiteral("firstname");
    s.imageNoField = QStringLiteral("Nowhere");
    CItemsDetailsFromImagesSetupDlg dialog(*doc, Host(), s);
    EXPECT_EQ(Child<QComboBox>(&dialog, QStringLiteral("list3345"))->currentText(),
              QStringLiteral("FirstName"));
    EXPECT_EQ(Child<QComboBox>(&dialog, QStringLiteral("list3341"))->currentText(),
              QStringLiteral("[undefined]"));
    EXPECT_FALSE(Child<QComboBox>(&dialog, QStringLiteral("list3341"))->isEnabled());
    EXPECT_TRUE(dialog.IsOkEnabled());
    Child<QCheckBox>(&dialog, QStringLiteral("check3340"))->click();
    EXPECT_FALSE(dialog.IsOkEnabled()) << "a ticked row with [undefined]";
    // Entry 0 is [undefined], so the job's fields start at 1 and entry 3 is ID.
    Child<QComboBox>(&dialog, QStringLiteral("list3341"))->setCurrentIndex(3);
    EXPECT_TRUE(dialog.IsOkEnabled());
    dialog.accept();
    EXPECT_TRUE(s.useImageNo);
    EXPECT_EQ(s.imageNoField, QStringLiteral("ID"));
    // The name is stored in capitals, not as the job spells it, so whoever reads this setting has
    // to compare without case.
    EXPECT_EQ(s.imageTagField, QStringLiteral("FIRSTNAME"));
    EXPECT_TRUE(s.imageFilenameField.isEmpty());
}
} // namespace

namespace
{
// "Search wit&h:" leads to its list (Alt+H reaches it) instead of showing its ampersand.
TEST_F(SetupDialogsTest, TheSearchLabelLeadsToItsList)
{
    DetailsImportSettings s;
    CItemsDetailsImportSetupDlg dialog(*doc, Host(), s);
    QLabel* label = nullptr;
    // The label is found by its text, and text() returns the raw string with the ampersand still
    // in it. If several labels matched, the last one would be used.
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Search wit&h:"))
            label = l;
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->buddy(), nullptr) << "without a buddy the label shows its ampersand";
    EXPECT_EQ(label->buddy()->objectName(), QStringLiteral("list3150"));
}
} // namespace
