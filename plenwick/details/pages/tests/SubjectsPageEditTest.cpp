// Editing the subjects page: in-place edits committed to the job, refused values, the
// placeholder row, the one-cell clipboard, Copy Key, the drag block and deletion by what the
// page shows.
#include "PagesTestSupport.h"

#include "plenwick/details/dragdata/DetailsDragData.h"
#include "plenwick/document/BarcodeEvents.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveMemory.h"
#include "shared/testsupport/TestBitmaps.h"
#include "shared/window/Clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>

// Drives the subjects page of an open data view the way a user does and then checks both the grid
// and the job behind it. The tests shown here call MakeJob before OpenView, because the page is
// built over the job's fields and subjects; the broken-block test needs neither. Edits go in
// through the in-place editor, the clipboard or a hand-made commit, and the outcome is read back
// from the document, so a change that reached only the grid is noticed. Message boxes are
// announced before the call that raises them. Subjects are addressed by the number they were made
// with, and rows are looked up from that.
class SubjectsPageEditTest : public PagesTest
{
protected:
    // Reads the value from the job and not from the grid, so it tells whether an edit was really
    // committed. The subject is given by its number in the fixture's list, not by its row.
    QString StoredText(int n, const QString& key) const
    {
        return grid::BstrText(doc->GetSubjectDetail(subjects[n], key));
    }
    void Focus(int row, int col) { page->Grid().SetFocusCell(row, col); }
    // Replaces the selection: what was selected before is cleared first, since SetRowSelected is
    // called only for the rows listed and would leave others selected.
    void SelectRows(std::initializer_list<int> rows)
    {
        page->Grid().SelectAll(false);
        for (int row : rows)
            page->Grid().SetRowSelected(row, true);
    }
};

TEST_F(SubjectsPageEditTest, AnEditedCellChangesTheJobsValueAndFiresTheChange)
{
    MakeJob(20);
    OpenView();
    const int row = RowOfSubject(5);
    // Drops what was recorded while the job and view were set up, so that a ChangeItemEvent found
    // below comes from this edit.
    events.names.clear();
    TypeIntoCell(row, Col(lastKey), QStringLiteral("Miller"));
    EXPECT_EQ(StoredText(5, lastKey), QStringLiteral("Miller"));
    EXPECT_TRUE(events.names.contains(QStringLiteral("ChangeItemEvent")))
        << events.names.join(',').toStdString();
    // A committed cell is no longer marked as modified; a flag left on would make it look like an
    // edit still waiting to be stored.
    EXPECT_FALSE(page->Grid().GetModified(row, Col(lastKey)));
    // A number field takes a number, and an emptied cell empties the value.
    TypeIntoCell(row, Col(gradeKey), QStringLiteral("12"));
    // The typed text is stored as a 32-bit integer and not as a string, so the type is checked as
    // well as the number.
    EXPECT_EQ(doc->GetSubjectDetail(subjects[5], gradeKey).vt, VT_I4);
    EXPECT_EQ(doc->GetSubjectDetail(subjects[5], gradeKey).lVal, 12);
    // The first commit stores "x" so that there is a value to remove; without it the VT_EMPTY
    // below could simply be the state the field began with. Text, modified flag and OnEndEdit
    // together stand in for the editor.
    page->Grid().SetItemText(row, Col(notesKey), QStringLiteral("x"));
    page->Grid().SetModified(true, row, Col(notesKey));
    page->OnEndEdit(row, Col(notesKey));
    page->Grid().SetItemText(row, Col(notesKey), QString());
    page->Grid().SetModified(true, row, Col(notesKey));
    page->OnEndEdit(row, Col(notesKey));
    EXPECT_EQ(doc->GetSubjectDetail(subjects[5], notesKey).vt, VT_EMPTY);
    // The label is the subject's own, not a detail.
    TypeIntoCell(row, Col(QStringLiteral("\tlabel")), QStringLiteral("Prefect"));
    EXPECT_EQ(doc->GetSubjectLabel(subjects[5]), QStringLiteral("Prefect"));
}

