// Moving, resizing, nudging, inserting and deleting, with one batch per drag and the frames the
// owner sees and may replace.
#include "CanvasTestSupport.h"

#include "platform/com/ComError.h"

#include <QCursor>

using jvxImage::TJvxFrame;

namespace
{
class CanvasEditTest : public CanvasTest
{
protected:
    /// A 6 x 4 inch layout at 93 pixels an inch; the automatic grid snaps to quarter inches.
    void SetUp() override
    {
        MakeCanvas();
        Show(MakeLayout({kUnitInch, 6, 4, 0}, {Inch(1, 1, 1, 1), Inch(3, 1, 1, 1)}));
    }
    // The index counts the layout's elements, while Select and Selected use view indexes, where 0
    // is the root. FrameOf(0) therefore belongs to view item 1.
    TJvxFrame FrameOf(LONG index) const
    {
        TJvxFrame frame;
        ComCheck(layout->GetItemFrame(index, &frame));
        return frame;
    }
    void Select(std::initializer_list<LONG> indexes)
    {
        ParseItemList list;
        for (LONG i : indexes)
            list.Add(canvas->View()->Item(i));
        canvas->SetSelection(&list);
        // Drops the Changed call that SetSelection makes, so a test sees only the calls of its own
        // actions.
        owner.calls.clear();
    }
    // Puts a space before each copy, so the result can be appended straight to a preceding word.
    static std::string Repeat(const std::string& text, int count)
    {
        std::string joined;
        for (int i = 0; i < count; ++i)
            joined += " " + text;
        return joined;
    }
};

// x and y are the centre of the frame, not its corner. Units are not compared, so a test that
// depends on them checks them separately.
void ExpectFrame(const TJvxFrame& f, double x, double y, double w, double h)
{
    EXPECT_NEAR(f.x, x, 1e-9);
    EXPECT_NEAR(f.y, y, 1e-9);
    EXPECT_NEAR(f.width, w, 1e-9);
    EXPECT_NEAR(f.height, h, 1e-9);
}
} // namespace

TEST_F(CanvasEditTest, DragMovesBySnappedStepsInOneBatch)
{
    // One inch across in four moves is a quarter inch each, one grid step, so each move changes
    // the frame and is reported. The press selects the element first, which gives the Changed
    // before BeginBatch.
    Drag(canvas.get(), At(1, 1), At(2, 1.5), 4);
    EXPECT_EQ(owner.Take(),
              "MouseCaptured Changed BeginBatch" + Repeat("AdjustFrame Modified Changed", 4) + " EndBatch");
    ExpectFrame(FrameOf(0), 2, 1.5, 1, 1);
    // Kind 9 stands for a move; a resize reports the number of its handle.
    EXPECT_EQ(owner.kinds.back(), 9);
    // The tracker follows the element.
    EXPECT_EQ(canvas->Tracker().Rects().front(), Node(1)->deviceRect);
    EXPECT_EQ(canvas->TrackingState(), 0);

    // A press and release without moving opens and closes a batch with nothing between.
    AdvanceTime(1000);
    // The element is already selected, so this press brings no Changed.
    Click(canvas.get(), At(2, 1.5));
    EXPECT_EQ(owner.Take(), "MouseCaptured BeginBatch EndBatch");
}

TEST_F(CanvasEditTest, MovingTwoElementsKeepsTheirDistanceAndTheOwnerMayReplaceAFrame)
{
    Select({1, 2});
    owner.adjust = [](TJvxFrame& f)
    {
        if (f.x > 3.5)
            f.y = 3; // the owner puts the right-hand element lower
    };
    // The press lands in the gap between the squares. It moves both because a plain press within
    // the selection's bounds keeps the selection. The right-hand square ends at 3.5, which does
    // not yet trigger the owner's change.
    Drag(canvas.get(), At(2, 1), At(2.5, 1), 2);
    ExpectFrame(FrameOf(0), 1.5, 1, 1, 1);
    ExpectFrame(FrameOf(1), 3.5, 1, 1, 1);
    owner.adjusted.clear();
    // Another half inch takes the right-hand square to 4, past 3.5, so the owner's y of 3 is what
    // gets stored.
    Drag(canvas.get(), At(2.5, 1), At(3, 1), 1);
    ExpectFrame(FrameOf(0), 2, 1, 1, 1);
    ExpectFrame(FrameOf(1), 4, 3, 1, 1);
    // The owner saw the control's frame, in the element's units.
    ASSERT_EQ(owner.adjusted.size(), 2u);
    EXPECT_EQ(owner.adjusted[1].units, kUnitInch);
    // The recorded frame still has y at 1, because it is noted before the owner's replacement.
    EXPECT_NEAR(owner.adjusted[1].y, 1, 1e-9);
}

