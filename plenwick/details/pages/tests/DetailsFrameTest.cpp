// The Details mode's frame: the splitters' first sizes and their return, what the tree's choice
// shows in the pages and the list, the subject another mode or a barcode selects, the routing of
// Delete, and the data view's "too small" rule and tabs.
#include "DetailsModeTestSupport.h"

#include "plenwick/details/pages/DetailsCommandIds.h"
#include "plenwick/details/pages/DetailsDataFamiliesPage.h"
#include "plenwick/details/pages/DetailsDataFoldersPage.h"
#include "plenwick/details/pages/DetailsFrame.h"
#include "plenwick/details/pages/OtherDetailsView.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/BarcodeEvents.h"
#include "shared/controls/MySplitterWnd.h"
#include "shared/window/SystemInfo.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

// Builds the frame on request and not in a set-up step, so that a test can first prepare the job
// and can also destroy the frame and make it again to act out a new start.
class DetailsFrameTest : public DetailsModeTest
{
protected:
    // Needs a job, because the document is dereferenced here. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void MakeFrame()
    {
        frame = std::make_unique<CDetailsFrame>(*doc, 1, 510);
        ASSERT_TRUE(frame->Create(Host(1200, 800), RECT{0, 0, 1200, 800}, 1));
        frame->Activate();
        // Lets the layout settle; the splitter sizes and cell positions read by the tests depend
        // on it.
        ProcessEvents();
    }
    // Scans go in through the application, while selections made in other modes are fired on the
    // document.
    void Scan(const Event& event) { app.Notify(&event); }
    // Page 0 lists subjects, 1 families and 2 folders. The cast gives null for a page of another
    // type, and callers use the result unchecked, so n must be from 0 to 2.
    CDetailsGridPage* Page(int n) const
    {
        return dynamic_cast<CDetailsGridPage*>(frame->GetDataView()->Pages()[n]);
    }
    // Gives an id only when exactly one row is selected. No row and several rows both give an
    // empty id, so a comparison with a subject also proves that nothing else is selected.
    ObjectID SelectedSubject() const
    {
        const auto& rows = Page(0)->Grid().SelectedRows();
        return rows.size() == 1 ? Page(0)->RowId(*rows.begin()) : ObjectID();
    }
    // The frame was made on the document, so it has to go before the base class clears up. Left to
    // the destructor, it would outlive that step.
    void TearDown() override
    {
        frame.reset();
        DetailsModeTest::TearDown();
    }
    std::unique_ptr<CDetailsFrame> frame;
};

TEST_F(DetailsFrameTest, TheLeftColumnTakesAThirdAndTheTreeTwoThirdsUntilTheUserMovesThem)
{
    MakeModeJob(10);
    MakeFrame();
    int column = 0, row = 0, minimum = 0;
    frame->OuterSplitter()->GetColumnInfo(0, column, minimum);
    const int width = frame->OuterSplitter()->width();
    // For a width of 1200 the column should be about 400; the tolerance leaves room for the
    // splitter's handle.
    EXPECT_NEAR(column, width / 3, 8);
    // Fifty horizontal dialog units in pixels: the low word of the base units is the width of four
    // units, so a base of 8 gives 100.
    EXPECT_EQ(minimum, 50 * LOWORD(GetDialogBaseUnits()) / 4);
    frame->InnerSplitter()->GetRowInfo(0, row, minimum);
    EXPECT_NEAR(row, 2 * frame->InnerSplitter()->height() / 3, 8);

    // The user's sizes come back at the next start, each splitter from its own section.
    frame->OuterSplitter()->setSizes({500, width - 500});
    // Both sizes lie far from the defaults and from each other, so neither a fresh layout nor two
    // mixed-up sections could pass the checks below.
    frame->InnerSplitter()->setSizes({200, frame->InnerSplitter()->height() - 200});
    ProcessEvents();
    // The sizes must be stored by the time the old frame is gone, since the next one reads them
    // while it is being made.
    frame.reset();
    MakeFrame();
    frame->OuterSplitter()->GetColumnInfo(0, column, minimum);
    EXPECT_NEAR(column, 500, 2);
    frame->InnerSplitter()->GetRowInfo(0, row, minimum);
    EXPECT_NEAR(row, 200, 2);
}

