// The three link containers: their rules and their archive records.
#include "plenwick/document/ObjectLinks.h"

#include "TestArchiveHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace
{
// Comparing two such lists compares their order too, so an expectation written with Ids also fixes
// the order in which a container returns its ids.
ObjectIDList Ids(std::initializer_list<const char*> texts)
{
    ObjectIDList list;
    for (const char* t : texts)
        list.append(ObjectID(t));
    return list;
}

TEST(ObjectLinksManyMany, LinksArePairsStoredOnceInLinkOrder)
{
    ObjectLinksManyMany links;
    // t2 is linked before t1 so that link order and id order differ: the targets of s1 must come
    // back as t2, t1. The fourth call repeats the first pair and must neither add a link nor move
    // t2 behind t1.
    links.Link("s1", "t2");
    links.Link("s1", "t1");
    links.Link("s2", "t1");
    links.Link("s1", "t2"); // already linked
    EXPECT_EQ(links.GetCount(), 3u);
    EXPECT_EQ(links.GetLinkedObjects("s1"), Ids({"t2", "t1"}));
    EXPECT_EQ(links.GetSources("t1"), Ids({"s1", "s2"}));
    // The list has one entry per link, not per source, so s1 with its two targets appears twice.
    EXPECT_EQ(links.GetAllSources(), Ids({"s1", "s1", "s2"}));

    links.UnlinkSource("absent");
    // s2 and t2 are both in the table but not linked to each other. Like the absent source before
    // it, this call must leave the three links as they are.
    links.Unlink("s2", "t2");
    EXPECT_EQ(links.GetCount(), 3u);

    // Takes out s1-t1 and s2-t1 together. s1-t2 is left, so s1 is now listed once and s2 not at
    // all.
    links.UnlinkTarget("t1");
    EXPECT_EQ(links.GetAllSources(), Ids({"s1"}));
    EXPECT_TRUE(links.GetSources("t1").isEmpty());
    links.UnlinkSource("s1");
    EXPECT_TRUE(links.IsEmpty());
}

TEST(ObjectLinksManyMany, IdentityIsExactTextAmongEquivalentIds)
{
    ObjectLinksManyMany links;
    // The two ids rank as equal in id order, yet each keeps its own targets: a lookup matches the
    // text, so 7 does not see what was linked to 007.
    links.Link("007", "a");
    links.Link("7", "b");
    EXPECT_EQ(links.GetLinkedObjects("7"), Ids({"b"}));
    EXPECT_FALSE(links.IsLinked("7", "a"));
}

TEST(ObjectLinksOneMany, LinkingToASecondOwnerMovesTheObject)
{
    ObjectLinksOneMany links;
    links.Link("m1", "o1");
    links.Link("m1", "o1"); // the same owner twice: one link
    links.Link("m2", "o2");
    EXPECT_EQ(links.GetCount(), 2u);
    EXPECT_EQ(links.GetOnes(), Ids({"o1", "o2"}));

    // m1 can have one owner, so this link replaces m1-o1. o1 then has no member left and drops out
    // of GetOnes, while m1 joins o2 as a new link, behind m2.
    links.Link("m1", "o2");
    EXPECT_EQ(links.GetOne("m1"), ObjectID("o2"));
    EXPECT_TRUE(links.GetLinkedObjects("o1").isEmpty());
    EXPECT_EQ(links.GetOnes(), Ids({"o2"}));
    EXPECT_EQ(links.GetLinkedObjects("o2"), Ids({"m2", "m1"}));

    // One call frees both m2 and m1. An object without an owner answers with an empty id.
    links.UnlinkOne("o2");
    EXPECT_TRUE(links.IsEmpty());
    EXPECT_FALSE(links.IsLinked("m1"));
    EXPECT_TRUE(links.GetOne("m1").IsEmpty());
}

TEST(ObjectLinksOneOne, RemovingEitherSideRemovesBoth)
{
    ObjectLinksOneOne links;
    links.Link("f1", "s1");
    links.Link("f2", "s2");
    // The pair is removed through one side and then looked up through the other, which fails if a
    // removal updates just one direction.
    links.RemoveFirst("f1");
    EXPECT_TRUE(links.GetFirst("s1").IsEmpty());
    links.RemoveSecond("s2");
    EXPECT_TRUE(links.GetSecond("f2").IsEmpty());
    EXPECT_TRUE(links.IsEmpty());
    links.RemoveFirst("absent");
}

// Gives the typed tests what differs between the containers: a sample, its check and a schema
// number that Read refuses. The primary template has no body, so a container added to LinkTypes
// without a specialization does not compile.
template <class Links> struct Filled;

template <> struct Filled<ObjectLinksManyMany>
{
    static ObjectLinksManyMany Make()
    {
        // Source 10 is linked before 9, so the order that Check expects, 9 and then 10, cannot
        // come from the order of the calls.
        ObjectLinksManyMany l;
        l.Link("10", "b");
        l.Link("9", "a");
        l.Link("9", "c");
        return l;
    }
    static void Check(const ObjectLinksManyMany& l)
    {
        EXPECT_EQ(l.GetAllSources(), Ids({"9", "9", "10"}));
        EXPECT_EQ(l.GetLinkedObjects("9"), Ids({"a", "c"}));
        EXPECT_EQ(l.GetSources("b"), Ids({"10"}));
    }
    static constexpr uint16_t kBadSchema = 0x0200;
};

template <> struct Filled<ObjectLinksOneMany>
{
    static ObjectLinksOneMany Make()
    {
        ObjectLinksOneMany l;
        l.Link("10", "o");
        l.Link("9", "o");
        l.Link("x", "p");
        return l;
    }
    // Holds only for a table that was read back. Make links 10 before 9, so the members of o are
    // 10, 9 until writing and reading turn them into 9, 10.
    static void Check(const ObjectLinksOneMany& l)
    {
        EXPECT_EQ(l.GetOnes(), Ids({"o", "p"}));
        // Pairs are written in the order of the many ids (9 before 10).
        EXPECT_EQ(l.GetLinkedObjects("o"), Ids({"9", "10"}));
        EXPECT_EQ(l.GetOne("x"), ObjectID("p"));
    }
    static constexpr uint16_t kBadSchema = 0x0000;
};

template <> struct Filled<ObjectLinksOneOne>
{
    static ObjectLinksOneOne Make()
    {
        ObjectLinksOneOne l;
        l.Link("f", "s");
        l.Link("1", "z");
        return l;
    }
    // One pair is asked for by its first id and the other by its second, so both directions must
    // have been rebuilt by the read.
    static void Check(const ObjectLinksOneOne& l)
    {
        EXPECT_EQ(l.GetSecond("f"), ObjectID("s"));
        EXPECT_EQ(l.GetFirst("z"), ObjectID("1"));
        EXPECT_EQ(l.GetCount(), 2u);
    }
    static constexpr uint16_t kBadSchema = 0x0300;
};

template <class Links> class LinkRecords : public ::testing::Test
{
};
using LinkTypes = ::testing::Types<ObjectLinksManyMany, ObjectLinksOneMany, ObjectLinksOneOne>;
// Runs the typed tests below once for each container. They can share hand-made bytes because the
// three records have the same layout: schema, count, then the pairs.
TYPED_TEST_SUITE(LinkRecords, LinkTypes);

TYPED_TEST(LinkRecords, WriteAndReadBackKeepEveryLink)
{
    const TypeParam original = Filled<TypeParam>::Make();
    const QByteArray bytes = WriteBytes([&](Archive& ar) { original.Write(ar); });
    TypeParam back = Filled<TypeParam>::Make(); // reading empties first
    // The table is emptied and given one link that the record does not hold. If Read added to the
    // links already there, the stale one would show in Check or in the count.
    back.Clear();
    back.Link("stale", "stale");
    ReadBytes(bytes, [&](Archive& ar) { back.Read(ar); });
    Filled<TypeParam>::Check(back);
    EXPECT_EQ(back.GetCount(), original.GetCount());
}

TYPED_TEST(LinkRecords, CountZeroGivesAnEmptyContainer)
{
    TypeParam links = Filled<TypeParam>::Make();
    // The table starts filled, so a Read that returned early on a count of zero and left the old
    // links in place would fail here.
    ReadBytes(Bytes().u16(0x0100).u32(0).data, [&](Archive& ar) { links.Read(ar); });
    EXPECT_TRUE(links.IsEmpty());
}

TYPED_TEST(LinkRecords, BadSchemaAndShortRecordsAreRefused)
{
    TypeParam links;
    // The count of zero is valid in itself, so the schema number is the one thing that can cause
    // the refusal.
    EXPECT_THROW(ReadBytes(Bytes().u16(Filled<TypeParam>::kBadSchema).u32(0).data,
                           [&](Archive& ar) { links.Read(ar); }),
                 Archive::BadSchema);
    // The count takes four bytes but two follow the schema, so the data ends inside the count.
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0100).u16(1).data, [&](Archive& ar) { links.Read(ar); }),
                 Archive::EndOfFile);
    // A count far beyond the bytes: the pairs read so far are kept, then EndOfFile.
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0100).u32(0x7FFFFFFF).id("a").id("b").data,
                           [&](Archive& ar) { links.Read(ar); }),
                 Archive::EndOfFile);
    // The count announces 2147483647 pairs and one follows, so a-b is the single link after the
    // throw. Code that catches EndOfFile must expect a partly filled table.
    EXPECT_EQ(links.GetCount(), 1u);
}
// Records are read fast when they come in map order; a damaged record out of order, with a
// pair named twice or equivalent ids of other text reads as linking its pairs one by one does.
TEST(ObjectLinksRecords, PairsOutOfOrderOrRepeatedReadAsLinkingOneByOne)
{
    // The many-to-many table stores 10 of these 11 pairs, since b-x comes twice. With one owner
    // per first id, later pairs replace earlier ones: a ends at y, b goes from x to z and back to
    // x, c ends at y, d has x, and the equivalent 7, 007, 7 end as 7-s. That leaves five links.
    const std::vector<std::pair<const char*, const char*>> pairs = {
        {"a", "x"},   {"b", "x"}, {"b", "z"}, {"a", "y"}, {"b", "x"}, {"7", "q"},
        {"007", "r"}, {"c", "x"}, {"c", "y"}, {"7", "s"}, {"d", "x"}};
    Bytes bytes;
    bytes.u16(0x0100).u32(static_cast<uint32_t>(pairs.size()));
    for (const auto& [first, second] : pairs)
        bytes.id(first).id(second);
    const char* ids[] = {"a", "b", "c", "d", "7", "007", "x", "y", "z", "q", "r", "s"};

    ObjectLinksManyMany manyRead, manyLinked;
    ReadBytes(bytes.data, [&](Archive& ar) { manyRead.Read(ar); });
    ObjectLinksOneMany ownersRead, ownersLinked;
    ReadBytes(bytes.data, [&](Archive& ar) { ownersRead.Read(ar); });
    for (const auto& [first, second] : pairs)
    {
        manyLinked.Link(first, second);
        ownersLinked.Link(first, second);
    }
    EXPECT_EQ(manyRead.GetAllSources(), manyLinked.GetAllSources());
    EXPECT_EQ(manyRead.GetTargets(), manyLinked.GetTargets());
    EXPECT_EQ(manyRead.GetTargets(), Ids({"q", "r", "s", "x", "y", "z"}));
    EXPECT_EQ(ownersRead.GetOnes(), ownersLinked.GetOnes());
    EXPECT_EQ(ownersRead.GetCount(), ownersLinked.GetCount());
    // Each id is asked for on both sides, also where it has no links, such as x as a source. Both
    // tables must then give the same empty answer.
    for (const char* id : ids)
    {
        EXPECT_EQ(manyRead.GetLinkedObjects(id), manyLinked.GetLinkedObjects(id)) << id;
        EXPECT_EQ(manyRead.GetSources(id), manyLinked.GetSources(id)) << id;
        EXPECT_EQ(ownersRead.GetOne(id), ownersLinked.GetOne(id)) << id;
        EXPECT_EQ(ownersRead.GetLinkedObjects(id), ownersLinked.GetLinkedObjects(id)) << id;
    }
}

