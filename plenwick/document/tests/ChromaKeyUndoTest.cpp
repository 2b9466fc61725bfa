// The undo history of chroma-key changes, on its own and through the document.
#include "plenwick/document/ChromaKeyUndo.h"

#include "ImageOpsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Checks that history steps are closed, replayed and dropped correctly, first on a bare
// ChromaKeyUndo and then through a document with a test back end. The bare tests record pairs of
// old and new keys, close them with NewStep and replay them into Applied, which keeps the calls
// for comparison. Keys differ just in their hue shift, so that one number identifies a key in the
// expectations.
ChromaKey Key(int hueShift)
{
    ChromaKey key;
    key.enabled = true;
    key.screenColor = 1;
    key.hueShift = int16_t(hueShift);
    return key;
}

// Applies into a map and writes the order of the calls.
struct Applied
{
    // The last shift applied to each image, which is the state a replay leaves behind.
    std::map<QString, int> shifts;
    std::vector<std::string> order;
    // The returned function holds a pointer to this object, so the object must outlive each use of
    // it.
    ChromaKeyUndo::Apply Fn()
    {
        return [this](const ObjectID& id, const ChromaKey& key)
        {
            shifts[id.Text()] = key.hueShift;
            order.push_back(id.Text().toStdString() + "=" + std::to_string(key.hueShift));
        };
    }
};
} // namespace

TEST(ChromaKeyUndo, RingOfSixteenStepsKeepsFifteenUndoable)
{
    // step: the number of closed steps; the table shows the three positions after each.
    ChromaKeyUndo undo;
    // One of the sixteen slots belongs to the open step, which leaves fifteen to undo. After 40
    // steps the current slot is 40 % 16 = 8 and the oldest kept step is in the next slot, 9.
    const struct
    {
        int steps;
        int oldest;
        int current;
        int undoable;
    } table[] = {
        {1, 0, 1, 1}, {2, 0, 2, 2}, {15, 0, 15, 15}, {16, 1, 0, 15}, {17, 2, 1, 15}, {40, 9, 8, 15},
    };
    int closed = 0;
    for (const auto& row : table)
    {
        // The count carries over from row to row, so the history keeps growing: the row for 16
        // adds a single step to the 15 already there.
        for (; closed < row.steps; ++closed)
        {
            undo.Record(ObjectID(QString::number(closed)), Key(0), Key(closed + 1));
            undo.NewStep();
        }
        EXPECT_EQ(undo.Oldest(), row.oldest) << row.steps;
        EXPECT_EQ(undo.Current(), row.current) << row.steps;
        EXPECT_EQ(undo.End(), row.current) << row.steps;
        int undoable = 0;
        // Undoing on a copy leaves the original at its newest step, which the next row builds on.
        ChromaKeyUndo copy = undo;
        Applied applied;
        while (copy.CanUndo())
        {
            copy.Undo(applied.Fn());
            ++undoable;
        }
        EXPECT_EQ(undoable, row.undoable) << row.steps;
    }
}

TEST(ChromaKeyUndo, UndoRunsEntriesBackwardsAndRedoForwards)
{
    ChromaKeyUndo undo;
    undo.Record("a", Key(1), Key(2));
    undo.Record("b", Key(3), Key(4));
    undo.Record("a", Key(2), Key(5));
    undo.NewStep();
    Applied applied;
    undo.Undo(applied.Fn());
    // Image "a" changed twice in the step, 1 to 2 and 2 to 5. Putting back the old keys from the
    // last entry to the first ends at 1, whereas forward order would leave it at 2.
    EXPECT_EQ(applied.order, (std::vector<std::string>{"a=2", "b=3", "a=1"}));
    EXPECT_EQ(applied.shifts["a"], 1);
    EXPECT_TRUE(undo.CanRedo());
    EXPECT_FALSE(undo.CanUndo());
    applied.order.clear();
    undo.Redo(applied.Fn());
    EXPECT_EQ(applied.order, (std::vector<std::string>{"a=2", "b=4", "a=5"}));
    EXPECT_FALSE(undo.CanRedo());
    EXPECT_TRUE(undo.CanUndo());
}

