// The "Detail Fields" sheet over a job file: keys kept across renames, new rows with new keys,
// duplicate names and special codes refused, locked rows, the file page, Cancel; and the tag
// texts dialog's line ends, part 0 and the insert-field menu.
#include "PagesTestSupport.h"

#include "plenwick/details/pages/DetailsFieldsDlg.h"
#include "plenwick/details/pages/DetailsTagsDlg.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/controls/GridCtrl.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>

#include <functional>

// Runs the sheet along the path the job itself uses: EditDetailsSetup calls a registered callback,
// which shows the sheet on a copy of the setup and hands the copy back only after OK succeeds.
// Tests act on the sheet inside that callback and inspect the document afterwards, so they see
// what was really stored. The callback is static and shared by all documents of the class, so
// EditJob installs a new one on each call and the fixture clears it at the end. The tests of tag
// texts alone use the dialog directly on local data.
class DetailsFieldsDlgTest : public PagesTest
{
protected:
    // The callback refers to locals of EditJob and must not outlive the test that installed it.
    ~DetailsFieldsDlgTest() override { CTheDocumentZQB::SetDetailsFieldsDialog({}); }

    /// Runs the job's "Fields ..." with `edit` acting on the shown sheet; `ok` chooses OK (the
    /// answer of PressOK is then what the dialog gives back) or Cancel.
    bool EditJob(const std::function<void(CDetailsFieldsDlg&)>& edit, bool ok = true)
    {
        // Captures by reference, which holds because EditDetailsSetup is called below, while the
        // arguments of EditJob still exist.
        CTheDocumentZQB::SetDetailsFieldsDialog(
            [&](QWidget* parent, DetailsSetup& setup)
            {
                CDetailsFieldsDlg sheet(parent);
                sheet.setup = setup;
                sheet.show();
                ProcessEvents();
                edit(sheet);
                // With ok false PressOK isn't called at all. If PressOK refuses the input the
                // sheet stays open, so Cancel closes it and the edit counts as dropped.
                if (!ok || !sheet.PressOK())
                {
                    sheet.PressCancel();
                    return false;
                }
                // The only place where the caller's setup changes; on the other path it keeps its
                // old content.
                setup = sheet.setup;
                return true;
            });
        return doc->EditDetailsSetup(nullptr);
    }

    /// Types a name into the cell editor that Add opened.
    void TypeNewName(CGridCtrl& grid, const QString& name)
    {
        // Lets the editor opened by Add take the focus before it is looked up.
        ProcessEvents();
        QWidget* editor = grid.FocusedEditor();
        // A failure here leaves only this helper, not the calling test.
        ASSERT_NE(editor, nullptr);
        TypeText(editor, name);
        SendKey(editor, Qt::Key_Return);
        ProcessEvents();
    }

    // Starts at 1 because row 0 is the heading. The match is exact, including case, and -1 means
    // that no row has the name.
    static int RowNamed(const CGridCtrl& grid, const QString& name)
    {
        for (int row = 1; row < grid.GetRowCount(); ++row)
            if (grid.GetItemText(row, 1) == name)
                return row;
        return -1;
    }
};