TEST_F(SubjectsPageEditTest, AValueThatIsNoValueOfTheFieldsTypeIsRefusedAndTheOldValueStays)
{
    MakeJob(5);
    OpenView();
    // One refused input: the text, and whether it goes to the birth date (true) or the grade
    // (false).
    struct Case
    {
        const char* text;
        bool date;
    };
    // "12 pupils" opens with a valid number, so reading just the leading digits would not be
    // enough to refuse it. The two dates name 31 February with the day first and with the month
    // first, so neither order makes them valid.
    for (const Case& c : {Case{"twelve", false}, Case{"12 pupils", false}, Case{"31/02/2020", true},
                          Case{"02/31/2020", true}})
    {
        SCOPED_TRACE(c.text);
        const QString key = c.date ? birthKey : gradeKey;
        // The stored value and the shown text are both kept, as a refusal has to restore the cell
        // as well as leave the job alone.
        const Variant before = doc->GetSubjectDetail(subjects[1], key);
        const int row = RowOfSubject(1);
        const QString shown = Text(row, key);
        // Announced ahead of the commit because the box comes up inside OnEndEdit.
        ui.ExpectMessageBox(IDOK, QStringLiteral("Type mismatch"));
        // Written straight into the cell, as the editor of an integer cell would not let letters
        // through and the page's own check would go untested.
        page->Grid().SetItemText(row, Col(key), QString::fromLatin1(c.text));
        page->Grid().SetModified(true, row, Col(key));
        page->OnEndEdit(row, Col(key));
        EXPECT_TRUE(SameVariantValue(doc->GetSubjectDetail(subjects[1], key), before));
        EXPECT_EQ(Text(row, key), shown);
        EXPECT_FALSE(page->Grid().GetModified(row, Col(key)));
    }
    // Typed through the date editor, a date that does not exist is refused too.
    const Variant birth = doc->GetSubjectDetail(subjects[2], birthKey);
    ASSERT_EQ(birth.vt, VT_DATE);
    ui.ExpectMessageBox(IDOK, QStringLiteral("Type mismatch"));
    // Here the same bad date passes through the real editor, so the refusal is also checked on the
    // path where the editor closes and commits.
    TypeIntoCell(RowOfSubject(2), Col(birthKey), QStringLiteral("31/02/2020"));
    EXPECT_TRUE(SameVariantValue(doc->GetSubjectDetail(subjects[2], birthKey), birth));
    // A refused value in the placeholder row makes no subject.
    const int placeholder = page->Grid().GetRowCount(true) - 1;
    ui.ExpectMessageBox(IDOK, QStringLiteral("Type mismatch"));
    page->Grid().SetItemText(placeholder, Col(gradeKey), QStringLiteral("twelve"));
    page->Grid().SetModified(true, placeholder, Col(gradeKey));
    page->OnEndEdit(placeholder, Col(gradeKey));
    EXPECT_EQ(doc->GetSubjects().size(), 5);
    // Typed there through the editor: no subject, and no row left over without one. (The
    // integer cells' editor takes digits only; a date that does not exist passes it.)
    ui.ExpectMessageBox(IDOK, QStringLiteral("Type mismatch"));
    TypeIntoCell(placeholder, Col(birthKey), QStringLiteral("31/02/2020"));
    // Handles messages still posted after the edit, so that the row count below is the settled
    // one.
    ProcessEvents();
    EXPECT_EQ(doc->GetSubjects().size(), 5);
    // The count is the same as before the attempt, and the check after it makes sure that the last
    // row is still the placeholder and not a subject row without a subject.
    EXPECT_EQ(page->Grid().GetRowCount(true), placeholder + 1);
    EXPECT_TRUE(page->Grid().IsPlaceholderRow(placeholder));
}

