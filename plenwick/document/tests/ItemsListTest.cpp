// Tests of the subjects list: its indexes through additions, changes and removals.
#include "plenwick/document/ItemsList.h"

#include "TestArchiveHelpers.h"
#include "TestErrors.h"
#include "plenwick/document/CaseInsensitiveLess.h"
#include "shared/foundation/MyException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{
// Checks that the subjects list and its lookups by id, key, label, GID and mark stay in step
// through additions, changes, removals and archive reads. Subject builds the records, and Texts
// turns id lists into strings that can be compared and printed. The large tests fill lists with
// AddNumbered, whose fixed pattern lets ExpectIndexesHold work out the expected answers from the
// numbers. The record tests take bytes from WrittenItem or Write, damage them at known offsets and
// read them back, then check both the error and what the list still holds.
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
    // The order of the ids is kept, so comparing the result checks the order a lookup gives as
    // well as its content.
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
    // Runs on a fresh list holding a, b and c with the shared key and d with the key "lone".
    std::function<void(ItemsList&)> change;
    // An empty text means that the lookup must find nobody.
    const char* expected; // what FindByKey("KEY") answers afterwards
};

TEST(ItemsList, KeyIndexKeepsEverySubjectWithAnEqualKey)
{
    // The lookup answers with the earliest added subject that still has the key. When that one is
    // removed or rekeyed, the next in order takes over: a, then b, then c.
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
        // This subject is not touched by the cases; finding it afterwards shows that a change to
        // one key leaves the others alone.
        list.Add(Subject("d", "lone"));
        c.change(list);
        // No subject spells its key "kEy", so a hit here also shows that case is ignored.
        EXPECT_EQ(list.FindByKey("kEy").Text().toStdString(), c.expected);
        EXPECT_EQ(list.FindByKey("LONE"), ObjectID("d"));
    }
}

TEST(ItemsList, RekeyedSubjectIsFoundByItsNewKeyOnly)
{
    ItemsList list;
    list.Add(Subject("a", "old"));
    // The old entry has to go when the key changes; otherwise "old" would still lead to a subject
    // whose key is now "New".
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
    // The subject moves from one label to another, so it must leave "Jones" empty and join the end
    // of "Smith".
    list.SetLabel("3", "Smith");
    list.SetLabel("1", "");
    // Of the first three, 2 is removed and 1 has lost its label, which leaves 4. Subject 3 comes
    // after it although it was added earlier: the order is that of joining the label.
    EXPECT_EQ(Texts(list.FindByLabel("smith")), (std::vector<std::string>{"4", "3"}));
    EXPECT_TRUE(list.FindByLabel("jones").isEmpty());
    // Subject 1 has an empty label by now, but blank labels are not looked up, so the answer is
    // empty.
    EXPECT_TRUE(list.FindByLabel("").isEmpty());
}

TEST(ItemsList, AddMakesTheGidAndIndexesMarkedSubjects)
{
    const QString longId = QStringLiteral("abcdefghijklmnopqrstuv");
    ItemsList list;
    list.Add(Subject("7"));
    list.Add(Subject(longId.toUtf8().constData(), "", "", true));
    SubjectRecord withGid = Subject("8");
    // A GID that comes with the record is kept; Add makes one from the id only when the field is
    // empty, as for subject 7.
    withGid.gid = "given";
    list.Add(withGid);

    EXPECT_EQ(list.GetItem("7").gid, GidToText(ObjectID("7")));
    EXPECT_EQ(list.GetItem(longId).gid, longId.toUtf8()); // a 22-character id is its own GID
    EXPECT_EQ(list.FindByGID(GidToText(ObjectID("7"))), ObjectID("7"));
    EXPECT_EQ(list.FindByGID("given"), ObjectID("8"));
    EXPECT_EQ(Texts(list.GetMarked()), std::vector<std::string>{longId.toStdString()});

    // This subject is both marked and findable by its GID, so one removal has to clear two
    // indexes.
    list.Remove(longId);
    EXPECT_TRUE(list.GetMarked().isEmpty());
    EXPECT_TRUE(list.FindByGID(longId.toUtf8()).IsEmpty());
}

