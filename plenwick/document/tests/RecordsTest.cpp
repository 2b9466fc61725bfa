// File stamps, aspect-ratio lists and background lists: records, versions and lookups.
#include "TempSettings.h"
#include "TestArchiveHelpers.h"
#include "plenwick/document/AspectRatios.h"
#include "plenwick/document/Backgrounds.h"
#include "plenwick/document/DocumentSettingsInternal.h"
#include "plenwick/document/FileStamp.h"
#include "shared/foundation/MyException.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace
{
// The target starts out empty, takes one good record and must equal what was written. A second
// target then meets two damaged copies of the same bytes and has to come out of both failures
// still empty.
TEST(FileStamp, ReadBackEqualsTheWrittenStampAndIsNotEmpty)
{
    FileStamp stamp;
    stamp.programName = "Plenwick";
    stamp.programVersion = "1.2";
    stamp.userName = QString::fromUtf16(u"Zoë");
    stamp.computerName = "studio";
    // 46000.25 has an exact binary form, so the equality check after the round trip does not hinge
    // on rounding.
    stamp.time = 46000.25;
    stamp.empty = false;
    const QByteArray bytes = WriteBytes([&](Archive& ar) { stamp.Write(ar); });
    FileStamp back;
    EXPECT_TRUE(back.empty);
    ReadBytes(bytes, [&](Archive& ar) { back.Read(ar); });
    EXPECT_TRUE(back == stamp);

    QByteArray bad = bytes;
    // Byte 1 is the high half of the leading schema, which is stored low byte first, so 0x02 turns
    // the record into major 2 and the read is refused.
    bad[1] = 0x02;
    FileStamp untouched;
    EXPECT_THROW(ReadBytes(bad, [&](Archive& ar) { untouched.Read(ar); }), Archive::BadSchema);
    // With only the last byte missing, the read fails at its very end. The same object is used as
    // in the refused read, so the check below covers both failures: a read that throws must not
    // mark the stamp as filled.
    EXPECT_THROW(ReadBytes(bytes.left(bytes.size() - 1), [&](Archive& ar) { untouched.Read(ar); }),
                 Archive::EndOfFile);
    EXPECT_TRUE(untouched.empty);
}

// The real values depend on the machine and the moment, so the test checks bounds instead of exact
// contents.
TEST(FileStamp, FillNamesThisProgramAndNow)
{
    FileStamp stamp;
    stamp.Fill();
    EXPECT_FALSE(stamp.empty);
    EXPECT_FALSE(stamp.programName.isEmpty());
    EXPECT_LE(stamp.computerName.size(), 15);
    EXPECT_GT(stamp.time, 45000.0); // after 2023
}

uint16_t SchemaOf(const QByteArray& bytes)
{
    // The casts to uint8_t keep a byte of 0x80 or more from being sign-extended into the high
    // half. The bytes 00 03 give 0x0300. The array must hold at least two bytes.
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8);
}

// The writer picks the lowest version that can hold the list: 0x0100 while the extra settings have
// their defaults, 0x0200 once a trim setting differs, 0x0300 once a head or oval setting differs.
// Each case changes a new built-in list and also has to survive the round trip.
TEST(AspectRatios, WrittenVersionFollowsTheSettingsThatDifferFromDefaults)
{
    const struct
    {
        const char* what;
        std::function<void(AspectRatios&)> change;
        uint16_t schema;
    } cases[] = {
        {"defaults", [](AspectRatios&) {}, 0x0100},
        {"trim flag", [](AspectRatios& l) { l.trim = true; }, 0x0200},
        {"trim ratio", [](AspectRatios& l) { l.trimHeight = 5; }, 0x0200},
        {"head guide", [](AspectRatios& l) { l.headGuide = true; }, 0x0300},
        {"centre", [](AspectRatios& l) { l.headCentre = 0.4f; }, 0x0300},
        {"oval", [](AspectRatios& l) { l.ovalHeight = 4; }, 0x0300},
        {"both",
         [](AspectRatios& l)
         {
             // Trim alone would give 0x0200 and the head setting needs 0x0300, so the higher of
             // the two must win.
             l.trim = true;
             l.headTop = 0.1f;
         },
         0x0300},
    };
    for (const auto& c : cases)
    {
        AspectRatios list = AspectRatios::BuiltIn();
        c.change(list);
        const QByteArray bytes = WriteBytes([&](Archive& ar) { AspectRatios::Write(ar, list); });
        EXPECT_EQ(SchemaOf(bytes), c.schema) << c.what;
        AspectRatios back;
        back.trim = true; // reading starts from the defaults
        ReadBytes(bytes, [&](Archive& ar) { AspectRatios::Read(ar, back); });
        // In the first case the 0x0100 record has no trim part, so the lists are equal only if the
        // read itself cleared the trim flag set above.
        EXPECT_TRUE(back == list) << c.what;
    }
}

