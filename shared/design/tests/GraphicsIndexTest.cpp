// The graphics index: its rows, its cursor and its archive record, read from byte fixtures.
#include "shared/design/GraphicsIndex.h"

#include "shared/foundation/Archive.h"
#include "shared/foundation/MyException.h"

#include <QStringList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using ::testing::HasSubstr;

namespace
{
using Bytes = std::vector<uint8_t>;

// Two rows, keys in code-unit order.
const Bytes kTwoRows = {
    0x00, 0x01,             // index schema 0x0100
    0x02, 0x00, 0x00, 0x00, // count 2
    // row 1
    0x00, 0x01,                    // key schema 0x0100
    0x02, 'K', '1',                // key "K1"
    0x00, 0x01,                    // row schema 0x0100
    0x05, 'l', 'o', 'g', 'o', '1', // name "logo1"
    0x00,                          // source ""
    0x07, 0x00, 0x00, 0x00,        // number 7
    0x00, 0x00, 0x00, 0x00,        // reserved
    // row 2
    0x00, 0x01,             // key schema
    0x02, 'K', '2',         // key "K2"
    0x00, 0x01,             // row schema
    0x01, 'b',              // name "b"
    0x03, 's', 'r', 'c',    // source "src"
    0xFF, 0xFF, 0xFF, 0xFF, // number -1
    0x00, 0x00, 0x00, 0x00, // reserved
};
// Byte offsets into kTwoRows, which must be recounted if the fixture changes. The index schema and
// count take 2 + 4 bytes, so row 1 starts at 6; its key schema and key take 2 + 3, giving 11. Row
// schema, name, source and number take 2 + 6 + 1 + 4, giving 24, and the four reserved bytes end
// at 28, where row 2 begins with 2 + 3 bytes before its row schema at 33.
constexpr size_t kRow1Key = 6, kRow1Schema = 11, kRow1Reserved = 24, kRow2Schema = 33;

// Overwrites bytes in place and never inserts, so the other offsets stay valid and calls can be
// nested. It works on its own copy, leaving the shared fixture untouched. The change must fit
// inside the vector.
Bytes With(Bytes bytes, size_t at, std::initializer_list<uint8_t> change)
{
    std::copy(change.begin(), change.end(), bytes.begin() + long(at));
    return bytes;
}

// The reserve has to come before data() is taken, because it may move the block. The size passed
// on is still the real one, so an empty fixture reads as zero bytes.
void ReadFrom(GraphicsIndex& index, Bytes bytes)
{
    bytes.reserve(bytes.size() + 1); // an empty fixture still has a block to read from
    ArchiveMemory ar(bytes.data(), int(bytes.size()));
    index.Read(ar);
}

// The bytes are copied out of the archive before it goes out of scope.
Bytes Written(const GraphicsIndex& index)
{
    ArchiveMemory ar;
    index.Write(ar);
    return Bytes(ar.Data(), ar.Data() + ar.Size());
}

// Gives an index with one known row and a cleared changed flag, so a test can see whether a read
// replaced the row or touched the flag. The flag is cleared last because Set raises it.
GraphicsIndex Filled()
{
    GraphicsIndex index;
    index.Set(QStringLiteral("old"), {QStringLiteral("old.png"), {}, 0});
    index.SetChanged(false);
    return index;
}
} // namespace

// Reading replaces the former rows and does not merge with them, so "old" is gone. The stored
// number FFFFFFFF comes back as -1, and writing gives the same bytes again, with the reserved ones
// as zero.
TEST(GraphicsIndex, ReadsEveryRowAndWritesTheSameBytes)
{
    GraphicsIndex index = Filled();
    ReadFrom(index, kTwoRows);
    EXPECT_TRUE(index.IsChanged());
    ASSERT_EQ(index.Size(), 2u);
    EXPECT_FALSE(index.Contains(QStringLiteral("old")));
    EXPECT_EQ(index.Get(QStringLiteral("K1")), (GraphicInfo{QStringLiteral("logo1"), QString(), 7}));
    EXPECT_EQ(index.Get(QStringLiteral("K2")), (GraphicInfo{QStringLiteral("b"), QStringLiteral("src"), -1}));
    EXPECT_EQ(Written(index), kTwoRows);
}

TEST(GraphicsIndex, ReadAcceptsMinorSchemasIgnoresReservedBytesAndLetALaterRowWin)
{
    GraphicsIndex index;
    // The stored bytes 05 01 are schema 0x0105 and FF 01 are 0x01FF. Both keep the high byte 1,
    // which is the part that has to match.
    ReadFrom(index, With(With(With(kTwoRows, 0, {0x05, 0x01}), kRow1Schema, {0xFF, 0x01}), kRow1Reserved,
                         {1, 2, 3, 4}));
    EXPECT_EQ(index.Get(QStringLiteral("K1")).number, 7);

    // Offset 6 + 4 = 10 skips the two schema bytes, the length and the 'K', and so lands on the
    // '1' of "K1". The count still says 2, but the rows share one key and a single entry remains.
    Bytes duplicate = With(kTwoRows, kRow1Key + 4, {'2'}); // both rows now have key "K2"
    ReadFrom(index, duplicate);
    ASSERT_EQ(index.Size(), 1u);
    EXPECT_EQ(index.Get(QStringLiteral("K2")).name, QStringLiteral("b"));

    GraphicsIndex empty = Filled();
    // A valid record with count 0 empties the index without raising the changed flag.
    ReadFrom(empty, {0x00, 0x01, 0, 0, 0, 0});
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_FALSE(empty.IsChanged()) << "only rows read mark the index changed";
}