// A session that opens in another mode makes the frame but never shows it: its splitters were
// never laid out, and the user's sizes outlive it.
TEST_F(DetailsFrameTest, ASessionThatNeverShowsTheModeKeepsTheUsersSizes)
{
    MakeModeJob(10);
    MakeFrame();
    const int width = frame->OuterSplitter()->width();
    // Again values that the default thirds would not give.
    frame->OuterSplitter()->setSizes({450, width - 450});
    frame->InnerSplitter()->setSizes({300, frame->InnerSplitter()->height() - 300});
    ProcessEvents();
    frame.reset();

    // Made as the main window makes its frames, in a client area not yet laid out.
    frame = std::make_unique<CDetailsFrame>(*doc, 1, 510);
    // Unlike MakeFrame, this never calls Activate, and the area is only 100 by 30. Splitter sizes
    // taken from such a frame would be useless at the next start.
    ASSERT_TRUE(frame->Create(Host(1200, 800), RECT{0, 0, 100, 30}, 1));
    ProcessEvents();
    frame.reset();

    // The third frame reads what the second left behind. Had the second stored its own sizes, the
    // 450 and 300 would be gone.
    MakeFrame();
    int column = 0, row = 0, minimum = 0;
    frame->OuterSplitter()->GetColumnInfo(0, column, minimum);
    EXPECT_NEAR(column, 450, 2);
    frame->InnerSplitter()->GetRowInfo(0, row, minimum);
    EXPECT_NEAR(row, 300, 2);
}

TEST_F(DetailsFrameTest, TheTreesChoiceDecidesWhatThePagesAndTheListShow)
{
    MakeModeJob(10);
    // Filed before the frame exists, so that the families page has something to show for Class A.
    doc->SetFamilyFolder(family, classA);
    MakeFrame();
    CDetailsFoldersView& tree = *frame->GetFoldersView();
    COtherDetailsView& list = *frame->GetOtherDetailsView();
    // At first the job: every subject, the job's own details, and the tree says so.
    EXPECT_TRUE(tree.IsAllSelected());
    EXPECT_EQ(Page(0)->Shown(), CDetailsGridPage::All);
    // Ten subjects and the heading row; the heading is part of every row count here.
    EXPECT_EQ(Page(0)->Grid().GetRowCount(false), 11);
    EXPECT_EQ(list.GetShown(), COtherDetailsView::Job);
    EXPECT_TRUE(list.Grid().isVisible());
    EXPECT_EQ(list.Grid().size(), list.size());

    tree.SelectFolder(classA);
    // One choice in the tree has to reach all three pages, including the two whose tabs are not in
    // front.
    for (int n = 0; n < 3; ++n)
    {
        EXPECT_EQ(Page(n)->Shown(), CDetailsGridPage::Folder) << n;
        EXPECT_EQ(Page(n)->ShownFolder(), classA) << n;
    }
    // The five at home in Class A and the one related to it.
    EXPECT_EQ(Page(0)->Grid().GetRowCount(false), 1 + 5 + 1);
    // The heading and the one family filed in Class A above.
    EXPECT_EQ(Page(1)->Grid().GetRowCount(false), 2);
    EXPECT_EQ(list.GetShown(), COtherDetailsView::Folder);
    EXPECT_GE(list.OnlineRow(), 0);

    tree.SelectNode(tree.FoldersNode());
    EXPECT_EQ(Page(0)->Shown(), CDetailsGridPage::None);
    EXPECT_EQ(list.GetShown(), COtherDetailsView::Nothing);
    // With nothing to show, the list's grid is disabled.
    EXPECT_FALSE(list.Grid().isEnabled());
    tree.SelectNode(tree.FamilyNode(family));
    EXPECT_EQ(Page(0)->Shown(), CDetailsGridPage::Family);
    EXPECT_EQ(Page(0)->Grid().GetRowCount(false), 3); // subjects 0 and 2
    EXPECT_EQ(list.GetShown(), COtherDetailsView::Family);
    EXPECT_EQ(Page(2)->Shown(), CDetailsGridPage::None); // the folders page keeps what it showed
    tree.SelectNode(tree.FamilySetNode(setA));
    EXPECT_EQ(Page(1)->Shown(), CDetailsGridPage::None);
    EXPECT_EQ(list.GetShown(), COtherDetailsView::Nothing);
    // Back to the starting state: the folders page and the list follow "All" again after having
    // had nothing to show.
    tree.SelectAll();
    EXPECT_EQ(Page(2)->Shown(), CDetailsGridPage::All);
    EXPECT_EQ(list.GetShown(), COtherDetailsView::Job);
}

