// Tests of the subjects list: its indexes through additions, changes and removals.
#include "plenwick/document/ItemsList.h"

#include "TestArchiveHelpers.h"
#include "TestErrors.h"
#include "plenwick/document/CaseInsensitiveLess.h"
#include "shared/foundation/MyException.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{
SubjectRecord Subject(const char* id, const char* key = "", const char* label = "", bool marked = false)
{
    SubjectRecord record;
    record.id = ObjectID(id);
    record.key = QString::fromUtf8(key);
    record.label = QString::fromUtf8(label);
    record.marked = marked;
    return record;
}

std::vector<std::string> Texts(const ObjectIDList& ids)
{
    std::vector<std::string> texts;
    for (const ObjectID& id : ids)
        texts.push_back(id.Text().toStdString());
    return texts;
}

} // namespace

// Subjects a, b, c have keys equal ignoring case; each case changes the list, then every key
// lookup must still find a subject that holds that key.
struct KeyIndexCase
{
    const char* name;
    std::function<void(ItemsList&)> change;
    const char* expected; // what FindByKey("KEY") answers afterwards
};

TEST(ItemsList, KeyIndexKeepsEverySubjectWithAnEqualKey)
{
    const std::vector<KeyIndexCase> cases = {
        {"first added wins", [](ItemsList&) {}, "a"},
        {"removing a later one keeps the first", [](ItemsList& l) { l.Remove("b"); }, "a"},
        {"removing the indexed one hands over", [](ItemsList& l) { l.Remove("a"); }, "b"},
        {"removing two hands over to the last",
         [](ItemsList& l)
         {
             l.Remove("a");
             l.Remove("b");
         },
         "c"},
        {"rekeying a later one keeps the first", [](ItemsList& l) { l.SetKey("b", "other"); }, "a"},
        {"rekeying the indexed one hands over", [](ItemsList& l) { l.SetKey("a", "other"); }, "b"},
        {"a case change keeps the indexed one", [](ItemsList& l) { l.SetKey("a", "KEY"); }, "a"},
        {"clearing the indexed key hands over", [](ItemsList& l) { l.SetKey("a", ""); }, "b"},
        {"all removed",
         [](ItemsList& l)
         {
             l.Remove("a");
             l.Remove("b");
             l.Remove("c");
         },
         ""},
    };
    for (const KeyIndexCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ItemsList list;
        list.Add(Subject("a", "key"));
        list.Add(Subject("b", "Key"));
        list.Add(Subject("c", "KEY"));
        list.Add(Subject("d", "lone"));
        c.change(list);
        EXPECT_EQ(list.FindByKey("kEy").Text().toStdString(), c.expected);
        EXPECT_EQ(list.FindByKey("LONE"), ObjectID("d"));
    }
}

TEST(ItemsList, RekeyedSubjectIsFoundByItsNewKeyOnly)
{
    ItemsList list;
    list.Add(Subject("a", "old"));
    list.SetKey("a", "New");
    EXPECT_EQ(list.FindByKey("new"), ObjectID("a"));
    EXPECT_TRUE(list.FindByKey("old").IsEmpty());
    EXPECT_EQ(list.GetItem("a").key, QStringLiteral("New"));
    EXPECT_TRUE(list.FindByKey("").IsEmpty());
}

TEST(ItemsList, LabelIndexHoldsEverySubjectOfALabel)
{
    ItemsList list;
    list.Add(Subject("1", "", "Smith"));
    list.Add(Subject("2", "", "smith"));
    list.Add(Subject("3", "", "Jones"));
    list.Add(Subject("4", "", "SMITH"));
    EXPECT_EQ(Texts(list.FindByLabel("sMiTh")), (std::vector<std::string>{"1", "2", "4"}));

    list.Remove("2");
    list.SetLabel("3", "Smith");
    list.SetLabel("1", "");
    EXPECT_EQ(Texts(list.FindByLabel("smith")), (std::vector<std::string>{"4", "3"}));
    EXPECT_TRUE(list.FindByLabel("jones").isEmpty());
    EXPECT_TRUE(list.FindByLabel("").isEmpty());
}

TEST(ItemsList, AddMakesTheGidAndIndexesMarkedSubjects)
{
    const QString longId = QStringLiteral("abcdefghijklmnopqrstuv");
    ItemsList list;
    list.Add(Subject("7"));
    list.Add(Subject(longId.toUtf8().constData(), "", "", true));
    SubjectRecord withGid = Subject("8");
    withGid.gid = "given";
    list.Add(withGid);

    EXPECT_EQ(list.GetItem("7").gid, GidToText(ObjectID("7")));
    EXPECT_EQ(list.GetItem(longId).gid, longId.toUtf8()); // a 22-character id is its own GID
    EXPECT_EQ(list.FindByGID(GidToText(ObjectID("7"))), ObjectID("7"));
    EXPECT_EQ(list.FindByGID("given"), ObjectID("8"));
    EXPECT_EQ(Texts(list.GetMarked()), std::vector<std::string>{longId.toStdString()});

    list.Remove(longId);
    EXPECT_TRUE(list.GetMarked().isEmpty());
    EXPECT_TRUE(list.FindByGID(longId.toUtf8()).IsEmpty());
}

