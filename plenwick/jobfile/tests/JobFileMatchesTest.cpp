// Tests of the match slots of the job-file back end: each case starts from a small table,
// runs one operation and checks the rows and the events, in order.
#include "plenwick/jobfile/tests/JobFileMatchesTestSupport.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/MyException.h"

#include <functional>

namespace
{
// Keys of the starting rows by position. A key stays with its row when rows are added or removed
// around it, so "r1" in an expected list still means the row that began second, even if it now
// stands third.
const ObjectID r0 = MatchesFixture::Key(0);
const ObjectID r1 = MatchesFixture::Key(1);
const ObjectID r2 = MatchesFixture::Key(2);
const ObjectID r3 = MatchesFixture::Key(3);

// One table case. The cases are brace-initialised by position, so the member order is part of the
// table's format; slideSetting comes last and has a default so that most cases can leave it out.
struct MatchCase
{
    // Becomes the last part of the test name, so it must be unique in the table and hold only
    // letters, digits and underscores, or googletest rejects it.
    const char* name;
    // Each string is image number, target, flags. "1 S:a L P" is image 1 matched to subject a,
    // locked and primary; 0 stands for no image and "-" for no target. Y, F and M mark family,
    // folder and miscellaneous text.
    QStringList rows;
    std::function<void(MatchesDocument&)> action;
    // Same format with the row's name in front; new1 is the row that the action added.
    QStringList expectedRows;
    // The exact event sequence. Shifts that carry content from row to row stand between "Moving"
    // and "Moved", and the "Changed" entries show the direction of the walk: r0, r1, r2 for a push
    // down, r1, r0 for a pull up.
    QStringList expectedEvents;
    bool slideSetting = false;
};

// What an image insertion at `number` tells the table when `count` images exist: the rows
// behind it are renumbered from the highest down, then the new number is added.
void InsertImageAt(MatchesDocument& doc, int number, int count)
{
    // Going down keeps the numbers unique at each step. With number 1 and count 2 the calls are 2
    // to 3, then 1 to 2. Going up would first make two rows with number 2, and the next call could
    // not tell them apart. When number is count + 1 the loop does nothing.
    for (int old = count; old >= number; --old)
        doc.RenumberImageRow(old + 1, old);
    // Has to come last: adding a number that still has a row only reports it and makes no room.
    doc.AddImageRow(number);
}

const std::vector<MatchCase>& Cases()
{
    // A locked row stops a shift, and what would have entered it goes into a new row in front of
    // it. With "1 S:a", "2 S:b L", "3 -" and the slide setting on, giving c to r0 displaces a; r1
    // is locked, so new1 takes a with number 0. Moves and slides carry targets while image numbers
    // stay. Inserting an image does the reverse: numbers travel down to the first row without an
    // image and targets stay. Renumbering itself is not held back by a lock.
    static const std::vector<MatchCase> cases = {
        {"NumberWithoutRowFillsFirstOfTrailingBlankRows",
         {"1 S:a", "0 -", "0 -"},
         [](MatchesDocument& d) { d.MatchImageNumberToSubject(2, ObjectID("b")); },
         {"r0 1 S:a", "r1 2 S:b", "r2 0 -"},
         {"Changed r1"}},
        {"NumberWithoutRowGoesBeforeNextImage",
         {"1 S:a", "3 S:c"},
         [](MatchesDocument& d) { d.MatchImageNumberToSubject(2, ObjectID("b")); },
         {"r0 1 S:a", "new1 2 S:b", "r1 3 S:c"},
         {"Added new1 before r1"}},
        {"MatchingByNumberUnlocksTheRow",
         {"1 S:a L"},
         [](MatchesDocument& d) { d.MatchImageNumberToSubject(1, ObjectID("b")); },
         {"r0 1 S:b"},
         {"Changed r0"}},
        {"MatchingByRowKeepsTheLock",
         {"1 S:a L"},
         [](MatchesDocument& d) { d.MatchImageToSubject(r0, ObjectID("b")); },
         {"r0 1 S:b L"},
         {"Changed r0", "MatchedWith r0"}},
        {"SlideSettingPushesTargetsDownToFirstRowWithoutTarget",
         {"1 S:a", "2 S:b", "3 -", "4 S:d"},
         [](MatchesDocument& d) { d.MatchImageToSubject(r0, ObjectID("c")); },
         {"r0 1 S:c", "r1 2 S:a", "r2 3 S:b", "r3 4 S:d"},
         {"Moving", "Changed r0", "Changed r1", "Changed r2", "Moved"},
         true},
        {"SlideSettingPushStoppedByLockedRow",
         {"1 S:a", "2 S:b L", "3 -"},
         [](MatchesDocument& d) { d.MatchImageToSubject(r0, ObjectID("c")); },
         {"r0 1 S:c", "new1 0 S:a", "r1 2 S:b L", "r2 3 -"},
         {"Moving", "Changed r0", "Added new1 before r1", "Moved"},
         true},
        {"SlideSettingDoesNotPushIntoRowWithoutTarget",
         {"1 -"},
         [](MatchesDocument& d) { d.MatchImageToSubject(r0, ObjectID("c")); },
         {"r0 1 S:c"},
         {"Changed r0", "MatchedWith r0"},
         true},
        {"AddingNumberThatHasRowOnlyReportsIt",
         {"1 S:a"},
         [](MatchesDocument& d) { d.AddImageRow(1); },
         {"r0 1 S:a"},
         {"Changed r0", "ImageAdded 1"}},
        {"AddingImageReusesRowsWithoutImageBeforeNextImage",
         {"1 S:a", "0 S:b", "0 -", "3 S:c"},
         [](MatchesDocument& d) { d.AddImageRow(2); },
         {"r0 1 S:a", "r1 2 S:b", "r2 0 -", "r3 3 S:c"},
         {"Changed r1", "ImageAdded 2"}},
        {"AddingImageAtTheEndAppendsRow",
         {"1 S:a"},
         [](MatchesDocument& d) { d.AddImageRow(2); },
         {"r0 1 S:a", "new1 2 -"},
         {"Added new1 before end", "ImageAdded 2"}},
        {"InsertingImageShiftsImagesDownToRowWithoutImage",
         {"1 S:a", "2 S:b", "0 S:c", "0 -"},
         [](MatchesDocument& d) { InsertImageAt(d, 1, 2); },
         {"r0 1 S:a", "r1 2 S:b", "r2 3 S:c", "r3 0 -"},
         {"Changed r1", "Changed r0", "Moving", "Changed r0", "Changed r1", "Changed r2", "Moved",
          "ImageAdded 1"}},
        {"ImageShiftStoppedByLockedRow",
         {"1 S:a", "2 S:b L"},
         [](MatchesDocument& d) { InsertImageAt(d, 1, 2); },
         {"r0 1 S:a", "new1 2 -", "r1 3 S:b L"},
         {"Changed r1", "Changed r0", "Moving", "Changed r0", "Added new1 before r1", "Moved",
          "ImageAdded 1"}},
        {"InsertingBeforeLockedRowAddsRow",
         {"1 S:a L"},
         [](MatchesDocument& d) { InsertImageAt(d, 1, 1); },
         {"new1 1 -", "r0 2 S:a L"},
         {"Changed r0", "Added new1 before r0", "ImageAdded 1"}},
        {"NoShiftFlagAddsRowInsteadOfShifting",
         {"1 S:a", "2 S:b"},
         [](MatchesDocument& d)
         {
             // Must be set before the insertion. Without it, number 2 would go into r1 and push 3
             // further down, as in the insertion cases above; with it, r1 keeps its subject and
             // its image.
             d.SetNoShift(true);
             // Renumbers r1 from 2 to 3, then adds 2 in a new row before it, which gives the two
             // row events in that order.
             InsertImageAt(d, 2, 2);
         },
         {"r0 1 S:a", "new1 2 -", "r1 3 S:b"},
         {"Changed r1", "Added new1 before r1", "ImageAdded 2"}},
        {"RemovingImageKeepsRowWithTargetAsBlankRow",
         {"1 S:a L", "2 -"},
         [](MatchesDocument& d) { d.RemoveImageRow(1); },
         {"r0 0 S:a L", "r1 2 -"},
         {"Changed r0"}},
        {"RemovingImageRemovesRowWithoutTarget",
         {"1 S:a", "2 -"},
         [](MatchesDocument& d) { d.RemoveImageRow(2); },
         {"r0 1 S:a"},
         {"Removed r1"}},
        {"RenumberingGivesNumberedRowsOneToN",
         {"3 S:a", "0 S:b", "7 -"},
         [](MatchesDocument& d) { d.RenumberMatchRows(); },
         {"r0 1 S:a", "r1 0 S:b", "r2 2 -"},
         {"MultipleBegin", "Changed r0", "Changed r2", "MultipleEnd"}},
        {"RemoveBlankMatchKeepsRowWithImage",
         {"1 -"},
         [](MatchesDocument& d) { EXPECT_FALSE(d.RemoveBlankMatch(r0)); },
         {"r0 1 -"},
         {}},
        {"RemoveBlankMatchKeepsRowWithTarget",
         {"0 S:a"},
         [](MatchesDocument& d) { EXPECT_FALSE(d.RemoveBlankMatch(r0)); },
         {"r0 0 S:a"},
         {}},
        {"RemoveBlankMatchRemovesFullyBlankRow",
         {"0 -", "1 -"},
         [](MatchesDocument& d) { EXPECT_TRUE(d.RemoveBlankMatch(r0)); },
         {"r1 1 -"},
         {"Removed r0"}},
        {"RemoveAllBlankMatchesRemovesOnlyFullyBlankRows",
         {"1 -", "0 -", "0 S:a", "0 -"},
         [](MatchesDocument& d) { d.RemoveAllBlankMatches(); },
         {"r0 1 -", "r2 0 S:a"},
         {"Removed r1", "Removed r3"}},
        {"PrimaryOnMiscTextRowSetsOnlyThatRow",
         {"1 M:x", "2 M:x P"},
         [](MatchesDocument& d) { d.SetMatchPrimary(r0, true); },
         {"r0 1 M:x P", "r1 2 M:x P"},
         {"Changed r0"}},
        {"PrimaryIsTakenFromTheOtherRowsOfTheSubject",
         {"1 S:a P", "2 S:a", "3 S:a", "4 S:b P"},
         [](MatchesDocument& d) { d.SetMatchPrimary(r1, true); },
         {"r0 1 S:a", "r1 2 S:a P", "r2 3 S:a", "r3 4 S:b P"},
         {"Changed r0", "Changed r1"}},
        {"LockChangesOnlyWhenItDiffers",
         {"1 -"},
         [](MatchesDocument& d)
         {
             // The row starts unlocked, so this call makes the change and accounts for the single
             // "Changed r0".
             d.SetMatchLocked(r0, true);
             // Same value again: a second event here would fail the case.
             d.SetMatchLocked(r0, true);
         },
         {"r0 1 - L"},
         {"Changed r0"}},
        {"TableLockFiresOnlyOnChange",
         {},
         [](MatchesDocument& d)
         {
             // The lock of the whole table is separate from the L flag of a row and has its own
             // event. The table is empty here, so no row event can mix in.
             d.LockMatchTable(true);
             d.LockMatchTable(true);
             EXPECT_TRUE(d.IsMatchTableLocked());
         },
         {},
         {"TableLock"}},
        {"UnmatchTakesTargetFlagsAndPoses",
         {"1 S:a L P"},
         [](MatchesDocument& d) { d.Unmatch(r0); },
         {"r0 1 -"},
         {"UnmatchingWith r0", "Changed r0"}},
        {"ClearMatchImageKeepsTarget",
         {"1 S:a L P"},
         [](MatchesDocument& d) { d.ClearMatchImage(r0); },
         {"r0 0 S:a"},
         {"Changed r0"}},
        {"MatchingEmptyKeyAppendsRowWithoutImage",
         {"1 -"},
         [](MatchesDocument& d) { d.MatchImageToFamily(ObjectID(), ObjectID("f")); },
         {"r0 1 -", "new1 0 Y:f"},
         {"Added new1 before end", "MatchedWith new1"}},
        {"MoveRightPushesTargetsOneRowDown",
         {"1 S:a", "2 S:b", "3 -"},
         [](MatchesDocument& d) { d.MoveMatchesRight(r0); },
         {"r0 1 -", "r1 2 S:a", "r2 3 S:b"},
         {"Moving", "Changed r0", "Changed r1", "Changed r2", "Moved"}},
        {"MoveRightStoppedByLockedRow",
         {"1 S:a", "2 S:b", "3 S:c L"},
         [](MatchesDocument& d) { d.MoveMatchesRight(r0); },
         {"r0 1 -", "r1 2 S:a", "new1 0 S:b", "r2 3 S:c L"},
         {"Moving", "Changed r0", "Changed r1", "Added new1 before r2", "Moved"}},
        {"MoveRightOfLockedRowDoesNothing",
         {"1 S:a L", "2 -"},
         [](MatchesDocument& d) { d.MoveMatchesRight(r0); },
         {"r0 1 S:a L", "r1 2 -"},
         {}},
        {"MoveRightAtTheEndDoesNothing",
         {"1 S:a"},
         [](MatchesDocument& d) { d.MoveMatchesRight(ObjectID()); },
         {"r0 1 S:a"},
         {}},
        {"MoveLeftPullsTargetsOneRowUp",
         {"1 -", "2 S:a", "3 S:b"},
         [](MatchesDocument& d) { d.MoveMatchesLeft(r2); },
         {"r0 1 S:a", "r1 2 -", "r2 3 S:b"},
         {"Moving", "Changed r1", "Changed r0", "Moved"}},
        {"MoveLeftStoppedByLockedRowAddsRowAfterIt",
         {"1 S:x L", "2 S:a", "3 S:b"},
         [](MatchesDocument& d) { d.MoveMatchesLeft(r2); },
         {"r0 1 S:x L", "new1 0 S:a", "r1 2 -", "r2 3 S:b"},
         {"Moving", "Changed r1", "Added new1 before r1", "Moved"}},
        {"MoveLeftFromTheEndPastTheStartAddsFirstRow",
         {"1 S:a", "2 S:b"},
         [](MatchesDocument& d) { d.MoveMatchesLeft(ObjectID()); },
         {"new1 0 S:a", "r0 1 S:b", "r1 2 -"},
         {"Moving", "Changed r1", "Changed r0", "Added new1 before r0", "Moved"}},
        {"MoveLeftOfFirstRowDoesNothing",
         {"1 S:a", "2 -"},
         [](MatchesDocument& d) { d.MoveMatchesLeft(r0); },
         {"r0 1 S:a", "r1 2 -"},
         {}},
        {"SlideRightStartsAtTheFirstRowOfTheRun",
         {"1 S:a", "2 S:b", "3 S:c", "4 -"},
         [](MatchesDocument& d) { d.SlideMatchesRight(r2); },
         {"r0 1 -", "r1 2 S:a", "r2 3 S:b", "r3 4 S:c"},
         {"Moving", "Changed r0", "Changed r1", "Changed r2", "Changed r3", "Moved"}},
        {"SlideRightRunEndsAtLockedRow",
         {"1 S:a L", "2 S:b", "3 -"},
         [](MatchesDocument& d) { d.SlideMatchesRight(r1); },
         {"r0 1 S:a L", "r1 2 -", "r2 3 S:b"},
         {"Moving", "Changed r1", "Changed r2", "Moved"}},
        {"SlideLeftStartsBehindTheRun",
         {"1 -", "2 S:a", "3 S:b", "4 -"},
         [](MatchesDocument& d) { d.SlideMatchesLeft(r1); },
         {"r0 1 S:a", "r1 2 S:b", "r2 3 -", "r3 4 -"},
         {"Moving", "Changed r2", "Changed r1", "Changed r0", "Moved"}},
        {"SlideLeftStoppedByLockedRowAfterTheRun",
         {"1 -", "2 S:a", "3 S:b L"},
         [](MatchesDocument& d) { d.SlideMatchesLeft(r1); },
         {"r0 1 S:a", "r1 2 -", "r2 3 S:b L"},
         {"Moving", "Changed r1", "Changed r0", "Moved"}},
    };
    return cases;
}

// Guards the slide setting, which lives in the options shared by the whole test program.
// Googletest makes a new fixture object for each case, so the old value is saved before the body
// runs and put back after it, even when a check fails.
class MatchCaseTest : public ::testing::TestWithParam<MatchCase>
{
protected:
    MatchCaseTest() : m_oldSlide(GetOptions().matchTableSlide) {}
    ~MatchCaseTest() override { GetOptions().matchTableSlide = m_oldSlide; }

private:
    bool m_oldSlide;
};
} // namespace