// ---- large tables against plain models: the links in link order in one vector

using Pairs = std::vector<std::pair<ObjectID, ObjectID>>;

// The record of a table of `pairs` in this order: the schema, the count, then each pair's ids.
QByteArray LinkRecord(const Pairs& pairs)
{
    Bytes bytes;
    bytes.u16(0x0100).u32(static_cast<uint32_t>(pairs.size()));
    // The temporary byte arrays live until the end of the whole statement, so the pointers stay
    // valid through both id calls. Characters outside Latin-1 would be lost, so the ids passed in
    // must stay within it.
    for (const auto& [first, second] : pairs)
        bytes.id(first.Text().toLatin1().constData()).id(second.Text().toLatin1().constData());
    return bytes.data;
}

// Two ids are equivalent when neither sorts before the other. This is weaker than equality: 7 and
// 007 are equivalent but not equal.
bool EquivalentIds(const ObjectID& a, const ObjectID& b)
{
    return !ObjectIDLess()(a, b) && !ObjectIDLess()(b, a);
}

// The visiting order of links: ObjectID order of the first ids, link order among equivalent ones.
Pairs InIdOrder(Pairs links)
{
    // The sort has to be stable: 7-a, 10-z, 007-b must become 7-a, 007-b, 10-z, and an unstable
    // sort could put 007 ahead of 7 or mix up the targets of one source.
    std::stable_sort(links.begin(), links.end(),
                     [](const auto& a, const auto& b) { return ObjectIDLess()(a.first, b.first); });
    return links;
}

