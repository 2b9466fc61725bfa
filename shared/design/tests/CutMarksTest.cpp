// Cut marks: the record's defaults, comparison, sharing and its archive form.
#include "shared/design/CutMarks.h"

#include "shared/design/LengthUnits.h"
#include "shared/foundation/ArchiveMemory.h"

#include <gtest/gtest.h>

namespace
{
// The QByteArray takes its own copy of the archive's bytes, so the result stays valid after the
// archive is destroyed on return.
QByteArray Written(const CutMarks& marks)
{
    ArchiveMemory ar;
    WriteCutMarks(ar, marks);
    return QByteArray(reinterpret_cast<const char*>(ar.Data()), ar.Size());
}

// The archive works on a writable buffer, so the bytes are copied first, and the copy is declared
// before the archive to outlive it. Archive exceptions pass through to the caller, which the
// refusal test relies on.
void ReadFrom(const QByteArray& bytes, CutMarks& marks)
{
    QByteArray copy = bytes;
    ArchiveMemory ar(copy.data(), int(copy.size()));
    ReadCutMarks(ar, marks);
}

TEST(CutMarks, DefaultsFollowTheMetricOption)
{
    const CutMarks inch;
    EXPECT_TRUE(inch.axis);
    EXPECT_TRUE(inch.Marks().empty());
    EXPECT_EQ(inch.unit, kUnitInch);
    EXPECT_FALSE(inch.changed);
    // The source is global state read when a record is constructed or reset. The record above was
    // built before it was set and so shows the inch default.
    SetMetricOptionSource([] { return true; });
    CutMarks marks;
    EXPECT_EQ(marks.unit, kUnitMillimetre);
    marks.axis = false;
    marks.changed = true;
    marks.unit = kUnitTwip;
    marks.SetMarks({{1, true, false}});
    marks.Reset();
    EXPECT_TRUE(marks.axis);
    EXPECT_TRUE(marks.Marks().empty());
    EXPECT_EQ(marks.unit, kUnitMillimetre);
    EXPECT_TRUE(marks.changed) << "a reset keeps the changed flag";
    // Clearing the source restores the inch default for tests that run later in the same process.
    SetMetricOptionSource({});
}

TEST(CutMarks, RoundTripIsByteExactAndEqual)
{
    CutMarks marks;
    marks.axis = false;
    marks.unit = kUnitMillimetre;
    marks.SetMarks({{10.5, true, false}, {20, false, true}, {35.25, true, true}});
    const QByteArray bytes = Written(marks);
    // The header takes 2 bytes of schema, 1 of axis, 4 of unit and 4 of count, which is 11. Each
    // mark adds an 8-byte offset and a flag byte, so three marks give 11 + 27 = 38.
    ASSERT_EQ(bytes.size(), 38);
    EXPECT_EQ(bytes.left(11), QByteArray::fromHex("0001"
                                                  "00"
                                                  "04000000"
                                                  "03000000"));
    // The marks start at bytes 11, 20 and 29, each with its flags 8 bytes further on. Bit 0 is
    // `hard` and bit 1 is `second`, so a mark with both set gives 3.
    EXPECT_EQ(uint8_t(bytes[11 + 8]), 1);
    EXPECT_EQ(uint8_t(bytes[20 + 8]), 2) << "hard off, second flag on";
    EXPECT_EQ(uint8_t(bytes[29 + 8]), 3);
    CutMarks read;
    ReadFrom(bytes, read);
    EXPECT_TRUE(read == marks);
    EXPECT_EQ(read.Marks()[1].second, true);
    EXPECT_EQ(read.Marks()[1].hard, false);
    EXPECT_FALSE(read.changed);
}

TEST(CutMarks, EqualityIgnoresOnlyTheChangedFlag)
{
    CutMarks a;
    a.SetMarks({{1, true, false}, {2, true, false}});
    CutMarks b = a;
    b.changed = true;
    EXPECT_TRUE(a == b);
    struct Change
    {
        const char* what;
        void (*apply)(CutMarks&);
    } changes[] = {
        {"axis", [](CutMarks& m) { m.axis = false; }},
        {"unit", [](CutMarks& m) { m.unit = kUnitTwip; }},
        {"count", [](CutMarks& m) { m.MutableMarks().pop_back(); }},
        {"offset", [](CutMarks& m) { m.MutableMarks()[1].offset = 3; }},
        {"hard", [](CutMarks& m) { m.MutableMarks()[0].hard = false; }},
        {"second", [](CutMarks& m) { m.MutableMarks()[0].second = true; }},
        {"order", [](CutMarks& m) { std::swap(m.MutableMarks()[0], m.MutableMarks()[1]); }},
    };
    for (const Change& c : changes)
    {
        // Each change is made to a fresh copy, so one row tests one field. The checks on `a` below
        // show that MutableMarks gives the copy a list of its own before it is altered.
        CutMarks changed = a;
        c.apply(changed);
        EXPECT_FALSE(a == changed) << c.what;
        EXPECT_EQ(a.Marks().size(), 2u) << "a copy's change leaves the original list alone";
        EXPECT_EQ(a.Marks()[0].hard, true);
    }
}

TEST(CutMarks, BadRecordsAreRefusedAndTheRecordKept)
{
    CutMarks original;
    original.SetMarks({{7, true, false}});
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool schema;
    } cases[] = {
        {"schema 0x0200",
         QByteArray::fromHex("0002"
                             "01"
                             "03000000"
                             "00000000"),
         true},
        {"two marks, one there",
         QByteArray::fromHex("0001"
                             "01"
                             "03000000"
                             "02000000"
                             "0000000000002440"
                             "01"),
         false},
        {"huge count",
         QByteArray::fromHex("0001"
                             "01"
                             "03000000"
                             "ffffffff"),
         false},
        {"short header",
         QByteArray::fromHex("0001"
                             "01"
                             "0300"),
         false},
    };
    for (const Case& c : cases)
    {
        // The target starts with a mark of its own, so a read that stored fields before failing
        // would show up in the comparison after the throw.
        CutMarks marks = original;
        // A wrong schema is refused as such. The other rows have a valid schema but run out of
        // bytes, and even a count of 0xffffffff must end as end of file.
        if (c.schema)
            EXPECT_THROW(ReadFrom(c.bytes, marks), Archive::BadSchema) << c.what;
        else
            EXPECT_THROW(ReadFrom(c.bytes, marks), Archive::EndOfFile) << c.what;
        EXPECT_TRUE(marks == original) << c.what;
    }
    CutMarks newer;
    ReadFrom(QByteArray::fromHex("0501"
                                 "01"
                                 "03000000"
                                 "00000000"),
             newer);
    EXPECT_TRUE(newer.Marks().empty()) << "0x0105 is read: only the high byte counts";
}
} // namespace
