// Detail values: entry rules, copy-on-write, the record and its consistency check; name case.
#include "plenwick/document/DetailsValues.h"

#include "TestArchiveHelpers.h"
#include "plenwick/document/DetailsValuesInternal.h"
#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentClockInternal.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/InternalError.h"
#include "plenwick/document/NameCase.h"
#include "shared/foundation/MyException.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
Variant Text(const char16_t* s)
{
    return Variant(s);
}

using Entries = std::vector<std::pair<const char*, Variant>>;

// A values record of these entries in this order.
QByteArray RecordOf(const Entries& entries)
{
    return WriteBytes(
        [&](Archive& ar)
        {
            // The record is put together by hand and not through DetailsValues::Write, so it can
            // hold what a map would sort or drop: keys out of order, keys named twice, a second
            // empty value. The count is that of the entries given, so a list that names B twice
            // counts both.
            doc_archive::WriteSchema(ar, 0x0100);
            doc_archive::WriteInt32(ar, static_cast<int32_t>(entries.size()));
            for (const auto& [key, value] : entries)
            {
                ObjectID::Write(ar, ObjectID(key));
                doc_archive::WriteVariant(ar, value);
            }
        });
}

// The yardstick for the reading tests: each entry goes through SetValue, so repeated keys,
// equivalent keys and empty values follow the entry rules. A read of the same entries must end
// with the same map.
DetailsValues SetInTurn(const Entries& entries)
{
    DetailsValues values;
    for (const auto& [key, value] : entries)
        values.SetValue(key, value);
    return values;
}

TEST(DetailsValues, EmptyValueIsStoredOnceAndRemovedTheSecondTime)
{
    DetailsValues values;
    // HasValue tells whether the key is stored, not whether its value holds anything: after the
    // first empty value it is true while the type is VT_EMPTY. The second empty value takes the
    // key out again.
    values.SetValue("k", Variant());
    EXPECT_TRUE(values.HasValue("k"));
    EXPECT_EQ(values.GetValue("k").vt, VT_EMPTY);
    values.SetValue("k", Variant());
    EXPECT_FALSE(values.HasValue("k"));
    values.SetValue("k", Text(u"a"));
    values.SetValue("k", Text(u"b"));
    EXPECT_EQ(Variant(values.GetValue("k")).ToText(), u"b");
}

TEST(DetailsValues, MissingKeysShareOneEmptyValue)
{
    DetailsValues a, b;
    // The addresses are compared, not only the contents: the reference for a missing key belongs
    // to neither map, so a caller can't tell from it which map or key was asked.
    EXPECT_EQ(&a.GetValue("x"), &b.GetValue("y"));
    EXPECT_EQ(a.GetValue("x").vt, VT_EMPTY);
}

TEST(DetailsValues, ACopyIsUnchangedByLaterChangesOfTheFirst)
{
    DetailsValues first;
    first.SetValue("k", Variant(LONG(1)));
    DetailsValues copy = first;
    EXPECT_TRUE(copy.SharesBlockWith(first));
    // One change replaces a value and the next adds a key, the two ways in which a write to the
    // shared block would show in the copy.
    first.SetValue("k", Variant(LONG(2)));
    first.SetValue("n", Variant(LONG(3)));
    EXPECT_EQ(copy.GetValue("k").lVal, 1);
    EXPECT_FALSE(copy.HasValue("n"));
    DetailsValues merged;
    merged.SetValue("n", Variant(LONG(9)));
    // On a key both maps hold, the argument of Merge wins: 9 becomes 3.
    merged.Merge(first);
    EXPECT_EQ(merged.GetValue("n").lVal, 3);
}