TEST_P(MatchCaseTest, RowsAndEvents)
{
    const MatchCase& c = GetParam();
    // Set for each case, including those that want false, so the result does not depend on the
    // value the options happened to have. It must precede the action, which is what the setting
    // affects.
    GetOptions().matchTableSlide = c.slideSetting;
    MatchesFixture f;
    // Filling the table leaves nothing in the log: cases that expect no events rely on that.
    f.SetRows(c.rows);
    c.action(f.doc);
    // Both checks are non-fatal, so a failing case shows its rows and its events together.
    EXPECT_EQ(f.Rows(), c.expectedRows);
    EXPECT_EQ(f.log.names, c.expectedEvents);
}

// The generator names each test after its case; without it they would be known only by index, and
// adding a case in the middle would rename those behind it.
INSTANTIATE_TEST_SUITE_P(Matches, MatchCaseTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<MatchCase>& param)
                         { return std::string(param.param.name); });

// Checks the queries against the rules of the commands. A left move starts with the row before the
// given one, a right move with the given row itself; a slide first finds the run of unlocked rows
// with targets around the row and starts from its edge.
TEST(JobFileMatches, MoveCommandsAreOfferedOnlyWhereTheyMoveSomething)
{
    MatchesFixture f;
    f.SetRows({"1 S:a L", "2 S:b", "3 S:c", "4 -"});
    // An empty key means the place behind the last row. Left commands can start there; right
    // commands cannot, as there is no row to push.
    const ObjectID end;
    struct Expect
    {
        ObjectID row;
        // The order matches both the initialisers below and the four checks in the loop.
        bool moveLeft, slideLeft, moveRight, slideRight;
    };
    // For r1 a plain left move would have to start with r0, which is locked, so it is refused. The
    // slide goes over the run r1, r2 and starts behind it, at r3, so b and c can move: b then goes
    // into a new row after r0.
    const Expect expected[] = {
        {r0, false, false, false, false}, // locked first row
        {r1, false, true, true, true},    // behind the locked row; sliding left starts at r3
        {r2, true, true, true, true},     {r3, true, true, true, true}, {end, true, true, false, false},
    };
    for (const Expect& e : expected)
    {
        // The checks are the same for each row, so the trace is what tells which key failed.
        SCOPED_TRACE(e.row.Text().toStdString());
        EXPECT_EQ(f.doc.CanMoveMatchesLeft(e.row), e.moveLeft);
        EXPECT_EQ(f.doc.CanSlideMatchesLeft(e.row), e.slideLeft);
        EXPECT_EQ(f.doc.CanMoveMatchesRight(e.row), e.moveRight);
        EXPECT_EQ(f.doc.CanSlideMatchesRight(e.row), e.slideRight);
    }

    // Without rows, even the end has nothing before it, so the left commands that were offered for
    // the end above are refused here.
    MatchesFixture empty;
    EXPECT_FALSE(empty.doc.CanMoveMatchesLeft(end));
    EXPECT_FALSE(empty.doc.CanSlideMatchesLeft(end));
    EXPECT_FALSE(empty.doc.CanMoveMatchesRight(end));
}