TEST_F(CanvasEditTest, ResizeScalesProportionallyAndWithShiftGrowsEachAlike)
{
    for (bool shift : {false, true})
    {
        SCOPED_TRACE(shift ? "shift" : "proportional");
        Show(MakeLayout({kUnitInch, 6, 4, 0}, {Inch(1, 1, 1, 1), Inch(3, 1, 1, 1)}));
        Select({1, 2});
        const RECT bounds = canvas->Tracker().Bounds();
        const POINT handle{bounds.right - 1, bounds.bottom - 1}; // on handle 5
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        PressMouse(canvas.get(), handle, Qt::LeftButton, modifiers);
        EXPECT_EQ(canvas->TrackingState(), 4);
        MoveMouse(canvas.get(), At(5, 2.5), Qt::LeftButton, modifiers);
        ReleaseMouse(canvas.get(), At(5, 2.5), Qt::LeftButton, modifiers);
        AdvanceTime(1000);
        // One AdjustFrame for each element, then a single Modified and Changed for the step. No
        // Changed follows MouseCaptured, since a press on a handle keeps the selection.
        EXPECT_EQ(owner.Take(), "MouseCaptured BeginBatch AdjustFrame AdjustFrame Modified Changed EndBatch");
        EXPECT_EQ(owner.kinds.back(), 5);
        if (!shift)
        {
            // The union 0.5..3.5 x 0.5..1.5 became 0.5..5 x 0.5..2.5.
            ExpectFrame(FrameOf(0), 1.25, 1.5, 1.5, 2);
            // Width grows from 3 to 4.5, a factor of 1.5, and height from 1 to 2. The right-hand
            // centre was 2.5 from the left edge, so it moves to 0.5 + 3.75 = 4.25.
            ExpectFrame(FrameOf(1), 4.25, 1.5, 1.5, 2);
        }
        else
        {
            // With Shift each element gains the full 1.5 in width and 1 in height and keeps its
            // own left and top edges: 0.5 + 2.5 / 2 = 1.75 and 2.5 + 2.5 / 2 = 3.75.
            ExpectFrame(FrameOf(0), 1.75, 1.5, 2.5, 2);
            ExpectFrame(FrameOf(1), 3.75, 1.5, 2.5, 2);
        }
    }
}

TEST_F(CanvasEditTest, ResizePastTheOppositeEdgeChangesNothingUntilThePointerReturns)
{
    Select({1});
    const RECT bounds = canvas->Tracker().Bounds();
    PressMouse(canvas.get(), POINT{bounds.right - 1, bounds.bottom - 1});
    // The pointer is now beyond the top-left corner at 0.5, so no frame is offered to the owner
    // and the element keeps its size.
    MoveMouse(canvas.get(), At(0.25, 0.25), Qt::LeftButton);
    EXPECT_EQ(owner.Take(), "MouseCaptured BeginBatch");
    ExpectFrame(FrameOf(0), 1, 1, 1, 1);
    MoveMouse(canvas.get(), At(2, 2), Qt::LeftButton);
    ReleaseMouse(canvas.get(), At(2, 2));
    // The box runs from the kept corner at 0.5 to 2, so it is 1.5 wide with its centre at 1.25.
    // The rejected move left no trace.
    ExpectFrame(FrameOf(0), 1.25, 1.25, 1.5, 1.5);
}

