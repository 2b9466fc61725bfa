// Tests of the match table's stream record: exact bytes, schemas, damaged and short streams.
#include "plenwick/match/table/tests/MatchTableTestRows.h"

#include "shared/foundation/Archive.h"
#include "shared/foundation/MyException.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Locked, two rows: a subject match with poses, and a miscellaneous-text match.
const Bytes kTwoRows = {0x00, 0x01, 0x01, 0x02, 0x00, 0x00, 0x00,
                        // row "1": number 3, subject "S", no text, primary, poses "a\t"
                        0x00, 0x01, 0x00, 0x01, 0x01, '1', 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00,
                        0x00, 0x00, 0x00, 0x01, 0x01, 'S', 0x00, 0x00, 0x80, 0x00, 0x00, 0x02, 'a', 0x09,
                        // row "2": no number, text "m" without object id, locked, no poses
                        0x00, 0x01, 0x00, 0x01, 0x01, '2', 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00,
                        0x00, 0x00, 0x01, 'm', 0x01, 0x00, 0x00, 0x00, 0x00};

// Gives the exact bytes Write produces, for comparison with kTwoRows or for reading back.
Bytes Written(const MatchTable& table)
{
    ArchiveMemory ar;
    table.Write(ar);
    return Bytes(ar.Data(), ar.Data() + ar.Size());
}

// Goes back to the first byte after filling the archive, then reads. When Read throws, the
// caller's table still holds the rows read so far, which the tests of damaged streams look at.
void ReadFrom(MatchTable& table, const Bytes& bytes)
{
    ArchiveMemory ar;
    ar.Write(bytes.data(), static_cast<int>(bytes.size()));
    ar.Seek(0, 0);
    table.Read(ar);
}

// Builds the table that kTwoRows encodes. The first row also gets an image text, which the record
// leaves out, so the bytes must match without it.
void FillTwoRows(MatchTable& table)
{
    table.SetLocked(1);
    MatchRow first = MakeRow("1", 3, 2, "S", "", 0x8000);
    first.imageId = "image text is not stored";
    first.poses = "a\t";
    table.Append(first);
    table.Append(MakeRow("2", 0, 3, "", "m", 1));
}

