/*
 * Pins down the text form of unique keys and the behaviour of the pointer set. A key is the base64
 * text of 16 bytes without padding, with a minus sign in place of the slash. The fixed inputs
 * check the exact encoding, and the generated keys check length, alphabet and uniqueness. The set
 * test follows one set and its copy through a shared block to separate ones.
 */
#include "plenwick/details/values/UniqueKey.h"

#include "plenwick/details/values/ObjectSet.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
TEST(GuidToKeyText, EncodesTheBytesAsTheyLieInMemory)
{
    // {00112233-4455-6677-8899-AABBCCDDEEFF} lies as 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF.
    GUID g{0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};
    EXPECT_EQ(GuidToKeyText(g), QStringLiteral("MyIRAFVEd2aImaq7zN3u-w"));
    // Each full group of six one-bits is value 63, shown as a minus sign. The last byte leaves the
    // bits 10, padded to 100000, which is 32 and gives the letter g.
    const uint8_t ones[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(GuidToKeyText(ones), QStringLiteral("---------------------g"));
    EXPECT_EQ(GuidToKeyText(GUID{}), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA"));
}

TEST(NewUniqueKey, KeysDifferAndUseTheKeyAlphabet)
{
    std::set<QString> seen;
    for (int i = 0; i < 200; ++i)
    {
        const QString key = NewUniqueKey();
        // 128 bits at six bits a character need 21 full characters and one partial, so 22.
        EXPECT_EQ(key.size(), 22);
        EXPECT_FALSE(key.contains('/') || key.contains('='));
        for (QChar c : key)
            EXPECT_TRUE(c.isLetterOrNumber() || c == '+' || c == '-') << key.toStdString();
        // The second member is false when the key was already in the set, so a repeat fails here.
        EXPECT_TRUE(seen.insert(key).second);
    }
}

TEST(ObjectSet, HoldsEachPointerOnceInPointerOrderAndCopiesOnWrite)
{
    // Only the addresses are used, never the values. Elements of one array have rising addresses,
    // which makes the expected order certain.
    int objects[3];
    ObjectSet<int> set({&objects[2], &objects[0], &objects[2], &objects[1]});
    ASSERT_EQ(set.GetCount(), 3u);
    std::vector<int*> order(set.begin(), set.end());
    EXPECT_EQ(order, (std::vector<int*>{&objects[0], &objects[1], &objects[2]}));

    ObjectSet<int> copy = set;
    EXPECT_TRUE(copy.SharesBlockWith(set));
    EXPECT_FALSE(copy.Insert(&objects[0])); // present: no change
    // The first real change gives the copy its own block, so the original must still hold the
    // removed pointer.
    EXPECT_TRUE(copy.Remove(&objects[1]));
    EXPECT_FALSE(copy.SharesBlockWith(set));
    EXPECT_TRUE(set.Contains(&objects[1]));
    EXPECT_FALSE(copy.Contains(&objects[1]));
    EXPECT_EQ(set.GetCount(), 3u);
}
} // namespace
