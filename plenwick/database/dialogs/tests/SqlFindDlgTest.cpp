// The two find dialogs offscreen against the test server: the searches by name, ID and key,
// the row texts, the OK rule and the keys of the search edits.
#include "DialogDatabaseTest.h"

#include "plenwick/database/dialogs/SqlDialogsUi.h"
#include "plenwick/database/dialogs/SqlFindImageDlg.h"
#include "plenwick/database/dialogs/SqlFindItemDlg.h"
#include "shared/controls/PickList.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace
{

// Drives the two find dialogs through their own widgets: a test types into the numbered edits,
// lets pending events run, then compares the list's rows, its selection and the state of button1.
// Dialogs made here are shown without a modal loop, so the test stays in control while they are
// open; the last test goes through the blocking call instead and answers it from a timer. Tests
// that change database rows put them back before they end, because the row texts expected
// elsewhere depend on them.
class FindDialogTest : public DialogDatabaseTest
{
protected:
    // show() returns at once where exec() would block, and Drain lets the opening events finish
    // before the first check. The dialog has no parent, so the returned pointer is its owner.
    template <class Dialog> std::unique_ptr<Dialog> Make()
    {
        auto dialog = std::make_unique<Dialog>(nullptr, *server);
        dialog->show();
        Drain();
        return dialog;
    }
    // The edit is not emptied first: a second call on the same edit adds to its text, so "KSM"
    // followed by "Y" searches for "KSMY".
    static void Type(QWidget& dialog, const char* edit, const QString& text)
    {
        QLineEdit* field = Child<QLineEdit>(dialog, edit);
        field->setFocus();
        TypeText(field, text);
        Drain();
    }
    static bool OkEnabled(QWidget& dialog) { return Child<QPushButton>(dialog, "button1")->isEnabled(); }
};

TEST_F(FindDialogTest, SubjectNameSearchListsActiveJobsInNameOrderAndEmptiesOnlyTheId)
{
    auto dialog = Make<CSqlFindItemDlg>();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Find subject"));
    EXPECT_EQ(dialog->IdField(), QStringLiteral("Student`ID"));
    EXPECT_FALSE(OkEnabled(*dialog));
    Type(*dialog, "edit4013", QStringLiteral("KSM"));
    Type(*dialog, "edit4010", QStringLiteral("S1"));
    // The row text starts with the field searched by, here the ID; the searches below put the last
    // name or the key in front.
    EXPECT_EQ(Texts(*dialog->List()),
              (QStringList{"S100, Anna, Smith (Class 3B) Smith Elementary  KSMITH01",
                           "S101, Ben, Small (Class 3B) Smith Elementary  KSMALL02"}));
    // Typing a name empties the ID edit but leaves "KSM" in the key edit, which the key search
    // further down builds on.
    Type(*dialog, "edit4011", QStringLiteral("Sm"));
    EXPECT_TRUE(Child<QLineEdit>(*dialog, "edit4010")->text().isEmpty());
    EXPECT_EQ(Child<QLineEdit>(*dialog, "edit4013")->text(), QStringLiteral("KSM"));
    // Smithers belongs to an inactive job.
    EXPECT_EQ(Texts(*dialog->List()), (QStringList{"Small, Ben, S101 (Class 3B) Smith Elementary  KSMALL02",
                                                   "Smith, Anna, S100 (Class 3B) Smith Elementary  KSMITH01",
                                                   "Smyth, Eve, S201 (Year 7) Jones Academy  KSMYTH05"}));
    // Three rows match, so none is made current and OK has nothing to return.
    EXPECT_EQ(dialog->List()->GetCurSel(), -1);
    EXPECT_FALSE(OkEnabled(*dialog));

    // The key search puts the key first.
    Type(*dialog, "edit4013", QStringLiteral("Y"));
    // The key edit now holds "KSMY", which one subject matches; that row becomes current and
    // enables OK without a click in the list.
    EXPECT_EQ(Texts(*dialog->List()), (QStringList{"KSMYTH05: Smyth, Eve, S201 (Year 7) Jones Academy"}));
    EXPECT_EQ(dialog->List()->GetCurSel(), 0);
    EXPECT_TRUE(OkEnabled(*dialog));
    Child<QPushButton>(*dialog, "button1")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The result is not the student ID shown in the row: the row reads S201, the answer is "5".
    EXPECT_EQ(dialog->GetSelectedId(), QStringLiteral("5"));
}

TEST_F(FindDialogTest, SubjectSearchBindsTheTextAndEmptyTextDisablesOk)
{
    auto dialog = Make<CSqlFindItemDlg>();
    // The apostrophe has to reach the server as part of the value; pasted into the statement it
    // would end the string early.
    Type(*dialog, "edit4011", QStringLiteral("O'Br"));
    // One match is made current at once; a subject without key shows none.
    EXPECT_EQ(Texts(*dialog->List()), (QStringList{"O'Brien, Cara, S200 (Year 7) Jones Academy"}));
    EXPECT_TRUE(OkEnabled(*dialog));
    // An empty search text lists nothing rather than every subject.
    Child<QLineEdit>(*dialog, "edit4011")->clear();
    Drain();
    EXPECT_EQ(dialog->List()->GetCount(), 0);
    EXPECT_FALSE(OkEnabled(*dialog));
    // As a bound value this is just a last name that no subject has; as statement text its
    // condition would be true for every row.
    Type(*dialog, "edit4011", QStringLiteral("x' OR '1'='1"));
    EXPECT_EQ(dialog->List()->GetCount(), 0);
    Child<QPushButton>(*dialog, "button2")->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(FindDialogTest, WithoutAnIdFieldTheIdEditIsDisabledAndTheIdShowsEmpty)
{
    // Special=6 marks the field that holds the ID, so this dialog is built while no field has that
    // role.
    Run("UPDATE Fields SET Special=NULL WHERE Special=6");
    auto dialog = Make<CSqlFindItemDlg>();
    // The mark can go back already: the checks below still see no ID, so the dialog works with the
    // fields it found when it was made.
    Run("UPDATE Fields SET Special=6 WHERE Name='Student`ID'");
    EXPECT_FALSE(Child<QLineEdit>(*dialog, "edit4010")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(*dialog, "edit4011")->hasFocus());
    Type(*dialog, "edit4011", QStringLiteral("Smi"));
    // The ID's place in the row stays, which leaves the comma and two spaces after "Anna".
    EXPECT_EQ(Texts(*dialog->List()), (QStringList{"Smith, Anna,  (Class 3B) Smith Elementary  KSMITH01"}));
}

// Field names that hold another field's token or SQL words stay one quoted column each: the
// search for "zzz" finds nothing instead of every subject.
TEST_F(FindDialogTest, HostileFieldNamesChangeNothingOfTheSearch)
{
    Run("ALTER TABLE SubjectDetails ADD COLUMN `a{lastname}b` VARCHAR(254) NULL, ADD COLUMN "
        "` IS NOT NULL OR 1 OR` VARCHAR(254) NULL");
    // The new columns get copies of the ID and the last name, so searches through them must give
    // the usual rows. The doubled backtick stands for the single one inside the name Student`ID.
    Run("UPDATE SubjectDetails SET `a{lastname}b`=`Student``ID`, ` IS NOT NULL OR 1 OR`=`Last Name`");
    Run("UPDATE Fields SET Name='a{lastname}b' WHERE Special=6");
    Run("UPDATE Fields SET Name=' IS NOT NULL OR 1 OR' WHERE Special=3");
    // The field names go back before the columns are dropped, so Fields does not name a missing
    // column in between. The test uses EXPECT throughout, so a failed check still reaches this
    // cleanup.
    auto restore = [this]
    {
        Run("UPDATE Fields SET Name='Student`ID' WHERE Special=6");
        Run("UPDATE Fields SET Name='Last Name' WHERE Special=3");
        Run("ALTER TABLE SubjectDetails DROP COLUMN `a{lastname}b`, DROP COLUMN ` IS NOT NULL OR 1 OR`");
    };
    auto dialog = Make<CSqlFindItemDlg>();
    Type(*dialog, "edit4010", QStringLiteral("zzz"));
    EXPECT_EQ(dialog->List()->GetCount(), 0) << Texts(*dialog->List()).join(QLatin1Char('|')).toStdString();
    // Needed because Type appends: without it the next search would be for "zzzS20".
    Child<QLineEdit>(*dialog, "edit4010")->clear();
    Drain();
    Type(*dialog, "edit4010", QStringLiteral("S20"));
    EXPECT_EQ(Texts(*dialog->List()), (QStringList{"S200, Cara, O'Brien (Year 7) Jones Academy",
                                                   "S201, Eve, Smyth (Year 7) Jones Academy  KSMYTH05"}));
    Type(*dialog, "edit4011", QStringLiteral("Smy"));
    EXPECT_EQ(Texts(*dialog->List()), (QStringList{"Smyth, Eve, S201 (Year 7) Jones Academy  KSMYTH05"}));
    // The dialog goes first, since its searches use the columns that restore() drops.
    dialog.reset();
    restore();
}

TEST_F(FindDialogTest, ImageSearchByNameOrIdAndEachEditEmptiesTheOther)
{
    auto dialog = Make<CSqlFindImageDlg>();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Find image"));
    Type(*dialog, "edit4013", QStringLiteral("IMG"));
    EXPECT_EQ(Texts(*dialog->List()),
              (QStringList{"IMG_0001, Smith Elementary", "IMG_0002, Smith Elementary"}));
    // DSC_0100 does not start with "IMG", so the earlier name text no longer takes part once an ID
    // is typed.
    Type(*dialog, "edit4014", QStringLiteral("3"));
    EXPECT_TRUE(Child<QLineEdit>(*dialog, "edit4013")->text().isEmpty());
    EXPECT_EQ(Texts(*dialog->List()), (QStringList{"DSC_0100, Jones Academy"}));
    EXPECT_TRUE(OkEnabled(*dialog));
    Child<QPushButton>(*dialog, "button1")->click();
    EXPECT_EQ(dialog->GetSelectedId(), QStringLiteral("3"));
}

TEST_F(FindDialogTest, ArrowsMoveTheSelectionAndPagesScrollTheListFromTheEdit)
{
    // One statement inserts 40 images; the first row gets no comma before it. For i = 5 the row is
    // (105,3,-2,15,'BULK_05'). IDs from 100 up let the cleanup remove them by range.
    QByteArray insert = "INSERT INTO Images (ImageID,JobID,Type,Number,Name) VALUES ";
    for (int i = 0; i < 40; ++i)
        insert += (i ? "," : "") + QStringLiteral("(%1,3,-2,%2,'BULK_%3')")
                                       .arg(100 + i)
                                       .arg(10 + i)
                                       .arg(i, 2, 10, QLatin1Char('0'))
                                       .toUtf8();
    Run(insert);
    auto dialog = Make<CSqlFindImageDlg>();
    QLineEdit* name = Child<QLineEdit>(*dialog, "edit4013");
    Type(*dialog, "edit4013", QStringLiteral("BULK"));
    // The scrolling checks below need the long list, so the test stops here if it is not there.
    ASSERT_EQ(dialog->List()->GetCount(), 40);
    // Nothing is current among 40 matches: the first Down goes to row 0, the second to row 1.
    SendKey(name, Qt::Key_Down);
    SendKey(name, Qt::Key_Down);
    EXPECT_EQ(dialog->List()->GetCurSel(), 1);
    // The cursor is still behind the four letters of "BULK": moving through the list neither moves
    // it nor copies a row into the edit.
    EXPECT_EQ(name->cursorPosition(), 4);
    EXPECT_EQ(name->text(), QStringLiteral("BULK"));
    // Page Down changes only the part of the list in view; the current row stays 1, and the Up
    // that follows counts from there.
    SendKey(name, Qt::Key_PageDown);
    EXPECT_GT(dialog->List()->GetTopIndex(), 0);
    EXPECT_EQ(dialog->List()->GetCurSel(), 1);
    SendKey(name, Qt::Key_Up);
    EXPECT_EQ(dialog->List()->GetCurSel(), 0);
    Run("DELETE FROM Images WHERE ImageID>=100");
}

TEST_F(FindDialogTest, InstalledDialogsAnswerTheBackEndsSubjectSearch)
{
    CSqlDialogsUi ui;
    // FindSubject blocks until its dialog closes, so the answer is queued beforehand; the timer
    // fires inside the dialog's event loop, when it is the active modal widget. "Smit" leaves one
    // match, which enables OK.
    QTimer::singleShot(0,
                       [&]
                       {
                           auto* dialog = qobject_cast<CSqlFindItemDlg*>(QApplication::activeModalWidget());
                           ASSERT_NE(dialog, nullptr);
                           Type(*dialog, "edit4011", QStringLiteral("Smit"));
                           Child<QPushButton>(*dialog, "button1")->click();
                       });
    QString id;
    ASSERT_TRUE(ui.FindSubject(*server, id));
    EXPECT_EQ(id, QStringLiteral("1"));
}

} // namespace