TEST_F(SubjectsPageEditTest, PastingIntoThePlaceholderRowCreatesASubjectAndANewPlaceholder)
{
    MakeJob(5);
    OpenView();
    CGridCtrl& grid = page->Grid();
    const int placeholder = grid.GetRowCount(true) - 1;
    SetClipboardText(QStringLiteral("Newcomer"));
    Focus(placeholder, Col(lastKey));
    grid.OnEditPaste(); // through the clipboard delegate
    const ObjectIDList all = doc->GetSubjects();
    ASSERT_EQ(all.size(), 6);
    // The new subject takes over the placeholder's row index, and a fresh placeholder is added
    // below it. That is why the old index now yields an id.
    const ObjectID made = page->RowId(placeholder);
    ASSERT_FALSE(made.IsEmpty());
    EXPECT_TRUE(all.contains(made));
    EXPECT_EQ(grid::BstrText(doc->GetSubjectDetail(made, lastKey)), QStringLiteral("Newcomer"));
    EXPECT_EQ(Text(placeholder, QStringLiteral("\tkey")), doc->GetSubjectKey(made));
    EXPECT_EQ(grid.GetItemText(placeholder, 0), QString::number(placeholder));
    // With 5 subjects the placeholder was row 6; now row 6 is the new subject and row 7 the new
    // placeholder, which gives 8 rows with the placeholder and 7 without.
    EXPECT_EQ(grid.GetRowCount(true), placeholder + 2);
    EXPECT_TRUE(page->RowId(placeholder + 1).IsEmpty());
    // The page's own add event made no second row.
    EXPECT_EQ(grid.GetRowCount(false), placeholder + 1);
    // Pasting the text a cell shows already changes nothing.
    Focus(grid.GetRowCount(true) - 1, Col(lastKey));
    SetClipboardText(QString());
    grid.OnEditPaste();
    EXPECT_EQ(doc->GetSubjects().size(), 6);
}

TEST_F(SubjectsPageEditTest, APastedMegabyteIsCutToTheCellLimitAndALineBreakStaysInOneCell)
{
    MakeJob(3);
    OpenView();
    const int row = RowOfSubject(0);
    // 1 << 20 is 1,048,576 characters. The text is shortened to MaxCellText on its way into the
    // job rather than refused.
    SetClipboardText(QString(1 << 20, QLatin1Char('a')));
    Focus(row, Col(notesKey));
    page->Paste();
    EXPECT_EQ(StoredText(0, notesKey).size(), CDetailsGridPage::MaxCellText);
    SetClipboardText(QStringLiteral("line one\r\nline two\nthree"));
    // The focus is still on the notes cell, so this paste replaces the long text.
    page->Paste();
    // Both "\r\n" and a lone "\n" become one "\r", so the three lines stay in a single value.
    EXPECT_EQ(StoredText(0, notesKey), QStringLiteral("line one\rline two\rthree"));
    // The heading and the 3 subjects: the line breaks did not spread the text over further rows.
    EXPECT_EQ(page->Grid().GetRowCount(false), 4);
}

TEST_F(SubjectsPageEditTest, CutEmptiesTheValueInTheJobAndCopyPutsTheCellOnTheClipboard)
{
    MakeJob(3);
    OpenView();
    const int row = RowOfSubject(2);
    Focus(row, Col(lastKey));
    page->Copy();
    EXPECT_EQ(GetClipboardText(), LastName(2));
    page->Cut();
    EXPECT_EQ(GetClipboardText(), LastName(2));
    // The value is gone from the job, which is more than an empty string stored in its place.
    EXPECT_EQ(doc->GetSubjectDetail(subjects[2], lastKey).vt, VT_EMPTY);
    EXPECT_EQ(Text(row, lastKey), QString());
    // Read-only cells take neither a cut nor a paste.
    Focus(row, Col(QStringLiteral("\tkey")));
    // Hides the fixture's own ui, through which message boxes are expected, for the rest of this
    // test.
    CCmdUI ui;
    page->Grid().OnUpdateEditPaste(&ui);
    EXPECT_FALSE(ui.IsEnabled());
    const QString key = Text(row, QStringLiteral("\tkey"));
    SetClipboardText(QStringLiteral("KEY"));
    page->Paste();
    page->Cut();
    EXPECT_EQ(doc->GetSubjectKey(subjects[2]), key);
}