// Covers the read side: from row to image and target, and back from an object to its rows.
TEST(JobFileMatches, RowQueriesAnswerFromTheRow)
{
    MatchesFixture f;
    // Rows hold only image numbers; this list links a number to an image key. Row r2 has number 2
    // and therefore answers img2.
    f.doc.images = {{1, ObjectID("img1")}, {2, ObjectID("img2")}};
    f.SetRows({"1 S:a P", "0 F:x L", "2 Y:y", "0 M:note"});
    EXPECT_EQ(f.doc.GetMatchImageNumber(r0), 1);
    // A row without an image is written with 0 in the test rows but answers -1 here, and its image
    // key is empty.
    EXPECT_EQ(f.doc.GetMatchImageNumber(r1), -1);
    EXPECT_EQ(f.doc.GetMatchImage(r2), ObjectID("img2"));
    EXPECT_TRUE(f.doc.GetMatchImage(r1).IsEmpty());
    EXPECT_TRUE(f.doc.MatchRowHasImage(r0));
    EXPECT_FALSE(f.doc.MatchRowHasImage(r1));
    EXPECT_TRUE(f.doc.IsMatchPrimary(r0));
    EXPECT_TRUE(f.doc.IsMatchLocked(r1));
    EXPECT_EQ(f.doc.GetMatchedSubject(r0), ObjectID("a"));
    EXPECT_EQ(f.doc.GetMatchedFolder(r1), ObjectID("x"));
    EXPECT_EQ(f.doc.GetMatchedFamily(r2), ObjectID("y"));
    EXPECT_TRUE(f.doc.IsMatchedToMisc(r3));
    EXPECT_EQ(f.doc.GetMatchMiscText(r3), QStringLiteral("note"));
    EXPECT_EQ(f.doc.GetSubjectMatches(ObjectID("a")), ObjectIDList({r0}));
    // The kind counts as well as the key: x is found as a folder, and the same key asked for as a
    // family is not.
    EXPECT_TRUE(f.doc.HasFolderMatches(ObjectID("x")));
    EXPECT_FALSE(f.doc.HasFamilyMatches(ObjectID("x")));
    // The lookup runs the other way: img2 has number 2, and the row with number 2 is r2.
    EXPECT_EQ(f.doc.GetImageMatchRow(ObjectID("img2")), r2);
    EXPECT_TRUE(f.doc.IsImageInMatchTable(ObjectID("img1")));
    // An unknown row simply answers false here, whereas IsMatchLocked throws for one.
    EXPECT_FALSE(f.doc.IsMatched(ObjectID("nosuchrow")));
}