TEST_F(DetailsFrameTest, ASubjectSelectedElsewhereWhileHiddenIsSelectedWhenTheModeIsShown)
{
    MakeModeJob(10);
    MakeFrame();
    CDetailsFoldersView& tree = *frame->GetFoldersView();
    tree.SelectFolder(classB);
    // From here on the selections can only be remembered; they are acted on when the mode is shown
    // again.
    frame->Deactivate();
    // Two selections while hidden: the later one counts; subject 4 is at home in Class A.
    doc->FireEvent(ItemSelectEvent(0, subjects[3], {}, 3));
    doc->FireEvent(ItemSelectEvent(0, subjects[4], {}, 2));
    // A page's own selection and one of a list change nothing.
    doc->FireEvent(ItemSelectEvent(0, subjects[5], {}, 0));
    doc->FireEvent(ItemSelectEvent(1, subjects[5], {}, 3));
    // Four events, one result: subject 3 was replaced by subject 4, and neither event for subject
    // 5 counted, one because of its last argument and the other because of its first.
    EXPECT_EQ(frame->PendingSubject(), subjects[4]);
    // While hidden, the pages stay where they were; only the pending subject changes.
    EXPECT_EQ(Page(0)->ShownFolder(), classB);
    frame->Activate();
    // Class B was chosen, but subject 4 is at home in Class A, so the tree moves there first and
    // the page can then select the row.
    EXPECT_EQ(tree.SelectedNode(), tree.FolderNode(classA));
    EXPECT_EQ(Page(0)->ShownFolder(), classA);
    EXPECT_EQ(SelectedSubject(), subjects[4]);
    // The pending subject is used up by being shown. Otherwise each later activation would select
    // it again.
    EXPECT_TRUE(frame->PendingSubject().IsEmpty());

    // With "All" chosen, "All" stays; the subject alone is selected, not the rows from the one
    // last clicked; a subject deleted while pending selects nothing.
    tree.SelectAll();
    CGridCtrl& grid = Page(0)->Grid();
    RECT cell;
    ASSERT_TRUE(grid.GetCellRect(1, 2, cell));
    // A real click makes row 1 the last one clicked. If the later selection reached from there to
    // subject 6, several rows would be selected and SelectedSubject would give an empty id.
    Click(&grid, POINT{cell.left + 3, cell.top + 3});
    ProcessEvents();
    frame->Deactivate();
    doc->FireEvent(ItemSelectEvent(0, subjects[6], {}, 3));
    frame->Activate();
    EXPECT_EQ(tree.SelectedNode(), tree.AllNode());
    EXPECT_EQ(SelectedSubject(), subjects[6]);
    frame->Deactivate();
    doc->FireEvent(ItemSelectEvent(0, subjects[8], {}, 3));
    doc->DeleteSubject(subjects[8]);
    // The deletion clears the pending subject at once, before the mode is shown.
    EXPECT_TRUE(frame->PendingSubject().IsEmpty());
    frame->Activate();
    // With nothing pending, activating leaves the earlier selection as it was.
    EXPECT_EQ(SelectedSubject(), subjects[6]);
}