TEST_F(SubjectsPageEditTest, CopyKeyPutsTheKeyOfTheOneSelectedSubject)
{
    MakeJob(3);
    OpenView();
    SelectRows({RowOfSubject(1)});
    CCmdUI ui;
    // With a CCmdUI the call only asks for the command's state; with a null pointer, as below, the
    // same id carries the command out.
    ASSERT_TRUE(page->OnCmdMsg(34922, &ui));
    EXPECT_TRUE(ui.IsEnabled());
    page->OnCmdMsg(34922, nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), doc->GetSubjectKey(subjects[1]));
    // Guards against copying the internal id, which is a different text from the subject's key.
    EXPECT_NE(doc->GetSubjectKey(subjects[1]), subjects[1].Text());
    SelectRows({RowOfSubject(0), RowOfSubject(1)});
    // With two subjects selected there is no single key to copy, so the command is disabled.
    page->OnCmdMsg(34922, &ui);
    EXPECT_FALSE(ui.IsEnabled());
}

TEST_F(SubjectsPageEditTest, TheDragBlockHoldsTheShownFolderNoFamilyAndTheSelectedIdsInRowOrder)
{
    MakeJob(10);
    OpenView();
    page->ShowFolder(classA);
    // Even-numbered subjects have Class A as their home, so both are among the rows shown for that
    // folder. Their row order is left open, which is why min and max are used below.
    const int a = RowOfSubject(4), b = RowOfSubject(0);
    SelectRows({a, b});
    const QByteArray block = page->BuildDragBlock();
    // Laid out by hand: the folder record, an empty family record, the count, the ids.
    ArchiveMemory expected(4000);
    ObjectID::Write(expected, classA);
    ObjectID::Write(expected, ObjectID());
    // The count is a 32-bit number with its lowest byte first: 2, 0, 0, 0 stands for the two ids.
    const uint8_t count[] = {2, 0, 0, 0};
    expected.Write(count, 4);
    ObjectID::Write(expected, page->RowId(std::min(a, b)));
    ObjectID::Write(expected, page->RowId(std::max(a, b)));
    EXPECT_EQ(block, QByteArray(reinterpret_cast<const char*>(expected.Data()), expected.Size()));
    EXPECT_EQ(uint8_t(block[0]), 0x00); // each id record opens with the schema word 0x0100
    EXPECT_EQ(uint8_t(block[1]), 0x01);

    DetailsDragData read;
    // Reading the block back checks the reader against the same bytes that were compared with the
    // hand-made layout.
    ASSERT_TRUE(ReadDetailsDragData(block, true, read));
    EXPECT_EQ(read.folder, classA);
    EXPECT_TRUE(read.family.IsEmpty());
    EXPECT_EQ(read.ids.size(), 2);

    // The drag offers the block under the subjects' format; rows that leave during it stay
    // until it ends, then go.
    page->SetDragRunner(
        [&](QMimeData* data)
        {
            EXPECT_EQ(MimeDataBytes(*data, RegisterClipboardFormat(QStringLiteral("vj_hqe_ItemIDs"))), block);
            // Subject 0 is at home in Class A, so its membership and its home are both taken away.
            // This happens while the drag is running, and the row is noted once for later removal
            // although two calls changed the subject.
            doc->RemoveSubjectFolder(subjects[0], classA);
            doc->SetSubjectHomeFolder(subjects[0], ObjectID());
            EXPECT_EQ(page->RowsToDelete().size(), 1u);
            EXPECT_GT(page->RowOf(subjects[0]), 0);
            return true;
        });
    const int before = page->Grid().GetRowCount(false);
    // Calls the runner set above, so its checks run inside this call; the noted row is removed
    // only after the runner has returned.
    page->OnBeginDrag();
    EXPECT_EQ(page->Grid().GetRowCount(false), before - 1);
    EXPECT_EQ(page->RowOf(subjects[0]), -1);
    EXPECT_TRUE(page->RowsToDelete().empty());
}

TEST_F(SubjectsPageEditTest, ABrokenDragBlockReadsAsFarAsItGoesAndNeverTrustsItsCount)
{
    ArchiveMemory ar(4000);
    ObjectID::Write(ar, ObjectID("F1"));
    ObjectID::Write(ar, ObjectID());
    // Read with the lowest byte first this is 0x7FFFFFFF, or 2,147,483,647 ids, while only one
    // follows. The reader has to stop at the end of the data instead of reserving or reading by
    // the count.
    const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0x7F};
    ar.Write(huge, 4);
    ObjectID::Write(ar, ObjectID("S1"));
    const QByteArray block(reinterpret_cast<const char*>(ar.Data()), ar.Size());
    DetailsDragData read;
    EXPECT_FALSE(ReadDetailsDragData(block, true, read));
    // The call reports failure, yet the one id that was complete is kept.
    EXPECT_EQ(read.ids, ObjectIDList{ObjectID("S1")});
    // The cuts leave nothing, half of the first schema word, one byte beyond that word, and
    // everything but the last byte of the final id.
    for (int cut : {0, 1, 3, block.size() - 1})
        EXPECT_FALSE(ReadDetailsDragData(block.left(cut), true, read)) << cut;
}