TEST(ItemsList, WalksInListAndIdOrder)
{
    ItemsList list;
    for (const char* id : {"10", "9", "b", "a"})
        list.Add(Subject(id));
    // Order 0 is the order of adding. Order 1 goes by id, with numeric ids by value before the
    // textual ones: 9 comes before 10, although "10" would come first as text.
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
    // An empty list gives an invalid position at once, so the usual walking loop runs zero times.
    EXPECT_FALSE(ItemsList().Begin(1).IsValid());
}

TEST(ItemsList, DetailsAreSetRemovedAndReplaced)
{
    ItemsList list;
    list.Add(Subject("s"));
    Variant name(u"Ann");
    list.SetDetail("s", "f", name);
    EXPECT_TRUE(list.GetItem("s").details.HasValue("f"));
    // Setting an empty Variant removes the detail instead of storing an empty value under its key.
    list.SetDetail("s", "f", Variant());
    EXPECT_FALSE(list.GetItem("s").details.HasValue("f"));

    DetailsValues values;
    values.SetValue("g", name);
    list.SetDetails("s", values);
    // The list takes over the same block of values instead of making a deep copy.
    EXPECT_TRUE(list.GetItem("s").details.SharesBlockWith(values));
    list.SetFlag("s", 1);
    EXPECT_EQ(list.GetItem("s").flag, 1);
}

TEST(ItemsList, BadIdsAndPositionsThrowTheirCodes)
{
    ItemsList list;
    list.Add(Subject("a", "k"));
    // A default position points at no record. Reading it gives E_HANDLE, where bad arguments give
    // E_INVALIDARG.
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
    // The failed calls must leave no trace: neither the second "a" nor the attempt to give "k" to
    // the unknown "x" may change the count or the key lookup.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.FindByKey("K"), ObjectID("a"));
}

TEST(ItemsList, ClearEmptiesEveryIndex)
{
    ItemsList list;
    // Given a key, a label and a mark, the subject has an entry behind each lookup checked below,
    // so one that Clear forgot would show.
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
    // Starts from a blank record, so a field that ReadItem does not fill keeps its default and
    // can't pass for one that was read.
    SubjectRecord record;
    ReadBytes(bytes, [&](Archive& ar) { ItemsList::ReadItem(ar, record); });
    return record;
}