TEST_F(DetailsFrameTest, AScannedKeySelectsItsSubjectOrBeepsAfterAPause)
{
    MakeModeJob(10);
    MakeFrame();
    std::vector<int> pauses;
    // Records the pauses instead of waiting them out. The function is set for the class, not for
    // one frame, and it refers to a local vector.
    CDetailsFrame::SetDelay([&](int ms) { pauses.push_back(ms); });
    testsupport::EventRecorder selections;
    // Puts the subject's id and the mode into one line, so the comparison below also checks the
    // mode. Events other than the two selections give no text.
    selections.describe = [](const Event& e) -> std::optional<QString>
    {
        if (const auto* item = dynamic_cast<const ItemSelectEvent*>(&e))
            return QStringLiteral("item %1 %2").arg(item->id.Text()).arg(item->mode);
        if (const auto* image = dynamic_cast<const ImageSelectEvent*>(&e))
            return QStringLiteral("image %1").arg(image->id.Text());
        return std::nullopt;
    };
    doc->Connect(&selections);

    const QString key = doc->GetSubjectKey(subjects[7]);
    Scan(BCKeyEvent(key));
    // The selection is already there when the scan returns; no events are processed in between.
    EXPECT_EQ(SelectedSubject(), subjects[7]);
    // No primary image: no image selection.
    EXPECT_EQ(selections.names, QStringList{QStringLiteral("item %1 3").arg(subjects[7].Text())});
    EXPECT_TRUE(pauses.empty());

    Scan(BCKeyEvent(QStringLiteral("NOSUCHKY")));
    Scan(BCSubjectEvent(QStringLiteral("no such id")));
    // One scan by key and one by id, neither known: each costs a pause of 200 and a beep, and the
    // successful scan before them added nothing.
    EXPECT_EQ(pauses, (std::vector<int>{200, 200}));
    EXPECT_EQ(ui.CallsOf(QStringLiteral("Beep")).size(), 2u);

    // Hidden: nothing at all.
    frame->Deactivate();
    // Removes the line of the first scan, so that an empty list afterwards means that the hidden
    // frame selected nothing.
    selections.names.clear();
    Scan(BCKeyEvent(doc->GetSubjectKey(subjects[1])));
    Scan(BCKeyEvent(QStringLiteral("NOSUCHKY")));
    EXPECT_TRUE(selections.names.isEmpty());
    EXPECT_EQ(ui.CallsOf(QStringLiteral("Beep")).size(), 2u);
    // Takes the recording function out again; the vector it writes to ends with this test, and
    // later tests use the same class.
    CDetailsFrame::SetDelay(nullptr);
}

TEST_F(DetailsFrameTest, DeleteReachesEveryViewAndTheTreeActsOnlyWithTheFocus)
{
    MakeModeJob(10);
    MakeFrame();
    CDetailsFoldersView& tree = *frame->GetFoldersView();
    tree.SelectFolder(classB);
    tree.Tree()->setFocus();
    // The change of focus has to be through before the command is sent, since the tree decides by
    // it.
    ProcessEvents();
    ui.ExpectMessageBox(IDYES, QStringLiteral("Are you sure you want to delete this folder?"));
    // With a null second argument the command is carried out; the passwords test passes a CCmdUI
    // to ask for its state instead.
    EXPECT_TRUE(frame->OnCmdMsg(32811, nullptr));
    EXPECT_FALSE(doc->FolderExists(classB));
    // Without the focus the tree leaves Delete to the pages (which have nothing selected).
    tree.SelectFolder(classA);
    // Class A stays selected in the tree, so only the missing focus keeps it from being deleted.
    // No message box is announced either, as none should come.
    Page(0)->Grid().setFocus();
    ProcessEvents();
    EXPECT_TRUE(frame->OnCmdMsg(32811, nullptr));
    EXPECT_TRUE(doc->FolderExists(classA));
}

TEST_F(DetailsFrameTest, ADataViewSmallerThanItsFormHidesEverythingUntilItIsEnlarged)
{
    MakeModeJob(3);
    OpenView();
    const QSize form = CDetailsDataView::FormSize();
    EXPECT_EQ(view->Tabs()->count(), 3);
    EXPECT_EQ(view->Tabs()->tabText(1), QStringLiteral(" Families "));
    // One pixel short in width is already too small: the tolerance below holds for the height
    // only.
    view->resize(form.width() - 1, form.height());
    ProcessEvents();
    EXPECT_TRUE(view->IsTooSmall());
    for (CDetailsDataView::CPage* p : view->Pages())
        EXPECT_FALSE(p->isVisible());
    EXPECT_FALSE(view->SearchEdit()->isVisible());
    // Three quarters of the height is still enough.
    view->resize(form.width(), int(form.height() * 0.75));
    ProcessEvents();
    EXPECT_FALSE(view->IsTooSmall());
    // For a form 400 high the limit is 300: that height still shows the pages, and 299 hides them.
    view->resize(form.width(), int(form.height() * 0.75) - 1);
    ProcessEvents();
    EXPECT_TRUE(view->IsTooSmall());
    view->resize(form.width() + 100, form.height());
    view->SelectTab(2);
    ProcessEvents();
    EXPECT_FALSE(view->IsTooSmall());
    EXPECT_TRUE(view->SearchEdit()->isVisible());
    EXPECT_EQ(view->Pages()[2]->isVisible(), true);
    EXPECT_FALSE(view->Pages()[0]->isVisible());
    int active = 0;
    // Being visible and being the active page are separate states, so the active ones are counted
    // too: after the change of tab there must be exactly one.
    for (CDetailsDataView::CPage* p : view->Pages())
        active += p->IsActivePage() ? 1 : 0;
    EXPECT_EQ(active, 1);
    // A job is open: New is enabled, Edit and Clear wait for a customer.
    EXPECT_TRUE(view->CustomerButton(4314)->isEnabled());
    EXPECT_FALSE(view->CustomerButton(4312)->isEnabled());
    EXPECT_FALSE(view->CustomerButton(4313)->isEnabled());
}