TEST_F(SubjectsPageEditTest, DeleteDependsOnWhatThePageShows)
{
    MakeJob(10);
    OpenView();
    // All: the subjects leave the job.
    SelectRows({RowOfSubject(1)});
    ui.ExpectMessageBox(IDNO, QStringLiteral("Are you sure you want to delete these subjects?"));
    page->DeleteSelected();
    EXPECT_EQ(doc->GetSubjects().size(), 10);
    ui.ExpectMessageBox(IDYES, QStringLiteral("Are you sure you want to delete these subjects?"));
    // The selection is not made again, so this also shows that answering No left it in place.
    page->DeleteSelected();
    EXPECT_EQ(doc->GetSubjects().size(), 9);
    EXPECT_EQ(page->RowOf(subjects[1]), -1);
    // The heading and the 9 subjects left.
    EXPECT_EQ(page->Grid().GetRowCount(false), 10);

    // A folder: the subjects leave the folder (membership and relationship), not the job.
    page->ShowFolder(classA);
    // Subject 2 is at home in Class A, and subject 3 is checked for its relationship to it, so one
    // deletion covers both kinds of link.
    SelectRows({RowOfSubject(2), RowOfSubject(3)});
    ui.ExpectMessageBox(IDYES,
                        QStringLiteral("Are you sure you want to remove these subjects from the folder?"));
    page->DeleteSelected();
    EXPECT_EQ(doc->GetSubjects().size(), 9);
    EXPECT_FALSE(doc->IsSubjectRelatedToFolder(subjects[3], classA));
    EXPECT_FALSE(doc->IsSubjectInFolder(subjects[2], classA));
    EXPECT_EQ(page->RowOf(subjects[2]), -1);
    EXPECT_EQ(page->RowOf(subjects[3]), -1);

    // A family: the subjects leave the family.
    page->ShowFamily(family);
    SelectRows({RowOfSubject(0)});
    ui.ExpectMessageBox(IDYES,
                        QStringLiteral("Are you sure you want to remove these subjects from the family?"));
    page->DeleteSelected();
    EXPECT_FALSE(doc->GetFamilyMembers(family).contains(subjects[0]));
    EXPECT_TRUE(doc->SubjectExists(subjects[0]));
    EXPECT_EQ(page->Grid().GetRowCount(false), 2); // the heading and the other member

    // Nothing selected asks nothing.
    page->Grid().SelectAll(false);
    page->DeleteSelected();
}

TEST_F(SubjectsPageEditTest, TheDeleteKeyInTheGridDeletesAndTheCommandPassesOnWithoutTheFocus)
{
    MakeJob(4);
    OpenView();
    SelectRows({RowOfSubject(1)});
    CCmdUI update;
    view->SearchEdit()->setFocus();
    ProcessEvents();
    // With the focus in the search box the page returns false, so the command can go on to another
    // handler instead of deleting subjects while text is being edited.
    EXPECT_FALSE(page->OnCmdMsg(32811, &update));
    page->Grid().setFocus();
    ProcessEvents();
    // Only part of the question is given here; the full wording is checked where deletion itself
    // is tested.
    ui.ExpectMessageBox(IDYES, QStringLiteral("delete these subjects"));
    SendKey(&page->Grid(), Qt::Key_Delete);
    ProcessEvents();
    EXPECT_EQ(doc->GetSubjects().size(), 3);
}

