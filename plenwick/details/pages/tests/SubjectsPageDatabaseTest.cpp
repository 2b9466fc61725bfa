// The subjects page over a database job on the test server: a 200-subject job fills the page,
// edits, a new subject from the placeholder row and a cut reach the database, and a value of
// the wrong type is refused there too.
#include "PagesDatabaseTest.h"

#include "shared/window/Clipboard.h"

namespace
{
class SubjectsPageDatabaseTest : public PagesDatabaseTest
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER(server);
        OpenDatabaseJob(server, QStringLiteral("Page job"));
        if (HasFatalFailure())
            return;
        ASSERT_EQ(doc->GetBackEndType(), BackEndDatabase);
    }
    void TearDown() override
    {
        view.reset();
        CloseDatabaseJob();
        PagesTest::TearDown();
    }

    int SubjectsElsewhere()
    {
        return ReadElsewhere([](CTheDocumentSQL& fresh) { return int(fresh.GetSubjects().size()); });
    }
};
} // namespace

TEST_F(SubjectsPageDatabaseTest, ATwoHundredSubjectJobFillsThePageAndEditsReachTheDatabase)
{
    notesScope = 2; // the database keeps fields common to all jobs apart
    newFieldKeys = false;
    FillJob(200);
    OpenView();
    CGridCtrl& grid = page->Grid();
    EXPECT_EQ(grid.GetRowCount(false), 201);
    EXPECT_EQ(Headings().mid(0, 4), (QStringList{"Folder", "Image", "Key", "First name"}));
    for (int n : {0, 99, 199})
    {
        const int row = RowOfSubject(n);
        ASSERT_GT(row, 0);
        EXPECT_EQ(Text(row, lastKey), LastName(n));
        EXPECT_EQ(Text(row, gradeKey), QString::number(1 + n % 6));
        EXPECT_EQ(Text(row, QStringLiteral("\tkey")), doc->GetSubjectKey(subjects[n]));
    }

    // An edited cell.
    events.names.clear();
    TypeIntoCell(RowOfSubject(7), Col(lastKey), QStringLiteral("Miller"));
    EXPECT_TRUE(events.names.contains(QStringLiteral("ChangeItemEvent")));
    EXPECT_EQ(StoredElsewhere(subjects[7], lastKey), QStringLiteral("Miller"));

    // A value that is no number is refused, and the stored one stays.
    ui.ExpectMessageBox(IDOK, QStringLiteral("Type mismatch"));
    const int row = RowOfSubject(8);
    grid.SetItemText(row, Col(gradeKey), QStringLiteral("twelve"));
    grid.SetModified(true, row, Col(gradeKey));
    page->OnEndEdit(row, Col(gradeKey));
    EXPECT_EQ(StoredElsewhere(subjects[8], gradeKey), QString::number(1 + 8 % 6));
    EXPECT_EQ(Text(row, gradeKey), QString::number(1 + 8 % 6));

    // A cut empties the value in the database.
    grid.SetFocusCell(RowOfSubject(9), Col(lastKey));
    page->Cut();
    EXPECT_EQ(StoredElsewhere(subjects[9], lastKey), QStringLiteral("(empty)"));

    // A paste into the placeholder row makes a subject there.
    const int placeholder = grid.GetRowCount(true) - 1;
    SetClipboardText(QStringLiteral("Newcomer"));
    grid.SetFocusCell(placeholder, Col(lastKey));
    page->Paste();
    const ObjectID made = page->RowId(placeholder);
    ASSERT_FALSE(made.IsEmpty());
    EXPECT_EQ(SubjectsElsewhere(), 201);
    EXPECT_EQ(StoredElsewhere(made, lastKey), QStringLiteral("Newcomer"));
    EXPECT_EQ(grid.GetRowCount(false), 202);
}

TEST_F(SubjectsPageDatabaseTest, PopulateOnASortedPageNumbersTheSubjectsInTheShownOrder)
{
    notesScope = 2;
    newFieldKeys = false;
    FillJob(10);
    OpenView();
    page->Grid().SortByColumn(Col(lastKey), false);
    ProcessEvents();
    EXPECT_EQ(PopulateNumbers(QStringLiteral("Grade"), {QStringLiteral("1")}), 0);
    for (int row = 1; row <= 10; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(StoredElsewhere(page->RowId(row), gradeKey), QString::number(row));
    }
}
