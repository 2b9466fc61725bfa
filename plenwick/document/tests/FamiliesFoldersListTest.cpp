// Tests of the families and folders lists: their key, GID and label indexes, walking and errors.
#include "plenwick/document/FamiliesList.h"
#include "plenwick/document/FoldersList.h"

#include "TestArchiveHelpers.h"
#include "TestErrors.h"
#include "shared/foundation/MyException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// The gid stays empty here, which makes Add derive it from the id; a test that needs a certain gid
// sets it before adding the record.
template <typename Record> Record Make(const char* id, const char* key = "")
{
    Record record;
    record.id = ObjectID(id);
    record.key = QString::fromUtf8(key);
    return record;
}

// Collects the ids in the order the list gives them, until Next returns a position that is not
// valid. Both lists accept the orders 0 to 2.
template <typename List> std::vector<std::string> Walk(const List& list, int order)
{
    std::vector<std::string> ids;
    for (auto p = list.Begin(order); p.IsValid(); p = list.Next(p))
        ids.push_back(list.CurrentId(p).Text().toStdString());
    return ids;
}

// The general template has no body, so a further list type in KeyedLists does not compile until
// its record type is named here.
template <typename List> struct RecordOf;
template <> struct RecordOf<FamiliesList>
{
    using Type = FamilyRecord;
};
template <> struct RecordOf<FoldersList>
{
    using Type = FolderRecord;
};
} // namespace

template <typename List> class KeyedListTest : public ::testing::Test
{
protected:
    using Record = typename RecordOf<List>::Type;
};
using KeyedLists = ::testing::Types<FamiliesList, FoldersList>;
TYPED_TEST_SUITE(KeyedListTest, KeyedLists);

// Keys are compared without regard to case, so "key" and "Key" are equal and "a" is found ahead of
// "b". When "a" is removed or gets another key, "b" must take over. Setting "KEY" on "a" again
// keeps it in front, so the time at which a key was set does not decide.
TYPED_TEST(KeyedListTest, KeyIndexKeepsEveryRecordWithAnEqualKey)
{
    using Record = typename TestFixture::Record;
    const std::vector<std::pair<const char*, std::function<void(TypeParam&)>>> changes = {
        {"a", [](TypeParam&) {}},
        {"a", [](TypeParam& l) { l.Remove("b"); }},
        {"b", [](TypeParam& l) { l.Remove("a"); }},
        {"b", [](TypeParam& l) { l.SetKey("a", "other"); }},
        {"b", [](TypeParam& l) { l.SetKey("a", ""); }},
        {"a", [](TypeParam& l) { l.SetKey("a", "KEY"); }},
        {"",
         [](TypeParam& l)
         {
             l.Remove("a");
             l.Remove("b");
         }},
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        // Adds the row's index to a failure message, as several rows expect the same id.
        SCOPED_TRACE(i);
        TypeParam list;
        list.Add(Make<Record>("a", "key"));
        list.Add(Make<Record>("b", "Key"));
        list.Add(Make<Record>("c", "other"));
        changes[i].second(list);
        EXPECT_EQ(list.FindByKey("KEY").Text().toStdString(), changes[i].first);
    }
}

TYPED_TEST(KeyedListTest, GidsAreMadeAndWalksFollowTheirOrder)
{
    using Record = typename TestFixture::Record;
    TypeParam list;
    for (const char* id : {"10", "9", "b"})
        list.Add(Make<Record>(id));
    Record given = Make<Record>("a");
    given.gid = "given";
    list.Add(given);

    EXPECT_EQ(list.GetRecord("9").gid, GidToText(ObjectID("9")));
    EXPECT_EQ(list.FindByGID(GidToText(ObjectID("10"))), ObjectID("10"));
    EXPECT_EQ(list.FindByGID("given"), ObjectID("a"));
    // Order 0 is the order in which the records were added. In order 1 "9" comes before "10",
    // where a comparison as text would put "10" first, and "a" comes before "b" although it was
    // added last.
    EXPECT_EQ(Walk(list, 0), (std::vector<std::string>{"10", "9", "b", "a"}));
    EXPECT_EQ(Walk(list, 1), (std::vector<std::string>{"9", "10", "a", "b"}));

    list.Remove("a");
    EXPECT_TRUE(list.FindByGID("given").IsEmpty());
    EXPECT_TRUE(list.IsChanged());
    list.Clear();
    // Clear must empty the indexes along with the records, or a lookup by gid would still name a
    // record that is gone.
    EXPECT_FALSE(list.Begin(0).IsValid());
    EXPECT_TRUE(list.FindByGID(GidToText(ObjectID("9"))).IsEmpty());
}