TEST(MatchTableStream, WritesTheRecordByteForByte)
{
    MatchTable table;
    FillTwoRows(table);
    EXPECT_EQ(Written(table), kTwoRows);

    MatchTable empty;
    // Schema word, lock byte 0 and a four-byte count of 0: seven bytes in all.
    EXPECT_EQ(Written(empty), Bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(MatchTableStream, ReadsRowsBackIntoEveryIndex)
{
    MatchTable table;
    // This row shares subject S with the stream's first row, so a Read that did not clear first
    // would show it in the list, under S and under number 9.
    table.Append(MakeRow("old", 9, 2, "S"));
    ReadFrom(table, kTwoRows);
    EXPECT_EQ(table.Locked(), 1);
    EXPECT_EQ(KeysFrom(table, table.Begin()), QStringList({"1", "2"}));
    const MatchRow& first = table.GetRow("1");
    EXPECT_TRUE(first.imageId.IsEmpty());
    EXPECT_EQ(first.number, 3);
    EXPECT_EQ(first.kind, 2);
    EXPECT_EQ(first.objectId, ObjectID("S"));
    EXPECT_EQ(first.flags, 0x8000u);
    EXPECT_EQ(first.poses, "a\t");
    const MatchRow& second = table.GetRow("2");
    EXPECT_TRUE(second.objectId.IsEmpty());
    EXPECT_EQ(second.miscText, "m");
    EXPECT_EQ(KeysOf(table, {2, "S", {}}), QStringList({"1"}));
    EXPECT_EQ(table.FindByImageNumber(3).Row().key, ObjectID("1"));
    EXPECT_FALSE(table.Contains("old"));
    EXPECT_FALSE(table.FindByImageNumber(9).valid);
    EXPECT_EQ(Written(table), kTwoRows);
}

// Append keeps the object id whatever the kind, but the record holds it only for kinds 1, 2 and 4.
// The unlisted kinds -1 and 5 travel unchanged and lose their id as 0 and 3 do.
TEST(MatchTableStream, ObjectIdTravelsOnlyForFolderSubjectAndFamily)
{
    for (int kind : {0, 1, 2, 3, 4, -1, 5})
    {
        MatchTable table;
        table.Append(MakeRow("k", 1, kind, "OBJ", "t"));
        MatchTable back;
        ReadFrom(back, Written(table));
        const bool carried = kind == 1 || kind == 2 || kind == 4;
        EXPECT_EQ(back.GetRow("k").objectId, ObjectID(carried ? "OBJ" : "")) << kind;
        EXPECT_EQ(back.GetRow("k").miscText, "t") << kind;
        EXPECT_EQ(back.GetRow("k").kind, kind) << kind;
    }
}

TEST(MatchTableStream, SchemaWords)
{
    // Offsets of the table, row and target schema words (their high byte is at +1).
    const struct
    {
        // The first row starts at 7, after schema (2), lock (1) and count (4). Its target schema
        // is at 17, after the row schema (2), the key (4) and the number (4). Words are stored low
        // byte first, and a high byte of 1 is accepted with any of the low bytes tried here.
        size_t offset;
        uint8_t low, high;
        int badLine; // 0: accepted
    } cases[] = {
        {0, 0xFF, 0x01, 0},   {0, 0x00, 0x02, 566}, {0, 0x00, 0x00, 566}, {7, 0x34, 0x01, 0},
        {7, 0x00, 0x02, 541}, {17, 0x07, 0x01, 0},  {17, 0x00, 0xFF, 52},
    };
    for (const auto& c : cases)
    {
        Bytes bytes = kTwoRows;
        bytes[c.offset] = c.low;
        bytes[c.offset + 1] = c.high;
        MatchTable table;
        if (c.badLine == 0)
        {
            EXPECT_NO_THROW(ReadFrom(table, bytes)) << c.offset;
            EXPECT_EQ(table.Count(), 2) << c.offset;
            continue;
        }
        try
        {
            ReadFrom(table, bytes);
            ADD_FAILURE() << c.offset << ": accepted";
        }
        catch (const Archive::BadSchema& e)
        {
            // The number in the message tells which of the three schema checks refused the word.
            EXPECT_NE(std::string(e.what()).find("MatchTable(" + std::to_string(c.badLine) + ")"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(MatchTableStream, ShortStreamsThrowAndKeepTheRowsRead)
{
    // The first row takes 28 bytes and is appended only once it is complete. Cuts of 1 to 34 bytes
    // therefore leave no row, and cuts of 35 to 57 leave one.
    const size_t firstRowEnd = 7 + 28;
    for (size_t n = 1; n < kTwoRows.size(); ++n)
    {
        MatchTable table;
        EXPECT_THROW(ReadFrom(table, Bytes(kTwoRows.begin(), kTwoRows.begin() + n)), Archive::EndOfFile) << n;
        EXPECT_EQ(table.Count(), n < firstRowEnd ? 0 : 1) << n;
    }
}

TEST(MatchTableStream, HugeCountEndsAtTheData)
{
    Bytes bytes = kTwoRows;
    // The count becomes 0xFFFFFFFF. Both real rows are read, and the third fails at its schema
    // word.
    bytes[3] = bytes[4] = bytes[5] = bytes[6] = 0xFF;
    MatchTable table;
    EXPECT_THROW(ReadFrom(table, bytes), Archive::EndOfFile);
    EXPECT_EQ(table.Count(), 2);
}

TEST(MatchTableStream, RepeatedKeyIsRefused)
{
    Bytes bytes = kTwoRows;
    // The second row starts at 35; its key text follows the row schema (2), the key's own schema
    // (2) and the length byte, which gives 40.
    bytes[7 + 28 + 5] = '1'; // the second row's key becomes "1"
    MatchTable table;
    try
    {
        ReadFrom(table, bytes);
        ADD_FAILURE() << "accepted";
    }
    catch (const CMyException& e)
    {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
    // Append refused the second row before changing anything, so the first one remains.
    EXPECT_EQ(KeysFrom(table, table.Begin()), QStringList({"1"}));
}
} // namespace