// The model's answer for one first id, in link order. It matches by equality, so links of 007 do
// not count for 7, and an id without links gives an empty list.
ObjectIDList Seconds(const Pairs& links, const ObjectID& first)
{
    ObjectIDList result;
    for (const auto& [a, b] : links)
        if (a == first)
            result.append(b);
    return result;
}

// The mirror of Seconds. It models the sources of a target as well as the members of an owner,
// both in the order in which they were linked.
ObjectIDList Firsts(const Pairs& links, const ObjectID& second)
{
    ObjectIDList result;
    for (const auto& [a, b] : links)
        if (b == second)
            result.append(a);
    return result;
}

// The distinct second ids in ObjectID order, equivalent ones of other text in the order of their
// first links.
ObjectIDList DistinctSeconds(const Pairs& links)
{
    ObjectIDList seconds;
    for (const auto& link : links)
        if (!seconds.contains(link.second))
            seconds.append(link.second);
    std::stable_sort(seconds.begin(), seconds.end(), ObjectIDLess());
    return seconds;
}

template <class Links> Pairs Visited(const Links& links)
{
    Pairs visited;
    links.ForEachLink([&](const ObjectID& a, const ObjectID& b) { visited.emplace_back(a, b); });
    return visited;
}

// Besides returning the copy, this writes it once more and expects the same bytes, so an order
// that shifts with each round trip fails here. The check is not fatal, because a value must be
// returned either way.
template <class Links> Links ReadBack(const Links& links)
{
    const QByteArray bytes = WriteBytes([&](Archive& ar) { links.Write(ar); });
    Links back;
    ReadBytes(bytes, [&](Archive& ar) { back.Read(ar); });
    EXPECT_EQ(WriteBytes([&](Archive& ar) { back.Write(ar); }), bytes);
    return back;
}