TEST(ItemsList, WalksInListAndIdOrder)
{
    ItemsList list;
    for (const char* id : {"10", "9", "b", "a"})
        list.Add(Subject(id));
    const std::vector<std::pair<int, std::vector<std::string>>> orders = {
        {0, {"10", "9", "b", "a"}},
        {1, {"9", "10", "a", "b"}},
    };
    for (const auto& [order, expected] : orders)
    {
        std::vector<std::string> walked;
        for (auto p = list.Begin(order); p.IsValid(); p = list.Next(p))
            walked.push_back(p.Record().id.Text().toStdString());
        EXPECT_EQ(walked, expected) << "order " << order;
    }
    EXPECT_FALSE(ItemsList().Begin(1).IsValid());
}

TEST(ItemsList, DetailsAreSetRemovedAndReplaced)
{
    ItemsList list;
    list.Add(Subject("s"));
    Variant name(u"Ann");
    list.SetDetail("s", "f", name);
    EXPECT_TRUE(list.GetItem("s").details.HasValue("f"));
    list.SetDetail("s", "f", Variant());
    EXPECT_FALSE(list.GetItem("s").details.HasValue("f"));

    DetailsValues values;
    values.SetValue("g", name);
    list.SetDetails("s", values);
    EXPECT_TRUE(list.GetItem("s").details.SharesBlockWith(values));
    list.SetFlag("s", 1);
    EXPECT_EQ(list.GetItem("s").flag, 1);
}

TEST(ItemsList, BadIdsAndPositionsThrowTheirCodes)
{
    ItemsList list;
    list.Add(Subject("a", "k"));
    const ItemsList::Position invalid;
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"remove", [&] { list.Remove("x"); }},
        {"get", [&] { list.GetItem("x"); }},
        {"key", [&] { list.SetKey("x", "k"); }},
        {"label", [&] { list.SetLabel("x", "l"); }},
        {"flag", [&] { list.SetFlag("x", 1); }},
        {"detail", [&] { list.SetDetail("x", "f", Variant()); }},
        {"details", [&] { list.SetDetails("x", DetailsValues()); }},
        {"duplicate id", [&] { list.Add(Subject("a")); }},
        {"bad order", [&] { list.Begin(2); }},
    };
    for (const auto& [name, action] : actions)
        EXPECT_EQ(ErrorOf(action), E_INVALIDARG) << name;
    EXPECT_EQ(ErrorOf([&] { invalid.Record(); }), E_HANDLE);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.FindByKey("K"), ObjectID("a"));
}

TEST(ItemsList, ClearEmptiesEveryIndex)
{
    ItemsList list;
    list.Add(Subject("a", "k", "l", true));
    list.Clear();
    EXPECT_FALSE(list.Contains("a"));
    EXPECT_TRUE(list.FindByKey("k").IsEmpty());
    EXPECT_TRUE(list.FindByLabel("l").isEmpty());
    EXPECT_TRUE(list.GetMarked().isEmpty());
    EXPECT_TRUE(list.FindByGID(GidToText(ObjectID("a"))).IsEmpty());
    list.Add(Subject("a", "k")); // the id can be added again
    EXPECT_EQ(list.FindByKey("k"), ObjectID("a"));
}

namespace
{
QByteArray WrittenItem(const SubjectRecord& record)
{
    return WriteBytes([&](Archive& ar) { ItemsList::WriteItem(ar, record); });
}

SubjectRecord ReadItemBytes(const QByteArray& bytes)
{
    SubjectRecord record;
    ReadBytes(bytes, [&](Archive& ar) { ItemsList::ReadItem(ar, record); });
    return record;
}

uint16_t SchemaOf(const QByteArray& bytes)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8);
}
} // namespace

TEST(ItemsListRecord, SchemaFollowsKeyFlagAndMarkAndReadsBack)
{
    struct Case
    {
        const char* key;
        int flag;
        bool marked;
        uint16_t schema;
    };
    for (const Case& c : std::vector<Case>{{"", 0, false, 0x0100},
                                           {"", 0, true, 0x0101},
                                           {"K7", 0, false, 0x0200},
                                           {"", 1, false, 0x0200},
                                           {"K7", 1, true, 0x0201}})
    {
        SCOPED_TRACE(c.schema);
        SubjectRecord record = Subject("s1", c.key, "Ann", c.marked);
        record.flag = c.flag;
        record.details.SetValue("f", Variant(u"blue"));
        const QByteArray bytes = WrittenItem(record);
        EXPECT_EQ(SchemaOf(bytes), c.schema);
        const SubjectRecord back = ReadItemBytes(bytes);
        EXPECT_EQ(back.id, record.id);
        EXPECT_EQ(back.label, record.label);
        EXPECT_EQ(back.key, record.key);
        EXPECT_EQ(back.flag, record.flag);
        EXPECT_EQ(back.marked, record.marked);
        EXPECT_TRUE(back.details.HasValue("f"));
    }
}