// A group image can have the same number as an ordinary image. Comparing numbers alone would give
// r0 for G1, so the lookup has to tell the two sorts of key apart first.
TEST(JobFileMatches, GroupImageHasNoRowEvenWhenItsNumberHasOne)
{
    MatchesFixture f;
    f.doc.images = {{1, ObjectID("img1")}};
    f.SetRows({"1 S:a"});
    EXPECT_EQ(f.doc.GetImageMatchRow(ObjectID("img1")), r0);
    EXPECT_TRUE(f.doc.GetImageMatchRow(ObjectID("G1")).IsEmpty()); // group image number 1
    EXPECT_FALSE(f.doc.IsImageInMatchTable(ObjectID("G1")));
}

// A call that throws must do so before it touches the table, sends an event or marks the job
// modified; the checks after the calls prove this for all of them together.
TEST(JobFileMatches, RefusedCallsChangeNothing)
{
    MatchesFixture f;
    f.SetRows({"1 S:a", "2 F:x"});
    const QStringList before = f.Rows();
    // Turns a thrown CMyException into its error code, and S_OK means that the call was accepted.
    // Other exception types pass through and fail the test.
    const auto codeOf = [](const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const CMyException& e)
        {
            return e.Error();
        }
        return S_OK;
    };
    const ObjectID missing("missing");
    // Asking a matched row for a target of another kind gives E_FAIL: r0 holds a subject and r1 a
    // folder.
    EXPECT_EQ(codeOf([&] { f.doc.GetMatchedFolder(r0); }), E_FAIL);
    EXPECT_EQ(codeOf([&] { f.doc.GetMatchedSubject(r1); }), E_FAIL);
    EXPECT_EQ(codeOf([&] { f.doc.GetMatchedFamily(r0); }), E_FAIL);
    // A key that is not in the table gives E_INVALIDARG, for changes and for the lock query alike.
    EXPECT_EQ(codeOf([&] { f.doc.Unmatch(missing); }), E_INVALIDARG);
    EXPECT_EQ(codeOf([&] { f.doc.MatchImageToSubject(missing, ObjectID("b")); }), E_INVALIDARG);
    EXPECT_EQ(codeOf([&] { f.doc.RemoveBlankMatch(missing); }), E_INVALIDARG);
    EXPECT_EQ(codeOf([&] { f.doc.MoveMatchesRight(missing); }), E_INVALIDARG);
    EXPECT_EQ(codeOf([&] { f.doc.IsMatchLocked(missing); }), E_INVALIDARG);
    // Zero marks a row without an image, so it is not a number that can be matched.
    EXPECT_EQ(codeOf([&] { f.doc.MatchImageNumberToSubject(0, ObjectID("b")); }), E_INVALIDARG);
    EXPECT_EQ(f.Rows(), before);
    EXPECT_TRUE(f.log.names.isEmpty());
    EXPECT_FALSE(f.doc.IsModified());
}