// Sources and targets enough for blocks to split and join: 400 texts that share their first
// units, numeric ids with equivalent texts, and a few targets that gather hundreds of sources.
struct LinkIds
{
    LinkIds()
    {
        // Three padded digits give s000 to s399. With the four numeric texts there are 404 first
        // ids, and with the six second ids at most 2424 different pairs. 7 and 07, 8 and 0008, 9
        // and 09 are the equivalent ones.
        for (int i = 0; i < 400; ++i)
            firsts.append(ObjectID(QStringLiteral("s%1").arg(i, 3, 10, QLatin1Char('0'))));
        for (const char* id : {"7", "07", "8", "0008"})
            firsts.append(ObjectID(id));
        for (const char* id : {"t0", "t1", "t2", "t3", "9", "09"})
            seconds.append(ObjectID(id));
    }
    ObjectIDList firsts;
    ObjectIDList seconds;
};

void ExpectManyManyAsModel(const ObjectLinksManyMany& links, const Pairs& model, const LinkIds& ids)
{
    // A fatal assertion leaves this helper only and the calling test goes on. Stopping at a wrong
    // count avoids hundreds of further failures with the same cause.
    ASSERT_EQ(links.GetCount(), model.size());
    EXPECT_EQ(Visited(links), InIdOrder(model));
    for (const ObjectID& source : ids.firsts)
        EXPECT_EQ(links.GetLinkedObjects(source), Seconds(model, source)) << source.Text().toStdString();
    for (const ObjectID& target : ids.seconds)
        EXPECT_EQ(links.GetSources(target), Firsts(model, target)) << target.Text().toStdString();
    EXPECT_EQ(links.GetTargets(), DistinctSeconds(model));
}