// The lock is the one setting here that does not survive: an entry written as locked comes back
// unlocked, while its id, colour and on flag are kept.
TEST(AspectRatios, EntriesReadBackUnlockedWithTheirIds)
{
    AspectRatios list;
    AspectRatios::Entry e;
    e.locked = true;
    e.id = ObjectID("r7");
    e.description = "8:10";
    e.width = 8;
    e.height = 10;
    e.color = 0x123456;
    e.on = false;
    list.Append(e);
    const QByteArray bytes = WriteBytes([&](Archive& ar) { AspectRatios::Write(ar, list); });
    AspectRatios back;
    ReadBytes(bytes, [&](Archive& ar) { AspectRatios::Read(ar, back); });
    // An ASSERT ends the test here if the list is empty, before the lines below index into it.
    ASSERT_EQ(back.entries.size(), 1);
    EXPECT_FALSE(back.entries[0].locked);
    EXPECT_EQ(back.entries[0].id, ObjectID("r7"));
    EXPECT_EQ(back.entries[0].color, 0x123456u);
    EXPECT_FALSE(back.entries[0].on);
}

TEST(AspectRatios, MajorsOneToThreeAnyMinorOthersRefused)
{
    AspectRatios list;
    // 0x0105 is major 1 with minor 5, followed by an entry count of zero. A major 1 record ends
    // there, so the other settings keep their defaults.
    ReadBytes(Bytes().u16(0x0105).u32(0).data, [&](Archive& ar) { AspectRatios::Read(ar, list); });
    EXPECT_TRUE(list == AspectRatios());
    // These two majors, 4 and 0, lie just outside the accepted range at either end.
    for (uint16_t schema : {uint16_t(0x0400), uint16_t(0x0000)})
        EXPECT_THROW(
            ReadBytes(Bytes().u16(schema).u32(0).data, [&](Archive& ar) { AspectRatios::Read(ar, list); }),
            Archive::BadSchema);
    // An entry of major 2, and a trim record of major 2, are refused too.
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0100).u32(1).u16(0x0200).data,
                           [&](Archive& ar) { AspectRatios::Read(ar, list); }),
                 Archive::BadSchema);
    // The list itself is a valid major 2 with no entries. The second 0x0200 is the schema of the
    // trim record that follows, and that record is accepted only with its own major.
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0200).u32(0).u16(0x0200).data,
                           [&](Archive& ar) { AspectRatios::Read(ar, list); }),
                 Archive::BadSchema);
    // A major 3 list needs more than the trim record given here, so running out of bytes must
    // throw instead of filling the rest with defaults.
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0300).u32(0).u16(0x0100).u8(0).u32(1).u32(1).data,
                           [&](Archive& ar) { AspectRatios::Read(ar, list); }),
                 Archive::EndOfFile);
}

TEST(AspectRatios, MostElongatedRatioFollowsTheSizesOrientation)
{
    const AspectRatios list = AspectRatios::BuiltIn();
    // The built-in ratios 4:5, 5:7 and 2:3 have a long side of 1.25, 1.4 and 1.5 times the short
    // one, so 2:3 wins. It is turned to 3:2 for the wide size and stays 2:3 for the tall one.
    EXPECT_EQ(list.GetMostElongated(3000, 2000, true), std::make_pair(3, 2));
    EXPECT_EQ(list.GetMostElongated(2000, 3000, true), std::make_pair(2, 3));
    AspectRatios off = list;
    for (auto& e : off.entries)
        e.on = false;
    // With true as the last argument, entries that are off do not count, and with none left the
    // size itself comes back unreduced. With false they take part again and 3:2 wins.
    EXPECT_EQ(off.GetMostElongated(300, 200, true), std::make_pair(300, 200));
    EXPECT_EQ(off.GetMostElongated(300, 200, false), std::make_pair(3, 2));
    // Equally elongated: the first wins.
    AspectRatios same;
    AspectRatios::Entry a, b;
    // 4:2 and 1:2 both have a long side twice the short one. The size asked for below is square,
    // which counts as upright, so the first entry comes back turned as 2:4.
    a.width = 4, a.height = 2, b.width = 1, b.height = 2;
    same.Append(a);
    same.Append(b);
    EXPECT_EQ(same.GetMostElongated(10, 10, false), std::make_pair(2, 4));
}

