// Selection by click, Shift, Ctrl, Tab and marquee, with the calls the owner hears.
#include "CanvasTestSupport.h"

namespace
{
class CanvasSelectionTest : public CanvasTest
{
protected:
    /// A 6 x 4 inch layout (93 pixels an inch): 1 at the top left, 2 at the right and 3 on it.
    void SetUp() override
    {
        MakeCanvas();
        Show(MakeLayout({kUnitInch, 6, 4, 0}, {Inch(1, 1, 1, 1), Inch(4, 2, 2, 2), Inch(4, 2, 1, 1)}));
    }
    void ClickAt(POINT p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        PressMouse(canvas.get(), p, Qt::LeftButton, modifiers);
        ReleaseMouse(canvas.get(), p, Qt::LeftButton, modifiers);
        AdvanceTime(1000); // the next click is no double click
    }
};
} // namespace

TEST_F(CanvasSelectionTest, ClickSelectsAndStartsAMoveAtOnce)
{
    PressMouse(canvas.get(), At(1, 1));
    EXPECT_EQ(owner.Take(), "MouseCaptured Changed BeginBatch");
    EXPECT_EQ(canvas->TrackingState(), 3);
    ReleaseMouse(canvas.get(), At(1, 1));
    EXPECT_EQ(owner.Take(), "EndBatch");
    EXPECT_EQ(Selected(), (std::vector<LONG>{1}));
    EXPECT_EQ(canvas->Tracker().handleStyle, 1);
    EXPECT_EQ(canvas->Tracker().Rects().front(), Node(1)->deviceRect);

    // A click on the selected element keeps the selection and moves.
    ClickAt(At(1.2, 1.2));
    EXPECT_EQ(owner.Take(), "MouseCaptured BeginBatch EndBatch");
    // The topmost element under the pointer is hit.
    ClickAt(At(4, 2));
    EXPECT_EQ(owner.Take(), "MouseCaptured Changed BeginBatch EndBatch");
    EXPECT_EQ(Selected(), (std::vector<LONG>{3}));
}

TEST_F(CanvasSelectionTest, ClickOnTheEmptyLayoutSelectsTheRootAndOutsideClears)
{
    ClickAt(At(2, 3.5));
    EXPECT_EQ(owner.Take(), "MouseCaptured Changed");
    EXPECT_EQ(Selected(), (std::vector<LONG>{0}));
    EXPECT_EQ(canvas->Tracker().handleStyle, 2);
    EXPECT_FALSE(canvas->CanDeleteSelection());
    EXPECT_EQ(canvas->TrackingState(), 0);

    PressMouse(canvas.get(), POINT{16, 100}); // in the grey surround
    EXPECT_EQ(owner.Take(), "MouseCaptured Changed");
    EXPECT_EQ(canvas->TrackingState(), 2);
    ReleaseMouse(canvas.get(), POINT{16, 100});
    EXPECT_TRUE(canvas->GetSelection().IsEmpty());
    EXPECT_EQ(owner.Take(), "");
}

TEST_F(CanvasSelectionTest, ShiftClickAddsAndRemovesUnderTheRootRule)
{
    ClickAt(At(1, 1));
    owner.calls.clear();
    ClickAt(At(4.8, 2.8), Qt::ShiftModifier); // element 2, outside 1's bounds
    EXPECT_EQ(owner.Take(), "MouseCaptured Changed BeginBatch EndBatch");
    EXPECT_EQ(Selected(), (std::vector<LONG>{1, 2}));
    EXPECT_EQ(canvas->GetSelectionFrames().Frames().size(), 2u);

    // Shift-click on the empty layout while elements are selected changes nothing.
    ClickAt(At(0.3, 3.7), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<LONG>{1, 2}));
    EXPECT_EQ(owner.Take(), "MouseCaptured");

    // Shift-click on a selected element takes it out again; the last one leaves all empty.
    ClickAt(At(4.8, 2.8), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<LONG>{1}));
    ClickAt(At(1, 1), Qt::ShiftModifier);
    EXPECT_EQ(owner.Take(), "MouseCaptured Changed MouseCaptured Changed");
    EXPECT_TRUE(canvas->GetSelection().IsEmpty());
    EXPECT_TRUE(canvas->GetSelectionFrames().Frames().empty());
    EXPECT_TRUE(canvas->Tracker().Rects().empty());

    // With the root selected an element cannot join.
    ClickAt(At(2, 3.5));
    owner.calls.clear();
    ClickAt(At(1, 1), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<LONG>{0}));
    EXPECT_EQ(owner.Take(), "MouseCaptured");
}