TEST(ObjectLinksManyMany, EditsOfLargeTablesKeepLinkOrderAndIdOrder)
{
    const LinkIds ids;
    // The fixed seed, and taking raw generator output modulo a size instead of using a standard
    // distribution, give the same sequence of edits with each standard library, so a failure can
    // be repeated.
    std::mt19937 random(11);
    const auto pick = [&](const ObjectIDList& list)
    { return list[static_cast<qsizetype>(random() % list.size())]; };
    ObjectLinksManyMany links;
    Pairs model;
    // Mostly links first, then mostly unlinks, so that blocks both split and join.
    size_t most = 0;
    // In the first 3000 steps 85 of 100 rolls link and 13 unlink one pair; in the next 3000 it is
    // 50 and 48. Roll 98 unlinks a source, and so does roll 99 except on steps divisible by three,
    // where it unlinks a target. With six targets, that one call can take away a large part of the
    // table.
    for (const int linkPercent : {85, 50})
        for (int step = 1; step <= 3000; ++step)
        {
            most = std::max(most, model.size());
            const unsigned roll = random() % 100;
            if (roll < static_cast<unsigned>(linkPercent))
            {
                const ObjectID source = pick(ids.firsts), target = pick(ids.seconds);
                links.Link(source, target);
                // The model takes a pair once. Linking it again must leave it at its old place
                // instead of moving it to the end.
                if (std::none_of(model.begin(), model.end(),
                                 [&](const auto& l) { return l.first == source && l.second == target; }))
                    model.emplace_back(source, target);
            }
            else if (roll < 98 && !model.empty())
            {
                // This must be a copy: std::erase compares elements with the value while it shifts
                // them, so a reference into model would change during the removal.
                const auto link = model[random() % model.size()];
                links.Unlink(link.first, link.second);
                std::erase(model, link);
            }
            else if (roll < 99 || step % 3 != 0)
            {
                // The picked source may have no links, and then neither side changes. Removal goes
                // by text, so unlinking 7 leaves the links of 07.
                const ObjectID source = pick(ids.firsts);
                links.UnlinkSource(source);
                std::erase_if(model, [&](const auto& l) { return l.first == source; });
            }
            else
            {
                const ObjectID target = pick(ids.seconds);
                links.UnlinkTarget(target);
                std::erase_if(model, [&](const auto& l) { return l.second == target; });
            }
            if (step % 500 == 0)
                ExpectManyManyAsModel(links, model, ids);
            // Reading changes the lists per target: s002-t0 linked before s001-t0 gives the
            // sources s002, s001 here and s001, s002 after the round trip. The model is therefore
            // put in id order first.
            if (step == 3000 && linkPercent == 85) // a file keeps the links in ObjectID order only
                ExpectManyManyAsModel(ReadBack(links), InIdOrder(model), ids);
        }
    // Guards the test itself: a changed mix of edits that keeps the table small would leave the
    // splitting and joining of blocks untried.
    EXPECT_GT(most, 500u);
}

void ExpectOneManyAsModel(const ObjectLinksOneMany& links, const Pairs& model, const LinkIds& ids)
{
    ASSERT_EQ(links.GetCount(), model.size());
    EXPECT_EQ(Visited(links), InIdOrder(model));
    for (const ObjectID& many : ids.firsts)
    {
        // Holds one entry at most, since the model keeps one owner per many. The match is by text:
        // while 07 has the owner, asking for 7 must give an empty id.
        const ObjectIDList one = Seconds(model, many);
        EXPECT_EQ(links.GetOne(many), one.isEmpty() ? ObjectID() : one.front()) << many.Text().toStdString();
    }
    for (const ObjectID& one : ids.seconds)
        EXPECT_EQ(links.GetLinkedObjects(one), Firsts(model, one)) << one.Text().toStdString();
    EXPECT_EQ(links.GetOnes(), DistinctSeconds(model));
}

TEST(ObjectLinksOneMany, EditsOfLargeTablesKeepLinkOrderAndIdOrder)
{
    const LinkIds ids;
    std::mt19937 random(12);
    const auto pick = [&](const ObjectIDList& list)
    { return list[static_cast<qsizetype>(random() % list.size())]; };
    ObjectLinksOneMany links;
    Pairs model;
    size_t most = 0;
    for (const int linkPercent : {85, 50})
        for (int step = 1; step <= 3000; ++step)
        {
            most = std::max(most, model.size());
            const unsigned roll = random() % 100;
            if (roll < static_cast<unsigned>(linkPercent))
            {
                const ObjectID many = pick(ids.firsts), one = pick(ids.seconds);
                links.Link(many, one);
                // One owner per many among equivalent ids; the same link again keeps its place.
                auto held = std::find_if(model.begin(), model.end(),
                                         [&](const auto& l) { return EquivalentIds(l.first, many); });
                // The same link again is neither erased nor appended, so the member keeps its
                // place in the owner's list.
                if (held != model.end() && held->first == many && held->second == one)
                    continue;
                // Reached for a new owner and also for an equivalent id of other text: with 7
                // linked to t0, linking 07 to t0 drops 7 and puts 07 at the end.
                if (held != model.end())
                    model.erase(held);
                model.emplace_back(many, one);
            }
            else if (roll < 99 || step % 3 != 0)
            {
                // Rolls divisible by four draw from the whole list, so some unlinks meet an id
                // that has no link or is only equivalent to a linked one. Other rolls take an id
                // that is linked.
                const ObjectID many =
                    model.empty() || roll % 4 == 0 ? pick(ids.firsts) : model[random() % model.size()].first;
                links.Unlink(many);
                std::erase_if(model, [&](const auto& l) { return l.first == many; });
            }
            else
            {
                const ObjectID one = pick(ids.seconds);
                links.UnlinkOne(one);
                std::erase_if(model, [&](const auto& l) { return l.second == one; });
            }
            if (step % 500 == 0)
                ExpectOneManyAsModel(links, model, ids);
            if (step == 3000 && linkPercent == 85) // a file keeps the links in ObjectID order only
                ExpectOneManyAsModel(ReadBack(links), InIdOrder(model), ids);
        }
    // 7 and 07 share one link, as do 8 and 0008, so this table can hold at most 402 links and
    // needs a lower bound than the many-to-many test.
    EXPECT_GT(most, 280u); // more than one block
}