TEST(DetailsValues, RecordHoldsEntriesInKeyOrderAndReadsBack)
{
    DetailsValues values;
    // The keys are set in neither order. Key order counts numbers by their size, so 9 comes before
    // 10, where plain text order would put 10 first, and A1 comes last.
    values.SetValue("A1", Text(u"third"));
    values.SetValue("10", Variant(LONG(2)));
    values.SetValue("9", Variant(2.5));
    // The ten bytes compared are two of schema, four of count, then the key's own two of schema,
    // one of length and one character.
    const QByteArray bytes = WriteBytes([&](Archive& ar) { values.Write(ar); });
    // schema, count 3, then the first key: schema and "9"
    EXPECT_EQ(bytes.left(10), Bytes().u16(0x0100).u32(3).id("9").data);
    // Each search string is a key's length byte followed by its text. The literals are split
    // because a hex escape takes in every hex digit after it, and 1, 0 and A are all hex digits.
    EXPECT_LT(bytes.indexOf("\x02"
                            "10"),
              bytes.indexOf("\x02"
                            "A1"));

    DetailsValues back;
    // This key is not in the record, so the comparison of the keys below fails if Read adds to
    // what the map holds instead of replacing it.
    back.SetValue("stale", Variant(LONG(1)));
    ReadBytes(bytes, [&](Archive& ar) { back.Read(ar); });
    ASSERT_EQ(back.GetKeys(), (std::vector<QString>{"9", "10", "A1"}));
    EXPECT_EQ(back.GetValue("9").dblVal, 2.5);
    EXPECT_EQ(Variant(back.GetValue("A1")).ToText(), u"third");
    // Two failures with different exceptions: a schema of another major is refused as BadSchema,
    // while a count of one followed by a key without its value runs out of bytes.
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0200).u32(0).data, [&](Archive& ar) { back.Read(ar); }),
                 Archive::BadSchema);
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0100).u32(1).id("k").data, [&](Archive& ar) { back.Read(ar); }),
                 Archive::EndOfFile);
}

// Records come in key order; a damaged one out of order, naming a key twice (the second time
// empty) or equivalent keys of other text, reads as setting its entries one by one does.
TEST(DetailsValues, ARecordOutOfOrderReadsAsSettingItsEntriesInTurn)
{
    const Entries entries = {{"B", Variant(LONG(1))}, {"A", Variant(LONG(2))},   {"C", Variant(LONG(3))},
                             {"B", Variant()},        {"007", Variant(LONG(4))}, {"7", Variant(LONG(5))},
                             {"D", Variant(LONG(6))}, {"D", Variant()},          {"E", Variant(LONG(7))}};
    DetailsValues read;
    ReadBytes(RecordOf(entries), [&](Archive& ar) { read.Read(ar); });
    const DetailsValues set = SetInTurn(entries);
    // The keys are compared first because the loop asks only for those of the set map and would
    // miss an extra one in the read map. This also checks which of the texts 007 and 7 was kept
    // for the one entry.
    ASSERT_EQ(read.GetKeys(), set.GetKeys());
    for (const QString& key : set.GetKeys())
        EXPECT_EQ(read.GetValue(key).lVal, set.GetValue(key).lVal) << key.toStdString();
}

// A record cut short in its third entry, in the key or in the value: what was read before
// stays, and nothing of the entry that was cut.
TEST(DetailsValues, ARecordCutShortKeepsTheEntriesBeforeTheCut)
{
    // The count announces three entries but only two are whole, so Read has to go on into the
    // third and fail there. A text's count is in bytes: in the second cut eight are announced and
    // two are there.
    const Bytes head = Bytes().u16(0x0100).u32(3).id("1").u16(VT_I4).u32(11).id("2").u16(VT_I4).u32(22);
    const QByteArray cuts[] = {
        Bytes(head).u16(0x0100).data,                          // in the key
        Bytes(head).id("3").u16(VT_BSTR).u32(8).u16('a').data, // in the text
    };
    for (const QByteArray& bytes : cuts)
    {
        DetailsValues read;
        EXPECT_THROW(ReadBytes(bytes, [&](Archive& ar) { read.Read(ar); }), Archive::EndOfFile);
        // A failed Read does not put the map back as it was or empty it: the caller is left with
        // the entries read so far. The field lists behave otherwise, as a broken setting leaves
        // its target untouched.
        ASSERT_EQ(read.GetKeys(), (std::vector<QString>{"1", "2"}));
        EXPECT_EQ(read.GetValue("2").lVal, 22);
    }
}

// A read-only medium over bytes that lends the encodings no window, as an unbuffered stream:
// every value is read through Read.
class WithoutWindow : public Archive
{
public:
    explicit WithoutWindow(const QByteArray& bytes) : m_bytes(bytes) {}

