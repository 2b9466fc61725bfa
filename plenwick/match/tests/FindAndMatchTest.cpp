// The find-and-match bar with the match view on a real job file: the type-ahead offer, finding
// a subject's rows, matching the selected row by typing and by barcode, and the refusals.
#include "plenwick/document/BarcodeEvents.h"
#include "plenwick/match/FindAndMatchDlg.h"
#include "plenwick/match/MatchEvents.h"
#include "plenwick/match/MatchView.h"
#include "plenwick/match/tests/MatchTestJob.h"
#include "shared/foundation/EventSource.h"
#include "shared/window/testing/WindowTest.h"

#include <QApplication>
#include <QLineEdit>
#include <QMoveEvent>
#include <QRadioButton>

namespace
{
class FindAndMatchTest : public WindowTest
{
protected:
    FindAndMatchTest()
    {
        SetMatchFilterMode(0);
        smith = job.AddSubject(QStringLiteral("Smith"), QStringLiteral("Anna"));
        smithers = job.AddSubject(QStringLiteral("Smithers"), QStringLiteral("Carl"));
        jones = job.AddSubject(QStringLiteral("Jones"), QStringLiteral("Ben"));
        for (int i = 0; i < 3; ++i)
            job.AddImage();
        rows = job.Rows();
        QWidget* host = Host(800, 500);
        view = std::make_unique<CMatchView>(job.Doc(), &application, host);
        EXPECT_TRUE(view->Create());
        view->setGeometry(250, 0, 550, 500);
        view->show();
        view->SetActive(true);
        bar = std::make_unique<CFindAndMatchDlg>(job.Doc(), &application, host);
        EXPECT_TRUE(bar->Create());
        bar->setGeometry(0, 0, 250, 500);
        bar->show();
        bar->SetActive(true);
        bar->SetDelayedBeep([this] { ++delayedBeeps; });
        // The job was open before the view and bar were made: both set themselves up.
        ProcessEvents();
    }

    // Types into an edit as the user does.
    void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        TypeText(edit, text);
    }

    MatchTestJob job;
    EventSource application;
    ObjectID smith;
    ObjectID smithers;
    ObjectID jones;
    ObjectIDList rows;
    std::unique_ptr<CMatchView> view;
    std::unique_ptr<CFindAndMatchDlg> bar;
    int delayedBeeps = 0;
};

TEST_F(FindAndMatchTest, TypingOffersEverySubjectWhoseNameStartsWithTheTextInAnyCase)
{
    QLineEdit* edit = bar->MatchEdit(LookupKind::Subjects);
    Type(edit, QStringLiteral("SMI"));
    CObjectPickList* pick = bar->Lookup(LookupKind::Subjects).PickList();
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->keys, (ObjectIDList{smith, smithers}));
    // Two offers: none is current, so Enter beeps after the pause and matches nothing.
    EXPECT_EQ(pick->GetCurSel(), -1);
    SendKey(edit, Qt::Key_Return);
    EXPECT_EQ(delayedBeeps, 1);
    EXPECT_FALSE(job.Doc().IsMatched(rows[0]));
    // One more letter leaves one offer, current at once.
    TypeText(edit, QStringLiteral("THE"));
    EXPECT_EQ(pick->keys, ObjectIDList{smithers});
    EXPECT_EQ(pick->GetCurSel(), 0);
    // Clearing the edit empties the offer.
    edit->clear();
    EXPECT_TRUE(pick->keys.isEmpty());
    EXPECT_EQ(pick->GetCount(), 0);
}

// A subject typed as the lists show it ("Last, First") is offered as its name typed with a blank.
TEST_F(FindAndMatchTest, ASubjectTypedAsTheListsShowItIsOffered)
{
    const struct
    {
        const char* typed;
        ObjectIDList offered;
    } cases[] = {
        {"Smith, Anna", {smith}},     {"smith,anna", {smith}},
        {"Smith,", {smith}}, // the comma ends the last name
        {"Smithers,  C", {smithers}}, {"Jones, Anna", {}},
    };
    QLineEdit* edit = bar->MatchEdit(LookupKind::Subjects);
    for (const auto& c : cases)
    {
        edit->clear();
        Type(edit, QString::fromUtf8(c.typed));
        CObjectPickList* pick = bar->Lookup(LookupKind::Subjects).PickList();
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->keys, c.offered) << c.typed;
    }
}

TEST_F(FindAndMatchTest, EnterInTheMatchEditMatchesTheSelectedRowAndTheViewMovesOn)
{
    ASSERT_EQ(view->GetSelectedRowKey(), rows[0]);
    QLineEdit* edit = bar->MatchEdit(LookupKind::Subjects);
    Type(edit, QStringLiteral("jon"));
    SendKey(edit, Qt::Key_Return);
    EXPECT_TRUE(job.Doc().IsMatchedToSubject(rows[0]));
    EXPECT_EQ(job.Doc().GetMatchedSubject(rows[0]), jones);
    // The matched-with event moves the selection to the next place.
    EXPECT_EQ(view->GetSelectedRowKey(), rows[1]);
    EXPECT_EQ(delayedBeeps, 0);
}

