// The three link containers: their rules and their archive records.
#include "plenwick/document/ObjectLinks.h"

#include "TestArchiveHelpers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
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
    links.Link("s1", "t2");
    links.Link("s1", "t1");
    links.Link("s2", "t1");
    links.Link("s1", "t2"); // already linked
    EXPECT_EQ(links.GetCount(), 3u);
    EXPECT_EQ(links.GetLinkedObjects("s1"), Ids({"t2", "t1"}));
    EXPECT_EQ(links.GetSources("t1"), Ids({"s1", "s2"}));
    EXPECT_EQ(links.GetAllSources(), Ids({"s1", "s1", "s2"}));

    links.UnlinkSource("absent");
    links.Unlink("s2", "t2");
    EXPECT_EQ(links.GetCount(), 3u);

    links.UnlinkTarget("t1");
    EXPECT_EQ(links.GetAllSources(), Ids({"s1"}));
    EXPECT_TRUE(links.GetSources("t1").isEmpty());
    links.UnlinkSource("s1");
    EXPECT_TRUE(links.IsEmpty());
}

TEST(ObjectLinksManyMany, IdentityIsExactTextAmongEquivalentIds)
{
    ObjectLinksManyMany links;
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

    links.Link("m1", "o2");
    EXPECT_EQ(links.GetOne("m1"), ObjectID("o2"));
    EXPECT_TRUE(links.GetLinkedObjects("o1").isEmpty());
    EXPECT_EQ(links.GetOnes(), Ids({"o2"}));
    EXPECT_EQ(links.GetLinkedObjects("o2"), Ids({"m2", "m1"}));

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
    links.RemoveFirst("f1");
    EXPECT_TRUE(links.GetFirst("s1").IsEmpty());
    links.RemoveSecond("s2");
    EXPECT_TRUE(links.GetSecond("f2").IsEmpty());
    EXPECT_TRUE(links.IsEmpty());
    links.RemoveFirst("absent");
}

template <class Links> struct Filled;

template <> struct Filled<ObjectLinksManyMany>
{
    static ObjectLinksManyMany Make()
    {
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
TYPED_TEST_SUITE(LinkRecords, LinkTypes);

TYPED_TEST(LinkRecords, WriteAndReadBackKeepEveryLink)
{
    const TypeParam original = Filled<TypeParam>::Make();
    const QByteArray bytes = WriteBytes([&](Archive& ar) { original.Write(ar); });
    TypeParam back = Filled<TypeParam>::Make(); // reading empties first
    back.Clear();
    back.Link("stale", "stale");
    ReadBytes(bytes, [&](Archive& ar) { back.Read(ar); });
    Filled<TypeParam>::Check(back);
    EXPECT_EQ(back.GetCount(), original.GetCount());
}

TYPED_TEST(LinkRecords, CountZeroGivesAnEmptyContainer)
{
    TypeParam links = Filled<TypeParam>::Make();
    ReadBytes(Bytes().u16(0x0100).u32(0).data, [&](Archive& ar) { links.Read(ar); });
    EXPECT_TRUE(links.IsEmpty());
}

TYPED_TEST(LinkRecords, BadSchemaAndShortRecordsAreRefused)
{
    TypeParam links;
    EXPECT_THROW(ReadBytes(Bytes().u16(Filled<TypeParam>::kBadSchema).u32(0).data,
                           [&](Archive& ar) { links.Read(ar); }),
                 Archive::BadSchema);
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0100).u16(1).data, [&](Archive& ar) { links.Read(ar); }),
                 Archive::EndOfFile);
    // A count far beyond the bytes: the pairs read so far are kept, then EndOfFile.
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0100).u32(0x7FFFFFFF).id("a").id("b").data,
                           [&](Archive& ar) { links.Read(ar); }),
                 Archive::EndOfFile);
    EXPECT_EQ(links.GetCount(), 1u);
}
// Records are read fast when they come in map order; a damaged record out of order, with a
// pair named twice or equivalent ids of other text reads as linking its pairs one by one does.
TEST(ObjectLinksRecords, PairsOutOfOrderOrRepeatedReadAsLinkingOneByOne)
{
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
    for (const char* id : ids)
    {
        EXPECT_EQ(manyRead.GetLinkedObjects(id), manyLinked.GetLinkedObjects(id)) << id;
        EXPECT_EQ(manyRead.GetSources(id), manyLinked.GetSources(id)) << id;
        EXPECT_EQ(ownersRead.GetOne(id), ownersLinked.GetOne(id)) << id;
        EXPECT_EQ(ownersRead.GetLinkedObjects(id), ownersLinked.GetLinkedObjects(id)) << id;
    }
}
} // namespace