    int Read(void* buffer, int count) override
    {
        // A read past the end gives fewer bytes than asked, not an exception: with two bytes left,
        // a request for eight returns 2. The lower bound of 0 covers a position beyond the end,
        // where the difference is negative and must not reach memcpy as a huge size.
        const int n = std::max(0, std::min(count, Size() - m_position));
        std::memcpy(buffer, m_bytes.constData() + m_position, static_cast<size_t>(n));
        m_position += n;
        return n;
    }
    // Writing and resizing throw, so a read that tried either would fail its test instead of
    // passing unnoticed.
    int Write(const void*, int) override { throw Archive::Exception(E_NOTIMPL, __FILE__, __LINE__); }
    int Seek(int offset, int origin) override
    {
        // Origin 0 counts from the start, 1 from the current position and any other value from the
        // end. The result is not held to the size of the bytes; past the end, Read then gives
        // nothing.
        m_position = (origin == 0 ? 0 : origin == 1 ? m_position : Size()) + offset;
        return m_position;
    }
    int SetSize(int) override { throw Archive::Exception(E_NOTIMPL, __FILE__, __LINE__); }

private:
    int Size() const { return static_cast<int>(m_bytes.size()); }

    QByteArray m_bytes;
    int m_position = 0;
};

void ReadWithoutWindow(QByteArray bytes, const std::function<void(Archive&)>& read)
{
    WithoutWindow ar(bytes);
    read(ar);
}

// The two ways a record's texts are read: from the window of a memory archive, or through a
// medium without one.
struct Reader
{
    const char* name;
    // A plain function pointer, so both readers must have exactly this signature, with the bytes
    // taken by value. The lambdas of the tests become std::function at the call.
    void (*read)(QByteArray, const std::function<void(Archive&)>&);
};
const Reader kReaders[] = {{"Window", ReadBytes}, {"WithoutWindow", ReadWithoutWindow}};

// The values of `record`, read the way `reader` reads.
DetailsValues ReadValues(const Reader& reader, const QByteArray& record)
{
    DetailsValues values;
    // The map is new for each read, and an exception passes through and loses it. Tests that look
    // at what a failed read left behind call reader.read on a map of their own.
    reader.read(record, [&](Archive& ar) { values.Read(ar); });
    return values;
}

// A text of `bytes` bytes, which may be an odd count.
Variant ByteText(const char* bytes, UINT count)
{
    Variant value;
    // The count is in bytes, which allows lengths that whole UTF-16 units can't give:
    // ByteText("abc", 3) holds 61 62 63 and SysStringByteLen gives 3 for it.
    value.bstrVal = SysAllocStringByteLen(bytes, count);
    value.vt = VT_BSTR;
    return value;
}

// Each entry as "key=type:value", a text by its bytes in hex (a null text as an empty one).
std::vector<std::string> Contents(const DetailsValues& values)
{
    // The text "ab" under key 1 shows as "1=8:61006200", the number 3 under key 3 as "3=3:3" and
    // an empty value under k as "k=0:". The entries follow GetKeys, so comparing two lists
    // compares the order of the keys too.
    std::vector<std::string> contents;
    for (const QString& key : values.GetKeys())
    {
        const VARIANT& value = values.GetValue(key);
        std::string shown = key.toStdString() + "=" + std::to_string(value.vt) + ":";
        if (value.vt == VT_BSTR)
        {
            // A null text and one of no bytes both show nothing after the colon, so the tests
            // accept either for an empty text.
            if (value.bstrVal)
                shown += QByteArray(reinterpret_cast<const char*>(value.bstrVal),
                                    int(SysStringByteLen(value.bstrVal)))
                             .toHex()
                             .toStdString();
        }
        else if (value.vt != VT_EMPTY)
        {
            shown += QString::fromStdU16String(Variant(value).ToText()).toStdString();
        }
        contents.push_back(shown);
    }
    return contents;
}

// Unlike the overload for entries, this one goes through DetailsValues::Write and gives the record
// as the map itself writes it, one entry for each key it holds.
QByteArray RecordOf(const DetailsValues& values)
{
    return WriteBytes([&](Archive& ar) { values.Write(ar); });
}

// Texts of every kind of length, among other values.
const Entries& MixedEntries()
{
    // The texts have 10, 3, 0, 140 and 10 bytes, so an even, an odd, an empty and a long one are
    // all there. The keys already stand in key order without repeats, so a record made straight
    // from this list is an orderly one.
    static const Entries entries = {
        {"1", Text(u"first")},
        {"2", ByteText("abc", 3)},
        {"3", Variant(LONG(3))},
        {"4", Text(u"")},
        {"5", Variant(std::u16string(70, u'x'))},
        {"6", Text(u"sixth")},
        {"7", Variant(2.5)},
    };
    return entries;
}

