/*
 * Exercises the undo history on real layouts. Reset stores the starting state, Record adds the
 * state after a change, and Undo and Redo write a stored state back into the layout they are
 * given. The history keeps at most 32 states, which makes 31 steps, and a state carries its own
 * selection beside the elements and the size. Record has to follow the change it is to store, and
 * needs an earlier Reset.
 */
#include "shared/design/editor/DesignUndo.h"

#include "EditorTestSupport.h"

#include "platform/engine/ImageElement.h"

#include <gtest/gtest.h>

namespace
{
// One change: a new element whose flags count the changes.
void Change(jvxImage::IComposite* layout, CDesignUndo& undo, LONG n)
{
    auto element = MakeCom<jvxImage::ImageElement>();
    element->SetFlags(n);
    jvxImage::TJvxFrame frame{4, double(n), 1, 2, 2, 0};
    // Position -1 appends, so the order of the flags later tells the order of the changes.
    layout->Insert(-1, static_cast<jvxImage::IImage*>(element.Get()), &frame);
    undo.Record(layout);
}

LONG Count(jvxImage::IComposite* layout)
{
    LONG count = 0;
    layout->GetCount(&count);
    return count;
}
} // namespace

TEST(DesignUndoTest, ThirtyOneChangesAllUndoBackToTheShownState)
{
    ComPtr<jvxImage::IComposite> layout = MakeLayout(4, 100, 100, {});
    CDesignUndo undo;
    undo.Reset(layout.Get());
    EXPECT_FALSE(undo.CanUndo());
    for (LONG n = 1; n <= 31; ++n)
        Change(layout.Get(), undo, n);
    int undone = 0;
    while (undo.Undo(layout.Get()))
        ++undone;
    EXPECT_EQ(undone, 31);
    EXPECT_EQ(Count(layout.Get()), 0);
    // And all the way forward again.
    int redone = 0;
    while (undo.Redo(layout.Get()))
        ++redone;
    EXPECT_EQ(redone, 31);
    EXPECT_EQ(Count(layout.Get()), 31);
}

TEST(DesignUndoTest, FortyChangesKeepOnlyTheLatestThirtyOneSteps)
{
    ComPtr<jvxImage::IComposite> layout = MakeLayout(4, 100, 100, {});
    CDesignUndo undo;
    undo.Reset(layout.Get());
    for (LONG n = 1; n <= 40; ++n)
        Change(layout.Get(), undo, n);
    int undone = 0;
    while (undo.Undo(layout.Get()))
        ++undone;
    // 40 changes and the starting state make 41 states. The 32 kept are those after changes 9 to
    // 40, so 31 undos end at nine elements.
    EXPECT_EQ(undone, 31);
    EXPECT_EQ(Count(layout.Get()), 9); // the state after change 9; the earlier ones are gone
    EXPECT_EQ(undo.Current(), undo.Oldest());
}

TEST(DesignUndoTest, AChangeAfterUndoDropsTheStepsThatCouldBeRedone)
{
    ComPtr<jvxImage::IComposite> layout = MakeLayout(4, 100, 100, {});
    CDesignUndo undo;
    undo.Reset(layout.Get());
    for (LONG n = 1; n <= 3; ++n)
        Change(layout.Get(), undo, n);
    ASSERT_TRUE(undo.Undo(layout.Get()));
    ASSERT_TRUE(undo.Undo(layout.Get()));
    EXPECT_TRUE(undo.CanRedo());
    // The two undos left only element 1, so this change is recorded right after that state, in
    // place of the states that added 2 and 3.
    Change(layout.Get(), undo, 7);
    EXPECT_FALSE(undo.CanRedo());
    EXPECT_EQ(FlagsOf(layout.Get()), (std::vector<LONG>{1, 7}));
    ASSERT_TRUE(undo.Undo(layout.Get()));
    EXPECT_EQ(FlagsOf(layout.Get()), (std::vector<LONG>{1}));
}

TEST(DesignUndoTest, RestoredElementsAreCopiesSoLaterEditsLeaveTheHistoryAlone)
{
    ComPtr<jvxImage::IComposite> layout = MakeLayout(4, 100, 100, {{4, 10, 10, 5, 5, 0}});
    CDesignUndo undo;
    undo.Reset(layout.Get());
    Change(layout.Get(), undo, 1);
    ASSERT_TRUE(undo.Undo(layout.Get()));
    // An edit in place of the restored element (as Paste Effects does) ...
    SetFlagsAt(layout.Get(), 0, 999);
    // Going forward and back makes the layout load the stored state again. An element shared with
    // the history would now show 999 in place of 100.
    ASSERT_TRUE(undo.Redo(layout.Get()));
    ASSERT_TRUE(undo.Undo(layout.Get()));
    // ... did not reach the stored step.
    EXPECT_EQ(FlagsOf(layout.Get()), (std::vector<LONG>{100}));
    EXPECT_EQ(FrameAt(layout.Get(), 0).x, 10);
}

TEST(DesignUndoTest, EachStepKeepsItsSelectionAndTheSize)
{
    ComPtr<jvxImage::IComposite> layout =
        MakeLayout(4, 100, 50, {{4, 10, 10, 5, 5, 0}, {4, 20, 10, 5, 5, 0}});
    CDesignUndo undo;
    undo.Reset(layout.Get());
    EXPECT_TRUE(undo.CurrentSelection().empty());
    // A selection is attached to the current state, so this one has to be stored before the Record
    // below. The next one goes to the state which that Record adds.
    undo.StoreSelection({1});
    LayoutSize bigger{4, 200, 80, 0};
    layout->SetSize(&bigger);
    undo.Record(layout.Get());
    undo.StoreSelection({0, 1});
    ASSERT_TRUE(undo.Undo(layout.Get()));
    EXPECT_EQ(undo.CurrentSelection(), (std::vector<LONG>{1}));
    LayoutSize size;
    layout->GetSize(&size);
    EXPECT_EQ(size.width, 100);
    EXPECT_EQ(size.height, 50);
    ASSERT_TRUE(undo.Redo(layout.Get()));
    EXPECT_EQ(undo.CurrentSelection(), (std::vector<LONG>{0, 1}));
}

TEST(DesignUndoTest, RecordBeforeAnyResetDoesNothing)
{
    ComPtr<jvxImage::IComposite> layout = MakeLayout(4, 100, 100, {});
    CDesignUndo undo;
    undo.Record(layout.Get());
    EXPECT_FALSE(undo.HasSteps());
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_FALSE(undo.Undo(layout.Get()));
}