// Long runs of one source or one target, out of order, with repeated pairs and equivalent ids:
// reading gives what linking the pairs one by one gives, and writes the same bytes.
TEST(ObjectLinksRecords, LongRunsOutOfOrderOrRepeatedReadAsLinkingOneByOne)
{
    const LinkIds ids;
    std::mt19937 random(13);
    Pairs pairs;
    // Seven firsts in a row get the same second. From i = 404 the firsts start again with another
    // second: s000 has t0 at i = 0 and t3 at i = 404.
    for (int i = 0; i < 600; ++i)
        pairs.emplace_back(ids.firsts[i % ids.firsts.size()], ids.seconds[(i / 7) % ids.seconds.size()]);
    for (int i = 0; i < 60; ++i) // one source with many targets, some twice
        pairs.emplace_back(ObjectID("07"), ObjectID(QStringLiteral("x%1").arg(i % 45)));
    // Four different pairs, repeated, with equivalent ids on both sides. In the owner table 7 and
    // 07 compete for one link, also with the x targets above, so the last of these pairs in the
    // record decides.
    for (int i = 0; i < 40; ++i)
        pairs.emplace_back(ObjectID(i % 2 ? "7" : "07"), ObjectID(i % 3 ? "9" : "09"));
    // The shuffled order may differ between standard libraries, which does no harm because both
    // ways of filling use the same vector. The hub pairs are added afterwards so that their order
    // stays fixed.
    std::shuffle(pairs.begin(), pairs.end(), random);
    // A member named again with the same owner keeps its place among the owner's members.
    pairs.insert(pairs.end(), {{"r1", "hub"}, {"r2", "hub"}, {"r1", "hub"}});
    const QByteArray bytes = LinkRecord(pairs);

    ObjectLinksManyMany manyRead, manyLinked;
    ObjectLinksOneMany ownersRead, ownersLinked;
    ReadBytes(bytes, [&](Archive& ar) { manyRead.Read(ar); });
    ReadBytes(bytes, [&](Archive& ar) { ownersRead.Read(ar); });
    for (const auto& [first, second] : pairs)
    {
        manyLinked.Link(first, second);
        ownersLinked.Link(first, second);
    }
    EXPECT_EQ(Visited(manyRead), Visited(manyLinked));
    EXPECT_EQ(Visited(ownersRead), Visited(ownersLinked));
    EXPECT_EQ(manyRead.GetTargets(), manyLinked.GetTargets());
    EXPECT_EQ(ownersRead.GetOnes(), ownersLinked.GetOnes());
    // x3 is among the targets that the record names twice, and hub has the repeated member, so
    // both are looked up besides the common ids.
    ObjectIDList all = ids.firsts + ids.seconds;
    all.append({ObjectID("x3"), ObjectID("hub")});
    for (const ObjectID& id : all)
    {
        EXPECT_EQ(manyRead.GetLinkedObjects(id), manyLinked.GetLinkedObjects(id)) << id.Text().toStdString();
        EXPECT_EQ(manyRead.GetSources(id), manyLinked.GetSources(id)) << id.Text().toStdString();
        EXPECT_EQ(ownersRead.GetLinkedObjects(id), ownersLinked.GetLinkedObjects(id))
            << id.Text().toStdString();
    }
    const auto written = [](const auto& links) { return WriteBytes([&](Archive& ar) { links.Write(ar); }); };
    EXPECT_EQ(written(manyRead), written(manyLinked));
    EXPECT_EQ(written(ownersRead), written(ownersLinked));
}