// Texts read from a record are those written, byte for byte, and write the same record again.
TEST(DetailsValues, TextsReadFromARecordAreThoseWritten)
{
    const DetailsValues set = SetInTurn(MixedEntries());
    const QByteArray record = RecordOf(set);
    for (const Reader& reader : kReaders)
    {
        SCOPED_TRACE(reader.name);
        const DetailsValues read = ReadValues(reader, record);
        EXPECT_EQ(Contents(read), Contents(set));
        EXPECT_EQ(RecordOf(read), record);
        // Key 4 is left out because its empty text may come back as a null pointer, which Contents
        // allows but this loop would read through.
        for (const char* key : {"1", "2", "5"})
        {
            // Every text ends in a NUL code unit after its bytes.
            const VARIANT& value = read.GetValue(key);
            const auto* bytes = reinterpret_cast<const char*>(value.bstrVal);
            // Two bytes are checked because the end is a whole UTF-16 unit. For key 2, with three
            // bytes, they are bytes 3 and 4, so the end does not fall on a unit boundary.
            EXPECT_EQ(bytes[SysStringByteLen(value.bstrVal)], 0) << key;
            EXPECT_EQ(bytes[SysStringByteLen(value.bstrVal) + 1], 0) << key;
        }
    }
}

// Values read from a record and then changed hold what values set in turn and changed alike
// hold, and write the same record.
TEST(DetailsValues, ValuesReadFromARecordChangeAsValuesThatWereSet)
{
    struct Change
    {
        const char* name;
        std::function<void(DetailsValues&)> apply;
    };
    const Change changes[] = {
        {"ReplaceAText", [](DetailsValues& v) { v.SetValue("1", Text(u"replaced")); }},
        {"ReplaceATextByANumber", [](DetailsValues& v) { v.SetValue("2", Variant(LONG(9))); }},
        {"ReplaceANumberByAText", [](DetailsValues& v) { v.SetValue("3", Text(u"three")); }},
        {"SetATextToItself", [](DetailsValues& v) { v.SetValue("6", v.GetValue("6")); }},
        {"SetATextToAnother", [](DetailsValues& v) { v.SetValue("1", v.GetValue("5")); }},
        {"AnEmptyValueRemovesAText", [](DetailsValues& v) { v.SetValue("1", Variant()); }},
        {"RemoveEach",
         [](DetailsValues& v)
         {
             // All seven keys go, in an order that takes them from the middle, the front and the
             // end, so the map ends without values after being read with texts.
             for (const char* key : {"2", "1", "7", "5", "3", "6", "4"})
                 v.RemoveValue(key);
         }},
        {"RemoveThenAdd",
         [](DetailsValues& v)
         {
             v.RemoveValue("1");
             // The keys run 0, 7, 14 up to 133. Key 7 replaces the number stored there and the
             // other nineteen are new, so with 1 and 5 removed the map ends with 7 - 1 + 19 - 1 =
             // 24 entries. The texts grow from 0 to 19 units.
             for (int i = 0; i < 20; ++i)
                 v.SetValue(QString::number(i * 7), Variant(std::u16string(size_t(i), u'a')));
             v.RemoveValue("5");
         }},
        {"MergeOther",
         [](DetailsValues& v)
         {
             DetailsValues other;
             other.SetValue("2", Text(u"merged"));
             other.SetValue("9", Variant(LONG(99)));
             v.Merge(other);
         }},
        {"MergeIntoOther",
         [](DetailsValues& v)
         {
             DetailsValues other;
             other.SetValue("0", Text(u"zero"));
             other.SetValue("6", Variant(LONG(66)));
             // As the argument wins, key 6 ends as the text "sixth" and not 66, while key 0 stays.
             // The assignment then drops what v held, so the texts must live on in other's values,
             // and the SetValue after it changes v while other still exists.
             other.Merge(v);
             v = other;
             v.SetValue("1", Text(u"after"));
         }},
        {"MergeItself", [](DetailsValues& v) { v.Merge(v); }},
        {"RemoveAllThenSet",
         [](DetailsValues& v)
         {
             v.RemoveAll();
             v.SetValue("1", Text(u"again"));
         }},
    };
    const QByteArray record = RecordOf(MixedEntries());
    for (const Reader& reader : kReaders)
        for (const Change& change : changes)
        {
            SCOPED_TRACE(std::string(reader.name) + " " + change.name);
            // Both maps are made anew for every change, since apply works in place. The one from
            // the record and the one set by hand start with equal contents and differ only in how
            // they came to hold them.
            DetailsValues read = ReadValues(reader, record);
            DetailsValues set = SetInTurn(MixedEntries());
            change.apply(read);
            change.apply(set);
            EXPECT_EQ(Contents(read), Contents(set));
            EXPECT_EQ(RecordOf(read), RecordOf(set));
        }
}

