/*
 * Checks how the images view keeps its grid of cells, and the selection in it, in step with the
 * job's images. The tests act on the document through the fixture's Add, direct calls and fired
 * events, or send barcode and command-line events through the application, then read back the grid
 * control, the cell map or the fields a request event brings back. Images and arrangement are set
 * up before MakeView where the test needs them at creation. Tests that count reloads, beeps or
 * selection changes start from zero or from a noted baseline.
 */
#include "plenwick/images/tests/ImagesViewTestSupport.h"

#include "plenwick/document/BarcodeEvents.h"
#include "plenwick/document/ImageRequestEvents.h"
#include "shared/shell/CommandLineEvents.h"

using namespace imagesviewtest;

namespace
{
using Cell = COwnerCellCtl::CELLREF;

// Turns ids into text with their order kept, so comparing two results checks the sequence as well
// as the members.
QStringList Texts(const ObjectIDList& ids)
{
    QStringList texts;
    for (const ObjectID& id : ids)
        texts << id.Text();
    return texts;
}
} // namespace

TEST_F(ImagesViewTest, CellsFollowTheImageNumbersThroughAddsDeletesAndRenumbering)
{
    const ObjectID a = Add(), b = Add(), c = Add();
    MakeView();
    EXPECT_EQ(Texts(CellIds()), Texts({a, b, c}));

    // Inserted first: the later images move up by one, and the new cell comes first.
    const ObjectID d = Add(Qt::blue, {}, 0);
    // Positions passed to Add count from 0 while image numbers count from 1, so position 0 gives
    // number 1.
    EXPECT_EQ(document->GetImageNumber(d), 1);
    EXPECT_EQ(Texts(CellIds()), Texts(document->GetImages(IndividualImageType)));
    EXPECT_EQ(CellIds().front(), d);

    document->DeleteImage(b);
    EXPECT_EQ(Texts(CellIds()), Texts(document->GetImages(IndividualImageType)));
    EXPECT_EQ(CellIds().size(), 3);

    // A reload keeps the cells that stay and drops the gone ones: the same list as the job's.
    const ObjectID e = Add(Qt::green, {}, 1);
    view->Reload();
    EXPECT_EQ(Texts(CellIds()), Texts(document->GetImages(IndividualImageType)));
    // The job held d, a, c before this add, so position 1 puts e between d and a.
    EXPECT_EQ(CellIds().at(1), e);
}

TEST_F(ImagesViewTest, EqualNumbersCompareByIdInBothDirections)
{
    const ObjectID a = Add(), b = Add();
    CountingView& v = MakeView();
    ASSERT_NE(a, b);
    EXPECT_EQ(v.CompareImages(a, a), 0);
    // Swapping the arguments must flip the sign. A result of 0 both ways would also pass here,
    // which is why the next check rules it out.
    EXPECT_EQ(v.CompareImages(a, b), -v.CompareImages(b, a));
    EXPECT_NE(v.CompareImages(a, b), 0);
}

TEST_F(ImagesViewTest, ABatchOfAddsRebuildsTheGridOnceAtItsEnd)
{
    Add();
    CountingView& v = MakeView();
    // Clears whatever creating the view counted, so the 1 expected below belongs to the batch
    // alone.
    v.reloads = 0;
    document->FireEvent(ImageMultipleBeginEvent());
    for (int i = 0; i < 10; ++i)
        Add();
    // The ten adds have not reached the grid while the batch is open; the end event brings it to 1
    // + 10 = 11.
    EXPECT_EQ(v.ListCtl().GetCellCount(), 1);
    document->FireEvent(ImageMultipleEndEvent());
    EXPECT_EQ(v.reloads, 1);
    EXPECT_EQ(v.ListCtl().GetCellCount(), 11);
}

