// The match view on a real job file: the rows it shows under each filter, what it selects,
// how clicks choose the place, the requests of the find bars, the commands, and the cards drawn.
#include "plenwick/match/MatchView.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/match/MatchEvents.h"
#include "plenwick/match/MatchFilterDlg.h"
#include "plenwick/match/tests/MatchTestJob.h"
#include "shared/window/SystemInfo.h"
#include "shared/window/testing/WindowTest.h"

#include <QRadioButton>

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
} // namespace