TEST_F(DetailsFieldsDlgTest, OkStoresRenamedMovedAndNewFieldsWithTheirKeys)
{
    MakeJob(4);
    const QString oldPasswordKey = passwordKey;
    // Connected after the job is made, so the recorded names come from the edit and not from the
    // setting up.
    doc->Connect(&events);
    ASSERT_TRUE(EditJob(
        [&](CDetailsFieldsDlg& sheet)
        {
            CDetailsFieldsPpg& page = sheet.Page(0);
            CGridCtrl& grid = page.Grid();
            // One heading row and six fields. Grade is row 4, which is why its type is read there.
            ASSERT_EQ(grid.GetRowCount(), 7);
            EXPECT_EQ(grid.GetItemText(4, 2), QStringLiteral("integer no."));
            EXPECT_EQ(grid.GetItemText(1, 3), QStringLiteral("first name"));
            // Grade renamed and moved to the top; Password removed and added again by name.
            grid.SetItemText(RowNamed(grid, QStringLiteral("Grade")), 1, QStringLiteral("Year"));
            // Three moves take Grade from row 4 to row 1. Its row is looked up by name on each
            // pass because the previous click has moved it.
            for (int i = 0; i < 3; ++i)
            {
                grid.SetFocusCell(RowNamed(grid, QStringLiteral("Year")), 1);
                // Refreshes the button states for the newly focused row before they are checked.
                page.UpdateButtons();
                ASSERT_TRUE(page.Button(3004)->isEnabled());
                page.Button(3004)->click();
            }
            EXPECT_EQ(RowNamed(grid, QStringLiteral("Year")), 1);
            grid.SetFocusCell(RowNamed(grid, QStringLiteral("Password")), 1);
            // The old row goes before the new one is added, so the name is free again and the new
            // row can't inherit the old key.
            page.Button(3003)->click();
            page.Button(3002)->click();
            TypeNewName(grid, QStringLiteral("Password"));
        }));
    const DetailsFields after = doc->GetSubjectFields();
    ASSERT_EQ(after.GetCount(), 6);
    EXPECT_EQ(after.GetAt(0).name, QStringLiteral("Year"));
    EXPECT_EQ(after.GetAt(0).key, gradeKey) << "a renamed field keeps its key and values";
    EXPECT_EQ(after.GetAt(0).type, DetailFieldInteger);
    EXPECT_EQ(after.GetFieldByName(QStringLiteral("First name")).key, firstKey);
    EXPECT_EQ(after.GetFieldByName(QStringLiteral("First name")).specialCode, DetailSpecialFirstName);
    const DetailsField& added = after.GetFieldByName(QStringLiteral("Password"));
    EXPECT_FALSE(added.key.isEmpty());
    EXPECT_NE(added.key, oldPasswordKey) << "the removed field's values are not reattached";
    EXPECT_EQ(added.specialCode, DetailSpecialNone);
    // A new row goes to the end, after Notes. The final order is Year, First name, Last name,
    // Birthdate, Notes, Password.
    EXPECT_EQ(after.GetAt(5).name, QStringLiteral("Password"));
    EXPECT_EQ(after.GetFieldByName(QStringLiteral("Notes")).scope, notesScope);
    EXPECT_TRUE(events.names.contains(QStringLiteral("DetailItemsFieldsChangedEvent")));
    EXPECT_FALSE(events.names.contains(QStringLiteral("DetailFamiliesFieldsChangedEvent")))
        << "pages that were not changed store nothing";
    // The second subject's grade is read through the old key. It is still an integer and not text,
    // so neither the rename nor the move touched the stored value.
    const Variant grade(doc->GetSubjectDetail(subjects[1], gradeKey));
    EXPECT_EQ(grade.vt, VT_I4);
    EXPECT_EQ(grade.lVal, 2) << "the renamed field's values stay attached";
}