// Tables made by edits: what they write reads back to the same bytes, in the order of the first
// ids and then of the links.
TEST(ObjectLinksRecords, WritingWhatWasReadGivesTheSameBytes)
{
    struct Case
    {
        const char* name;
        std::function<void(ObjectLinksManyMany&)> edit;
        Pairs written; // empty: not spelled out
    };
    // The sources are linked from s599 down to s0, against id order. Each has a single link, so
    // the record keeps nothing of the order in which hub gathered them.
    const auto hub = [](ObjectLinksManyMany& links)
    {
        for (int i = 599; i >= 0; --i)
            links.Link(QStringLiteral("s%1").arg(i), "hub");
    };
    const std::vector<Case> cases = {
        {"empty", [](ObjectLinksManyMany&) {}, {}},
        {"a pair linked twice",
         [](ObjectLinksManyMany& l)
         {
             l.Link("s", "a");
             l.Link("s", "b");
             l.Link("s", "a");
         },
         {{"s", "a"}, {"s", "b"}}},
        {"unlinked and linked again goes last",
         [](ObjectLinksManyMany& l)
         {
             l.Link("s", "a");
             l.Link("s", "b");
             l.Link("s", "c");
             l.Unlink("s", "a");
             l.Link("s", "a");
         },
         {{"s", "b"}, {"s", "c"}, {"s", "a"}}},
        {"equivalent ids of other text in link order",
         [](ObjectLinksManyMany& l)
         {
             // The links of 7 and 007 stay interleaved as they were made, not grouped by text, and
             // they precede 10 although z was linked second.
             l.Link("7", "a");
             l.Link("10", "z");
             l.Link("007", "b");
             l.Link("7", "c");
         },
         {{"7", "a"}, {"007", "b"}, {"7", "c"}, {"10", "z"}}},
        {"hundreds of sources of one target", hub, {}},
        {"one source of hundreds of targets, every third unlinked",
         [](ObjectLinksManyMany& l)
         {
             // Of 600 links 200 are taken out again, which leaves 400 targets whose link order
             // must survive the gaps.
             for (int i = 0; i < 600; ++i)
                 l.Link("s", QStringLiteral("t%1").arg(i));
             for (int i = 0; i < 600; i += 3)
                 l.Unlink("s", QStringLiteral("t%1").arg(i));
         },
         {}},
        {"sources of one target unlinked and linked again",
         [&](ObjectLinksManyMany& l)
         {
             // Of 600 links the 300 with even numbers go and the 150 with multiples of four
             // return, which leaves 450. The returned ones stand behind the odd ones among the
             // sources of hub.
             hub(l);
             for (int i = 0; i < 600; i += 2)
                 l.Unlink(QStringLiteral("s%1").arg(i), "hub");
             for (int i = 0; i < 600; i += 4)
                 l.Link(QStringLiteral("s%1").arg(i), "hub");
         },
         {}},
    };
    for (const Case& c : cases)
    {
        ObjectLinksManyMany links;
        c.edit(links);
        const QByteArray bytes = WriteBytes([&](Archive& ar) { links.Write(ar); });
        if (!c.written.empty())
        {
            EXPECT_EQ(bytes, LinkRecord(c.written)) << c.name;
        }
        ObjectLinksManyMany back;
        ReadBytes(bytes, [&](Archive& ar) { back.Read(ar); });
        EXPECT_EQ(WriteBytes([&](Archive& ar) { back.Write(ar); }), bytes) << c.name;

        // The same pairs as owners: each first id once, the last link of equivalent ids kept.
        ObjectLinksOneMany owners;
        // In the case of equivalent ids the visit gives 7-a, 007-b, 7-c, 10-z, so the owners end
        // with 7-c and 10-z. In the case of one source with hundreds of targets a single link is
        // left, s-t599.
        links.ForEachLink([&](const ObjectID& first, const ObjectID& second) { owners.Link(first, second); });
        const QByteArray ownerBytes = WriteBytes([&](Archive& ar) { owners.Write(ar); });
        ObjectLinksOneMany ownersBack;
        ReadBytes(ownerBytes, [&](Archive& ar) { ownersBack.Read(ar); });
        EXPECT_EQ(WriteBytes([&](Archive& ar) { ownersBack.Write(ar); }), ownerBytes) << c.name;
    }
}

