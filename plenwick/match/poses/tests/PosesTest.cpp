// The pose settings and the pose strip: the pose order, the defaults and events of CPoses, the
// poses on offer, and how the strip chooses its current pose.
#include "plenwick/match/poses/Poses.h"
#include "plenwick/match/poses/PosesAssignCtl.h"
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
        names.push_back(typeid(*event).name());
        return 0;
    }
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
    EXPECT_TRUE(fresh.OfferedPoses().isEmpty());
}

TEST(CPoses, EverySetterFiresItsEventThenTheChangeEvent)
{
    CPoses poses;
    Recorder recorder;
    poses.Connect(&recorder);
    poses.SetAssign(2);
    poses.SetCurrentSet(QStringLiteral("k"));
    poses.SetAssignToNumber(3);
    poses.SetFindRequirements(false, true, false);
    poses.SetAutoFindNext(false);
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
    poses.Disconnect(&recorder);
}

TEST(CPoses, OffersTheCurrentSetOrTheNumbers)
{
    CPoses poses;
    poses.AddSet({QStringLiteral("a"), QStringLiteral("First"), {QStringLiteral("X")}});
    poses.AddSet({QStringLiteral("B"),
                  QStringLiteral("Second"),
                  {QStringLiteral("A"), QString(), QStringLiteral("C")}});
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
    strip.SetPoses({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    EXPECT_FALSE(strip.HasCurrentPose());
    strip.SetUsedPoses(PoseNameSet{QStringLiteral("02")}); // "02" is the pose 2
    strip.Reset();
    EXPECT_EQ(strip.GetCurrentPose(), QStringLiteral("1"));
    strip.Advance();
    EXPECT_EQ(strip.GetCurrentPose(), QStringLiteral("3"));
    strip.Advance();
    EXPECT_EQ(strip.GetCurrentPose(), QStringLiteral("1")); // wraps to the start
    strip.SetUsedPoses(PoseNameSet{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    strip.Advance();
    EXPECT_FALSE(strip.HasCurrentPose());
    EXPECT_TRUE(strip.GetCurrentPose().isEmpty());
    strip.ClearPoses();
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
    strip.Reset();
    EXPECT_EQ(strip.GetCurrentPose(), QStringLiteral("Serious"));
    const QRect first = strip.Buttons()[0].rect;
    const QRect second = strip.Buttons()[1].rect;
    ASSERT_LT(first.right() + 1, second.left());
    Click(&strip, POINT{first.center().x(), first.center().y()});
    EXPECT_EQ(strip.CurrentIndex(), 0);
    Click(&strip, POINT{first.right() + 2, first.center().y()}); // between the buttons
    EXPECT_EQ(strip.CurrentIndex(), -1);
}
} // namespace