// A map without values, however it came to be one, answers, writes, merges and takes values as
// a new map does, and its copies change apart.
TEST(DetailsValues, EveryMapWithoutValuesActsAsANewOne)
{
    struct Case
    {
        const char* name;
        // A function and not a finished map, so that each case is built inside its own trace and
        // goes through the steps that emptied it.
        std::function<DetailsValues()> make;
    };
    // The type is written out because RecordOf also takes a DetailsValues, and bare braces would
    // fit both overloads.
    const QByteArray none = RecordOf(Entries{});
    const Case cases[] = {
        {"new", [] { return DetailsValues(); }},
        {"all removed",
         []
         {
             DetailsValues values = SetInTurn(MixedEntries());
             values.RemoveAll();
             return values;
         }},
        {"each removed",
         []
         {
             DetailsValues values = SetInTurn(Entries{{"1", Text(u"one")}});
             values.RemoveValue("1");
             return values;
         }},
        {"read over values",
         [&]
         {
             DetailsValues values = SetInTurn(MixedEntries());
             ReadBytes(none, [&](Archive& ar) { values.Read(ar); });
             return values;
         }},
        {"copied from an empty one",
         []
         {
             const DetailsValues empty;
             return DetailsValues(empty);
         }},
    };
    const DetailsValues full = SetInTurn(MixedEntries());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DetailsValues empty = c.make();
        EXPECT_TRUE(empty.IsEmpty());
        EXPECT_EQ(empty.GetCount(), 0);
        EXPECT_FALSE(empty.HasValue("1"));
        EXPECT_EQ(empty.GetValue("1").vt, VT_EMPTY);
        EXPECT_TRUE(empty.GetKeys().empty());
        EXPECT_EQ(RecordOf(empty), none);

        DetailsValues merged = full;
        merged.Merge(empty);
        EXPECT_EQ(Contents(merged), Contents(full));
        empty.Merge(empty);
        EXPECT_TRUE(empty.IsEmpty());
        // The copy is filled while the map it came from must stay empty, and further down the
        // first takes a value the copy must not show. Whatever two maps without values share,
        // neither may write into it.
        DetailsValues copy = empty;
        copy.Merge(full);
        EXPECT_EQ(Contents(copy), Contents(full));
        EXPECT_TRUE(empty.IsEmpty());
        empty.Detach();
        EXPECT_TRUE(empty.IsEmpty());
        empty.SetValue("k", Variant(LONG(1)));
        EXPECT_EQ(Contents(empty), Contents(SetInTurn(Entries{{"k", Variant(LONG(1))}})));
        EXPECT_TRUE(copy.HasValue("1"));
        EXPECT_FALSE(copy.HasValue("k"));
    }
}

// Copies of values read from a record share them until one changes; then each holds its own
// values, and a value of the record stays valid while a copy still holds the record's values.
TEST(DetailsValues, CopiesOfValuesReadFromARecordChangeApart)
{
    const Entries entries = {{"1", Text(u"one")}, {"2", Text(u"two")}, {"3", Variant(LONG(3))}};
    // Held by pointer so that the map which did the reading can be destroyed before the end of the
    // test, while the copies live on.
    auto read = std::make_unique<DetailsValues>();
    ReadBytes(RecordOf(entries), [&](Archive& ar) { read->Read(ar); });
    DetailsValues changed = *read;
    const DetailsValues kept = *read;
    ASSERT_TRUE(changed.SharesBlockWith(*read));
    // This reference points into the values all three maps share at this moment. It must outlast
    // the changes to the other two and the end of the first, because kept still holds those
    // values.
    const VARIANT& two = kept.GetValue("2");

    changed.SetValue("2", Text(u"changed"));
    changed.RemoveValue("1");
    read->SetValue("1", Text(u"uno"));
    read->RemoveValue("2");
    // The contents are taken now, since the map is gone after the next step and its comparison
    // comes last.
    const std::vector<std::string> readContents = Contents(*read);
    read.reset();

    DetailsValues expected = SetInTurn(entries);
    EXPECT_EQ(Contents(kept), Contents(expected));
    // The same address, not just an equal text: changing the other maps must give them new values
    // and leave those of kept where they are.
    EXPECT_EQ(&kept.GetValue("2"), &two);
    EXPECT_EQ(Variant(two).ToText(), u"two");
    expected.SetValue("2", Text(u"changed"));
    expected.RemoveValue("1");
    EXPECT_EQ(Contents(changed), Contents(expected));
    // Built again from the entries, because the map above already carries the changes made to the
    // other copy.
    expected = SetInTurn(entries);
    expected.SetValue("1", Text(u"uno"));
    expected.RemoveValue("2");
    EXPECT_EQ(readContents, Contents(expected));
}