TEST(ItemsListRecord, LaterVersionTextIsSkippedAndFlagKeepsBitZero)
{
    SubjectRecord record = Subject("s1", "K7");
    record.flag = 1;
    QByteArray bytes = WrittenItem(record);
    bytes[1] = 3;                              // version 3 ...
    bytes[bytes.size() - 4] = char(0xFF);      // ... with more flag bits than bit 0
    bytes.append(Bytes().str("dropped").data); // ... and its trailing text
    bytes.append(WrittenItem(Subject("s2")));
    SubjectRecord first;
    SubjectRecord second;
    ReadBytes(bytes,
              [&](Archive& ar)
              {
                  ItemsList::ReadItem(ar, first);
                  ItemsList::ReadItem(ar, second);
              });
    EXPECT_EQ(first.key, QStringLiteral("K7"));
    EXPECT_EQ(first.flag, 1);
    EXPECT_EQ(second.id, ObjectID("s2"));
}

TEST(ItemsListRecord, BadAndShortInputThrowsAndKeepsWhatWasRead)
{
    for (const uint16_t schema : {0x0000, 0x0400, 0xFF01})
    {
        QByteArray bytes = WrittenItem(Subject("s"));
        bytes[0] = char(schema & 0xFF);
        bytes[1] = char(schema >> 8);
        EXPECT_THROW(ReadItemBytes(bytes), Archive::BadSchema) << schema;
    }

    ItemsList source;
    source.Add(Subject("a", "ka", "la"));
    source.Add(Subject("b", "kb", "lb", true));
    const QByteArray list = WriteBytes([&](Archive& ar) { source.Write(ar); });

    ItemsList back;
    ReadBytes(list, [&](Archive& ar) { back.Read(ar); });
    EXPECT_EQ(back.FindByKey("KB"), ObjectID("b"));
    EXPECT_EQ(Texts(back.FindByLabel("LA")), std::vector<std::string>{"a"});
    EXPECT_EQ(Texts(back.GetMarked()), std::vector<std::string>{"b"});

    QByteArray badSchema = list;
    badSchema[1] = 2;
    EXPECT_THROW(ReadBytes(badSchema, [&](Archive& ar) { back.Read(ar); }), Archive::BadSchema);
    EXPECT_EQ(back.GetCount(), 2); // an unreadable list record changes nothing

    EXPECT_THROW(ReadBytes(list.left(list.size() - 2), [&](Archive& ar) { back.Read(ar); }),
                 Archive::EndOfFile);
    EXPECT_EQ(back.GetCount(), 1);
    EXPECT_TRUE(back.Contains("a"));

    QByteArray hugeCount = list.left(6);
    hugeCount[2] = hugeCount[3] = hugeCount[4] = char(0xFF);
    hugeCount[5] = char(0x7F);
    EXPECT_THROW(ReadBytes(hugeCount, [&](Archive& ar) { back.Read(ar); }), Archive::EndOfFile);
    EXPECT_EQ(back.GetCount(), 0);
}

// The key and label indexes order texts as QString does ignoring case, for plain ASCII texts
// and for texts with accented letters, German sharp s, surrogates or NUL units, also when the
// index compares the folded starts of its keys first (texts longer than those starts too).
TEST(ItemsList, IndexOrderIsQStringsCaseInsensitiveOrder)
{
    const char16_t units[] = {u'a', u'A',   u'z',   u'Z',   u'[',   u'_',  u'0',
                              0,    0x00E9, 0x00C9, 0x00DF, 0xD801, 0xDC00};
    std::mt19937 random(5);
    std::vector<QString> texts;
    for (int i = 0; i < 400; ++i)
    {
        QString text;
        // Mostly plain starts of up to ten units, so that many texts share their starts.
        const int length = static_cast<int>(random() % 11);
        for (int k = 0; k < length; ++k)
            text.append(QChar(units[random() % (k < 5 && i % 4 != 0 ? 3 : std::size(units))]));
        texts.push_back(text);
    }
    for (const QString& a : texts)
        for (const QString& b : texts)
        {
            const bool expected = a.compare(b, Qt::CaseInsensitive) < 0;
            ASSERT_EQ(CaseInsensitiveLess()(a, b), expected) << a.toStdString() << " / " << b.toStdString();
            ASSERT_EQ(FoldedTextLess()(FoldedText(a), FoldedText(b)), expected)
                << a.toStdString() << " / " << b.toStdString();
        }
}