TEST_F(SubjectsPageEditTest, HomeFolderTurnsARelationshipIntoMembershipAndKeepsTheOldHome)
{
    MakeJob(10);
    OpenView();
    page->ShowFolder(classB);
    doc->AddSubjectRelationship(subjects[4], classB);
    // Shows the folder again so that the rows are loaded with the relationship just added.
    page->ShowFolder(classB);
    SelectRows({RowOfSubject(4)});
    page->SetHomeFolder();
    EXPECT_EQ(doc->GetSubjectHomeFolder(subjects[4]), classB);
    EXPECT_FALSE(doc->IsSubjectRelatedToFolder(subjects[4], classB));
    // The former home, Class A, stays as a plain membership, so changing the home does not take
    // the subject out of a folder.
    EXPECT_TRUE(doc->IsSubjectInFolder(subjects[4], classA));
    EXPECT_EQ(page->Membership(subjects[4]), 1);
}

TEST_F(SubjectsPageEditTest, AFamilyViewEditsSortOrdersMakesMembersAndMarksTheResponsibleOne)
{
    MakeJob(6);
    OpenView();
    page->ShowFolder(classA);
    page->ShowFamily(family); // the folder member stays Class A
    CGridCtrl& grid = page->Grid();
    const QString sortCol = QStringLiteral("\tsort-order");
    // The sort order typed into the family column is the member's.
    TypeIntoCell(RowOfSubject(2), Col(sortCol), QStringLiteral("2b"));
    EXPECT_EQ(doc->GetFamilyMember(family, subjects[2]).sortOrder, QStringLiteral("2b"));
    // A subject typed into the placeholder row joins the family, in the folder shown before,
    // and gets one row.
    const int placeholder = grid.GetRowCount(true) - 1;
    SetClipboardText(QStringLiteral("Sibling"));
    Focus(placeholder, Col(lastKey));
    page->Paste();
    const ObjectID made = page->RowId(placeholder);
    ASSERT_FALSE(made.IsEmpty());
    EXPECT_TRUE(doc->GetFamilyMembers(family).contains(made));
    EXPECT_EQ(doc->GetSubjectHomeFolder(made), classA);
    // The heading, the two members from the fixture and the new one; a second row for the same
    // subject would make it 5.
    EXPECT_EQ(grid.GetRowCount(false), 4);
    // The responsible member shows the dark diamond, the others the dot.
    SelectRows({RowOfSubject(0)});
    page->SetResponsible();
    EXPECT_TRUE(doc->GetFamilyMember(family, subjects[0]).responsible);
    EXPECT_EQ(grid.GetItemImage(RowOfSubject(0), Col(sortCol)), 0);
    EXPECT_EQ(grid.GetItemImage(RowOfSubject(2), Col(sortCol)), 7);
    // A member added elsewhere joins the rows; duplicates are no members and get none.
    doc->AddFamilyMember(family, subjects[5]);
    EXPECT_GT(RowOfSubject(5), 0);
    SelectRows({RowOfSubject(0)});
    page->Duplicate(false);
    // 6 subjects from the fixture, the pasted sibling and the duplicate make 8.
    EXPECT_EQ(doc->GetSubjects().size(), 8);
    // The heading, the two first members, the sibling and subject 5. The duplicate is in the job
    // but not in the family, so it adds no row.
    EXPECT_EQ(grid.GetRowCount(false), 5);
}