TEST_F(DetailsFieldsDlgTest, DuplicateNamesAndSpecialCodesAreRefusedOnTheirCell)
{
    MakeJob(1);
    // Both refused cases are compared with this snapshot, so the accepted case, which changes the
    // job, has to come last.
    const DetailsFields before = doc->GetSubjectFields();
    struct Case
    {
        QString row5Name;
        int row5Special;
        const char* message; // null: accepted
        int focusCol;
    };
    // Each case rewrites row 5, Password. "grade" clashes with Grade in row 4 although the case
    // differs, and the last-name code clashes with row 2. The focus column is 1 for the name and 3
    // for the special code.
    const Case cases[] = {
        {QStringLiteral("grade"), 0, "Duplicate field names are not allowed", 1},
        {QStringLiteral("Phone"), DetailSpecialLastName, "Duplicate special fields are not allowed", 3},
        {QStringLiteral("Phone"), 0, nullptr, 0}, // several rows without a special code are fine
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row5Name.toStdString());
        // The answer must be scripted before the edit runs, because PressOK raises the message box
        // from inside it.
        if (c.message)
            ui.ExpectMessageBox(IDOK, QString::fromLatin1(c.message));
        grid::CELLID focus;
        const bool stored = EditJob(
            [&](CDetailsFieldsDlg& sheet)
            {
                CGridCtrl& grid = sheet.Page(0).Grid();
                grid.SetItemText(5, 1, c.row5Name);
                grid.SetItemValue(5, 3, Variant(LONG(c.row5Special)));
                if (c.message)
                {
                    // OK is pressed here for the refused cases, and EditJob is told to cancel. A
                    // second OK would raise another message box that nobody scripted.
                    EXPECT_FALSE(sheet.PressOK());
                    // Read while the sheet still exists; it is destroyed when the callback
                    // returns.
                    focus = grid.GetFocusCell();
                    EXPECT_TRUE(sheet.isVisible()) << "the sheet stays open";
                }
            },
            c.message == nullptr);
        ui.Verify();
        EXPECT_EQ(stored, c.message == nullptr);
        if (c.message)
        {
            // The focus goes to the later of the two clashing rows: row 5, not the row that had
            // the name or code first.
            EXPECT_EQ(focus.row, 5);
            EXPECT_EQ(focus.col, c.focusCol);
            EXPECT_EQ(doc->GetSubjectFields(), before);
        }
        else
            EXPECT_TRUE(doc->GetSubjectFields().HasFieldName(QStringLiteral("Phone")));
    }
}

TEST_F(DetailsFieldsDlgTest, FieldsOfAWiderScopeAreLocked)
{
    MakeJob(1); // "Notes" (row 6) is common to all jobs
    EditJob(
        [&](CDetailsFieldsDlg& sheet)
        {
            CDetailsFieldsPpg& page = sheet.Page(0);
            CGridCtrl& grid = page.Grid();
            for (int col = 0; col < 4; ++col)
                EXPECT_TRUE(grid.IsItemReadOnly(6, col)) << col;
            EXPECT_FALSE(grid.IsItemReadOnly(5, 1));
            struct Case
            {
                int row;
                bool remove, up, down;
            };
            // The new row gets no name; ending the edit closes its editor before the focus moves
            // on.
            page.Button(3002)->click(); // row 7, below the locked row
            grid.EndEditing();
            // The locked row 6 can be neither removed nor moved. Row 7 can't go up past it and has
            // nothing below. Row 5 can go both ways, and row 1 has nothing above.
            for (const Case& c : {Case{6, false, false, false}, Case{7, true, false, false},
                                  Case{5, true, true, true}, Case{1, true, false, true}})
            {
                grid.SetFocusCell(c.row, 1);
                page.UpdateButtons();
                EXPECT_EQ(page.Button(3003)->isEnabled(), c.remove) << c.row;
                EXPECT_EQ(page.Button(3004)->isEnabled(), c.up) << c.row;
                EXPECT_EQ(page.Button(3005)->isEnabled(), c.down) << c.row;
            }
            // Moving down swaps the two rows, so the locked row changes its place from 6 to 5
            // although its own buttons are off.
            grid.SetFocusCell(5, 1);
            page.Button(3005)->click(); // the row above the locked one moves down past it
            EXPECT_EQ(grid.GetItemText(6, 1), QStringLiteral("Password"));
            EXPECT_EQ(grid.GetItemText(5, 1), QStringLiteral("Notes"));
        },
        false);
}