TEST_F(ImagesViewTest, WhileHiddenReloadsAndSelectionsWaitForTheModeToBeShown)
{
    const ObjectID a = Add(), b = Add(), c = Add(), d = Add();
    CountingView& v = MakeView();
    Counter<ImageSelectionChangeEvent> changes;
    document->Connect(&changes);

    v.Activate(FALSE);
    v.reloads = 0;
    const ObjectID e = Add();
    EXPECT_EQ(v.ListCtl().GetCellCount(), 5); // an add event still inserts its cell
    document->FireEvent(ImageFilterEvent());
    // The call is counted even while hidden, and showing the view makes it once more, so the count
    // goes from 1 to 2.
    EXPECT_EQ(v.reloads, 1);
    document->FireEvent(ImageSelectEvent(1, {}, {a, c, d}, 2));
    EXPECT_EQ(v.ListCtl().GetSelCount(), 0);
    EXPECT_EQ(changes.count, 0);

    v.Activate(TRUE);
    EXPECT_EQ(v.reloads, 2); // the pending one
    EXPECT_EQ(v.ListCtl().GetSelCount(), 3);
    // Three cells become selected but listeners hear of it once, and not before the view is shown.
    EXPECT_EQ(changes.count, 1);
    for (const ObjectID& id : {a, c, d})
        EXPECT_TRUE(v.ListCtl().IsCellSelected(Cell::Key(v.m_CellMap.at(id))));

    // A single selection while hidden replaces a pending list.
    v.Activate(FALSE);
    document->FireEvent(ImageSelectEvent(1, {}, {a, b}, 2));
    document->FireEvent(ImageSelectEvent(0, e, {}, 2));
    v.Activate(TRUE);
    EXPECT_EQ(v.ListCtl().GetSelCount(), 1);
    EXPECT_TRUE(v.ListCtl().IsCellSelected(Cell::Key(v.m_CellMap.at(e))));
    // The counter is a local and the document is not, so the connection ends before the counter
    // goes out of scope.
    document->Disconnect(&changes);
}

TEST_F(ImagesViewTest, AnImageAddedDuringADragGetsItsCellWhenTheButtonIsReleased)
{
    Add();
    CountingView& v = MakeView();
    v.ListCtl().SetCapture();
    const ObjectID added = Add();
    EXPECT_EQ(v.ListCtl().GetCellCount(), 1);
    // No event is fired between the release and the next check, so the release itself has to bring
    // in the waiting cell.
    ReleaseCapture();
    EXPECT_EQ(v.ListCtl().GetCellCount(), 2);
    EXPECT_TRUE(v.m_CellMap.count(added));
}

TEST_F(ImagesViewTest, BarcodesAndTheCommandLineSelectImagesAndAFailureBeeps)
{
    ObjectIDList ids;
    // With 13 images, 12 is both the name of image 3 and a valid number, so "/12" selecting 3
    // shows that the name is tried first.
    for (int i = 1; i <= 13; ++i)
        ids << Add(Qt::red, i == 3 ? QStringLiteral("12") : QString());
    MakeView();
    struct Case
    {
        const char* text;
        int selected; // the image number selected, 0 for none (a beep)
    };
    const Case cases[] = {
        {"N5", 5},   {"n7", 7}, {"/12", 3}, // image 3 is named "12"
        {"/13", 13},                        // no image named "13": by number
        {"N99", 0},  {"X5", 0}, {"", 0},    {"Nabc", 0},
    };
    for (const Case& c : cases)
    {
        delays.clear();
        const size_t beeps = ui.CallsOf(QStringLiteral("Beep")).size();
        // Without this, a selection left by the previous case could pass for the result of this
        // one.
        for (int i = 0; i < view->ListCtl().GetCellCount(); ++i)
            view->ListCtl().SetCellSelected(Cell::Index(i), false);
        const BCImageEvent code(QString::fromLatin1(c.text));
        app.Notify(&code);
        if (c.selected)
        {
            ASSERT_EQ(view->ListCtl().GetSelCount(), 1) << c.text;
            EXPECT_EQ(
                document->GetImageNumber(view->GetCellImageId(view->ListCtl().GetFirstSelectedCell().index)),
                c.selected)
                << c.text;
            EXPECT_TRUE(delays.empty()) << c.text;
            EXPECT_EQ(ui.CallsOf(QStringLiteral("Beep")).size(), beeps) << c.text;
        }
        else
        {
            EXPECT_EQ(view->ListCtl().GetSelCount(), 0) << c.text;
            EXPECT_EQ(delays, std::vector<int>{200}) << c.text;
            EXPECT_EQ(ui.CallsOf(QStringLiteral("Beep")).size(), beeps + 1) << c.text;
        }
    }
    // The command line selects the same way, without a beep.
    delays.clear();
    const size_t beeps = ui.CallsOf(QStringLiteral("Beep")).size();
    const CmdLineParamEvent param(QStringLiteral("fin7"));
    app.Notify(&param);
    // The last barcode cases select nothing, so the cell found here comes from the command line.
    EXPECT_EQ(document->GetImageNumber(view->GetCellImageId(view->ListCtl().GetFirstSelectedCell().index)),
              7);
    const CmdLineParamEvent unknown(QStringLiteral("FIN77"));
    app.Notify(&unknown);
    EXPECT_TRUE(delays.empty());
    EXPECT_EQ(ui.CallsOf(QStringLiteral("Beep")).size(), beeps);
}