// A record out of order or naming a key twice, with texts replacing texts of other lengths,
// numbers and empty values, reads as setting its entries one by one does.
TEST(DetailsValues, ARecordOutOfOrderWithTextsReadsAsSettingItsEntriesInTurn)
{
    // B ends as "three", A goes from a text to empty and back to "back", D turns from a number
    // into a text and E from a text into a number. Key 0 comes once with an empty value, which is
    // stored and not dropped.
    const Entries entries = {
        {"B", Text(u"one")}, {"A", Text(u"two")},     {"B", Text(u"three")},   {"C", Text(u"four")},
        {"C", Variant()},    {"7", Text(u"x")},       {"007", Text(u"seven")}, {"D", Variant(LONG(1))},
        {"D", Text(u"dee")}, {"E", Text(u"e")},       {"E", Variant(LONG(2))}, {"0", Variant()},
        {"A", Variant()},    {"F", ByteText("f", 1)}, {"A", Text(u"back")},
    };
    const QByteArray record = RecordOf(entries);
    const DetailsValues set = SetInTurn(entries);
    for (const Reader& reader : kReaders)
    {
        SCOPED_TRACE(reader.name);
        const DetailsValues read = ReadValues(reader, record);
        EXPECT_EQ(Contents(read), Contents(set));
        EXPECT_EQ(RecordOf(read), RecordOf(set));
    }
}

// A damaged record after two texts, cut short or holding a value the archive does not store:
// its failure is thrown, the two texts stay, nothing of the damaged entry does, and the next
// record reads whole.
TEST(DetailsValues, ADamagedRecordAfterTextsKeepsTheTextsBeforeIt)
{
    const Bytes head = Bytes()
                           .u16(0x0100)
                           .u32(3)
                           .id("1")
                           .u16(VT_BSTR)
                           .u32(4)
                           .u16('a')
                           .u16('b')
                           .id("2")
                           .u16(VT_BSTR)
                           .u32(2)
                           .u16('c');
    struct Case
    {
        const char* name;
        QByteArray bytes;
        // Tells which exception to expect: bytes that run out give EndOfFile, while a type the
        // archive does not store gives BadSchema although all of its bytes are there.
        bool cut;
    };
    // The cuts fall in turn into the key, the two-byte type, the four-byte length and the text.
    // The long text announces 2000 bytes with two present and must fail as the short one does.
    const Case cases[] = {
        {"InTheKey", Bytes(head).u16(0x0100).data, true},
        {"InTheType", Bytes(head).id("3").u8(VT_BSTR).data, true},
        {"InTheLength", Bytes(head).id("3").u16(VT_BSTR).u16(8).data, true},
        {"InTheText", Bytes(head).id("3").u16(VT_BSTR).u32(8).u16('d').data, true},
        {"InALongText", Bytes(head).id("3").u16(VT_BSTR).u32(2000).u16('d').data, true},
        {"AnUnstoredType", Bytes(head).id("3").u16(VT_DISPATCH).u32(0).u32(0).data, false},
    };
    const Entries next = {{"8", Text(u"eight")}, {"9", Variant(LONG(9))}};
    for (const Reader& reader : kReaders)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(reader.name) + " " + c.name);
            DetailsValues read;
            if (c.cut)
                EXPECT_THROW(reader.read(c.bytes, [&](Archive& ar) { read.Read(ar); }), Archive::EndOfFile);
            else
                EXPECT_THROW(reader.read(c.bytes, [&](Archive& ar) { read.Read(ar); }), Archive::BadSchema);
            EXPECT_EQ(Contents(read), Contents(SetInTurn({{"1", Text(u"ab")}, {"2", Text(u"c")}})));
            // The same map is used again on purpose: after the failure it still holds keys 1 and
            // 2, and a whole record must replace them, leaving 8 and 9 alone.
            reader.read(RecordOf(next), [&](Archive& ar) { read.Read(ar); });
            EXPECT_EQ(Contents(read), Contents(SetInTurn(next)));
        }
}

