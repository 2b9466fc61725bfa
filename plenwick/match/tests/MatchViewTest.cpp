// The match view on a real job file: the rows it shows under each filter, what it selects,
// how clicks choose the place, the requests of the find bars, the commands, and the cards drawn.
#include "plenwick/match/MatchView.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/match/MatchEvents.h"
#include "plenwick/match/MatchFilterDlg.h"
#include "plenwick/match/tests/MatchMoveCases.h"
#include "plenwick/match/tests/MatchTestJob.h"
#include "shared/window/SystemInfo.h"
#include "shared/window/testing/WindowTest.h"

#include <QRadioButton>
#include <QStatusTipEvent>

#include <gmock/gmock.h>

namespace
{
class MatchViewTest : public WindowTest
{
protected:
    MatchViewTest()
    {
        SetMatchFilterMode(0);
        smith = job.AddSubject(QStringLiteral("Smith"), QStringLiteral("Anna"));
        jones = job.AddSubject(QStringLiteral("Jones"), QStringLiteral("Ben"));
        for (int i = 0; i < 4; ++i)
            job.AddImage();
        rows = job.Rows();
    }

    // The view, shown and active in a host window.
    CMatchView& View()
    {
        if (!view)
        {
            view = std::make_unique<CMatchView>(job.Doc(), nullptr, Host(600, 400));
            EXPECT_TRUE(view->Create());
            view->setGeometry(0, 0, 600, 400);
            view->show();
            view->SetActive(true);
            view->Refill();
            ProcessEvents();
        }
        return *view;
    }

    int Selected() { return View().Cells()->GetFirstSelectedCell().index; }

    // Fires the request the find bars fire and answers the row.
    ObjectID Requested()
    {
        MatchSelectionRequestEvent request;
        job.Doc().FireEvent(request);
        EXPECT_TRUE(request.answered);
        return request.key;
    }

    // Each row's picture and what it is matched with, in the rows' order.
    QString DescribeRows()
    {
        QStringList texts;
        for (const ObjectID& row : job.Rows())
            texts << job.Doc().GetMatchImage(row).Text() + QLatin1Char('>') +
                         (job.Doc().IsMatchedToSubject(row) ? job.Doc().GetMatchedSubject(row).Text()
                                                            : QStringLiteral("-"));
        return texts.join(QLatin1Char(' '));
    }