TEST_F(CanvasEditTest, KeysNudgeAndResizeByTheNudgeSteps)
{
    Select({1});
    SendKey(canvas.get(), Qt::Key_Right);
    EXPECT_EQ(owner.Take(), "AdjustFrame Modified Changed");
    // The plain arrow moves by 0.1 inch here, and with Ctrl by a whole inch.
    ExpectFrame(FrameOf(0), 1.1, 1, 1, 1);
    SendKey(canvas.get(), Qt::Key_Down, Qt::ControlModifier);
    ExpectFrame(FrameOf(0), 1.1, 2, 1, 1);
    // Shift+Left: narrower by one step, the left edge kept.
    SendKey(canvas.get(), Qt::Key_Left, Qt::ShiftModifier);
    // The left edge was 1.1 - 0.5 = 0.6 and still is: 1.05 - 0.45.
    ExpectFrame(FrameOf(0), 1.05, 2, 0.9, 1);
    EXPECT_EQ(owner.kinds.back(), 9);

    // Absolute steps in millimetres on an inch layout.
    settings.nudgeAbsoluteUnits = 1;
    // 25.4 mm is one inch, so the centre goes from 1.05 to 0.05.
    settings.nudgeAbsoluteX = 25.4;
    SendKey(canvas.get(), Qt::Key_Left);
    ExpectFrame(FrameOf(0), 0.05, 2, 0.9, 1);

    // A relative layout has no nudge steps.
    Show(MakeLayout({kUnitRelative, 1, 1, 0}, {TJvxFrame{kUnitRelative, 0.1, 0.1, 0.2, 0.2, 0}}));
    Select({1});
    SendKey(canvas.get(), Qt::Key_Right);
    EXPECT_EQ(owner.Take(), "");
}

TEST_F(CanvasEditTest, InsertRectangleSnapsAndTheOwnerInsertsAndSelects)
{
    canvas->SetInsertMode(1);
    canvas->ClearInsertRect();
    canvas->ShowInsertRect(true);
    owner.onEndInsert = [this]
    {
        const TJvxFrame frame = canvas->GetInsertFrame();
        const auto element = MakePicture(Qt::darkGreen);
        ComCheck(layout->Insert(-1, element.Get(), &frame));
        // SelectImage searches the current view and does nothing on a miss, so the view must
        // already contain the new element at this point.
        canvas->SelectImage(element.Get());
        canvas->SetInsertMode(0);
        canvas->ShowInsertRect(false);
    };
    Drag(canvas.get(), At(1.1, 1.9), At(2.6, 3.1), 2);
    EXPECT_EQ(owner.Take(),
              "MouseCaptured BeginInsertRect TrackInsertRect TrackInsertRect EndInsertRect Modified Changed");
    // The corners snap to quarter inches: 1.1 to 1, 1.9 to 2, 2.6 to 2.5 and 3.1 to 3. That gives
    // a 1.5 x 1 frame centred on 1.75, 2.5. Inserting at -1 appends it, so it is layout element 2
    // and view item 3.
    ExpectFrame(FrameOf(2), 1.75, 2.5, 1.5, 1);
    EXPECT_EQ(Selected(), (std::vector<LONG>{3}));
    EXPECT_EQ(canvas->GetInsertMode(), 0);
}

