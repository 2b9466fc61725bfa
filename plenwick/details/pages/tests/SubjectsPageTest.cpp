// The subjects page over a job file: the columns from the layout, the rows of what is shown,
// the search filter over posted messages, sorting with the tie-break, selection events and the
// password cells.
#include "PagesTestSupport.h"

#include "plenwick/details/pages/DetailsFrame.h"

#include <QLineEdit>

namespace
{
const QString FolderCol = QStringLiteral("\tfolder");
const QString ImageCol = QStringLiteral("\timage");
const QString KeyCol = QStringLiteral("\tkey");
const QString LabelCol = QStringLiteral("\tlabel");
const QString SortCol = QStringLiteral("\tsort-order");
} // namespace

class SubjectsPageTest : public PagesTest
{
};

TEST_F(SubjectsPageTest, ATwoHundredSubjectJobFillsThePageWithTheLayoutsColumns)
{
    MakeJob(200);
    OpenView();
    CGridCtrl& grid = page->Grid();
    // The default layout: Folder, Image, Key, the common field, the job's fields, Label and the
    // family sort order (hidden outside a family).
    EXPECT_EQ(Headings(), (QStringList{"Folder", "Image", "Key", "Notes", "First name", "Last name",
                                       "Birthdate", "Grade", "Password", "Label", "Sort/family"}));
    EXPECT_EQ(grid.GetRowCount(false), 201);
    EXPECT_EQ(grid.GetRowCount(true), 202); // the placeholder row
    EXPECT_EQ(grid.GetColumnWidth(Col(SortCol)), 0);
    for (int n : {0, 1, 57, 199})
    {
        const int row = RowOfSubject(n);
        ASSERT_GT(row, 0) << n;
        EXPECT_EQ(Text(row, firstKey), FirstName(n));
        EXPECT_EQ(Text(row, lastKey), LastName(n));
        EXPECT_EQ(Text(row, KeyCol), doc->GetSubjectKey(subjects[n]));
        EXPECT_EQ(Text(row, FolderCol), n % 2 == 0 ? QStringLiteral("Class A") : QString());
        EXPECT_EQ(Text(row, gradeKey), QString::number(1 + n % 6));
        EXPECT_EQ(grid.GetItemImage(row, Col(ImageCol)), 3); // no images
        EXPECT_EQ(grid.GetItemText(row, 0), QString::number(row));
    }
    // The heading and the row numbers are not the page's to edit.
    EXPECT_TRUE(grid.IsItemReadOnly(1, Col(KeyCol)));
    EXPECT_TRUE(grid.IsItemReadOnly(1, Col(FolderCol)));
    EXPECT_FALSE(grid.IsItemReadOnly(1, Col(lastKey)));
}

TEST_F(SubjectsPageTest, TheLayoutPlacesSpecialFieldsOnceAndSkipsEntriesThePageDoesNotShow)
{
    MakeJob(3);
    // Key first, then the last-name field as a special entry, Tags (not on this page), the
    // job's fields (the last name is not placed again), Folder; Image hidden.
    GetOptions().detailsColumns = {{3, true}, {6, true},  {20, true},  {11, true},
                                   {1, true}, {2, false}, {10, false}, {7, true}};
    OpenView();
    EXPECT_EQ(Headings(),
              (QStringList{"Key", "Last name", "First name", "Birthdate", "Grade", "Password", "Folder"}));
    EXPECT_EQ(Col(QStringLiteral("\timage")), -1);
    // Changing the layout and rebuilding moves the columns and keeps the cells right.
    GetOptions().detailsColumns = Options::DefaultDetailsColumns();
    page->BuildColumns();
    page->Reload();
    EXPECT_EQ(Headings().mid(0, 5), (QStringList{"Folder", "Image", "Key", "Notes", "First name"}));
    EXPECT_EQ(Text(RowOfSubject(1), lastKey), LastName(1));
}