// Separates calls that alter the table from calls that only look or report.
TEST(JobFileMatches, ChangesMarkTheJobModified)
{
    MatchesFixture f;
    f.SetRows({"1 S:a"});
    f.doc.SetMatchLocked(r0, false); // unchanged
    f.doc.TouchImageRow(1);          // reports only
    EXPECT_FALSE(f.doc.IsModified());
    f.doc.SetMatchLocked(r0, true);
    EXPECT_TRUE(f.doc.IsModified());

    // Refilling also clears the modified flag set above, so the next checks start fresh.
    f.SetRows({});
    // Nothing is there to remove, so the job stays unmodified.
    f.doc.RemoveAllBlankMatches();
    EXPECT_FALSE(f.doc.IsModified());
    // Unlike the removal, this marks the job modified even when the table has no rows.
    f.doc.UnmatchAll();
    EXPECT_TRUE(f.doc.IsModified());
}

// Each row gets the same pair of events as a single unmatch, including r1, which had no target.
// Targets and the primary flag go, while the rows and their image numbers stay.
TEST(JobFileMatches, UnmatchAllUnmatchesEveryRowInOrder)
{
    MatchesFixture f;
    f.SetRows({"1 S:a P", "0 -", "2 M:x"});
    f.doc.UnmatchAll();
    EXPECT_EQ(f.Rows(), QStringList({"r0 1 -", "r1 0 -", "r2 2 -"}));
    EXPECT_EQ(f.log.names, QStringList({"UnmatchingWith r0", "Changed r0", "UnmatchingWith r1", "Changed r1",
                                        "UnmatchingWith r2", "Changed r2"}));
}