TEST_F(CanvasSelectionTest, CtrlClickCyclesDownThroughTheStackedNodes)
{
    // Three elements stacked over one point of the layout.
    Show(MakeLayout({kUnitInch, 6, 4, 0}, {Inch(3, 2, 3, 3), Inch(3, 2, 2, 2), Inch(3, 2, 1, 1)}));
    std::vector<LONG> visited;
    for (int i = 0; i < 5; ++i)
    {
        ClickAt(At(3, 2), Qt::ControlModifier);
        visited.push_back(Selected().at(0));
        EXPECT_EQ(Selected().size(), 1u);
    }
    EXPECT_EQ(visited, (std::vector<LONG>{2, 1, 0, 3, 2}));

    // Ctrl+Shift on the empty layout with the root selected keeps the one root and tells.
    ClickAt(At(0.5, 3.8));
    owner.calls.clear();
    ClickAt(At(0.5, 3.8), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(owner.Take(), "MouseCaptured Changed");
    EXPECT_EQ(Selected(), (std::vector<LONG>{0}));
}

TEST_F(CanvasSelectionTest, TabWalksDownFromTheTopAndWraps)
{
    const auto tab = [this](Qt::KeyboardModifiers modifiers)
    {
        SendKey(canvas.get(), (modifiers & Qt::ShiftModifier) ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
        return Selected();
    };
    EXPECT_EQ(tab(Qt::NoModifier), (std::vector<LONG>{0}));
    EXPECT_EQ(tab(Qt::NoModifier), (std::vector<LONG>{3}));
    EXPECT_EQ(tab(Qt::NoModifier), (std::vector<LONG>{2}));
    EXPECT_EQ(tab(Qt::ShiftModifier), (std::vector<LONG>{3}));
    EXPECT_EQ(tab(Qt::ShiftModifier), (std::vector<LONG>{0})); // from the topmost to the root
    EXPECT_EQ(owner.Take(), "Changed Changed Changed Changed Changed");
    EXPECT_EQ(tab(Qt::ControlModifier), (std::vector<LONG>{0})); // Ctrl+Tab on the root: nothing
    EXPECT_EQ(owner.Take(), "");
    // Ctrl+Tab extends the selection downward and skips the root.
    tab(Qt::NoModifier);
    EXPECT_EQ(tab(Qt::ControlModifier), (std::vector<LONG>{3, 2}));
    EXPECT_EQ(tab(Qt::ControlModifier), (std::vector<LONG>{3, 2, 1}));
    EXPECT_EQ(tab(Qt::ControlModifier), (std::vector<LONG>{3, 2, 1})); // wraps to 3, already in
}

TEST_F(CanvasSelectionTest, MarqueeSelectsTheElementsWhoseCentreLiesInside)
{
    // Element 1 (centre (1, 1)) and 3's centre (4, 2) inside, 2's too; start on the empty layout.
    for (bool leftward : {false, true})
    {
        SCOPED_TRACE(leftward ? "right to left" : "left to right");
        const POINT a = At(0.2, 3.8), b = At(4.2, 0.2);
        Drag(canvas.get(), leftward ? b : a, leftward ? a : b);
        EXPECT_EQ(Selected(), (std::vector<LONG>{1, 2, 3}));
        EXPECT_EQ(canvas->Tracker().handleStyle, 1);
        EXPECT_EQ(canvas->TrackingState(), 0);
        ClickAt(POINT{16, 100});
    }
    owner.calls.clear();
    // Only 1's centre inside: the frame of 2 reaches in, its centre does not.
    Drag(canvas.get(), At(0.2, 3.8), At(3.5, 0.2));
    EXPECT_EQ(owner.Take(), "MouseCaptured Changed Changed");
    EXPECT_EQ(Selected(), (std::vector<LONG>{1}));
}

TEST_F(CanvasSelectionTest, OwnerSetsAndSelectsAndResolvesAfterAnOutsideChange)
{
    canvas->SelectImage(Node(2)->GetImage());
    EXPECT_EQ(owner.Take(), "Changed");
    const ParseItemList kept = canvas->GetSelection();
    ClickAt(At(1, 1));
    owner.calls.clear();
    canvas->SetSelection(&kept);
    EXPECT_EQ(owner.Take(), "Changed");
    EXPECT_EQ(Selected(), (std::vector<LONG>{2}));
    EXPECT_TRUE(canvas->CanDeleteSelection());

    // An element inserted below: the selected node is found again at its new index.
    const jvxImage::TJvxFrame frame = Inch(5, 3, 1, 1);
    ASSERT_EQ(layout->Insert(0, MakePicture(Qt::black).Get(), &frame), S_OK);
    EXPECT_EQ(owner.Take(), "Modified Changed");
    EXPECT_EQ(Selected(), (std::vector<LONG>{3}));
    EXPECT_EQ(canvas->GetSelection()[0]->GetImage(), kept[0]->GetImage());
}