TEST_F(SubjectsPageEditTest, DuplicatesCopyDetailsAndHomeAndAHeightBarcodeNeedsItsEqualsSign)
{
    MakeJob(4);
    OpenView();
    SelectRows({RowOfSubject(2)});
    page->Duplicate(false);
    const ObjectIDList all = doc->GetSubjects();
    ASSERT_EQ(all.size(), 5);
    ObjectID copy;
    // The fixture's list still holds only the subjects made at the start, so the one id not in it
    // is the copy.
    for (const ObjectID& id : all)
        if (!subjects.contains(id))
            copy = id;
    EXPECT_EQ(doc->GetSubjectHomeFolder(copy), classA);
    EXPECT_EQ(grid::BstrText(doc->GetSubjectDetail(copy, lastKey)), LastName(2));
    EXPECT_NE(doc->GetSubjectKey(copy), doc->GetSubjectKey(subjects[2]));
    // The new row is there and selected.
    ASSERT_GT(page->RowOf(copy), 0);
    EXPECT_TRUE(page->Grid().IsRowSelected(page->RowOf(copy)));

    // Adds a field that carries the special height code, as the job's height value is read and
    // written through such a field and not through its name.
    DetailsFields fields = doc->GetSubjectFields();
    DetailsField height;
    height.key = QStringLiteral("height-key");
    height.name = QStringLiteral("Height");
    height.specialCode = DetailSpecialHeight;
    fields.Add(height);
    doc->SetSubjectFields(fields);
    view->SetActive(true);
    SelectRows({RowOfSubject(1)});
    EventSink* sink = page;
    // The event is a temporary that lives until the end of this statement, so the sink may use the
    // pointer only during the call. Without the equals sign the text is ignored.
    sink->OnEvent(nullptr, &static_cast<const Event&>(BCHeightEvent(QStringLiteral("120"))));
    EXPECT_TRUE(doc->GetSubjectHeight(subjects[1]).isEmpty());
    sink->OnEvent(nullptr, &static_cast<const Event&>(BCHeightEvent(QStringLiteral("=120"))));
    // The sign marks the barcode as a height and is not part of the stored value: "=120" gives
    // "120".
    EXPECT_EQ(doc->GetSubjectHeight(subjects[1]), QStringLiteral("120"));
}

TEST_F(SubjectsPageEditTest, TheImageCellShowsTheMatchesAndDuplicatesOrDeletesTakeTheImagesAlong)
{
    MakeJob(4);
    OpenView();
    const QString imageCol = QStringLiteral("\timage");
    const ObjectID first = doc->ImportBitmap(0, testsupport::MakeBitmap(4, 3),
                                             QStringLiteral("Pupil one.jpg"), 0, ImageAdjustments());
    const ObjectID second = doc->ImportBitmap(0, testsupport::MakeBitmap(4, 3),
                                              QStringLiteral("Pupil two.jpg"), 0, ImageAdjustments());
    ASSERT_FALSE(first.IsEmpty());
    ASSERT_FALSE(second.IsEmpty());
    // Matching takes the image's match row, not its id, so the row is looked up first.
    doc->MatchImageToSubject(doc->GetImageMatchRow(first), subjects[1]);
    const int row = RowOfSubject(1);
    EXPECT_EQ(page->Grid().GetItemImage(row, Col(imageCol)), 4); // one image
    doc->MatchImageToSubject(doc->GetImageMatchRow(second), subjects[1]);
    const MatchSummary summary = doc->GetSubjectMatchSummary(subjects[1]);
    // With two images the icon depends on whether one of them counts as primary, so the expected
    // icon is taken from the job's summary: 4 with a primary image, 5 without.
    EXPECT_EQ(page->Grid().GetItemImage(row, Col(imageCol)), summary.primary ? 4 : 5);
    const ObjectID primary = doc->GetSubjectPrimaryImage(subjects[1]);
    EXPECT_EQ(Text(row, imageCol), primary.IsEmpty() ? QString() : doc->GetImageName(primary, true));

    // A duplicate with images gets copies of both, matched to it.
    SelectRows({row});
    page->Duplicate(true);
    ObjectID copy;
    for (const ObjectID& id : doc->GetSubjects())
        if (!subjects.contains(id))
            copy = id;
    ASSERT_FALSE(copy.IsEmpty());
    // Two images on each side show that they were copied and not moved to the duplicate.
    EXPECT_EQ(doc->GetSubjectImages(copy).size(), 2);
    EXPECT_EQ(doc->GetSubjectImages(subjects[1]).size(), 2);

    // Delete with images takes the subject and its images out of the job.
    SelectRows({RowOfSubject(1)});
    ui.ExpectMessageBox(IDYES, QStringLiteral("Are you sure you want to delete these subjects?"));
    page->DeleteWithImages();
    EXPECT_FALSE(doc->SubjectExists(subjects[1]));
    EXPECT_FALSE(doc->ImageExists(first));
    EXPECT_FALSE(doc->ImageExists(second));
    // The copies are images of their own, so deleting the first subject with its images leaves
    // them in the job.
    EXPECT_EQ(doc->GetSubjectImages(copy).size(), 2);
    EXPECT_EQ(page->RowOf(subjects[1]), -1);
}