// A rebuild discards the old rows and the table lock and makes new rows from the image list alone.
TEST(JobFileMatches, TableBuiltFromTheImagesHasOneUnmatchedRowPerImageInNumberOrder)
{
    MatchesFixture f;
    f.SetRows({"5 S:old"});
    f.doc.LockMatchTable(true);
    // Listed out of order on purpose, so that the rows come out as 1, 2, 3 only if the rebuild
    // sorts by number.
    f.doc.images = {{3, ObjectID("c")}, {1, ObjectID("a")}, {2, ObjectID("b")}};
    // Clears the flag after the setup, so the modified check below can be met only by the rebuild.
    f.doc.SetDirty(false);
    f.doc.RebuildMatchTable();
    const MatchRowList rows = f.doc.GetMatchRows();
    // Fatal, because the checks after the loop read rows 0 and 1 directly.
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows.at(i).number, i + 1);
        EXPECT_EQ(rows.at(i).kind, 0);
        EXPECT_EQ(rows.at(i).flags, 0u);
        EXPECT_TRUE(rows.at(i).poses.isEmpty());
        EXPECT_EQ(rows.at(i).key.Text().size(), 22);
    }
    EXPECT_NE(rows.at(0).key, rows.at(1).key);
    EXPECT_FALSE(f.doc.IsMatchTableLocked());
    EXPECT_TRUE(f.doc.IsModified());
    // Image b has number 2 and so belongs to the second row, index 1.
    EXPECT_EQ(f.doc.GetImageMatchRow(ObjectID("b")), rows.at(1).key);
}