uint16_t SchemaOf(const QByteArray& bytes)
{
    // The low byte comes first: the bytes 01 02 give 0x0201. The casts to uint8_t matter where
    // char is signed, because a byte such as 0xFF would otherwise widen to a negative number and
    // fill the high bits.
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
    // The high byte is the version: 1 for a subject without key and flag, 2 as soon as it has
    // either. Bit 0 of the low byte is the mark, so a marked subject with the key "K7" gives
    // 0x0201.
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
    // The version is the high byte of the schema, which is stored second.
    bytes[1] = 3;                              // version 3 ...
    // The flag closes the record as four bytes, low byte first, so size - 4 is its lowest byte.
    // With 0xFF there, bits 0 to 7 are set and the reader must still answer 1.
    bytes[bytes.size() - 4] = char(0xFF);      // ... with more flag bits than bit 0
    bytes.append(Bytes().str("dropped").data); // ... and its trailing text
    // A second subject follows directly. It reads back correctly only if the first read consumed
    // the extra text exactly, no more and no less.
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
    // Versions 0, 4 and 255. The last has the mark bit set too, which must not make the version
    // acceptable.
    for (const uint16_t schema : {0x0000, 0x0400, 0xFF01})
    {
        QByteArray bytes = WrittenItem(Subject("s"));
        // Low byte first: 0x0400 is stored as 00 04.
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
    // Sets the version of the list record itself, not that of a subject in it, so the read stops
    // before the old content is cleared.
    badSchema[1] = 2;
    EXPECT_THROW(ReadBytes(badSchema, [&](Archive& ar) { back.Read(ar); }), Archive::BadSchema);
    EXPECT_EQ(back.GetCount(), 2); // an unreadable list record changes nothing

    // Two bytes short, so the damage falls in the last subject, b. The list has been cleared and
    // refilled by then, which leaves a alone.
    EXPECT_THROW(ReadBytes(list.left(list.size() - 2), [&](Archive& ar) { back.Read(ar); }),
                 Archive::EndOfFile);
    EXPECT_EQ(back.GetCount(), 1);
    EXPECT_TRUE(back.Contains("a"));

    // Six bytes are just the head of a list record: two of schema and four of count.
    QByteArray hugeCount = list.left(6);
    hugeCount[2] = hugeCount[3] = hugeCount[4] = char(0xFF);
    // With the three bytes above this makes the count FF FF FF 7F, or 0x7FFFFFFF, with no subject
    // behind it. The read must run out of data instead of setting aside room for so many, and the
    // list ends up empty because the schema was accepted.
    hugeCount[5] = char(0x7F);
    EXPECT_THROW(ReadBytes(hugeCount, [&](Archive& ar) { back.Read(ar); }), Archive::EndOfFile);
    EXPECT_EQ(back.GetCount(), 0);
}

// The key and label indexes order texts as QString does ignoring case, for plain ASCII texts
// and for texts with accented letters, German sharp s, surrogates or NUL units, also when the
// index compares the folded starts of its keys first (texts longer than those starts too).
TEST(ItemsList, IndexOrderIsQStringsCaseInsensitiveOrder)
{
    // The signs '[' and '_' lie between the capital and the small letters in ASCII, so their place
    // shows which way the case is folded: '_' sorts before 'a' but after 'A'. 0xD801 followed by
    // 0xDC00 forms one character; either one without its partner is a lone surrogate.
    const char16_t units[] = {u'a', u'A',   u'z',   u'Z',   u'[',   u'_',  u'0',
                              0,    0x00E9, 0x00C9, 0x00DF, 0xD801, 0xDC00};
    // A fixed seed, and the engine's numbers are laid down by the C++ standard, so a failing pair
    // comes up again on the next run.
    std::mt19937 random(5);
    std::vector<QString> texts;
    for (int i = 0; i < 400; ++i)
    {
        QString text;
        // Mostly plain starts of up to ten units, so that many texts share their starts.
        const int length = static_cast<int>(random() % 11);
        // In three texts out of four the first five units come from 'a', 'A' and 'z' alone, which
        // gives many starts that are equal ignoring case. The remaining texts, and the units from
        // the sixth on, draw from all 13.
        for (int k = 0; k < length; ++k)
            text.append(QChar(units[random() % (k < 5 && i % 4 != 0 ? 3 : std::size(units))]));
        texts.push_back(text);
    }
    // All 160,000 ordered pairs are tried, so each text also meets itself and each pair is seen
    // both ways round. Texts equal ignoring case must answer false in both directions, as an
    // ordered index requires.
    for (const QString& a : texts)
        for (const QString& b : texts)
        {
            const bool expected = a.compare(b, Qt::CaseInsensitive) < 0;
            ASSERT_EQ(CaseInsensitiveLess()(a, b), expected) << a.toStdString() << " / " << b.toStdString();
            ASSERT_EQ(FoldedTextLess()(FoldedText(a), FoldedText(b)), expected)
                << a.toStdString() << " / " << b.toStdString();
        }
}

namespace
{
std::string Numbered(const char* prefix, int i)
{
    return prefix + std::to_string(i);
}

// Every index of `list` holds exactly the subjects numbered in `present` (ids "<n>", keys
// "k<n>", labels "l<n % 7>", every third marked), and none of those in `absent`.
void ExpectIndexesHold(const ItemsList& list, const std::vector<int>& present, const std::vector<int>& absent)
{
    // A failed ASSERT leaves this helper but not the test that called it, which goes on with its
    // next step.
    ASSERT_EQ(list.GetCount(), static_cast<int>(present.size()));
    std::vector<std::string> marked;
    // The marked subjects are expected in ascending order of their numbers, whatever order the
    // caller lists them in.
    std::vector<int> sorted = present;
    std::sort(sorted.begin(), sorted.end());
    for (const int n : sorted)
    {
        const std::string id = std::to_string(n);
        ASSERT_TRUE(list.Contains(id.c_str())) << id;
        ASSERT_EQ(list.GetItem(id.c_str()).key.toStdString(), Numbered("k", n));
        // The stored key starts with a small "k" and is asked for with a capital, so the lookup by
        // key is tested across case for each subject.
        ASSERT_EQ(list.FindByKey(QString::fromStdString(Numbered("K", n))).Text().toStdString(), id);
        ASSERT_EQ(list.FindByGID(GidToText(ObjectID(id.c_str()))).Text().toStdString(), id);
        if (n % 3 == 0)
            marked.push_back(id);
    }
    for (const int n : absent)
    {
        const std::string id = std::to_string(n);
        ASSERT_FALSE(list.Contains(id.c_str())) << id;
        ASSERT_TRUE(list.FindByKey(QString::fromStdString(Numbered("k", n))).IsEmpty()) << id;
    }
    EXPECT_EQ(Texts(list.GetMarked()), marked);
    // Each subject has exactly one of the seven labels, so the sizes of the groups must add up to
    // the count; a lost or left-over entry would shift the sum.
    int labelled = 0;
    for (int label = 0; label < 7; ++label)
        labelled += list.FindByLabel(QString::fromStdString(Numbered("L", label))).size();
    EXPECT_EQ(labelled, list.GetCount());
}

void AddNumbered(ItemsList& list, int n)
{
    // For n = 9 this adds the id "9" with the key "k9" and the label "l2", marked because 9 is
    // divisible by 3.
    list.Add(Subject(std::to_string(n).c_str(), Numbered("k", n).c_str(), Numbered("l", n % 7).c_str(),
                     n % 3 == 0));
}
} // namespace

// Records and index entries removed and added again and again, over many blocks of records:
// a record's reference stays valid until it is removed, and every index follows.
TEST(ItemsList, RecordsStayInPlaceWhileOthersComeAndGo)
{
    ItemsList list;
    AddNumbered(list, 0);
    // Taken while the list holds a single record and used again at the end, after 3000 more
    // additions and 1000 removals.
    const SubjectRecord& first = list.GetItem("0");
    std::vector<int> present = {0};
    std::vector<int> absent;
    for (int n = 1; n <= 2000; ++n)
    {
        AddNumbered(list, n);
        present.push_back(n);
    }
    ExpectIndexesHold(list, present, absent); // builds the lazy indexes
    std::vector<int> kept = {0};
    // The even numbers go and the odd ones stay, so the removals are spread over the whole list
    // instead of emptying one stretch of it.
    for (int n = 1; n <= 2000; ++n)
        (n % 2 == 0 ? absent : kept).push_back(n);
    for (const int n : absent)
        list.Remove(std::to_string(n).c_str());
    // These additions come after the removals, so a list that uses freed places again does so
    // here.
    for (int n = 2001; n <= 3000; ++n)
    {
        AddNumbered(list, n);
        kept.push_back(n);
    }
    // The same address shows that the record was not moved, and the next line reads it through the
    // old reference.
    EXPECT_EQ(&list.GetItem("0"), &first);
    EXPECT_EQ(first.key, QStringLiteral("k0"));
    ExpectIndexesHold(list, kept, absent);

    std::vector<std::string> walked;
    for (auto p = list.Begin(0); p.IsValid(); p = list.Next(p))
        walked.push_back(p.Record().id.Text().toStdString());
    std::vector<std::string> expected;
    for (const int n : kept)
        expected.push_back(std::to_string(n));
    // The walk must follow the order of adding, also where new records have taken the place of
    // removed ones.
    EXPECT_EQ(walked, expected);
}

TEST(ItemsList, ClearedListIsRefilledWithFreshIndexes)
{
    ItemsList list;
    std::vector<int> before;
    for (int n = 0; n < 500; ++n)
    {
        AddNumbered(list, n);
        before.push_back(n);
    }
    ExpectIndexesHold(list, before, {});
    list.Clear();
    // Asked with nobody present and all 500 absent, so the lookups built before Clear must not
    // answer from old entries.
    ExpectIndexesHold(list, {}, before);
    std::vector<int> after;
    // The numbers 300 to 499 were in the list before Clear, and Add throws for an id it still
    // knows; from 500 on they are new.
    for (int n = 300; n < 900; ++n)
    {
        AddNumbered(list, n);
        after.push_back(n);
    }
    // Three numbers from before Clear that were not added again: the first, one in the middle and
    // the last below 300.
    ExpectIndexesHold(list, after, {0, 150, 299});
}

// A list record that holds a subject whose id came before, or a damaged subject, throws as a
// single Add or ReadItem would; the subjects before it stay, as they were, and the list goes on
// working.
TEST(ItemsListRecord, ARepeatedOrDamagedSubjectKeepsTheSubjectsBeforeIt)
{
    ItemsList source;
    source.Add(Subject("a", "ka", "la", true));
    source.Add(Subject("b", "kb"));
    // A complete list record of two subjects. Appending a third item and raising the count gives a
    // record that goes wrong exactly at the third.
    const QByteArray head = WriteBytes([&](Archive& ar) { source.Write(ar); });
    QByteArray badSchema = WrittenItem(Subject("c", "kc"));
    badSchema[1] = 4;
    struct Case
    {
        const char* name;
        QByteArray tail;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"repeated id", WrittenItem(Subject("a", "other", "other", true)), "invalid argument"},
        {"bad schema", badSchema, "bad schema"},
        {"cut short", WrittenItem(Subject("c", "kc")).chopped(3), "end of file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QByteArray bytes = head + c.tail;
        // The count follows the two schema bytes, low byte first, so raising byte 2 from 2 to 3
        // makes the reader go on into the tail.
        bytes[2] = 3; // the count
        ItemsList list;
        std::string error;
        try
        {
            ReadBytes(bytes, [&](Archive& ar) { list.Read(ar); });
        }
        catch (const CMyException& e)
        {
            // The error is turned into a text so that the three cases, which throw different
            // types, share one comparison.
            error = e.Error() == E_INVALIDARG ? "invalid argument" : "another code";
        }
        catch (const Archive::EndOfFile&)
        {
            error = "end of file";
        }
        catch (const Archive::BadSchema&)
        {
            error = "bad schema";
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.GetItem("a").key, QStringLiteral("ka"));
        EXPECT_TRUE(list.FindByKey("other").IsEmpty());
        EXPECT_TRUE(list.FindByLabel("other").isEmpty());
        EXPECT_FALSE(list.Contains("c"));
        EXPECT_EQ(Texts(list.GetMarked()), std::vector<std::string>{"a"});

        // Two of the tails carried the id "c" as well. Adding it now throws if the failed read
        // left that id behind.
        list.Add(Subject("c", "kc", "la"));
        EXPECT_EQ(list.FindByKey("KC"), ObjectID("c"));
        EXPECT_EQ(Texts(list.FindByLabel("la")), (std::vector<std::string>{"a", "c"}));
        std::vector<std::string> walked;
        for (auto p = list.Begin(0); p.IsValid(); p = list.Next(p))
            walked.push_back(p.Record().id.Text().toStdString());
        EXPECT_EQ(walked, (std::vector<std::string>{"a", "b", "c"}));
    }
}

namespace
{
// A list record of subjects with the ids `ids`, every third one marked; `cutShort` leaves the
// last record without its last bytes.
QByteArray ListRecord(const std::vector<std::string>& ids, bool cutShort)
{
    QByteArray bytes = WriteBytes(
        [&](Archive& ar)
        {
            // The head is written by hand because an ItemsList refuses a repeated id and so could
            // not write such a record itself.
            ar.WriteSchema(0x0100);
            ar.WriteValue(static_cast<int32_t>(ids.size()));
        });
    // The mark goes by position, not by id, so an inserted repeat shifts the marks behind it. The
    // model in the test below uses the same rule on the same sequence.
    for (size_t i = 0; i < ids.size(); ++i)
        bytes += WrittenItem(Subject(ids[i].c_str(), ("k" + ids[i]).c_str(), "", i % 3 == 0));
    return cutShort ? bytes.chopped(3) : bytes;
}
} // namespace

// A list record is read whole, then indexed: the outcome is still the one of adding its
// subjects one by one. Ids in no order, numeric and not, are found and walked in id order; at
// the first id that an earlier one repeats (an equal text, or another text of the same number)
// the list stops, also when a later record is damaged, and the subjects after it leave no mark.
TEST(ItemsListRecord, AListRecordIsIndexedAsItsSubjectsAddedOneByOne)
{
    std::vector<std::string> ids;
    // Odd n gives a number and even n an "id" text: 1 becomes "919" and 2 becomes "id88". The
    // multipliers share no factor with 1000 and 997, so the 300 ids are distinct and the repeats
    // are just those a case puts in.
    for (int n = 0; n < 300; ++n)
        ids.push_back(n % 2 ? std::to_string((n * 7919) % 1000) : "id" + std::to_string((n * 104729) % 997));
    std::shuffle(ids.begin(), ids.end(), std::mt19937(11));
    struct Case
    {
        const char* name;
        int repeatAt;        // where a repeat goes in, or -1
        const char* repeats; // the text it repeats with
        bool cutShort;
        const char* error;
    };
    // The first numeric id, written with leading zeros: another text of the same number.
    const std::string number =
        *std::find_if(ids.begin(), ids.end(), [](const std::string& id) { return id[0] != 'i'; });
    // For the number 919 this would be "00919", which the list must treat as the same id.
    const std::string padded = "00" + number;
    // The cases keep pointers into ids and padded, so neither may change while the loop runs; the
    // repeat is inserted into a copy. In "same number" the last record is damaged too, but the
    // repeat comes earlier and decides the error. Position 300 is the end, so that repeat directly
    // follows the id it repeats.
    for (const Case& c :
         std::vector<Case>{{"no repeat", -1, "", false, ""},
                           {"cut short", -1, "", true, "end of file"},
                           {"same text", 200, ids[150].c_str(), false, "invalid argument"},
                           {"same number", 250, padded.c_str(), true, "invalid argument"},
                           {"repeat of the last", 300, ids[299].c_str(), false, "invalid argument"}})
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> record = ids;
        if (c.repeatAt >= 0)
            record.insert(record.begin() + c.repeatAt, c.repeats);
        ItemsList list;
        // Reading replaces the content, so this subject must be gone afterwards, also when the
        // read throws.
        list.Add(Subject("before"));
        std::string error;
        try
        {
            ReadBytes(ListRecord(record, c.cutShort), [&](Archive& ar) { list.Read(ar); });
        }
        catch (const CMyException& e)
        {
            error = e.Error() == E_INVALIDARG ? "invalid argument" : "another code";
        }
        catch (const Archive::EndOfFile&)
        {
            error = "end of file";
        }
        EXPECT_EQ(error, c.error);

        // The model: Add of each subject in turn, up to the first that throws.
        ItemsList model;
        // The damaged last record never arrives whole, so the model leaves it out.
        const size_t whole = c.cutShort ? record.size() - 1 : record.size();
        for (size_t i = 0; i < whole; ++i)
        {
            // Stands for the throw of a repeated Add. Contains compares as ids do, so it also
            // stops at a number written with leading zeros.
            if (model.Contains(record[i].c_str()))
                break;
            model.Add(Subject(record[i].c_str(), ("k" + record[i]).c_str(), "", i % 3 == 0));
        }
        ASSERT_EQ(list.GetCount(), model.GetCount());
        EXPECT_FALSE(list.Contains("before"));
        std::vector<std::string> walked, expected;
        for (auto p = list.Begin(1); p.IsValid(); p = list.Next(p))
            walked.push_back(p.Record().id.Text().toStdString());
        for (auto p = model.Begin(1); p.IsValid(); p = model.Next(p))
            expected.push_back(p.Record().id.Text().toStdString());
        EXPECT_EQ(walked, expected);
        EXPECT_EQ(Texts(list.GetMarked()), Texts(model.GetMarked()));
        // Each subject that stayed must be found by its own key. With "K" for the stored "k" the
        // lookup has to ignore case here too.
        for (const std::string& id : expected)
            EXPECT_EQ(list.FindByKey(QString::fromStdString("K" + id)).Text().toStdString(), id);
    }
}
