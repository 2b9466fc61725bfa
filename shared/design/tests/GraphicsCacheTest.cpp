// The named graphics cache: least-recently-used eviction, overwrites, lookups that are not uses,
// and the empty value of absent names.
#include "shared/design/GraphicsCache.h"

#include "platform/engine/Engine.h"
#include "shared/testsupport/TestBitmaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The steps a table row can perform on the cache. Put and Find make an entry the most recently
// used one, while Contains and Extra must leave the order alone.
enum class Op
{
    Put,
    Find,
    Contains,
    Extra,
    Remove,
    Clear,
};

struct Step
{
    Op op;
    const char* name;
    const char* tag = ""; // Put: the reference text the value carries
};

// One table row: the steps run in order on a new cache of the given capacity, and `left` is
// compared with what remains. Its entries must follow the order in which the test probes the
// names, capitals before small letters.
struct Case
{
    const char* what;
    int capacity;
    std::vector<Step> steps;
    // What is left afterwards, in name order: name=tag.
    std::vector<std::string> left;
};

// Puts the tag in the reference text beside an empty graphic, so an entry shows which Put it came
// from and the table needs no engine objects.
NamedGraphicValue Tagged(const char* tag)
{
    return NamedGraphicValue(GraphicValue(), QString::fromUtf8(tag), QString());
}

// Asks for each given name in turn, so the result follows the order of `names` and an entry under
// an unlisted name goes unseen. Find changes the order of use, so this belongs after the last step
// of a case.
std::vector<std::string> Contents(GraphicsCache& cache, const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const std::string& name : names)
    {
        const QString n = QString::fromStdString(name);
        if (cache.Contains(n))
            out.push_back(name + "=" + cache.Find(n).reference.toStdString());
    }
    return out;
}

// In the second row, a, b and c fill the three places and the find makes a the newest, so b is the
// oldest when d arrives and is dropped, leaving a, c and d. Test names use the row's index, so
// inserting a row renames the ones after it.
const Case kCases[] = {
    {"a full cache drops the entry put longest ago",
     3,
     {{Op::Put, "a", "1"}, {Op::Put, "b", "1"}, {Op::Put, "c", "1"}, {Op::Put, "d", "1"}},
     {"b=1", "c=1", "d=1"}},
    {"a find counts as a use",
     3,
     {{Op::Put, "a", "1"}, {Op::Put, "b", "1"}, {Op::Put, "c", "1"}, {Op::Find, "a"}, {Op::Put, "d", "1"}},
     {"a=1", "c=1", "d=1"}},
    {"contains and the source time are not uses",
     3,
     {{Op::Put, "a", "1"},
      {Op::Put, "b", "1"},
      {Op::Put, "c", "1"},
      {Op::Contains, "a"},
      {Op::Extra, "a"},
      {Op::Put, "d", "1"}},
     {"b=1", "c=1", "d=1"}},
    {"an overwrite of a full cache drops nothing",
     3,
     {{Op::Put, "a", "1"}, {Op::Put, "b", "1"}, {Op::Put, "c", "1"}, {Op::Put, "a", "2"}},
     {"a=2", "b=1", "c=1"}},
    {"an overwrite counts as a use",
     3,
     {{Op::Put, "a", "1"},
      {Op::Put, "b", "1"},
      {Op::Put, "c", "1"},
      {Op::Put, "a", "2"},
      {Op::Put, "d", "1"}},
     {"a=2", "c=1", "d=1"}},
    {"eviction follows use, not name order",
     3,
     {{Op::Put, "c", "1"}, {Op::Put, "a", "1"}, {Op::Put, "b", "1"}, {Op::Put, "d", "1"}},
     {"a=1", "b=1", "d=1"}},
    {"a find of an absent name creates nothing",
     2,
     {{Op::Put, "a", "1"}, {Op::Find, "x"}, {Op::Put, "b", "1"}},
     {"a=1", "b=1"}},
    {"names differing in case are different entries",
     3,
     {{Op::Put, "a", "1"}, {Op::Put, "A", "2"}},
     {"A=2", "a=1"}},
    {"a removal frees a place",
     2,
     {{Op::Put, "a", "1"}, {Op::Put, "b", "1"}, {Op::Remove, "a"}, {Op::Put, "c", "1"}},
     {"b=1", "c=1"}},
    {"a removal of an absent name changes nothing", 2, {{Op::Put, "a", "1"}, {Op::Remove, "x"}}, {"a=1"}},
    {"clear empties the cache",
     2,
     {{Op::Put, "a", "1"}, {Op::Put, "b", "1"}, {Op::Clear, ""}, {Op::Put, "c", "1"}},
     {"c=1"}},
    {"a cache of capacity 0 keeps nothing", 0, {{Op::Put, "a", "1"}}, {}},
    {"a null name is the empty name", 1, {{Op::Put, nullptr, "1"}, {Op::Put, "", "2"}}, {"=2"}},
};