TEST_F(FindAndMatchTest, FindingASubjectShowsItsRowsOneAfterAnother)
{
    job.Doc().MatchImageToSubject(rows[0], smith);
    job.Doc().MatchImageToSubject(rows[2], smith);
    QLineEdit* edit = bar->FindEdit(LookupKind::Subjects);
    Type(edit, QStringLiteral("smith "));
    SendKey(edit, Qt::Key_Return);
    EXPECT_EQ(bar->Results(), (ObjectIDList{rows[0], rows[2]}));
    EXPECT_EQ(view->GetSelectedRowKey(), rows[0]);
    CCmdUI previous(FindAndMatchCommandId::FindPrevious);
    bar->OnCmdMsg(FindAndMatchCommandId::FindPrevious, &previous);
    EXPECT_FALSE(previous.m_enabled);
    bar->OnCmdMsg(FindAndMatchCommandId::FindNext, nullptr);
    EXPECT_EQ(view->GetSelectedRowKey(), rows[2]);
    CCmdUI next(FindAndMatchCommandId::FindNext);
    bar->OnCmdMsg(FindAndMatchCommandId::FindNext, &next);
    EXPECT_FALSE(next.m_enabled);
    // Finding an image by number leaves the results and their place alone.
    Type(bar->ImageEdit(), QStringLiteral("2"));
    SendKey(bar->ImageEdit(), Qt::Key_Return);
    EXPECT_EQ(view->GetSelectedRowKey(), rows[1]);
    EXPECT_EQ(bar->ResultIndex(), 1);
}

TEST_F(FindAndMatchTest, ASubjectWithoutRowsBeepsAtOnce)
{
    QLineEdit* edit = bar->FindEdit(LookupKind::Subjects);
    Type(edit, QStringLiteral("jones"));
    SendKey(edit, Qt::Key_Return);
    ASSERT_EQ(ui.CallsOf(QStringLiteral("Beep")).size(), 1u);
    EXPECT_EQ(bar->ResultIndex(), -1);
}

TEST_F(FindAndMatchTest, BarcodesMatchOneSubjectAndBeepOtherwise)
{
    const QString key = job.Doc().GetSubjectKey(jones);
    BCKeyEvent scan(key);
    application.Notify(&scan);
    EXPECT_TRUE(scan.handled);
    EXPECT_EQ(job.Doc().GetMatchedSubject(rows[0]), jones);

    BCKeyEvent unknown(QStringLiteral("no such key"));
    application.Notify(&unknown);
    EXPECT_EQ(delayedBeeps, 1);
    EXPECT_TRUE(unknown.handled);
    EXPECT_FALSE(job.Doc().IsMatched(rows[1]));

    // A locked table takes no scanned match either.
    job.Doc().LockMatchTable(true);
    BCKeyEvent locked(job.Doc().GetSubjectKey(smith));
    application.Notify(&locked);
    EXPECT_EQ(delayedBeeps, 2);
    EXPECT_FALSE(job.Doc().IsMatched(rows[1]));
}

TEST_F(FindAndMatchTest, ALockedTableDisablesTheMatchEditsAtOnce)
{
    for (LookupKind kind : {LookupKind::Folders, LookupKind::Subjects, LookupKind::Families})
        EXPECT_TRUE(bar->MatchEdit(kind)->isEnabled());
    job.Doc().LockMatchTable(true);
    for (LookupKind kind : {LookupKind::Folders, LookupKind::Subjects, LookupKind::Families})
        EXPECT_FALSE(bar->MatchEdit(kind)->isEnabled());
    CCmdUI misc(FindAndMatchCommandId::MatchMisc);
    bar->OnCmdMsg(FindAndMatchCommandId::MatchMisc, &misc);
    EXPECT_FALSE(misc.m_enabled);
    job.Doc().LockMatchTable(false);
    EXPECT_TRUE(bar->MatchEdit(LookupKind::Subjects)->isEnabled());
}

TEST_F(FindAndMatchTest, MiscellaneousTextsAreMatchedAndChanged)
{
    bar->SetMiscTextPrompt(
        [](QString& text)
        {
            text = QStringLiteral("teacher");
            return true;
        });
    bar->OnCmdMsg(FindAndMatchCommandId::MatchMisc, nullptr);
    ASSERT_TRUE(job.Doc().IsMatchedToMisc(rows[0]));
    EXPECT_EQ(job.Doc().GetMatchMiscText(rows[0]), QStringLiteral("teacher"));
    view->SelectRow(rows[0]);
    bar->SetMiscTextPrompt(
        [](QString& text)
        {
            EXPECT_EQ(text, QStringLiteral("teacher"));
            text = QStringLiteral("nurse");
            return true;
        });
    bar->OnCmdMsg(FindAndMatchCommandId::ChangeMisc, nullptr);
    EXPECT_EQ(job.Doc().GetMatchMiscText(rows[0]), QStringLiteral("nurse"));
    // Cancel leaves the text.
    bar->SetMiscTextPrompt([](QString&) { return false; });
    bar->OnCmdMsg(FindAndMatchCommandId::ChangeMisc, nullptr);
    EXPECT_EQ(job.Doc().GetMatchMiscText(rows[0]), QStringLiteral("nurse"));
}

