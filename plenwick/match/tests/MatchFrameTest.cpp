// The Match mode's tool bar: its buttons follow the update rules, and the move and slide
// buttons name their commands and, under a filter, say that all rows must be shown first.
#include "plenwick/match/MatchFrame.h"
#include "plenwick/match/MatchEvents.h"
#include "plenwick/match/MatchFilterDlg.h"
#include "plenwick/match/MatchView.h"
#include "plenwick/match/tests/MatchTestJob.h"
#include "shared/window/testing/WindowTest.h"

#include <QAction>
#include <QRadioButton>
#include <QToolBar>

namespace
{
// Drives a real frame over a job of four pictures, the first two matched, and reads the tool bar's
// actions back. The test goes from all rows shown to a filter and back to all rows, calling
// UpdateToolBar after each change and before reading enabled states and tips.
class MatchFrameTest : public WindowTest
{
};

TEST_F(MatchFrameTest, TheMoveAndSlideButtonsAreOffUnderAFilterAndTheirTipsSayWhy)
{
    // The filter mode is set outside the job and the frame, so a mode left by another test would
    // carry over; 0 shows all rows.
    SetMatchFilterMode(0);
    MatchTestJob job;
    const ObjectID smith = job.AddSubject(QStringLiteral("Smith"));
    for (int i = 0; i < 4; ++i)
        job.AddImage();
    const ObjectIDList rows = job.Rows();
    job.Doc().MatchImageToSubject(rows[0], smith);
    job.Doc().MatchImageToSubject(rows[1], smith);

    CMatchFrame frame(job.Doc(), nullptr);
    ASSERT_TRUE(frame.Create(Host(900, 600), RECT{0, 0, 900, 600}, 4));
    frame.setGeometry(0, 0, 900, 600);
    frame.Activate();
    ProcessEvents();
    // With rows 0 and 1 matched, the first unmatched row is index 2 of 4. It has rows on both
    // sides, so moves and slides are possible in both directions.
    ASSERT_EQ(frame.View()->GetSelectedRowKey(), rows[2]);
    auto button = [&frame](UINT id)
    { return frame.findChild<QAction*>(QStringLiteral("command%1").arg(id)); };
    const struct
    {
        UINT id;
        const char* tip;
    } buttons[] = {{MatchCommandId::MoveLeft, "Move left from selected (Ctrl+Shift+Left)"},
                   {MatchCommandId::MoveRight, "Move right from selected (Ctrl+Shift+Right)"},
                   {MatchCommandId::SlideLeft, "Slide left (Ctrl+Left)"},
                   {MatchCommandId::SlideRight, "Slide right (Ctrl+Right)"}};

    frame.UpdateToolBar();
    for (const auto& b : buttons)
    {
        // A fatal check, because findChild returns null for an unknown name and the lines below
        // dereference the result.
        ASSERT_NE(button(b.id), nullptr) << b.id;
        EXPECT_TRUE(button(b.id)->isEnabled()) << b.id;
        EXPECT_EQ(button(b.id)->toolTip(), QString::fromLatin1(b.tip));
    }
    // Remove matched object follows its rule too: the selected row is unmatched.
    EXPECT_FALSE(button(MatchCommandId::RemoveMatch)->isEnabled());

    frame.View()->FilterBar()->Button(2)->click();
    frame.UpdateToolBar();
    for (const auto& b : buttons)
    {
        EXPECT_FALSE(button(b.id)->isEnabled()) << b.id;
        // Only the start is compared, since the reason follows the usual tip.
        EXPECT_TRUE(button(b.id)->toolTip().startsWith(QString::fromLatin1(b.tip))) << b.id;
        EXPECT_TRUE(button(b.id)->toolTip().contains(QStringLiteral("show all rows first"))) << b.id;
        EXPECT_EQ(button(b.id)->statusTip(), button(b.id)->toolTip());
    }
    frame.View()->FilterBar()->Button(0)->click();
    frame.UpdateToolBar();
    EXPECT_TRUE(button(MatchCommandId::SlideLeft)->isEnabled());
    // Full equality here proves that the reason is gone again.
    EXPECT_EQ(button(MatchCommandId::SlideLeft)->toolTip(), QStringLiteral("Slide left (Ctrl+Left)"));
}
} // namespace