TEST_F(DetailsFieldsDlgTest, TheFilePageHasNoSpecialColumnAndCancelDropsConfirmedTags)
{
    MakeJob(1);
    const DetailsTags tagsBefore = doc->GetSubjectTagSet();
    EditJob(
        [&](CDetailsFieldsDlg& sheet)
        {
            ASSERT_TRUE(sheet.SetActivePage(3));
            ProcessEvents();
            CDetailsFieldsPpg& file = sheet.Page(3);
            // The column still exists on this page; a width of 0 hides it, so column numbers stay
            // the same on both pages.
            EXPECT_EQ(file.Grid().GetColumnWidth(3), 0);
            EXPECT_FALSE(file.Button(3032)->isEnabled());
            EXPECT_GT(sheet.Page(0).Grid().GetColumnWidth(3), 0);
            // Tags confirmed on the subjects page live in its working copy only.
            ASSERT_TRUE(sheet.SetActivePage(0));
            DetailsTags working = sheet.Page(0).WorkingTags();
            DetailsFields fields;
            // The tags dialog gets the fields as they stand in the grid, not those stored in the
            // job.
            ASSERT_TRUE(sheet.Page(0).CollectFields(fields));
            CDetailsTagsDlg tags(working, &fields, &sheet);
            tags.Edit(1)->setPlainText(QStringLiteral("@<Last name>"));
            tags.accept();
            // Accepting the tags dialog writes into the set passed to it. The sheet is then
            // cancelled, so the job's own set must be unchanged.
            EXPECT_EQ(working[1].text, QStringLiteral("@<Last name>"));
        },
        false);
    EXPECT_EQ(doc->GetSubjectTagSet(), tagsBefore);
}

TEST_F(DetailsFieldsDlgTest, TagTextsKeepTheirLineFeedsFlagsAndCopyPartOne)
{
    DetailsTags tags;
    // Must be gone after OK: part 0 is overwritten with the text of part 1.
    tags[0].text = QStringLiteral("old");
    tags[1].text = QStringLiteral("@<Last name>\n@<First name>");
    tags[3].useDefault = true;
    CDetailsTagsDlg dialog(tags, nullptr, nullptr);
    // Each line feed has to become a block of its own in the edit, and accept must join the blocks
    // with line feeds again.
    EXPECT_EQ(dialog.Edit(1)->document()->blockCount(), 2) << "two lines in the edit";
    EXPECT_FALSE(dialog.Radio(1, 0)->isEnabled());
    EXPECT_TRUE(dialog.Radio(3, 1)->isChecked());
    dialog.Edit(4)->setPlainText(QStringLiteral("Dear\nparent"));
    dialog.accept();
    EXPECT_EQ(tags[1].text, QStringLiteral("@<Last name>\n@<First name>"));
    EXPECT_EQ(tags[0].text, tags[1].text);
    EXPECT_EQ(tags[4].text, QStringLiteral("Dear\nparent"));
    EXPECT_TRUE(tags[3].useDefault);
    EXPECT_FALSE(tags[1].useDefault);
}

TEST_F(DetailsFieldsDlgTest, TheInsertMenuReplacesTheSelectionOfTheFocusedEditOnly)
{
    DetailsFields fields;
    for (const char* name : {"Last name", "Home room"})
    {
        DetailsField field;
        field.name = QString::fromLatin1(name);
        fields.Add(field);
    }
    DetailsTags tags;
    // "XX" fills positions 5 and 6, so the selection below runs from 5 to 7.
    tags[2].text = QStringLiteral("Room XX now");
    CDetailsTagsDlg dialog(tags, &fields, nullptr);
    dialog.show();
    ProcessEvents();
    QPlainTextEdit* edit = dialog.Edit(2);
    // The menu acts on the edit that has the focus, so the focus must be settled before
    // OnInsertField is called.
    edit->setFocus();
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(5);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    ProcessEvents();
    // Picks the second entry, "Home room", as the entries follow the order of the field list.
    ui.ExpectPopupMenu(2);
    dialog.OnInsertField();
    ui.Verify();
    ASSERT_EQ(ui.CallsOf(QStringLiteral("PopupMenu")).size(), 1u);
    EXPECT_EQ(ui.CallsOf(QStringLiteral("PopupMenu"))[0].menu.size(), 2u);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Room @<Home room> now"));
    // One undo brings back the selected text, so removing it and inserting the field form a single
    // step.
    edit->undo();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Room XX now"));

    // With the focus elsewhere no menu opens (the scripted services would fail the test).
    dialog.findChild<QPushButton*>(QStringLiteral("button1"))->setFocus();
    ProcessEvents();
    dialog.OnInsertField();
    // Still the one call from before, and the text is untouched.
    EXPECT_EQ(ui.CallsOf(QStringLiteral("PopupMenu")).size(), 1u);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Room XX now"));
}
