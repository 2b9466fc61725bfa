// The pose settings and the pose strip: the pose order, the defaults and events of CPoses, the
// poses on offer, and how the strip chooses its current pose.
#include "plenwick/match/poses/Poses.h"
#include "plenwick/match/poses/PoseSetsDlg.h"
#include "plenwick/match/poses/PosesAssignCtl.h"
#include "shared/controls/GridCtrl.h"
#include "shared/foundation/EventSink.h"
#include "shared/window/testing/WindowTest.h"

#include <typeinfo>

namespace
{
// Records the type names of the events a source delivers.
class Recorder : public EventSink
{
public:
    int OnEvent(EventSource*, const Event* event) override
    {
        // typeid on the dereferenced pointer names the event's own class and not the base, which
        // is what lets the result be compared with Name<E>().
        names.push_back(typeid(*event).name());
        return 0;
    }
    // In order of delivery, with repeats, so a test can check the sequence and not just which
    // events came.
    std::vector<std::string> names;
};

template <class E> std::string Name()
{
    return typeid(E).name();
}

TEST(PoseNameLess, OrdersNumbersByValueBeforeTextWithoutCase)
{
    const struct
    {
        const char* a;
        const char* b;
        bool less;
        bool same;
    } cases[] = {
        {"2", "10", true, false},        // numbers by value, not as text
        {"10", "A", true, false},        // numbers before all text
        {"01", "1", false, true},        // leading zeros name the same pose
        {"0", "A", true, false},         // 0 counts as text: "0" < "a"
        {"0", "1", false, false},        // ... and so comes after every number
        {"b", "A", false, false},        // text without regard to case
        {"smile", "SMILE", false, true}, // the same pose
        {"3x", "3", false, true},        // the leading value decides
        {" 7", "7", false, true},        // leading white space as _wtoi skips it
        {"-1", "1", true, false},        // a negative value is a number too
    };
    const PoseNameLess less;
    for (const auto& c : cases)
    {
        const QString a = QString::fromLatin1(c.a);
        const QString b = QString::fromLatin1(c.b);
        EXPECT_EQ(less(a, b), c.less) << c.a << " < " << c.b;
        // Two names are the same pose when neither is less than the other, as an ordered container
        // judges equal keys. For "0" and "1" both columns are false, which demands that "1" is
        // less than "0".
        EXPECT_EQ(!less(a, b) && !less(b, a), c.same) << c.a << " ~ " << c.b;
    }
}

TEST(CPoses, StartsWithTheDefaultsAndNoSets)
{
    const CPoses fresh;
    EXPECT_TRUE(fresh.Sets.empty());
    EXPECT_EQ(fresh.Assign, 1);
    EXPECT_TRUE(fresh.CurrentSet.isEmpty());
    EXPECT_EQ(fresh.AssignToNumber, 1);
    EXPECT_TRUE(fresh.FindRequiresPrimary && fresh.FindRequiresPose && fresh.FindRequiresRetouching &&
                fresh.AutoFindNext);
    // Assign 1 offers the poses of the current set, and no set is chosen yet.
    EXPECT_TRUE(fresh.OfferedPoses().isEmpty());
}

TEST(CPoses, EverySetterFiresItsEventThenTheChangeEvent)
{
    CPoses poses;
    Recorder recorder;
    poses.Connect(&recorder);
    poses.SetAssign(2);
    // No set with the key "k" exists at this point; the setter is still expected to fire.
    poses.SetCurrentSet(QStringLiteral("k"));
    poses.SetAssignToNumber(3);
    // Three flags change in one call, which gives one pair of events and not three.
    poses.SetFindRequirements(false, true, false);
    poses.SetAutoFindNext(false);
    // Changing the sets this way fires nothing: the expected list holds five pairs for the five
    // setters above and ends there.
    poses.ClearSets();
    poses.AddSet({QStringLiteral("k"), QStringLiteral("Set"), {QStringLiteral("A")}});
    EXPECT_EQ(recorder.names,
              (std::vector<std::string>{Name<PosesAssignChange>(), Name<PosesChangeEvent>(),
                                        Name<PosesCurrentSetChange>(), Name<PosesChangeEvent>(),
                                        Name<PosesToNumberChange>(), Name<PosesChangeEvent>(),
                                        Name<PosesFindReqChange>(), Name<PosesChangeEvent>(),
                                        Name<PosesAutoFindNextChange>(), Name<PosesChangeEvent>()}));
    EXPECT_FALSE(poses.FindRequiresPrimary);
    EXPECT_TRUE(poses.FindRequiresPose);
    EXPECT_FALSE(poses.AutoFindNext);
    // The recorder is declared after the poses and so is destroyed first; it must be disconnected
    // while both exist.
    poses.Disconnect(&recorder);
}

TEST(CPoses, OffersTheCurrentSetOrTheNumbers)
{
    CPoses poses;
    poses.AddSet({QStringLiteral("a"), QStringLiteral("First"), {QStringLiteral("X")}});
    poses.AddSet({QStringLiteral("B"),
                  QStringLiteral("Second"),
                  {QStringLiteral("A"), QString(), QStringLiteral("C")}});
    // Assign 1 offers the set whose key equals CurrentSet, with its empty pose kept in place;
    // Assign 2 offers the numbers from 1 up to AssignToNumber, so 3 gives "1", "2", "3" and 0
    // gives none; Assign 0 offers nothing, whatever the other two hold.
    const struct
    {
        int assign;
        const char* set;
        int number;
        QStringList offered;
    } cases[] = {
        {1, "B", 1, {"A", "", "C"}},
        {1, "b", 1, {}}, // the key's case counts
        {1, "", 1, {}},
        {2, "B", 3, {"1", "2", "3"}},
        {2, "B", 0, {}},
        {0, "B", 3, {}},
    };
    for (const auto& c : cases)
    {
        // The fields are written directly, as only the result of OfferedPoses() matters here and
        // no events are watched.
        poses.Assign = c.assign;
        poses.CurrentSet = QString::fromLatin1(c.set);
        poses.AssignToNumber = c.number;
        EXPECT_EQ(poses.OfferedPoses(), c.offered) << c.assign << " " << c.set << " " << c.number;
    }
}

using PosesAssignCtlTest = WindowTest;

TEST_F(PosesAssignCtlTest, AdvanceTakesTheNextFreePoseAndWraps)
{
    CPosesAssignCtl strip;
    ASSERT_TRUE(strip.Create(QRect(0, 0, 300, 24), Host(), 101));
    EXPECT_TRUE(strip.GetCurrentPose().isEmpty());
    // Giving the strip its poses does not choose one; that takes Reset(), Advance() or a click.
    strip.SetPoses({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    EXPECT_FALSE(strip.HasCurrentPose());
    strip.SetUsedPoses(PoseNameSet{QStringLiteral("02")}); // "02" is the pose 2
    strip.Reset();
    EXPECT_EQ(strip.GetCurrentPose(), QStringLiteral("1"));
    // From "1" the used "2" is passed over, so "3" comes next.
    strip.Advance();
    EXPECT_EQ(strip.GetCurrentPose(), QStringLiteral("3"));
    strip.Advance();
    EXPECT_EQ(strip.GetCurrentPose(), QStringLiteral("1")); // wraps to the start
    // With every pose used there is nothing to advance to, and the strip must drop its current
    // pose instead of staying on "1".
    strip.SetUsedPoses(PoseNameSet{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    strip.Advance();
    EXPECT_FALSE(strip.HasCurrentPose());
    EXPECT_TRUE(strip.GetCurrentPose().isEmpty());
    strip.ClearPoses();
    // A strip without poses reports true from Advance() although no pose becomes current, so the
    // return value does not mean that there is one.
    EXPECT_TRUE(strip.Advance());
    EXPECT_FALSE(strip.HasCurrentPose());
}

TEST_F(PosesAssignCtlTest, AClickChoosesTheButtonUnderItAndAGapNone)
{
    CPosesAssignCtl strip;
    ASSERT_TRUE(strip.Create(QRect(0, 0, 300, 24), Host(), 101));
    strip.SetPoses({QStringLiteral("Smile"), QStringLiteral("Serious")});
    // A used pose that differs only in case marks the button used.
    strip.SetUsedPoses(PoseNameSet{QStringLiteral("SMILE")});
    // Reset() takes the first free pose; "Smile" counts as used, which leaves "Serious".
    strip.Reset();
    EXPECT_EQ(strip.GetCurrentPose(), QStringLiteral("Serious"));
    const QRect first = strip.Buttons()[0].rect;
    const QRect second = strip.Buttons()[1].rect;
    // QRect::right() is the last column inside the rectangle, so this demands at least one free
    // column between the buttons.
    ASSERT_LT(first.right() + 1, second.left());
    Click(&strip, POINT{first.center().x(), first.center().y()});
    // The click chooses "Smile" although it is used: used poses are passed over by Reset() and
    // Advance(), not refused to the user.
    EXPECT_EQ(strip.CurrentIndex(), 0);
    Click(&strip, POINT{first.right() + 2, first.center().y()}); // between the buttons
    EXPECT_EQ(strip.CurrentIndex(), -1);
}
using PoseSetsDlgTest = WindowTest;

const CPoses::PoseSet kIndoor{
    QStringLiteral("in"), QStringLiteral("Indoor"), {QStringLiteral("1"), QStringLiteral("2")}};
const CPoses::PoseSet kOutdoor{QStringLiteral("out"), QStringLiteral("Outdoor"), {QStringLiteral("Tree")}};

TEST_F(PoseSetsDlgTest, OkReplacesTheSetsInTheDialogsOrderAndTellsWhenTheCurrentSetWent)
{
    CPoses poses;
    poses.Sets = {kIndoor, kOutdoor};
    poses.CurrentSet = kIndoor.key;
    Recorder recorder;
    poses.Connect(&recorder);
    CPoseSetsDlg dialog(poses, Host());
    CGridCtrl& sets = dialog.SetGrid();
    CGridCtrl& grid = dialog.PoseGrid();
    ASSERT_EQ(sets.GetRowCount(), 3); // the heading and two sets
    EXPECT_EQ(sets.GetItemText(0, 1), QStringLiteral("Description"));
    // A new set with an empty pose and "Wall", moved to the top.
    dialog.OnNew();
    sets.EndEditing();
    sets.SetItemText(3, 1, QStringLiteral("Studio"));
    // The first added pose is left empty on purpose; the second sits in row 2 of the pose grid and
    // becomes "Wall".
    dialog.OnAddPose();
    grid.EndEditing();
    dialog.OnAddPose();
    grid.EndEditing();
    grid.SetItemText(2, 1, QStringLiteral("Wall"));
    // Two moves take the new set from row 3 to row 1 and push Indoor to row 2 and Outdoor to row
    // 3. The focus must travel with the moved set.
    dialog.OnMoveSet(-1);
    dialog.OnMoveSet(-1);
    EXPECT_EQ(sets.GetFocusCell().row, 1);
    // The current set (Indoor, now row 2) goes.
    sets.SetFocusRow(2, true);
    ASSERT_EQ(sets.GetItemText(2, 1), QStringLiteral("Indoor"));
    dialog.OnRemoveSet();
    EXPECT_TRUE(recorder.names.empty()); // nothing until OK
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(poses.Sets.size(), 2u);
    EXPECT_EQ(poses.Sets[0].description, QStringLiteral("Studio"));
    EXPECT_EQ(poses.Sets[0].poses, (QStringList{QString(), QStringLiteral("Wall")}));
    // The user types no key, so the dialog has to supply one for a new set.
    EXPECT_FALSE(poses.Sets[0].key.isEmpty());
    EXPECT_EQ(poses.Sets[1], kOutdoor);
    // CurrentSet held Indoor's key; with that set removed it must be cleared and not point to a
    // missing set.
    EXPECT_TRUE(poses.CurrentSet.isEmpty());
    // The event for the current set comes before the one for the sets, and unlike with the setters
    // no PosesChangeEvent follows.
    EXPECT_EQ(recorder.names,
              (std::vector<std::string>{Name<PosesCurrentSetChange>(), Name<PosesSetsChange>()}));
    poses.Disconnect(&recorder);
}

TEST_F(PoseSetsDlgTest, CancelAfterEditingLeavesTheSetsAndFiresNothing)
{
    CPoses poses;
    poses.Sets = {kIndoor, kOutdoor};
    poses.CurrentSet = kOutdoor.key;
    Recorder recorder;
    // The inner block destroys the dialog before the checks, so they also cover what its
    // destruction might do to the sets.
    poses.Connect(&recorder);
    {
        CPoseSetsDlg dialog(poses, Host());
        // Moving the focus in the set grid fills the pose grid with that set's poses.
        dialog.SetGrid().SetFocusRow(1, true);
        EXPECT_EQ(dialog.PoseGrid().GetRowCount(), 3); // the heading and Indoor's two poses
        dialog.OnRemovePose();
        dialog.OnNew();
        dialog.OnRemoveSet();
        dialog.reject();
    }
    EXPECT_EQ(poses.Sets, (std::vector<CPoses::PoseSet>{kIndoor, kOutdoor}));
    EXPECT_EQ(poses.CurrentSet, kOutdoor.key);
    EXPECT_TRUE(recorder.names.empty());
    // OK with the current set kept tells only about the sets.
    CPoseSetsDlg dialog(poses, Host());
    // OK fires PosesSetsChange even when nothing was edited; PosesCurrentSetChange stays out
    // because Outdoor, the current set, is still there.
    dialog.OnOK();
    EXPECT_EQ(poses.Sets, (std::vector<CPoses::PoseSet>{kIndoor, kOutdoor}));
    EXPECT_EQ(recorder.names, (std::vector<std::string>{Name<PosesSetsChange>()}));
    poses.Disconnect(&recorder);
}
} // namespace