// Unknown ids, an id added twice and orders outside 0 to 2 give E_INVALIDARG, while a position
// that belongs to no record gives E_HANDLE.
TYPED_TEST(KeyedListTest, UnknownIdsAndBadPositionsThrowTheirCodes)
{
    using Record = typename TestFixture::Record;
    TypeParam list;
    list.Add(Make<Record>("a", "k"));
    const std::vector<std::pair<const char*, std::function<void()>>> invalid = {
        {"remove", [&] { list.Remove("x"); }},   {"get", [&] { list.GetRecord("x"); }},
        {"key", [&] { list.SetKey("x", "k"); }}, {"duplicate id", [&] { list.Add(Make<Record>("a")); }},
        {"order", [&] { list.Begin(3); }},       {"negative order", [&] { list.Begin(-1); }},
    };
    for (const auto& [name, action] : invalid)
        EXPECT_EQ(ErrorOf(action), E_INVALIDARG) << name;
    EXPECT_EQ(ErrorOf([&] { list.CurrentId(typename TypeParam::Position()); }), E_HANDLE);
    // The failed calls must leave no trace: the second "a" is not counted, and the key "k" still
    // leads to "a" after SetKey was refused for "x".
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.FindByKey("K"), ObjectID("a"));
}

TEST(FamiliesList, LabelsAreFoundIgnoringCaseAndFollowChanges)
{
    FamiliesList list;
    const std::vector<std::pair<const char*, const char*>> families = {
        {"1", "Smith"}, {"2", "smith"}, {"3", "Jones"}, {"4", ""}};
    for (const auto& [id, label] : families)
    {
        FamilyRecord record = Make<FamilyRecord>(id);
        record.label = QString::fromUtf8(label);
        list.Add(record);
    }
    // Several families may share a label, so the lookup returns a list, unlike FindByKey with its
    // single id.
    EXPECT_EQ(list.FindByLabel("SMITH"), (ObjectIDList{"1", "2"}));
    list.Remove("1");
    list.SetLabel("3", "Smith");
    EXPECT_EQ(list.FindByLabel("smith"), (ObjectIDList{"2", "3"}));
    EXPECT_TRUE(list.FindByLabel("jones").isEmpty());
    // Family "4" has an empty label and still is not found by one: empty labels stay out of the
    // index.
    EXPECT_TRUE(list.FindByLabel("").isEmpty());
    EXPECT_EQ(Walk(list, 2).size(), 3u); // the GID order holds every family
}

// A list record that names an id twice throws E_INVALIDARG at the second: the records before it
// stay as they were read, the repeated one is in no index, and the list goes on working.
TYPED_TEST(KeyedListTest, ARepeatedIdInAListRecordKeepsTheRecordsBeforeIt)
{
    using Record = typename TestFixture::Record;
    TypeParam source;
    source.Add(Make<Record>("a", "ka"));
    source.Add(Make<Record>("b", "kb"));
    TypeParam again;
    again.Add(Make<Record>("a", "other"));
    QByteArray bytes = WriteBytes([&](Archive& ar) { source.Write(ar); });
    // The head is 6 bytes, two for the schema and four for the count, lowest byte first. Without
    // its own head the second "a" follows as a third record, and byte 2, the lowest of the count,
    // goes from 2 to 3 so that the reader gets to it.
    bytes += WriteBytes([&](Archive& ar) { again.Write(ar); }).mid(6); // its record after the head
    bytes[2] = 3;                                                      // the count

    TypeParam list;
    EXPECT_EQ(ErrorOf([&] { ReadBytes(bytes, [&](Archive& ar) { list.Read(ar); }); }), E_INVALIDARG);
    EXPECT_EQ(Walk(list, 0), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list.GetRecord("a").key, QStringLiteral("ka"));
    EXPECT_TRUE(list.FindByKey("other").IsEmpty());
    list.Add(Make<Record>("c", "kc"));
    EXPECT_EQ(list.FindByKey("KC"), ObjectID("c"));
    // A walk after the failed read and a further Add shows that the repeated "a" has left no
    // second entry in this order.
    EXPECT_EQ(Walk(list, 1), (std::vector<std::string>{"a", "b", "c"}));
}