TEST_F(SubjectsPageTest, ShownKindsListTheirSubjects)
{
    MakeJob(10);
    OpenView();
    CGridCtrl& grid = page->Grid();
    page->ShowFolder(classA);
    // The home subjects 0, 2, 4, 6, 8, then the related subject 3.
    EXPECT_EQ(grid.GetRowCount(false) - 1, 6);
    EXPECT_EQ(page->Membership(subjects[0]), 1);
    EXPECT_EQ(page->Membership(subjects[3]), 3);
    EXPECT_EQ(grid.GetItemImage(RowOfSubject(0), Col(FolderCol)), 0);
    EXPECT_EQ(grid.GetItemImage(RowOfSubject(3), Col(FolderCol)), 2);
    // A related subject without a relationship text shows its label in italics.
    doc->SetSubjectLabel(subjects[3], QStringLiteral("Visitor"));
    page->ShowFolder(classA);
    EXPECT_EQ(Text(RowOfSubject(3), LabelCol), QStringLiteral("Visitor"));
    EXPECT_TRUE(grid.GetItemFont(RowOfSubject(3), Col(LabelCol)).italic());
    page->ShowUnallocated();
    EXPECT_EQ(grid.GetRowCount(false) - 1, 5);
    const int width = page->SortColumnWidth();
    page->ShowFamily(family);
    EXPECT_EQ(grid.GetRowCount(false) - 1, 2);
    EXPECT_EQ(grid.GetColumnWidth(Col(SortCol)), width);
    EXPECT_GT(width, 0);
    page->ShowNone();
    EXPECT_EQ(grid.GetRowCount(true), 1);
    EXPECT_FALSE(grid.isEnabled());
}

TEST_F(SubjectsPageTest, TypingASearchFiltersRowByRowAndANewKeystrokeCancelsTheOldSearch)
{
    MakeJob(200);
    OpenView();
    // Three keystrokes start three searches before any step runs: only the last one runs
    // over the rows, one row per posted message.
    const int steps = page->SearchStepsTaken();
    page->SetSearchText(QStringLiteral("s"));
    page->SetSearchText(QStringLiteral("sm"));
    page->SetSearchText(QStringLiteral("smi"));
    EXPECT_EQ(VisibleFirstNames().size(), 200);
    ProcessEvents();
    EXPECT_LT(page->SearchStepsTaken() - steps, 10); // a few steps per round of events
    RunSearch();
    QStringList expected;
    for (int n = 0; n < 200; ++n)
        if (LastName(n).contains(QStringLiteral("smi"), Qt::CaseInsensitive))
            expected << FirstName(n);
    QStringList visible = VisibleFirstNames();
    visible.sort();
    EXPECT_EQ(visible, expected);
    EXPECT_EQ(expected.size(), 60); // Smith, Blacksmith, Smithers
    EXPECT_EQ(page->SearchStepsTaken() - steps, 200);

    // Typed into the view's search line, the text reaches the page.
    QLineEdit* search = view->SearchEdit();
    // The key column and the row numbers are searched as typed; a text in any case matches.
    const int row = RowOfSubject(42);
    search->setText(Text(row, QStringLiteral("\tkey")).toLower());
    RunSearch();
    EXPECT_EQ(VisibleFirstNames(), QStringList{FirstName(42)});
    search->setText(QString());
    EXPECT_EQ(VisibleFirstNames().size(), 200);
}

TEST_F(SubjectsPageTest, PasswordsAreMaskedNotSearchedAndKeptInTheJob)
{
    MakeJob(5);
    OpenView();
    const int row = RowOfSubject(2);
    EXPECT_EQ(Text(row, passwordKey), CDetailsGridPage::PasswordMask());
    EXPECT_FALSE(page->Grid().IsCellEditable(row, Col(passwordKey)));
    page->SetSearchText(QStringLiteral("secret2"));
    RunSearch();
    EXPECT_TRUE(VisibleFirstNames().isEmpty());
    page->SetSearchText(QString());
    page->SetPasswordsRevealed(true);
    EXPECT_EQ(Text(row, passwordKey), QStringLiteral("secret2"));
    EXPECT_TRUE(page->Grid().IsCellEditable(row, Col(passwordKey)));
    page->SetPasswordsRevealed(false);
    // Editing another cell of the row leaves the password as it is in the job.
    TypeIntoCell(row, Col(notesKey), QStringLiteral("note"));
    page->CommitCell(row, -1);
    EXPECT_EQ(grid::BstrText(doc->GetSubjectDetail(subjects[2], passwordKey)), QStringLiteral("secret2"));
    EXPECT_EQ(grid::BstrText(doc->GetSubjectDetail(subjects[2], notesKey)), QStringLiteral("note"));
}