// A Details record read over details that hold a field and a value: without fields and values,
// in the form it is written in or with schemas of another minor, it empties them and the read
// goes on after it; cut short it fails; with a value it holds that value alone.
TEST(DetailsValues, ADetailsRecordReplacesWhatTheDetailsHeld)
{
    // The schema of the details comes first, then the fields as schema and count, then the values
    // as schema and count: 2 + 2 + 4 + 2 + 4 = 14 bytes. The cut case keeps 13 and so loses the
    // last byte of the count of values.
    const Bytes none = Bytes().u16(0x0100).u16(0x0100).u32(0).u16(0x0100).u32(0);
    ASSERT_EQ(none.data, WriteBytes([](Archive& ar) { WriteDetails(ar, Details()); }));
    struct Case
    {
        const char* name;
        QByteArray bytes;
        // A negative count marks a record whose read must fail; nothing is then checked about what
        // the details hold.
        int fields;
        std::vector<QString> keys;
    };
    const Case cases[] = {
        {"None", none.data, 0, {}},
        {"NoneWithOtherMinors", Bytes().u16(0x0107).u16(0x0101).u32(0).u16(0x01FF).u32(0).data, 0, {}},
        {"OneValue",
         Bytes().u16(0x0100).u16(0x0100).u32(0).u16(0x0100).u32(1).id("k").u16(VT_I4).u32(5).data,
         0,
         {"k"}},
        {"CutShort", none.data.left(13), -1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Details details;
        DetailsField field;
        field.name = "Grade";
        details.fields.Add(field);
        details.values.SetValue("old", Variant(LONG(1)));
        // The extra byte stands for whatever follows the details in a larger record. Reading it
        // back as 0x5A shows that ReadDetails took exactly its own bytes, neither stopping early
        // nor running on.
        const QByteArray bytes = c.fields < 0 ? c.bytes : c.bytes + "\x5A";
        if (c.fields < 0)
        {
            EXPECT_THROW(ReadBytes(bytes, [&](Archive& ar) { ReadDetails(ar, details); }),
                         Archive::EndOfFile);
            continue;
        }
        BYTE after = 0;
        ReadBytes(bytes,
                  [&](Archive& ar)
                  {
                      ReadDetails(ar, details);
                      ar.ReadValue(after);
                  });
        EXPECT_EQ(after, 0x5A);
        EXPECT_EQ(details.fields.GetCount(), c.fields);
        EXPECT_EQ(details.values.GetKeys(), c.keys);
    }
}

class InternalReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetInternalErrorFolder(m_dir.path());
        // The presenter takes the place of a message to the user and keeps its texts for the
        // tests. It captures this fixture, so TearDown has to clear it before the fixture is gone.
        SetInternalErrorPresenter(
            [this](const QString& caption, const QString& user, const QString& detail)
            {
                m_shown.push_back({caption, user, detail});
                return 1;
            });
        // A fixed clock, so that the header line of a report can be compared as a whole.
        doc_clock::SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    }
    void TearDown() override
    {
        SetInternalErrorFolder(QString());
        SetInternalErrorPresenter({});
        doc_clock::SetClock({});
    }
    QString ReportFile() const
    {
        QStringList files = QDir(m_dir.path()).entryList({"* Internal Error.txt"}, QDir::Files);
        return files.isEmpty() ? QString() : m_dir.filePath(files.front());
    }
    QByteArray ReportText() const
    {
        QFile f(ReportFile());
        // A missing or unreadable report reads as no bytes, which the check on the number of lines
        // then catches.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    struct Shown
    {
        QString caption, user, detail;
    };
    QTemporaryDir m_dir;
    std::vector<Shown> m_shown;
};