    MatchTestJob job;
    ObjectID smith;
    ObjectID jones;
    ObjectIDList rows;
    std::unique_ptr<CMatchView> view;
};

TEST_F(MatchViewTest, ShowsEveryRowAndTheTrailingCellAndSelectsTheFirstUnmatchedRow)
{
    ASSERT_EQ(rows.size(), 4);
    job.Doc().MatchImageToSubject(rows[0], smith);
    ObjectIDList expected = rows;
    expected.push_back(ObjectID());
    EXPECT_EQ(View().CellRowKeys(), expected);
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(Requested(), rows[1]);
}

TEST_F(MatchViewTest, AFullyMatchedJobSelectsTheTrailingCellAndAnEmptyJobShowsOnlyIt)
{
    for (const ObjectID& row : rows)
        job.Doc().MatchImageToSubject(row, jones);
    EXPECT_EQ(Selected(), 4);
    EXPECT_TRUE(Requested().IsEmpty());

    MatchTestJob empty;
    CMatchView other(empty.Doc(), nullptr, Host());
    ASSERT_TRUE(other.Create());
    other.SetActive(true);
    other.Refill();
    EXPECT_EQ(other.CellRowKeys(), ObjectIDList{ObjectID()});
    EXPECT_EQ(other.Cells()->GetFirstSelectedCell().index, 0);
}

TEST_F(MatchViewTest, TheFilterModesChooseTheRows)
{
    job.Doc().MatchImageToSubject(rows[0], smith);
    job.Doc().MatchImageToSubject(rows[1], smith);
    job.Doc().MatchImageToMisc(rows[2], QStringLiteral("teacher"));
    const struct
    {
        int mode;
        ObjectIDList shown;
    } cases[] = {
        {0, {rows[0], rows[1], rows[2], rows[3], ObjectID()}},
        {1, {rows[0], rows[1], rows[2], ObjectID()}},
        {2, {rows[3], ObjectID()}},
        // Smith has two images and no primary one; the misc row never needs one.
        {3, {rows[0], rows[1], ObjectID()}},
    };
    View();
    for (const auto& c : cases)
    {
        view->FilterBar()->Button(c.mode)->click();
        EXPECT_EQ(view->CellRowKeys(), c.shown) << c.mode;
        for (int mode = 0; mode < 4; ++mode)
            EXPECT_EQ(view->FilterBar()->Button(mode)->isChecked(), mode == c.mode) << c.mode;
    }
    // Once Smith has a primary image, filter 3 drops his rows at the next synchronisation.
    job.Doc().SetMatchPrimary(rows[0], true);
    view->Synchronise();
    EXPECT_EQ(view->CellRowKeys(), ObjectIDList{ObjectID()});
    SetMatchFilterMode(0);
}

TEST_F(MatchViewTest, AClickInTheRightThirdOfACellChoosesThePlaceAfterIt)
{
    View();
    COwnerCellCtl* cells = view->Cells();
    const RECT first = cells->CellRect(0);
    const int y = (first.top + first.bottom) / 2;
    Click(cells, POINT{first.left + (first.right - first.left) / 3, y});
    EXPECT_EQ(Selected(), 0);
    Click(cells, POINT{first.right - 2, y});
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(view->CurrentRowKey(), rows[1]);
}

TEST_F(MatchViewTest, ASelectionWhileHiddenIsAppliedWhenTheModeIsShown)
{
    View();
    view->SetActive(false);
    MatchSelectEvent select(rows[2]);
    job.Doc().FireEvent(select);
    EXPECT_EQ(view->PendingRowKey(), rows[2]);
    EXPECT_EQ(view->GetSelectedRowKey(), rows[2]);
    // A row added while hidden waits for the activation too.
    job.AddImage();
    EXPECT_TRUE(view->IsRefreshPending());
    view->SetActive(true);
    EXPECT_FALSE(view->IsRefreshPending());
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(view->CellRowKeys().size(), 6);
}

namespace
{
// Stands for the Images mode's view: answers the selection request with one image.
class ImagesSelection : public EventSink
{
public:
    explicit ImagesSelection(CTheDocument& document) : m_document(document) { m_document.Connect(this); }
    ~ImagesSelection() override { m_document.Disconnect(this); }
    void Choose(const ObjectID& image)
    {
        m_image = image;
        m_document.FireEvent(ImageSelectionChangeEvent());
    }
    int OnEvent(EventSource*, const Event* event) override
    {
        if (const auto* request = dynamic_cast<const ImageSelectionRequestEvent*>(event))
        {
            request->count = m_image.IsEmpty() ? 0 : 1;
            request->id = m_image;
            request->answered = true;
        }
        return 0;
    }

private:
    CTheDocument& m_document;
    ObjectID m_image;
};
} // namespace

// A picture chosen in the Images mode is the place of the Match mode, shown or hidden, so a
// typed match goes onto that picture.
TEST_F(MatchViewTest, ThePictureChosenInTheImagesModeIsTheSelectedRow)
{
    ImagesSelection images(job.Doc());
    View();
    EXPECT_EQ(Selected(), 0);
    view->SetActive(false);
    images.Choose(job.Doc().GetMatchImage(rows[3]));
    EXPECT_EQ(view->GetSelectedRowKey(), rows[3]);
    view->SetActive(true);
    EXPECT_EQ(Selected(), 3);
    EXPECT_EQ(Requested(), rows[3]);
    images.Choose(job.Doc().GetMatchImage(rows[1]));
    EXPECT_EQ(Selected(), 1);
}

TEST_F(MatchViewTest, MarkingThePrimaryImageClearsTheOthersOfTheSubject)
{
    for (int i = 0; i < 3; ++i)
        job.Doc().MatchImageToSubject(rows[i], smith);
    job.Doc().SetMatchPrimary(rows[0], true);
    View().Cells()->SelectCell(COwnerCellCtl::CELLREF::Index(2), true);
    CCmdUI state(MatchCommandId::MarkPrimary);
    ASSERT_TRUE(view->OnCmdMsg(MatchCommandId::MarkPrimary, &state));
    EXPECT_TRUE(state.m_enabled);
    view->OnCmdMsg(MatchCommandId::MarkPrimary, nullptr);
    EXPECT_FALSE(job.Doc().IsMatchPrimary(rows[0]));
    EXPECT_TRUE(job.Doc().IsMatchPrimary(rows[2]));
    // On the trailing cell the command aims at the row before it.
    view->Cells()->SelectCell(COwnerCellCtl::CELLREF::Index(4), true);
    EXPECT_EQ(view->GetPrimaryTargetRowKey(), rows[3]);
}

TEST_F(MatchViewTest, ALockedTableDisablesTheCommandsThatChangeRows)
{
    job.Doc().MatchImageToSubject(rows[0], smith);
    View().Cells()->SelectCell(COwnerCellCtl::CELLREF::Index(0), true);
    const UINT commands[] = {MatchCommandId::LockMatch, MatchCommandId::RemoveMatch,
                             MatchCommandId::RemoveBlanks, MatchCommandId::UnmatchAll,
                             MatchCommandId::SlideRight};
    for (UINT id : commands)
    {
        CCmdUI state(id);
        view->OnCmdMsg(id, &state);
        EXPECT_TRUE(state.m_enabled) << id;
    }
    job.Doc().LockMatchTable(true);
    for (UINT id : commands)
    {
        CCmdUI state(id);
        view->OnCmdMsg(id, &state);
        EXPECT_FALSE(state.m_enabled) << id;
        view->OnCmdMsg(id, nullptr);
    }
    EXPECT_TRUE(job.Doc().IsMatchedToSubject(rows[0]));
    CCmdUI lockTable(MatchCommandId::LockTable);
    view->OnCmdMsg(MatchCommandId::LockTable, &lockTable);
    EXPECT_TRUE(lockTable.m_enabled);
    EXPECT_EQ(lockTable.m_check, 1);
}

TEST_F(MatchViewTest, RemovingAllMatchesAsksFirst)
{
    job.Doc().MatchImageToSubject(rows[0], smith);
    View();
    ui.ExpectMessageBox(IDNO, QStringLiteral("remove all matched objects"));
    view->OnCmdMsg(MatchCommandId::UnmatchAll, nullptr);
    EXPECT_TRUE(job.Doc().IsMatched(rows[0]));
    ui.ExpectMessageBox(IDYES, QStringLiteral("remove all matched objects"));
    view->OnCmdMsg(MatchCommandId::UnmatchAll, nullptr);
    EXPECT_FALSE(job.Doc().IsMatched(rows[0]));
}

TEST_F(MatchViewTest, TheSelectedRowIsAnnouncedWithItsImageAndSubject)
{
    job.Doc().MatchImageToSubject(rows[1], jones);
    View();
    struct Recorder : EventSink
    {
        int OnEvent(EventSource*, const Event* event) override
        {
            if (const auto* image = dynamic_cast<const ImageSelectEvent*>(event))
                images.push_back(image->id);
            if (const auto* subject = dynamic_cast<const ItemSelectEvent*>(event))
                subjects.push_back(subject->id);
            return 0;
        }
        ObjectIDList images;
        ObjectIDList subjects;
    } recorder;
    job.Doc().Connect(&recorder);
    MatchSelectEvent select(rows[1]);
    job.Doc().FireEvent(select);
    EXPECT_EQ(recorder.images, ObjectIDList{job.Doc().GetMatchImage(rows[1])});
    EXPECT_EQ(recorder.subjects, ObjectIDList{jones});
    job.Doc().Disconnect(&recorder);
}

// The card of a row: its colour by kind, the corner that tells the primary image and the bar of
// a locked row, probed on the drawn cells.
TEST_F(MatchViewTest, CardsShowTheKindThePrimaryCornerAndTheLock)
{
    job.Doc().MatchImageToSubject(rows[0], smith);
    job.Doc().MatchImageToSubject(rows[1], smith);
    job.Doc().MatchImageToMisc(rows[2], QStringLiteral("x"));
    View().Layout().Arrange = true;
    view->Layout().NoAcross = 4;
    view->Layout().NoDown = 1;
    view->ApplyLayout();

    auto drawCell = [&](int index)
    {
        const RECT r = view->Cells()->CellRect(index);
        QImage surface(r.right, r.bottom, QImage::Format_RGB32);
        surface.fill(Qt::black);
        CDC dc(&surface);
        view->DrawCell(view->Cells(), &dc, index, r, r, 0);
        return std::make_pair(surface, r);
    };
    // The card's place from the dialog units, as the drawing computes it.
    const int bx = LOWORD(uintptr_t(GetDialogBaseUnits()));
    const int by = HIWORD(uintptr_t(GetDialogBaseUnits()));
    auto cardMiddle = [&](const QImage& s, const RECT& r)
    { return QColor(s.pixel((r.left + r.right) / 2, r.bottom - by * 30 / 80 - by * 3 / 32 - 3)); };
    auto corner = [&](const QImage& s, const RECT& r)
    {
        const int right = r.right - bx * 15 / 40 - bx * 3 / 16;
        const int bottom = r.bottom - by * 30 / 80 - by * 3 / 32;
        return QColor(s.pixel(right - 3, bottom - 3));
    };

    // Subject cards are white; a misc text card is pale green.
    {
        auto [s, r] = drawCell(0);
        EXPECT_EQ(cardMiddle(s, r), QColor(255, 255, 255));
        // Two rows and no primary: the corner is red.
        EXPECT_EQ(corner(s, r), QColor(255, 96, 96));
    }
    {
        auto [s, r] = drawCell(2);
        EXPECT_EQ(cardMiddle(s, r), QColor(230, 255, 240));
    }
    job.Doc().SetMatchPrimary(rows[0], true);
    {
        auto [s, r] = drawCell(0);
        EXPECT_EQ(corner(s, r), QColor(32, 32, 32));
        auto [s1, r1] = drawCell(1);
        EXPECT_EQ(corner(s1, r1), QColor(196, 196, 196));
    }
    // A locked row gets the dark bar above its card.
    job.Doc().SetMatchLocked(rows[0], true);
    {
        auto [s, r] = drawCell(0);
        bool bar = false;
        const int x = (r.left + r.right) / 2 - 4;
        for (int y = r.bottom - 40; y < r.bottom; ++y)
            bar = bar || QColor(s.pixel(x, y)) == QColor(32, 32, 32);
        EXPECT_TRUE(bar);
    }
}

TEST_F(MatchViewTest, TheImagePartShowsThePicture)
{
    View().Layout().Arrange = false;
    view->ApplyLayout();
    const RECT r = view->Cells()->CellRect(0);
    QImage surface(r.right, r.bottom, QImage::Format_RGB32);
    surface.fill(Qt::black);
    CDC dc(&surface);
    EXPECT_TRUE(view->DrawCell(view->Cells(), &dc, 0, r, r, 0));
    const QColor middle(surface.pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2 - 20));
    EXPECT_EQ(middle, QColor(200, 40, 40));
}

