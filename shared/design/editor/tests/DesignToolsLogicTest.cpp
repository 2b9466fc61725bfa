/*
 * Checks the functions behind the editor's measures and its element frame changes: nudge steps per
 * unit, length text, turns as degrees, and the begin and end events around a write. The first
 * three are calculations on the values passed in. The last goes through a CDesignUser that holds a
 * proxy and records the batch events it receives.
 */
#include "shared/design/editor/DesignToolsLogic.h"

#include "shared/design/editor/DesignUser.h"

#include "EditorTestSupport.h"

#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class DesignToolsLogicTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { jvxImage::RegisterEngineClasses(); }
};

TEST_F(DesignToolsLogicTest, NudgeStepsAreConvertedToTheUnitShown)
{
    DesignerSettings s;
    s.nudgeAbsoluteX = 0.1;
    s.nudgeAbsoluteY = 0.25;
    EXPECT_EQ(NudgeFor(3, s), std::make_pair(0.1, 0.25));
    // Converted steps are rounded to one decimal: 0.1 inch is 2.54 mm and gives 2.5, 0.25 inch is
    // 6.35 mm and gives 6.4.
    const auto mm = NudgeFor(4, s);
    EXPECT_DOUBLE_EQ(mm.first, 2.5);
    EXPECT_DOUBLE_EQ(mm.second, 6.4);
    s.nudgeAbsoluteUnits = 1;
    s.nudgeAbsoluteX = 2.5;
    // Stored unit code 1 means millimetres, so 2.5 / 25.4 = 0.098 rounds to 0.1 inch, while unit 4
    // gets 2.5 as it stands.
    EXPECT_DOUBLE_EQ(NudgeFor(3, s).first, 0.1);
    EXPECT_DOUBLE_EQ(NudgeFor(4, s).first, 2.5);
    s.nudgeAbsoluteUnits = 7;
    EXPECT_EQ(NudgeFor(3, s), std::make_pair(0.0, 0.0));
    EXPECT_EQ(NudgeFor(1, s), std::make_pair(0.1, 0.1));
    EXPECT_EQ(NudgeFor(2, s), std::make_pair(0.0, 0.0));
}

TEST_F(DesignToolsLogicTest, LengthsAreShownWithTheUnitsDecimalsAndNeverMinusZero)
{
    EXPECT_EQ(FormatLength(1.5, 3), "1.50");
    EXPECT_EQ(FormatLength(2.75, 1), "2.75");
    EXPECT_EQ(FormatLength(38.1, 4), "38.1");
    EXPECT_EQ(FormatLength(-0.001, 3), "0.00");
    EXPECT_EQ(FormatLength(-0.04, 4), "0.0");
    EXPECT_EQ(FormatLength(12.6, 5), "13");
    // 2.75 inches in millimetres taken in single precision, as the bar shows them.
    EXPECT_EQ(FormatLength(ConvertToolsLength(2.75, 3, 4), 4), "69.8");
    EXPECT_EQ(FormatLength(ConvertToolsLength(25.4, 4, 3), 3), "1.00");
}

TEST_F(DesignToolsLogicTest, TurnsAreShownAsWholeDegreesFromMinus180To179)
{
    // Half a turn reads -180, not 180. Turns outside the range are wrapped by whole circles: 1.75
    // turns are 630 degrees, less 720 gives -90.
    const struct
    {
        double turns;
        int degrees;
    } cases[] = {{0, 0},       {0.25, 90},  {0.5, -180}, {0.75, -90},  {179.4 / 360, 179}, {-0.25, -90},
                 {-0.5, -180}, {-0.75, 90}, {-0.9, 36},  {-1.25, -90}, {1.75, -90},        {-0.001, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DegreesOfTurn(c.turns), c.degrees) << c.turns;
}

namespace
{
class BatchRecorder : public CDesignUser
{
public:
    int OnEvent(EventSource*, const Event* event) override
    {
        if (dynamic_cast<const DesignMultipleBegin*>(event))
            events.push_back("begin");
        else if (dynamic_cast<const DesignMultipleEnd*>(event))
            events.push_back("end");
        return 0;
    }
    std::vector<std::string> events;
};
} // namespace

TEST_F(DesignToolsLogicTest, ApplyEndsItsBatchAlsoWhenTheWriteFails)
{
    BatchRecorder user;
    user.SetDesignProxy(std::make_shared<CDesignProxy>(NewDesignTemplate(2, nullptr)));
    ComPtr<jvxImage::IComposite> layout = MakeLayout(3, 6, 4, {{3, 1, 1, 1, 1, 0}});
    const jvxImage::TJvxFrame frame{3, 2, 3, 1, 0.5, 0};
    ApplyElementFrame(user, layout.Get(), 0, frame);
    EXPECT_DOUBLE_EQ(FrameAt(layout.Get(), 0).y, 3);
    // Index 5 is past the single element, so the write throws after "begin" was sent. Without the
    // "end", listeners would stay inside an open batch.
    EXPECT_ANY_THROW(ApplyElementFrame(user, layout.Get(), 5, frame));
    EXPECT_EQ(user.events, (std::vector<std::string>{"begin", "end", "begin", "end"}));
}