TEST_F(ImagesViewTest, SelectionRequestsAnswerInTheOrderOfSelection)
{
    ObjectIDList ids;
    for (int i = 0; i < 10; ++i)
        ids << Add();
    CountingView& v = MakeView(5, 2);
    ImageSelectionRequestEvent none;
    document->FireEvent(none);
    // An empty selection still gets an answer, which tells it apart from a request nobody handled.
    EXPECT_TRUE(none.answered);
    EXPECT_EQ(none.count, 0);

    for (int number : {5, 2, 9})
        v.ListCtl().SetCellSelected(Cell::Key(v.m_CellMap.at(ids[number - 1])), true);
    ImageSelectionRequestEvent three;
    document->FireEvent(three);
    // The count is not the length of the list: three selected images give 2, while ids carries all
    // three.
    EXPECT_EQ(three.count, 2);
    EXPECT_EQ(Texts(three.ids), Texts({ids[4], ids[1], ids[8]}));

    struct Case
    {
        int kind;
        ObjectIDList expected;
    };
    // Images 5, 2 and 9 are still selected. The first selected cell is image 2, at ids[1],
    // although image 5 was picked first.
    const Case cases[] = {
        {0, ids},
        {1, ids.mid(1)},               // from the first selected cell (image 2) to the end
        {2, {ids[1], ids[4], ids[8]}}, // the selected ones in cell order
        {3, {ids[2]}},                 // the one after the first selected one
    };
    for (const Case& c : cases)
    {
        ImageSetRequestEvent request(c.kind);
        document->FireEvent(request);
        EXPECT_TRUE(request.handled) << c.kind;
        EXPECT_EQ(Texts(request.ids), Texts(c.expected)) << c.kind;
    }
    v.ListCtl().SetCellSelected(Cell::Key(v.m_CellMap.at(ids[1])), false);
    v.ListCtl().SetCellSelected(Cell::Key(v.m_CellMap.at(ids[4])), false);
    ImageSelectionRequestEvent one;
    document->FireEvent(one);
    EXPECT_EQ(one.count, 1);
    // With images 2 and 5 deselected only image 9 is left, and a single selection is read from id
    // instead of ids.
    EXPECT_EQ(one.id, ids[8]);
    // Nothing comes after the last cell.
    v.ListCtl().SetCellSelected(Cell::Key(v.m_CellMap.at(ids[8])), false);
    v.ListCtl().SetCellSelected(Cell::Key(v.m_CellMap.at(ids[9])), true);
    ImageSetRequestEvent last(3);
    document->FireEvent(last);
    EXPECT_TRUE(last.ids.isEmpty());
}

TEST_F(ImagesViewTest, ClosingTheJobEmptiesTheGridAndOpeningFillsIt)
{
    Add();
    Add();
    CountingView& v = MakeView();
    ASSERT_TRUE(document->Save());
    // The path is read while the job is still open, because reopening needs it after Close.
    const QString path = document->GetPathName();
    ASSERT_TRUE(document->Close());
    EXPECT_EQ(v.ListCtl().GetCellCount(), 0);
    EXPECT_FALSE(v.IsLoaded());
    ASSERT_TRUE(document->OpenFile(path, 0));
    EXPECT_EQ(v.ListCtl().GetCellCount(), 2);
}

TEST_F(ImagesViewTest, TheArrangementIsReadAtCreationAndSavedWhenTheViewGoes)
{
    Add();
    CountingView& v = MakeView(3, 2);
    EXPECT_EQ(v.ListCtl().GetColumns(), 3);
    EXPECT_EQ(v.ListCtl().GetRows(), 2);
    RegistryStore& profile = RegistryStore::ForApplication(u"Plenwick");
    // Overwrites the stored value, so reading 3 afterwards proves that destroying the view wrote
    // it, not that it was left from earlier.
    profile.WriteProfileInt(u"Settings\\ImageList", u"CellNoAcross", 9);
    // The reference v must not be used after this.
    view.reset(); // the view writes its own arrangement back
    EXPECT_EQ(profile.GetProfileInt(u"Settings\\ImageList", u"CellNoAcross", 0), 3u);
}
