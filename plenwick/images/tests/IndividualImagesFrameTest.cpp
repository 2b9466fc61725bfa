/*
 * Drives the images view from outside in two ways: through its frame with bars, import panel and
 * command routing, and directly through mouse clicks on cells. Both tests take their job file from
 * the shared fixture and add pictures before the view is built. The second connects a counting
 * sink to the document, so that a click can be judged by the event it causes. The frame test makes
 * its own frame and leaves the fixture's view empty.
 */
#include "plenwick/images/IndividualImagesFrame.h"

#include "plenwick/images/tests/ImagesViewTestSupport.h"

#include <QDockWidget>

using namespace imagesviewtest;

namespace
{
// Counts the subject selections the view fires and remembers the last one.
class SubjectSelections : public EventSink
{
public:
    int OnEvent(EventSource*, const Event* event) override
    {
        if (const auto* select = dynamic_cast<const ItemSelectEvent*>(event))
        {
            ++count;
            last = select->id;
            mode = select->mode;
        }
        return 0;
    }
    int count = 0;
    ObjectID last;
    // Starts at -1 so that the later check for 3 cannot pass unless an event has set it.
    int mode = -1;
};
} // namespace

TEST_F(ImagesViewTest, TheFrameHoldsTheViewTheDockedBarsAndTheFloatingImportPanel)
{
    Add();
    CIndividualImagesFrame frame(*document);
    ASSERT_TRUE(frame.Create(Host(800, 600), RECT{0, 0, 800, 600}, 2));
    ASSERT_NE(frame.GetView(), nullptr);
    EXPECT_EQ(frame.GetMenuID(), 511u);
    EXPECT_EQ(frame.dockWidgetArea(frame.CorrectionsBar()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(frame.dockWidgetArea(frame.FindBar()), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(frame.ImportPanel()->isVisible());
    EXPECT_TRUE(frame.ImportPanel()->isFloating());
    EXPECT_EQ(frame.ImportPanel()->allowedAreas(), Qt::NoDockWidgetArea);

    // The frame is hidden until the main frame shows it: the view waits with its cells.
    EXPECT_FALSE(frame.GetView()->IsActive());
    frame.Activate();
    EXPECT_TRUE(frame.GetView()->IsActive());
    EXPECT_EQ(frame.GetView()->ListCtl().GetCellCount(), 1);

    // Command 33019 shows and hides the import options panel; 33000 is there and does nothing.
    CCmdUI update(33019);
    // Cleared first so that the check below proves the handler enabled the command. A CCmdUI
    // argument asks for the state, a null one runs the command.
    update.m_enabled = false;
    ASSERT_TRUE(frame.OnCmdMsg(33019, &update));
    EXPECT_TRUE(update.m_enabled);
    EXPECT_EQ(update.m_check, 0);
    ASSERT_TRUE(frame.OnCmdMsg(33019, nullptr));
    EXPECT_TRUE(frame.ImportPanel()->isVisible());
    EXPECT_TRUE(frame.ImportPanel()->isFloating());
    ASSERT_TRUE(frame.OnCmdMsg(33019, &update));
    EXPECT_EQ(update.m_check, 1);
    ASSERT_TRUE(frame.OnCmdMsg(33019, nullptr));
    EXPECT_FALSE(frame.ImportPanel()->isVisible());
    CCmdUI scanner(33000);
    scanner.m_enabled = false;
    ASSERT_TRUE(frame.OnCmdMsg(33000, &scanner));
    EXPECT_TRUE(scanner.m_enabled);
    EXPECT_TRUE(frame.OnCmdMsg(33000, nullptr));
    EXPECT_FALSE(frame.OnCmdMsg(12345, nullptr));

    frame.Deactivate();
    EXPECT_FALSE(frame.GetView()->IsActive());
}

TEST_F(ImagesViewTest, SelectingAMatchedImageSelectsItsSubjectInTheOtherModes)
{
    // Pictures are appended, so the matched one takes cell 0 and the unmatched one cell 1.
    const ObjectID matched = Add(), unmatched = Add();
    const ObjectID subject = document->AddSubject(ObjectID(), QStringLiteral("Smith"), DetailsValues());
    document->MatchImageNumberToSubject(document->GetImageNumber(matched), subject);
    CountingView& v = MakeView(2, 1);
    SubjectSelections selections;
    // Connected after the view is up, so events fired while it is made and activated are not
    // counted.
    document->Connect(&selections);
    const RECT a = CellRect(0), b = CellRect(1);
    // The unmatched cell goes first: the count must still be 0 here, and the 1 after the next
    // click then belongs to the matched cell alone.
    Click(&v.ListCtl(), POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    EXPECT_EQ(selections.count, 0);
    Click(&v.ListCtl(), POINT{(a.left + a.right) / 2, (a.top + a.bottom) / 2});
    EXPECT_EQ(selections.count, 1);
    EXPECT_EQ(selections.last, subject);
    EXPECT_EQ(selections.mode, 3);
    EXPECT_EQ(v.m_SnapshotValues.count(matched), 1u);
    // The sink is a local and dies before the fixture's document, so it has to be taken off here.
    document->Disconnect(&selections);
    (void)unmatched;
}