TEST_F(SubjectsPageTest, SortingByADateAndByATextColumnBreaksTiesByTheOtherColumns)
{
    MakeJob(60);
    OpenView();
    CGridCtrl& grid = page->Grid();
    const int rows = grid.GetRowCount(false);
    grid.SortByColumn(Col(birthKey), true);
    // Empty dates first, then the dates in order; equal dates by the columns that follow.
    DATE previous = -1e9;
    int empties = 0;
    for (int row = 1; row < rows; ++row)
    {
        const Variant value = doc->GetSubjectDetail(page->RowId(row), birthKey);
        if (value.vt == VT_EMPTY)
        {
            ++empties;
            EXPECT_EQ(previous, -1e9) << "an empty date after a date at row " << row;
            continue;
        }
        EXPECT_LE(previous, value.date) << row;
        previous = value.date;
        EXPECT_EQ(grid.GetItemText(row, 0), QString::number(row));
    }
    EXPECT_EQ(empties, 9);

    grid.SortByColumn(Col(lastKey), true);
    for (int row = 2; row < rows; ++row)
    {
        const QString a = Text(row - 1, lastKey), b = Text(row, lastKey);
        ASSERT_LE(a.compare(b, Qt::CaseInsensitive), 0) << row;
        // Equal last names (and so equal folders): the key column, the next one compared, decides.
        if (a == b)
        {
            EXPECT_EQ(Text(row - 1, QStringLiteral("\tfolder")), Text(row, QStringLiteral("\tfolder")));
            EXPECT_LT(CGridCore::CompareSortTexts(Text(row - 1, QStringLiteral("\tkey")).toLower(),
                                                  Text(row, QStringLiteral("\tkey")).toLower(), false),
                      0);
        }
    }
    // A second sort numbers the rows again, text and value.
    for (int row = 1; row < rows; ++row)
    {
        EXPECT_EQ(grid.GetItemText(row, 0), QString::number(row));
        EXPECT_EQ(grid.GetItemValue(row, 0).vt, VT_I4);
        EXPECT_EQ(grid.GetItemValue(row, 0).lVal, row);
    }
    // The row map follows the new order.
    for (int n : {0, 17, 59})
        EXPECT_EQ(page->RowId(RowOfSubject(n)), subjects[n]);
}

TEST_F(SubjectsPageTest, SelectingOneRowFiresTheSubjectsSelectionAndTwoRowsFireNone)
{
    MakeJob(5);
    OpenView();
    testsupport::EventRecorder selections;
    selections.describe = testsupport::EventsOf<ItemSelectEvent>(
        [](const ItemSelectEvent& e)
        { return QStringLiteral("%1 %2 %3").arg(e.flag).arg(e.id.Text()).arg(e.mode); });
    doc->Connect(&selections);
    CGridCtrl& grid = page->Grid();
    RECT cell;
    ASSERT_TRUE(grid.GetCellRect(RowOfSubject(1), Col(lastKey), cell));
    Click(&grid, POINT{cell.left + 3, cell.top + 3});
    ProcessEvents();
    EXPECT_EQ(selections.Take(), QStringList{QStringLiteral("0 %1 0").arg(subjects[1].Text())});
    ASSERT_TRUE(grid.GetCellRect(RowOfSubject(2), Col(lastKey), cell));
    AdvanceTime(1000);
    Click(&grid, POINT{cell.left + 3, cell.top + 3}, Qt::LeftButton, Qt::ControlModifier);
    ProcessEvents();
    EXPECT_EQ(grid.SelectedRows().size(), 2u);
    EXPECT_TRUE(selections.Take().isEmpty());
}

TEST_F(SubjectsPageTest, TheFrameSelectsTheSubjectAnotherModeSelectedWhenItIsShownAgain)
{
    MakeJob(30);
    CDetailsFrame frame(*doc, 1, 510);
    ASSERT_TRUE(frame.Create(Host(900, 600), RECT{0, 0, 900, 600}, 1));
    auto* framePage = dynamic_cast<CDetailsDataItemsPage*>(frame.GetDataView()->Pages().front());
    ASSERT_NE(framePage, nullptr);
    EXPECT_EQ(framePage->Grid().GetRowCount(false), 31); // every subject, shown by the frame
    // Hidden: the selection waits for the mode.
    doc->FireEvent(ItemSelectEvent(0, subjects[17], {}, 3));
    EXPECT_TRUE(framePage->Grid().SelectedRows().empty());
    frame.Activate();
    ASSERT_EQ(framePage->Grid().SelectedRows().size(), 1u);
    EXPECT_EQ(framePage->RowId(*framePage->Grid().SelectedRows().begin()), subjects[17]);
    // Shown: at once; a page's own selection (mode 0) changes nothing.
    doc->FireEvent(ItemSelectEvent(0, subjects[3], {}, 2));
    EXPECT_EQ(framePage->RowId(*framePage->Grid().SelectedRows().begin()), subjects[3]);
    doc->FireEvent(ItemSelectEvent(0, subjects[4], {}, 0));
    EXPECT_EQ(framePage->RowId(*framePage->Grid().SelectedRows().begin()), subjects[3]);
}