TEST_F(DetailsFrameTest, PasswordsAreMaskedInThePagesAndTheListUntilShowPasswords)
{
    MakeModeJob(6);
    DetailsField password;
    password.key = QStringLiteral("FAMPASS1");
    password.name = QStringLiteral("Family password");
    // The code marks the field as a password; its name plays no part in the test. The key ties the
    // value set below to this field.
    password.specialCode = DetailSpecialPassword;
    DetailsFields fields;
    fields.Add(password);
    doc->SetFamilyFields(fields);
    DetailsValues values;
    values.SetValue(password.key, grid::TextVariant(QStringLiteral("hunter2")));
    doc->SetFamilyDetails(family, values);
    MakeFrame();
    frame->GetFoldersView()->SelectNode(frame->GetFoldersView()->FamilyNode(family));
    COtherDetailsView& list = *frame->GetOtherDetailsView();
    ASSERT_EQ(list.GetShown(), COtherDetailsView::Family);
    // The family has just this one field, so the first field row is the password's row.
    const int row = list.FirstFieldRow();
    CGridCtrl& grid = list.Grid();
    // This local name hides the fixture's list of subjects, which is why the list is reached
    // through "this" below.
    CDetailsGridPage& subjects = *Page(0);
    const int subjectRow = subjects.RowOf(this->subjects[0]);
    const int subjectCol = subjects.ColumnOf(passwordKey);
    // Row 0 is the heading, so a subject's row has to be above 0.
    ASSERT_GT(subjectRow, 0);

    CCmdUI state(DetailsCommand::ShowPasswords);
    struct Step
    {
        bool revealed;
        QString family;
        QString subject;
    };
    // Masked, shown, masked again: the third step proves that hiding brings the mask back in both
    // grids.
    for (const Step& step : {Step{false, CDetailsGridPage::PasswordMask(), CDetailsGridPage::PasswordMask()},
                             Step{true, QStringLiteral("hunter2"), QStringLiteral("secret0")},
                             Step{false, CDetailsGridPage::PasswordMask(), CDetailsGridPage::PasswordMask()}})
    {
        SCOPED_TRACE(step.revealed);
        // The command switches over, so it is sent only when the state last reported differs from
        // the one wanted: not in the first step, once in the second and once in the third.
        if (step.revealed != (state.m_check == 1))
        {
            EXPECT_TRUE(frame->OnCmdMsg(DetailsCommand::ShowPasswords, nullptr));
        }
        ASSERT_TRUE(frame->OnCmdMsg(DetailsCommand::ShowPasswords, &state));
        EXPECT_EQ(state.m_check, step.revealed ? 1 : 0);
        EXPECT_EQ(grid.GetItemText(row, 2), step.family);
        // A masked cell must be read-only, or an edit could store the mask's characters in place
        // of the password.
        EXPECT_EQ(grid.IsItemReadOnly(row, 2), !step.revealed);
        EXPECT_EQ(subjects.Grid().GetItemText(subjectRow, subjectCol), step.subject);
    }
    // Showing and hiding changes only what the grids display; the stored value is still the real
    // one.
    EXPECT_EQ(VariantToText(doc->GetFamilyDetails(family).GetValue(password.key)), QStringLiteral("hunter2"));
}