// The status-bar prompts that reach the window of the view.
class StatusPrompts : public QObject
{
public:
    explicit StatusPrompts(QWidget* window) { window->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StatusTip)
            texts << static_cast<QStatusTipEvent*>(event)->tip();
        return false;
    }
    QStringList texts;
};

constexpr UINT MoveAndSlideCommands[] = {MatchCommandId::MoveRight, MatchCommandId::MoveLeft,
                                         MatchCommandId::SlideRight, MatchCommandId::SlideLeft};

// Under any filter but "all" a move or slide would shift matches of rows the user cannot see:
// the commands are off whatever the back end allows, and their keys only say why.
TEST_F(MatchViewTest, UnderAFilterMovesAndSlidesAreOffAndTheirKeysOnlyPrompt)
{
    job.Doc().MatchImageToSubject(rows[0], smith);
    job.Doc().MatchImageToSubject(rows[1], jones);
    job.Doc().MatchImageToSubject(rows[3], smith);
    StatusPrompts prompts(Host());
    View();
    const QString before = DescribeRows();
    // Filter and a shown row where every move and slide would change something.
    const std::pair<int, ObjectID> cases[] = {{1, rows[3]}, {2, rows[2]}, {3, rows[3]}};
    for (const auto& [mode, row] : cases)
    {
        view->FilterBar()->Button(mode)->click();
        view->SelectRow(row);
        ASSERT_EQ(view->GetSelectedRowKey(), row) << mode;
        for (UINT id : MoveAndSlideCommands)
        {
            SCOPED_TRACE(testing::Message() << "filter " << mode << ", command " << id);
            CCmdUI state(id);
            ASSERT_TRUE(view->OnCmdMsg(id, &state));
            EXPECT_FALSE(state.m_enabled);
            prompts.texts.clear();
            view->OnCmdMsg(id, nullptr);
            EXPECT_EQ(DescribeRows(), before);
            ASSERT_EQ(prompts.texts.size(), 1);
            EXPECT_EQ(prompts.texts[0], MatchMoveCommandTip(id, mode));
            EXPECT_THAT(prompts.texts[0].toStdString(), testing::HasSubstr("show all rows first"));
        }
    }
    view->FilterBar()->Button(0)->click();
    for (const ObjectID& row : {rows[2], rows[3]})
    {
        view->SelectRow(row);
        for (UINT id : MoveAndSlideCommands)
        {
            CCmdUI state(id);
            view->OnCmdMsg(id, &state);
            EXPECT_TRUE(state.m_enabled) << id;
        }
    }
    EXPECT_EQ(MatchMoveCommandTip(MatchCommandId::SlideLeft, 0), QStringLiteral("Slide left (Ctrl+Left)"));
    EXPECT_EQ(MatchMoveCommandTip(MatchCommandId::MoveRight, 0),
              QStringLiteral("Move right from selected (Ctrl+Shift+Right)"));
}

