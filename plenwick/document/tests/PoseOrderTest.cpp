// Tests of the order of pose texts and of the pose sets built on it.
#include "plenwick/document/DocumentTypes.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PoseOrder, NumberedPosesFirstThenTextsLoweredAsciiOnly)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        bool aFirst;
        bool bFirst;
    };
    const std::vector<Case> cases = {
        {u"2", u"10", true, false},                                     // by number, not by text
        {u"1", u"01", false, false},                                    // one pose
        {u"1", u"1A", false, false},                                    // one pose
        {u"9", u"abc", true, false},                                    // numbered poses come first
        {u"abc", u"9", false, true},        {u" 3", u"4", true, false}, // leading white space is skipped
        {u"-1", u"1", true, false},                                     // a sign counts
        {u"+5", u"5", false, false},        {u"0", u"00", true, false}, // zero is a text pose
        {u"Front", u"front", false, false}, {u"\u00C9", u"\u00E9", true, false}, // only A to Z are lowered
        {u"[", u"B", true, false},                                               // "B" is compared as "b"
    };
    const PoseOrderLess less;
    for (const Case& c : cases)
    {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        EXPECT_EQ(less(a, b), c.aFirst) << a.toStdString() << " / " << b.toStdString();
        EXPECT_EQ(less(b, a), c.bFirst) << b.toStdString() << " / " << a.toStdString();
    }
}

TEST(PoseOrder, SetHoldsOneEntryPerPose)
{
    const PoseSet poses = {"front", "1", "01", "Front", "1A", "2", "side"};
    EXPECT_EQ(std::vector<QString>(poses.begin(), poses.end()),
              (std::vector<QString>{"1", "2", "front", "side"}));
}