TEST_F(FindAndMatchTest, ASubjectAddedLaterIsOfferedAtTheNextKeystroke)
{
    QLineEdit* edit = bar->MatchEdit(LookupKind::Subjects);
    Type(edit, QStringLiteral("b"));
    EXPECT_TRUE(bar->Lookup(LookupKind::Subjects).PickList()->keys.isEmpty());
    const ObjectID brown = job.AddSubject(QStringLiteral("Brown"));
    EXPECT_TRUE(bar->Lookup(LookupKind::Subjects).IsStale());
    TypeText(edit, QStringLiteral("r"));
    EXPECT_EQ(bar->Lookup(LookupKind::Subjects).PickList()->keys, ObjectIDList{brown});
}

TEST_F(FindAndMatchTest, ClosingTheJobDisablesTheBar)
{
    ASSERT_TRUE(job.Doc().Close());
    EXPECT_FALSE(bar->IsJobOpen());
    EXPECT_FALSE(bar->ImageEdit()->isEnabled());
    EXPECT_FALSE(bar->FindEdit(LookupKind::Subjects)->isEnabled());
    EXPECT_EQ(view->CellRowKeys().size(), 0);
}
} // namespace

namespace
{
TEST_F(FindAndMatchTest, TheImageFindBarFindsAScannedSubjectsRowsWithoutMatching)
{
    job.Doc().MatchImageToSubject(rows[1], smith);
    CImageFindDlg find(job.Doc(), &application, Host());
    ASSERT_TRUE(find.Create());
    find.SetActive(true);
    find.SetDelayedBeep([this] { ++delayedBeeps; });
    bar->SetActive(false);
    EXPECT_EQ(find.MatchEdit(LookupKind::Subjects), nullptr);
    CCmdUI match(FindAndMatchCommandId::MatchSubject);
    EXPECT_FALSE(find.OnCmdMsg(FindAndMatchCommandId::MatchSubject, &match));

    view->SetActive(false);
    BCSubjectEvent scan(QStringLiteral("no such id"));
    application.Notify(&scan);
    EXPECT_EQ(delayedBeeps, 1);
    // Nothing offered yet: a find beeps at once. A found row waits in the hidden match view.
    find.FindObject(LookupKind::Subjects);
    EXPECT_EQ(ui.CallsOf(QStringLiteral("Beep")).size(), 1u);
    Type(find.FindEdit(LookupKind::Subjects), QStringLiteral("smith "));
    SendKey(find.FindEdit(LookupKind::Subjects), Qt::Key_Return);
    EXPECT_EQ(find.Results(), ObjectIDList{rows[1]});
    EXPECT_EQ(view->PendingRowKey(), rows[1]);
    EXPECT_FALSE(job.Doc().IsMatched(rows[0]));
}

// The image-number find reads the number at the start of the text, as the C runtime does: "2a"
// and " 2" find image 2; a text without one beeps.
TEST_F(FindAndMatchTest, TheImageNumberFindReadsTheLeadingDigits)
{
    struct Case
    {
        const char* text;
        int row; // -1: a beep
    };
    for (const Case& c : {Case{"2a", 1}, Case{" 3", 2}, Case{"1", 0}, Case{"x2", -1}})
    {
        QLineEdit* edit = bar->ImageEdit();
        edit->clear();
        Type(edit, QString::fromLatin1(c.text));
        const size_t beeps = ui.CallsOf(QStringLiteral("Beep")).size();
        SendKey(edit, Qt::Key_Return);
        if (c.row < 0)
        {
            EXPECT_EQ(ui.CallsOf(QStringLiteral("Beep")).size(), beeps + 1) << c.text;
            continue;
        }
        EXPECT_EQ(view->GetSelectedRowKey(), rows[c.row]) << c.text;
    }
}

// A pick list on show goes when the bar's window moves (as when the bar is moved, docked or
// floated), instead of staying where the edit was.
TEST_F(FindAndMatchTest, APickListGoesWhenTheBarsWindowMoves)
{
    QLineEdit* edit = bar->MatchEdit(LookupKind::Subjects);
    Type(edit, QStringLiteral("SMI"));
    CObjectPickList* pick = bar->Lookup(LookupKind::Subjects).PickList();
    ASSERT_NE(pick, nullptr);
    ProcessEvents();
    bar->Lookup(LookupKind::Subjects).Show(); // as the pause after the keystroke does
    ASSERT_TRUE(pick->isVisible());
    // The window system tells the bar's window of its move.
    QWidget* window = bar->window();
    QMoveEvent moved(window->pos() + QPoint(40, 30), window->pos());
    QApplication::sendEvent(window, &moved);
    EXPECT_FALSE(pick->isVisible());
}
} // namespace