class GraphicsCacheTable : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P(GraphicsCacheTable, LeavesTheExpectedEntries)
{
    const Case& c = GetParam();
    GraphicsCache cache(c.capacity);
    for (const Step& s : c.steps)
    {
        // A null pointer becomes a null QString, while "" becomes an empty one. The last table row
        // needs both forms to show that they reach the same entry.
        const QString name = s.name ? QString::fromUtf8(s.name) : QString();
        switch (s.op)
        {
        case Op::Put:
            cache.Put(name, Tagged(s.tag));
            break;
        case Op::Find:
            // The result is dropped on purpose: what matters is the effect of the lookup on the
            // order of use.
            cache.Find(name);
            break;
        case Op::Contains:
            cache.Contains(name);
            break;
        case Op::Extra:
            cache.GetExtra(name);
            break;
        case Op::Remove:
            cache.Remove(name);
            break;
        case Op::Clear:
            cache.Clear();
            break;
        }
        // Checked after every step, so a cache that outgrows its capacity and shrinks again later
        // is still caught.
        EXPECT_LE(cache.Size(), size_t(c.capacity));
    }
    // The list covers every name used in the table, with "" for the null name and "x" for the one
    // that is never put.
    EXPECT_EQ(Contents(cache, {"", "A", "a", "b", "c", "d", "x"}), c.left);
}

// Cases are named by number because the descriptions contain spaces, which GoogleTest does not
// allow in parameter names.
INSTANTIATE_TEST_SUITE_P(Cases, GraphicsCacheTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param)
                         { return "case" + std::to_string(param.index); });

// Entries 0 to 15 fill the cache. Finding "0" moves it to the newest place, so the seventeenth
// entry pushes out "1" and the size stays 16.
TEST(GraphicsCache, SixteenEntriesDropTheOldestOnTheSeventeenth)
{
    GraphicsCache cache(16);
    for (int i = 0; i < 16; ++i)
        cache.Put(QString::number(i), Tagged("v"));
    cache.Find(QStringLiteral("0")); // "1" is now the one used longest ago
    cache.Put(QStringLiteral("16"), Tagged("v"));
    EXPECT_EQ(cache.Size(), 16u);
    EXPECT_TRUE(cache.Contains(QStringLiteral("0")));
    EXPECT_FALSE(cache.Contains(QStringLiteral("1")));
    EXPECT_TRUE(cache.Contains(QStringLiteral("16")));
}

TEST(GraphicsCache, SourceTimeIsKeptWithTheEntryAndZeroWhenAbsent)
{
    GraphicsCache cache(4);
    const FILETIME stamp{0x12345678, 0x01D9ABCD};
    cache.Put(QStringLiteral("logo"), Tagged("1"), stamp);
    EXPECT_EQ(cache.GetExtra(QStringLiteral("logo")), stamp);
    EXPECT_EQ(cache.GetExtra(QStringLiteral("other")), FILETIME{});
    // This Put passes no time, so the entry falls back to zero and the old stamp is lost. A caller
    // therefore cannot tell an entry without a time from an absent name by GetExtra alone.
    cache.Put(QStringLiteral("logo"), Tagged("2"));
    EXPECT_EQ(cache.GetExtra(QStringLiteral("logo")), FILETIME{}) << "an overwrite replaces the time";
    EXPECT_EQ(cache.GetExtra(QString()), FILETIME{});
}

TEST(GraphicsCache, AbsentNameGivesAnEmptyValueAndACopyOutlivesItsEntry)
{
    // Needed because this test, unlike the table, creates a real bitmap.
    jvxImage::RegisterEngineClasses();
    GraphicsCache cache(1);
    const NamedGraphicValue& absent = cache.Find(QStringLiteral("none"));
    EXPECT_TRUE(absent.value.IsEmpty());
    EXPECT_TRUE(absent.reference.isEmpty());
    EXPECT_TRUE(absent.path.isEmpty());

    ComPtr<jvxImage::IBitmap> bitmap = testsupport::MakeBmpBitmap(2, 2, 1);
    cache.Put(QStringLiteral("a"), NamedGraphicValue(GraphicValue(bitmap.Get(), GraphicContentKey{}),
                                                     QStringLiteral("a.png"), QStringLiteral("/pics/a.png")));
    // Held by value and not by reference, since the next Put evicts the entry it came from.
    const NamedGraphicValue copy = cache.Find(QStringLiteral("a"));
    // With capacity 1 the argument comes from the very entry that has to go. Its content must be
    // copied before the eviction, or "b" would lose the path checked below.
    cache.Put(QStringLiteral("b"), cache.Find(QStringLiteral("a"))); // evicts "a" while passing its value
    // Once the test's own reference is dropped, the bitmap lives on through the values that still
    // hold it, and the width read from `copy` proves it.
    bitmap.Reset();
    EXPECT_FALSE(cache.Contains(QStringLiteral("a")));
    EXPECT_EQ(cache.Find(QStringLiteral("b")).path, QStringLiteral("/pics/a.png"));
    EXPECT_EQ(copy.reference, QStringLiteral("a.png"));
    LONG width = 0;
    ASSERT_EQ(copy.value.Bitmap()->GetWidth(&width), S_OK);
    EXPECT_EQ(width, 2);
}
