// The editors' start-character table.
#include "shared/controls/InPlaceStart.h"

#include <gtest/gtest.h>

namespace
{

TEST(InPlaceStart, Table)
{
    // Among the control codes, 8 is fed on without selecting all, 13 neither selects nor feeds,
    // and 1 is the only start that leaves exitOnArrows false. Arrow codes 37 and 40 feed 0, while
    // 41, just above them, is fed on like a letter.
    struct Case
    {
        UINT start;
        bool selectAll;
        UINT feed;
        bool exitOnArrows;
    };
    const Case cases[] = {
        {1, true, 0, false},  {9, true, 0, true},     {10, true, 0, true},    {32, true, 0, true},
        {37, true, 0, true},  {40, true, 0, true},    {0, true, 0, true},     {8, false, 8, true},
        {13, false, 0, true}, {'7', true, '7', true}, {'a', true, 'a', true}, {41, true, 41, true},
    };
    for (const Case& c : cases)
    {
        const InPlaceStart start = InPlaceStartFor(c.start);
        EXPECT_EQ(start.selectAll, c.selectAll) << c.start;
        EXPECT_EQ(start.feed, c.feed) << c.start;
        EXPECT_EQ(start.exitOnArrows, c.exitOnArrows) << c.start;
    }
}

} // namespace