// Records in the order of their first ids, as files written here are, whose second ids gather
// many firsts, include equivalent ids of other text, or are mostly distinct: with or without a
// pool sharing the texts, the reverse side is as linking the pairs one by one makes it, and
// so it stays through unlinking.
TEST(ObjectLinksRecords, RecordsInOrderBuildTheReverseSideAsLinkingOneByOne)
{
    struct Case
    {
        const char* name;
        bool pool;
        int firsts;
        std::function<QString(int)> second; // of the i-th pair
    };
    const auto gathered = [](int i)
    {
        const char* hubs[] = {"t0", "9", "t1", "09", "hub", "9", "0009"};
        // The index works out as i / 3 modulo 7: i from 0 to 2 gives t0, 3 to 5 gives 9, and the
        // list comes round after 21. 9, 09 and 0009 are equivalent, so their sources must stay
        // apart by text.
        return QString::fromLatin1(hubs[(i * 7 + i / 3) % 7]);
    };
    // In the last case 37 shares no factor with 1000 and i stays below 800, so no x text comes
    // twice; every fifth i gives one of the gathered ids instead.
    const std::vector<Case> cases = {
        {"few seconds, texts shared", true, 400, gathered},
        {"few seconds, every text its own copy", false, 400, gathered},
        {"a short record, every text its own copy", false, 12, gathered},
        {"mostly distinct seconds", true, 400,
         [&](int i) { return i % 5 == 0 ? gathered(i) : QStringLiteral("x%1").arg(i * 37 % 1000); }},
    };
    for (const Case& c : cases)
    {
        Pairs pairs;
        for (int i = 0; i < c.firsts; ++i)
        {
            // The padded number keeps the firsts in id order as i grows. Every third first gets
            // two pairs. With gathered, 2 * i and 2 * i + 1 then give the same second, so s000-t0
            // stands twice in a row; in the last case s000 gets t0 and x37.
            const ObjectID first(QStringLiteral("s%1").arg(i, 3, 10, QLatin1Char('0')));
            pairs.emplace_back(first, ObjectID(c.second(2 * i)));
            if (i % 3 == 0)
                pairs.emplace_back(first, ObjectID(c.second(2 * i + 1)));
        }
        const QByteArray bytes = LinkRecord(pairs);

        ObjectLinksManyMany manyRead, manyLinked;
        ObjectLinksOneMany ownersRead, ownersLinked;
        {
            // The pool is not passed to Read; being alive during the reads is what counts. It ends
            // with this block, so the comparisons below run on tables that have outlived it.
            std::optional<ObjectIDPool> pool;
            if (c.pool)
                pool.emplace();
            ReadBytes(bytes, [&](Archive& ar) { manyRead.Read(ar); });
            ReadBytes(bytes, [&](Archive& ar) { ownersRead.Read(ar); });
        }
        for (const auto& [first, second] : pairs)
        {
            manyLinked.Link(first, second);
            ownersLinked.Link(first, second);
        }
        // Compares the whole reverse side in one walk, including how the equivalent targets 9, 09
        // and 0009 are ordered among themselves.
        const auto byTarget = [](const ObjectLinksManyMany& links)
        {
            Pairs visited;
            links.ForEachLinkByTarget([&](const ObjectID& a, const ObjectID& b)
                                      { visited.emplace_back(a, b); });
            return visited;
        };
        // Round 0 compares the tables as read and then unlinks pairs 0, 3, 6 and so on. Round 1
        // compares what is left and unlinks pairs 1, 4, 7, after which only the counts are
        // compared.
        for (int round = 0; round < 2; ++round)
        {
            EXPECT_EQ(byTarget(manyRead), byTarget(manyLinked)) << c.name;
            EXPECT_EQ(manyRead.GetTargets(), manyLinked.GetTargets()) << c.name;
            EXPECT_EQ(ownersRead.GetOnes(), ownersLinked.GetOnes()) << c.name;
            for (const ObjectID& target : manyLinked.GetTargets())
            {
                EXPECT_EQ(manyRead.GetSources(target), manyLinked.GetSources(target)) << c.name;
                EXPECT_EQ(ownersRead.GetLinkedObjects(target), ownersLinked.GetLinkedObjects(target))
                    << c.name;
            }
            // Unlinking finds each link on both sides by its place in the order.
            for (size_t i = round; i < pairs.size(); i += 3)
            {
                // A pair or first id may already be gone through an earlier repeat in the record;
                // the call must then change nothing in either table.
                manyRead.Unlink(pairs[i].first, pairs[i].second);
                manyLinked.Unlink(pairs[i].first, pairs[i].second);
                ownersRead.Unlink(pairs[i].first);
                ownersLinked.Unlink(pairs[i].first);
            }
            EXPECT_EQ(manyRead.GetCount(), manyLinked.GetCount()) << c.name;
            EXPECT_EQ(ownersRead.GetCount(), ownersLinked.GetCount()) << c.name;
        }
    }
}
} // namespace