TEST_F(CanvasEditTest, DeleteRemovesTheSelectedElementsButNeverTheRoot)
{
    Select({1, 2});
    EXPECT_TRUE(canvas->CanDeleteSelection());
    canvas->DeleteSelection();
    // Deleting reports Modified but no Changed, although the selection is empty afterwards.
    EXPECT_EQ(owner.Take(), "Modified");
    // Starts at -1 so that a failed GetCount cannot pass for an empty layout.
    LONG count = -1;
    layout->GetCount(&count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(canvas->GetSelection().IsEmpty());

    Show(MakeLayout({kUnitInch, 6, 4, 0}, {Inch(1, 1, 1, 1)}));
    Select({0});
    // CanDeleteSelection is false while the root is selected, so both the element and the
    // selection remain.
    canvas->DeleteSelection();
    layout->GetCount(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Selected(), (std::vector<LONG>{0}));
}

TEST_F(CanvasEditTest, TrackerFramesStayInLayoutUnitsAfterARelayout)
{
    // An element placed in millimetres on an inch layout.
    Show(MakeLayout({kUnitInch, 6, 4, 0}, {TJvxFrame{kUnitMillimetre, 25.4, 25.4, 25.4, 25.4, 0}}));
    Select({1});
    // Forces the tracker frames to be rebuilt; without conversion the union would come back as
    // 25.4 mm instead of 1 inch.
    canvas->RefreshLayout();
    EXPECT_EQ(canvas->GetSelectionFrames().Union().units, kUnitInch);
    EXPECT_NEAR(canvas->GetSelectionFrames().Union().width, 1, 1e-12);
    // A resize then works in inches and writes the element back in millimetres.
    const RECT bounds = canvas->Tracker().Bounds();
    Drag(canvas.get(), POINT{bounds.right - 1, bounds.bottom - 1}, At(2, 2), 1);
    const TJvxFrame f = FrameOf(0);
    EXPECT_EQ(f.units, kUnitMillimetre);
    // The left edge stays at 0.5 inch and the right goes to 2, giving 1.5 inches or 38.1 mm, with
    // the centre at 1.25 inches or 31.75 mm.
    EXPECT_NEAR(f.width, 38.1, 1e-9);
    EXPECT_NEAR(f.x, 31.75, 1e-9);
}

TEST_F(CanvasEditTest, DoubleClickIsTheOwnersOnly)
{
    DoubleClick(canvas.get(), At(1, 1));
    const std::string calls = owner.Take();
    // Only the end of the sequence matters: the batch opened by the press must be closed before
    // the owner hears of the double click.
    EXPECT_NE(calls.find("EndBatch DblClick"), std::string::npos) << calls;
    EXPECT_EQ(canvas->TrackingState(), 0);
}

TEST_F(CanvasEditTest, CursorFollowsTheHandleUnderThePointer)
{
    Select({1});
    const CDragFrame& tracker = canvas->Tracker();
    const auto centreOf = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    const auto shapeAt = [this](POINT p)
    {
        // Moves the real cursor as well as sending the event, so both agree on the position.
        QCursor::setPos(canvas->mapToGlobal(QPoint(p.x, p.y)));
        MoveMouse(canvas.get(), p);
        return canvas->cursor().shape();
    };
    const auto shapeOf = [](int id) { return LoadCursor(nullptr, id)->shape; };
    struct Case
    {
        POINT point;
        int cursor;
    };
    // Covers both diagonals, the vertical and horizontal handles, the move zone 9 and a point away
    // from the selected element.
    for (const Case& c :
         {Case{centreOf(tracker.Handle(1)), IDC_SIZENWSE}, Case{centreOf(tracker.Handle(6)), IDC_SIZENS},
          Case{centreOf(tracker.Handle(3)), IDC_SIZENESW}, Case{centreOf(tracker.Handle(8)), IDC_SIZEWE},
          Case{centreOf(tracker.Handle(9)), IDC_SIZEALL}, Case{At(3, 3), IDC_ARROW}})
        EXPECT_EQ(shapeAt(c.point), shapeOf(c.cursor)) << c.point.x << "," << c.point.y;
    // While moving the cursor is the size-all one wherever the pointer goes.
    PressMouse(canvas.get(), centreOf(tracker.Handle(9)));
    EXPECT_EQ(shapeAt(At(3, 3)), shapeOf(IDC_SIZEALL));
    ReleaseMouse(canvas.get(), At(3, 3));
    // In insert mode the insert cursor; with the root selected the plain arrow, also on handles.
    canvas->SetInsertMode(1);
    EXPECT_EQ(shapeAt(At(3, 3)), shapeOf(IDC_CROSS));
    canvas->SetInsertMode(0);
    Select({0});
    EXPECT_EQ(shapeAt(centreOf(canvas->Tracker().Handle(1))), shapeOf(IDC_ARROW));
}