// With all rows shown the moves and slides shift the matches along the pictures as the back end
// rules say; the pictures stay where they are, and a save and reopen keeps the result.
TEST_F(MatchViewTest, InAllRowsMovesAndSlidesShiftTheMatchesAndASaveKeepsThem)
{
    job.AddImage();
    const ObjectIDList letters = {smith, jones, job.AddSubject(QStringLiteral("Brown")),
                                  job.AddSubject(QStringLiteral("Young"))};
    RunMatchMoveCases(job.Doc(), View(), letters,
                      [this]
                      {
                          ASSERT_TRUE(job.Doc().Save());
                          ASSERT_TRUE(job.Doc().Close());
                          ASSERT_TRUE(job.Doc().OpenFile(job.path, 0));
                      });
}

// The filter switch on a job of a few hundred pictures: the selected cell is among the rows the
// control shows, also when its own row is filtered out and the place moves to the next row.
TEST_F(MatchViewTest, AfterAFilterSwitchTheSelectedCellIsInView)
{
    for (int i = 0; i < 296; ++i)
        job.AddImage(qRgb(i % 256, 80, 120), 8, 6);
    rows = job.Rows();
    ASSERT_EQ(rows.size(), 300);
    // Most pictures came matched; every tenth from 150 on, and the last twenty, did not.
    for (int i = 0; i < 280; ++i)
        if (i < 150 || i % 10 != 7)
            job.Doc().MatchImageToSubject(rows[size_t(i)], i % 2 ? smith : jones);
    View().Layout().Arrange = true;
    view->Layout().NoAcross = 4;
    view->Layout().NoDown = 3;
    view->ApplyLayout();
    view->Refill();
    ASSERT_EQ(view->Cells()->GetPageSize(), 12);
    auto selectedInView = [&]
    {
        const COwnerCellCtl::CELLID selected = view->Cells()->GetFirstSelectedCell();
        return selected.IsValid() &&
               view->Cells()->IsCellVisible(COwnerCellCtl::CELLREF::Index(selected.index));
    };
    // Filled, the first unmatched row is selected and shown.
    EXPECT_EQ(view->GetSelectedRowKey(), rows[157]);
    EXPECT_TRUE(selectedInView());

    view->FilterBar()->Button(2)->click();
    EXPECT_EQ(view->GetSelectedRowKey(), rows[157]);
    EXPECT_TRUE(selectedInView()) << "top " << view->Cells()->GetTopIndex();

    // A matched row selected in "all" is filtered out by "unmatched": the next unmatched row.
    view->FilterBar()->Button(0)->click();
    view->SelectRow(rows[230]);
    view->Cells()->SetTopIndex(COwnerCellCtl::CELLREF::Index(0));
    view->FilterBar()->Button(2)->click();
    EXPECT_EQ(view->GetSelectedRowKey(), rows[237]);
    EXPECT_TRUE(selectedInView()) << "top " << view->Cells()->GetTopIndex();
    view->FilterBar()->Button(0)->click();
    EXPECT_EQ(view->GetSelectedRowKey(), rows[237]);
    EXPECT_TRUE(selectedInView()) << "top " << view->Cells()->GetTopIndex();
    // Past the last matched row "matched" has only the trailing cell left.
    view->SelectRow(rows[290]);
    view->FilterBar()->Button(1)->click();
    EXPECT_TRUE(view->GetSelectedRowKey().IsEmpty());
    EXPECT_TRUE(selectedInView());
    SetMatchFilterMode(0);
}