// Tests the layer above the back end, where a target is one reference made of kind and key, and
// the kind decides which query of the back end is asked.
TEST(JobFileMatches, FacadeNamesTheMatchedObjectAndDispatchesByKind)
{
    // The back end takes a pointer to its facade, so the facade is made first without one and
    // receives it afterwards.
    CTheDocument facade(BackEndNone);
    auto backEnd = std::make_shared<MatchesDocument>(&facade);
    facade.SetBackEnd(backEnd);
    MatchTable& table = backEnd->GetMatchTable();
    const QStringList rows = {"1 S:a", "2 Y:y", "3 F:x", "4 M:note", "5 -", "6 S:a"};
    // The rows go straight into the table, with the same keys by position as the fixture uses.
    for (int i = 0; i < rows.size(); ++i)
        table.Append(ParseMatchRow(MatchesFixture::Key(i), rows.at(i)));

    // One entry for each of the first five rows. Miscellaneous text has no object behind it, so
    // its key is empty and only the kind sets it apart from an unmatched row.
    const ObjectRef expected[] = {{ObjectKindSubject, ObjectID("a")},
                                  {ObjectKindFamily, ObjectID("y")},
                                  {ObjectKindFolder, ObjectID("x")},
                                  {ObjectKindMisc, ObjectID()},
                                  {ObjectKindNone, ObjectID()}};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(facade.GetMatchedObject(MatchesFixture::Key(i)) == expected[i]) << i;

    // Subject a is in the first and the last row; the answer lists both in table order.
    EXPECT_EQ(facade.GetMatchesForObject({ObjectKindSubject, ObjectID("a")}),
              ObjectIDList({MatchesFixture::Key(0), MatchesFixture::Key(5)}));
    EXPECT_EQ(facade.GetMatchesForObject({ObjectKindFolder, ObjectID("x")}),
              ObjectIDList({MatchesFixture::Key(2)}));
    EXPECT_EQ(facade.GetMatchesForObject({ObjectKindFamily, ObjectID("y")}),
              ObjectIDList({MatchesFixture::Key(1)}));
    // The facade reports a wrong kind with std::invalid_argument, not with an error code, so the
    // text is compared. The marker makes a call that did not throw show up as a mismatch.
    const auto messageOf = [](const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const std::invalid_argument& e)
        {
            return std::string(e.what());
        }
        return std::string("<no exception>");
    };
    // An image is what a row holds, not what it is matched to, so it is refused instead of giving
    // an empty list.
    EXPECT_EQ(messageOf(
                  [&] {
                      facade.GetMatchesForObject({ObjectKindImage, ObjectID("i")});
                  }),
              "Invalid object type in GetMatchesForObject()");
    EXPECT_EQ(messageOf(
                  [&] {
                      facade.GetObjectImages({ObjectKindMisc, ObjectID()});
                  }),
              "Invalid object type in GetObjectImages()");
    // Detaches the back end while the facade is still whole. Locals are destroyed in reverse
    // order, so backEnd then goes before the facade it points to.
    facade.SetBackEnd(nullptr);
}