TEST(GraphicsIndex, WrongMajorSchemaIsRefusedAndTheIndexKept)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        // Text that must appear in the exception's message, so each case also shows which of the
        // schema checks refused the record.
        const char* place;
    } cases[] = {
        {"index schema 0x0200", With(kTwoRows, 0, {0x00, 0x02}), "Graphics(290)"},
        {"index schema 0x0000", With(kTwoRows, 0, {0x00, 0x00}), "Graphics(290)"},
        {"key schema 0x0200", With(kTwoRows, kRow1Key, {0x00, 0x02}), "ObjectID(52)"},
        {"first row schema 0x0200", With(kTwoRows, kRow1Schema, {0x00, 0x02}), "Graphics(262)"},
        {"second row schema 0x0000", With(kTwoRows, kRow2Schema, {0x00, 0x00}), "Graphics(262)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GraphicsIndex index = Filled();
        try
        {
            ReadFrom(index, c.bytes);
            ADD_FAILURE() << "accepted";
        }
        catch (const Archive::BadSchema& e)
        {
            EXPECT_THAT(e.what(), HasSubstr(c.place));
        }
        // In the last case row 1 is read in full before row 2 is refused. The old row survives
        // only if the new rows are gathered apart and put in place once all of them have been
        // read.
        EXPECT_TRUE(index.Contains(QStringLiteral("old")));
        EXPECT_EQ(index.Size(), 1u);
        EXPECT_FALSE(index.IsChanged());
    }
}

TEST(GraphicsIndex, EveryTruncationIsEndOfFileAndTheIndexKept)
{
    // Cuts the 49-byte fixture at every length from 0 to 48, so the data ends once inside or just
    // before each field. The full length is left out because it reads well.
    for (size_t n = 0; n < kTwoRows.size(); ++n)
    {
        SCOPED_TRACE(n);
        GraphicsIndex index = Filled();
        EXPECT_THROW(ReadFrom(index, Bytes(kTwoRows.begin(), kTwoRows.begin() + long(n))),
                     Archive::EndOfFile);
        EXPECT_TRUE(index.Contains(QStringLiteral("old")));
        EXPECT_FALSE(index.IsChanged());
    }
}

TEST(GraphicsIndex, HugeCountWithFewRowsIsEndOfFile)
{
    GraphicsIndex index;
    // The count says 4294967295 rows while two are present. The read must fail by running out of
    // bytes; reserving room for the stated count could fail first with another exception type. The
    // two good rows are not kept either.
    EXPECT_THROW(ReadFrom(index, With(kTwoRows, 2, {0xFF, 0xFF, 0xFF, 0xFF})), Archive::EndOfFile);
    EXPECT_EQ(index.Size(), 0u);
}

TEST(GraphicsIndex, AbsentKeysAndInvalidCursorsThrowTheirCodes)
{
    GraphicsIndex index;
    struct Case
    {
        const char* what;
        std::function<void()> call;
        HRESULT code;
        const char* place;
    } cases[] = {
        {"get", [&] { index.Get(QStringLiteral("x")); }, E_INVALIDARG, "Graphics(225)"},
        {"remove", [&] { index.Remove(QStringLiteral("x")); }, E_INVALIDARG, "Graphics(233)"},
        {"current of an empty index", [&] { index.Current(index.First()); }, E_HANDLE, "Graphics(180)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        try
        {
            c.call();
            ADD_FAILURE() << "no exception";
        }
        catch (const CMyException& e)
        {
            EXPECT_EQ(e.Error(), c.code);
            EXPECT_THAT(e.what(), HasSubstr(c.place));
        }
    }
    EXPECT_FALSE(index.IsChanged()) << "a refused removal changes nothing";
}

TEST(GraphicsIndex, CursorWalksInTheOwnersKeyOrderAndNeverDangles)
{
    // Numbers first by value, then texts: the job model's object-id order in small.
    auto less = [](const QString& a, const QString& b)
    {
        bool na = false, nb = false;
        const uint va = a.toUInt(&na), vb = b.toUInt(&nb);
        if (na && nb)
            return va < vb;
        if (na != nb)
            return na;
        return a < b;
    };
    GraphicsIndex index(less);
    // Added out of order, so the walk below shows the comparer's order and not that of insertion.
    for (const char* key : {"b", "10", "a", "9"})
        index.Set(QString::fromUtf8(key), {QString::fromUtf8(key), {}, 0});
    EXPECT_TRUE(index.IsChanged());

    QStringList order;
    for (GraphicsIndex::Cursor c = index.First(); c.valid; index.Next(c))
        order << index.Current(c).first;
    EXPECT_EQ(order, (QStringList{"9", "10", "a", "b"}));

    // The cursor stands on "9" when that row is removed. Current then throws, yet Next still moves
    // on to "10", so a row can be removed during a walk as long as Next is called before Current.
    GraphicsIndex::Cursor c = index.First();
    index.Remove(QStringLiteral("9"));
    EXPECT_THROW(index.Current(c), CMyException);
    index.Next(c);
    EXPECT_EQ(index.Current(c).first, QStringLiteral("10")) << "the next row after a removed one";

    // Setting an existing key replaces its row.
    index.Set(QStringLiteral("a"), {QStringLiteral("new"), {}, 3});
    EXPECT_EQ(index.Get(QStringLiteral("a")).name, QStringLiteral("new"));
    // Lowers the flag first, so that the check after Clear can only be met by Clear itself.
    index.SetChanged(false);
    index.Clear();
    EXPECT_TRUE(index.IsChanged());
    EXPECT_FALSE(index.First().valid);
}