// The sequence on a job file: under "unmatched" Slide left (by its button or its key)
// changes nothing, a typed match goes onto the selected picture, and after a save and reopen no
// earlier match has moved.
TEST_F(MatchViewTest, UnderUnmatchedSlideLeftMovesNoMatchAndATypedMatchIsKept)
{
    for (int i = 0; i < 3; ++i)
        job.AddImage();
    rows = job.Rows();
    for (int i = 0; i < 5; ++i)
        job.Doc().MatchImageToSubject(rows[size_t(i)], i % 2 ? smith : jones);
    const QString imported = DescribeRows();
    View().FilterBar()->Button(2)->click();
    ASSERT_EQ(view->GetSelectedRowKey(), rows[5]);
    view->OnCmdMsg(MatchCommandId::SlideLeft, nullptr);
    view->OnCmdMsg(MatchCommandId::SlideLeft, nullptr);
    EXPECT_EQ(DescribeRows(), imported);
    job.Doc().MatchImageToSubject(view->GetSelectedRowKey(), smith);
    ASSERT_TRUE(job.Doc().Save());
    ASSERT_TRUE(job.Doc().Close());
    ASSERT_TRUE(job.Doc().OpenFile(job.path, 0));
    ASSERT_EQ(job.Rows(), rows);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(job.Doc().GetMatchedSubject(rows[size_t(i)]), i % 2 ? smith : jones) << i;
    EXPECT_EQ(job.Doc().GetMatchedSubject(rows[5]), smith);
    EXPECT_FALSE(job.Doc().IsMatched(rows[6]));
    SetMatchFilterMode(0);
}
} // namespace