using Settings = TempSettings;

// The fixture gives each test its own store folder, so nothing is saved yet and Load has to
// succeed with the built-in list.
TEST_F(Settings, AspectRatiosWithoutASettingAreTheBuiltInList)
{
    AspectRatios list;
    EXPECT_TRUE(list.Load());
    ASSERT_EQ(list.entries.size(), 3);
    EXPECT_EQ(list.entries[0].description, "4:5");
    EXPECT_EQ(list.entries[1].description, "5:7");
    EXPECT_EQ(list.entries[2].description, "2:3");
    EXPECT_EQ(list.entries[2].color, 0x40FF00u);

    // The list is made to differ from the built-in one before saving, otherwise a Load that
    // ignored the store would pass as well.
    list.trim = true;
    list.entries.removeFirst();
    EXPECT_TRUE(list.Save());
    AspectRatios back;
    EXPECT_TRUE(back.Load());
    EXPECT_TRUE(back == list);

    // Major 9 is outside the accepted range. Load reports the unreadable setting by returning
    // false, whereas reading the record directly throws.
    doc_settings::SetBinary("General", "AspectRatios", Bytes().u16(0x0900).data);
    EXPECT_FALSE(back.Load());
}

TEST(Backgrounds, EmptyListIsSchemaAndZeroCount)
{
    Backgrounds list;
    const QByteArray bytes = WriteBytes([&](Archive& ar) { Backgrounds::Write(ar, list); });
    // Six bytes in all, low byte first: 00 01 for the schema and four zero bytes for the count.
    EXPECT_EQ(bytes, Bytes().u16(0x0100).u32(0).data);
    Backgrounds back;
    ReadBytes(bytes, [&](Archive& ar) { Backgrounds::Read(ar, back); });
    EXPECT_EQ(back.GetCount(), 0);
}

TEST(Backgrounds, AnIdMetTwiceKeepsTheSecondEntry)
{
    // Each entry is an id record, a schema of its own, two strings and two 32-bit numbers. The
    // first string comes back as the code and the first number as the value.
    const QByteArray bytes = Bytes()
                                 .u16(0x0100)
                                 .u32(2)
                                 .id("b1")
                                 .u16(0x0100)
                                 .str("first")
                                 .str("")
                                 .u32(1)
                                 .u32(0)
                                 .id("b1")
                                 .u16(0x0100)
                                 .str("second")
                                 .str("src")
                                 .u32(2)
                                 .u32(0)
                                 .data;
    Backgrounds list;
    ReadBytes(bytes, [&](Archive& ar) { Backgrounds::Read(ar, list); });
    // The stored count of two is only the number of records to read; the list is keyed by id, so
    // one entry remains.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Get("b1").code, "second");
    EXPECT_EQ(list.Get("b1").value, 2);
    // The data stops right after the entry's schema, so BadSchema instead of EndOfFile shows that
    // the schema is checked before the strings are read.
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0100).u32(1).id("x").u16(0x0200).data,
                           [&](Archive& ar) { Backgrounds::Read(ar, list); }),
                 Archive::BadSchema);
}

TEST(Backgrounds, UnknownIdsThrowAndLeaveTheChangedFlag)
{
    Backgrounds list;
    list.Set("b", {"code", "", 0});
    // Clearing the flag after Set means the check below sees only what the failed Remove did.
    list.changed = false;
    try
    {
        list.Remove("nope");
        // Reached only when Remove did not throw. It records the failure and lets the rest of the
        // test run.
        ADD_FAILURE();
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
    EXPECT_FALSE(list.changed);
    EXPECT_THROW(list.Get("nope"), CMyException);
    try
    {
        // A position without an entry is reported as E_HANDLE, unlike an unknown id, which gives
        // E_INVALIDARG.
        list.EntryAt(list.end());
        ADD_FAILURE();
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), E_HANDLE);
    }
    list.Remove("b");
    EXPECT_TRUE(list.changed);
}
} // namespace