TEST_F(InternalReport, AWriteWhoseCountDisagreesIsReportedAndFailsTheSave)
{
    details_values_internal::Map map;
    map.emplace_back("a", Variant(LONG(1)));
    map.emplace_back("b", Variant(LONG(2)));
    struct Case
    {
        uint32_t count;
        const char* message;
    };
    // With two entries and a count of 1, the second entry finds one already written and fails
    // before it is stored. With a count of 3 both are written, and the check after the loop finds
    // 2 where 3 were announced.
    for (const Case c : {Case{1, "count[1] >= size[1]"}, Case{3, "count[2] != size[3]"}})
    {
        m_shown.clear();
        ArchiveMemory ar(4000);
        try
        {
            details_values_internal::WriteEntries(ar, c.count, map);
            // Reached only when WriteEntries returns, that is, when it let a wrong count pass.
            ADD_FAILURE() << "no failure for count " << c.count;
        }
        catch (const CMyException& e)
        {
            EXPECT_EQ(e.Error(), E_UNEXPECTED);
        }
        ASSERT_EQ(m_shown.size(), 1u);
        // The report names the source file without its folder. The line number after the bracket
        // is left open, so edits to that source do not break the test.
        EXPECT_TRUE(m_shown[0].detail.startsWith("DetailsValues.cpp(")) << m_shown[0].detail.toStdString();
        EXPECT_TRUE(m_shown[0].detail.endsWith(QString::fromLatin1(c.message)));
        EXPECT_TRUE(m_shown[0].user.startsWith("Sorry! An internal error occurred saving this file."));
    }
    // Two reports, two entries in one file, each a header line and the detail line.
    const QList<QByteArray> lines = ReportText().split('\n');
    // Two reports of two lines each end in a newline, and the split leaves an empty piece after
    // the last one: 4 + 1 = 5. This is an ASSERT because the lines are indexed below.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QByteArray("--- 2026/03/04 05:06:07 --- Internal Error ---"));
    EXPECT_TRUE(lines[1].endsWith("count[1] >= size[1]"));
    EXPECT_EQ(lines[2], lines[0]);
    EXPECT_TRUE(lines[3].endsWith("count[2] != size[3]"));
    // The struct keyword is needed because stat is also the name of the function called below.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(ReportFile()).constData(), &st), 0);
    // The mask leaves the permission bits alone: the owner may read and write, and nobody else has
    // access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(InternalReport, APlantedLinkIsNotFollowedAndTheReportIsStillShown)
{
    const QString target = m_dir.filePath("elsewhere.txt");
    const QString link = m_dir.filePath("Plenwick Internal Error.txt");
    // The link's target does not exist, so a report written through the link would create it. Its
    // absence after the call shows that the link was not followed.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    const int result = ShowInternalError("Plenwick", "user text", "detail", "Plenwick Internal Error.txt");
    // The 1 is what the presenter of the fixture returned, so the presenter's answer reaches the
    // caller even when no report could go into the file.
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].detail, QStringLiteral("detail"));
}

TEST_F(InternalReport, WithoutAWritableFolderTheSameTextsAreShown)
{
    SetInternalErrorFolder(m_dir.filePath("missing/folder"));
    // The path has backslashes although the tests run on a POSIX system: the name must be cut out
    // after them too, which leaves "DetailsValues.cpp(190)" in the text shown.
    ReportInternalError("C:\\src\\DetailsValues.cpp", 190, "count[3] != size[4]");
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].detail, QStringLiteral("DetailsValues.cpp(190): count[3] != size[4]"));
}

TEST(NameCase, WordsGetACapitalFirstLetter)
{
    // A capital follows a space, a hyphen, an apostrophe or a digit as well as the start, and the
    // other letters become small. After "Mc" the next letter is a capital too, so "MCDONALD" gives
    // "McDonald", while "mc" alone has no letter to raise.
    const struct
    {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {{u"MCDONALD-SMITH", u"McDonald-Smith"},
                 {u"van der berg", u"Van Der Berg"},
                 {u"o'neil", u"O'Neil"},
                 {u"ab", u"Ab"},
                 {u"mc", u"Mc"},
                 {u"123abc", u"123Abc"},
                 {u"", u""},
                 {u"ÉLODIE çA", u"Élodie Ça"}};
    for (const auto& c : cases)
    {
        const QString in = QString::fromUtf16(c.in);
        const QString out = NameCase(in);
        EXPECT_EQ(out, QString::fromUtf16(c.out)) << in.toStdString();
        // The case changes in place, one unit for one, with accented letters as well: the result
        // is as long as the input, and an empty name stays empty.
        EXPECT_EQ(out.size(), in.size());
    }
}
} // namespace
