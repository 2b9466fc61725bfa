#include "shared/foundation/VectorGrowth.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A long run of insertions at the front (the worst place) moves the elements to new storage
// only a few times, and each call leaves room for the insertion that follows it.
TEST(VectorGrowth, InsertionsAfterReserveOneMoreReallocateLogarithmically)
{
    std::vector<std::unique_ptr<int>> items;
    int reallocations = 0;
    for (int i = 0; i < 10000; ++i)
    {
        const auto* before = items.data();
        ReserveOneMore(items);
        if (items.data() != before)
            ++reallocations;
        ASSERT_GT(items.capacity(), items.size());
        const auto* reserved = items.data();
        items.insert(items.begin(), std::make_unique<int>(i));
        ASSERT_EQ(items.data(), reserved) << "the insertion allocated after all";
    }
    EXPECT_LE(reallocations, 12);
    EXPECT_EQ(*items.front(), 9999);
    EXPECT_EQ(*items.back(), 0);
}