TEST(ChromaKeyUndo, EmptyNewStepAndNewStepOverAnUndoneStepChangeNothing)
{
    ChromaKeyUndo undo;
    undo.NewStep();
    EXPECT_EQ(undo.Current(), 0);
    EXPECT_FALSE(undo.CanUndo());

    undo.Record("a", Key(1), Key(2));
    undo.NewStep();
    undo.NewStep(); // nothing recorded since the last one
    EXPECT_EQ(undo.Current(), 1);

    Applied applied;
    undo.Undo(applied.Fn());
    // An action that recorded nothing still closes its step; the undone step stays redoable.
    undo.NewStep();
    EXPECT_TRUE(undo.CanRedo());
    EXPECT_EQ(undo.Current(), 0);
    undo.Redo(applied.Fn());
    EXPECT_EQ(applied.shifts["a"], 2);
}

TEST(ChromaKeyUndo, ReplayingIsSetOnlyWhileEntriesAreApplied)
{
    ChromaKeyUndo undo;
    undo.Record("a", Key(1), Key(2));
    undo.NewStep();
    bool seen = false;
    // The flag is read inside the callback, since it is already cleared when Undo returns.
    undo.Undo([&](const ObjectID&, const ChromaKey&) { seen = undo.IsReplaying(); });
    EXPECT_TRUE(seen);
    EXPECT_FALSE(undo.IsReplaying());
    // An apply that throws still clears the flag.
    EXPECT_THROW(undo.Redo([](const ObjectID&, const ChromaKey&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_FALSE(undo.IsReplaying());
}

using ChromaKeyUndoDocument = ImageOpsFixture;

TEST_F(ChromaKeyUndoDocument, UnchangedKeyRecordsNothingAndCallsNoBackEnd)
{
    // The key is put straight into the back end, so the call on the next line asks for what the
    // image already has.
    BackEnd().keys["1"] = Key(7);
    Document().SetImageChromaKey("1", Key(7));
    EXPECT_EQ(BackEnd().keySets, 0);
    EXPECT_TRUE(Document().GetChromaKeyUndo().CurrentStep().empty());
    Document().NewUndoStep();
    EXPECT_FALSE(Document().CanUndo());
}

TEST_F(ChromaKeyUndoDocument, UndoRestoresTheStepAndANewChangeClearsRedo)
{
    BackEnd().keys["1"] = Key(1);
    BackEnd().keys["2"] = Key(2);
    Document().SetImageChromaKey("1", Key(10));
    Document().SetImageChromaKey("2", Key(20));
    Document().NewUndoStep();
    ASSERT_TRUE(Document().CanUndo());

    // The setter calls made so far are taken as a base, so that the undo can be seen to make
    // exactly one call for each of its two entries.
    const int setsBefore = BackEnd().keySets;
    Document().Undo();
    EXPECT_EQ(BackEnd().keys["1"], Key(1));
    EXPECT_EQ(BackEnd().keys["2"], Key(2));
    EXPECT_EQ(BackEnd().keySets, setsBefore + 2);
    EXPECT_TRUE(Document().CanRedo());
    EXPECT_FALSE(Document().CanUndo());
    // Replaying recorded nothing new.
    EXPECT_EQ(Document().GetChromaKeyUndo().CurrentStep().size(), 2u);

    Document().Redo();
    EXPECT_EQ(BackEnd().keys["1"], Key(10));
    Document().Undo();

    Document().SetImageChromaKey("1", Key(30)); // a new change after an undo
    EXPECT_FALSE(Document().CanRedo());
    Document().NewUndoStep();
    Document().Undo();
    EXPECT_EQ(BackEnd().keys["1"], Key(1));
    EXPECT_EQ(BackEnd().keys["2"], Key(2)); // the dropped step's change of image 2 stays undone
}

TEST_F(ChromaKeyUndoDocument, ClosingOrOpeningAJobEmptiesTheHistory)
{
    BackEnd().keys["1"] = Key(1);
    Document().SetImageChromaKey("1", Key(2));
    Document().NewUndoStep();
    ASSERT_TRUE(Document().CanUndo());
    // The closed step belongs to the job that was open before, so opening another one must leave
    // nothing to undo and put the position back to 0.
    Document().OpenFile(QStringLiteral("/jobs/other.zqb"), 0);
    EXPECT_FALSE(Document().CanUndo());
    EXPECT_EQ(Document().GetChromaKeyUndo().Current(), 0);
}
