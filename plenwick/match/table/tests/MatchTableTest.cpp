// Tests of the match table's lookups, positions, row changes and their errors.
#include "plenwick/match/table/tests/MatchTableTestRows.h"

#include "shared/foundation/MyException.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A target of kind 2 with no text, which is enough for FindByObject because it compares only kind
// and object id.
MatchTarget Subject(const char* id)
{
    return {2, id, {}};
}

TEST(MatchTable, EmptyTable)
{
    MatchTable table;
    EXPECT_FALSE(table.Begin().valid);
    EXPECT_TRUE(table.Begin() == table.End());
    for (int order : {0, 1, 2})
    {
        // The end of an order is just an invalid position with that order number, so it can be
        // made by hand. In an empty order both directions from it stay invalid.
        MatchTable::Position end;
        end.order = order;
        EXPECT_FALSE(table.Previous(end).valid) << order;
        EXPECT_FALSE(table.Next(end).valid) << order;
    }
    EXPECT_FALSE(table.Contains("1"));
    EXPECT_FALSE(table.Find("1").valid);
    EXPECT_FALSE(table.FindByImageNumber(1).valid);
    EXPECT_FALSE(table.FindByObject(Subject("S")).valid);
    EXPECT_FALSE(table.LowerBoundByImageNumber(0).valid);
    EXPECT_EQ(table.Locked(), 0);
}

TEST(MatchTable, ListOrderForwardsAndBackwards)
{
    MatchTable table;
    table.Append(MakeRow("b", 1));
    table.Append(MakeRow("d", 3));
    // Insert puts the row before the one named: b, d becomes b, c, d, and the insert at Begin then
    // gives a, b, c, d.
    table.Insert(table.Find("d"), MakeRow("c", 2));
    table.Insert(table.Begin(), MakeRow("a", 0));
    EXPECT_EQ(KeysFrom(table, table.Begin()), QStringList({"a", "b", "c", "d"}));

    QStringList back;
    for (auto p = table.Previous(table.End()); p.valid; p = table.Previous(p))
        back << p.Row().key.Text();
    EXPECT_EQ(back, QStringList({"d", "c", "b", "a"}));
    EXPECT_FALSE(table.Previous(table.Begin()).valid);
    EXPECT_FALSE(table.Next(table.End()).valid);
}

// Shows that the object index sorts by (kind, object id) and, among equals, by time of entry. Rows
// 3 and 4 have no object id and appear nowhere in it.
TEST(MatchTable, ObjectIndexKeepsEntryOrderAndSkipsUnindexedKinds)
{
    MatchTable table;
    table.Append(MakeRow("1", 1, 2, "T"));
    table.Append(MakeRow("2", 2, 2, "S"));
    table.Append(MakeRow("3", 3, 3, "", "misc"));
    table.Append(MakeRow("4", 4, 0));
    table.Append(MakeRow("5", 5, 2, "S"));
    // First in the list but last among the S rows, because it was entered after 2 and 5.
    table.Insert(table.Begin(), MakeRow("6", 6, 2, "S"));
    table.Append(MakeRow("7", 7, 1, "S"));
    table.Append(MakeRow("8", 8, 4, "F"));

    // Equal targets in the order they were entered, then greater (kind, object id).
    EXPECT_EQ(KeysFrom(table, table.FindByObject(Subject("S"))), QStringList({"2", "5", "6", "1", "8"}));
    EXPECT_EQ(KeysFrom(table, table.FindByObject({1, "S", {}})), QStringList({"7", "2", "5", "6", "1", "8"}));
    // No row has subject R, so the result is invalid and does not slide on to S, the next greater
    // target.
    EXPECT_FALSE(table.FindByObject(Subject("R")).valid);
    EXPECT_FALSE(table.FindByObject({3, "", "misc"}).valid);
    EXPECT_FALSE(table.FindByObject({0, "", {}}).valid);

    QStringList back;
    // A target that is not found gives the end of the object index, from which Previous reaches
    // its last entry, row 8.
    for (auto p = table.Previous(table.FindByObject({9, "", {}})); p.valid; p = table.Previous(p))
        back << p.Row().key.Text();
    EXPECT_EQ(back, QStringList({"8", "1", "6", "5", "2", "7"}));
}

TEST(MatchTable, DuplicateImageNumbersBelongToTheFirstEntered)
{
    MatchTable table;
    table.Append(MakeRow("a", 5));
    // Row b now stands before a in the list, yet a keeps number 5: entering a row does not take a
    // number from its owner.
    table.Insert(table.Begin(), MakeRow("b", 5));
    EXPECT_EQ(table.FindByImageNumber(5).Row().key, ObjectID("a"));

    // b was not the owner, so its erase has to leave the entry for 5 alone.
    table.Erase("b");
    EXPECT_EQ(table.FindByImageNumber(5).Row().key, ObjectID("a"));

    table.Insert(table.Begin(), MakeRow("b", 5));
    // The rebuild goes by list order, so 5 passes to b, the first row in the list that has it.
    table.RebuildImageNumberIndex();
    EXPECT_EQ(table.FindByImageNumber(5).Row().key, ObjectID("b"));
    table.Erase("b");
    EXPECT_FALSE(table.FindByImageNumber(5).valid); // the other row only gets it on a rebuild
    table.RebuildImageNumberIndex();
    EXPECT_EQ(table.FindByImageNumber(5).Row().key, ObjectID("a"));
}

// The search uses the number index, but the position returned belongs to the row list. The blank
// has number 0 and is not indexed, so even -3 finds a.
TEST(MatchTable, LowerBoundByImageNumberGivesListPositions)
{
    MatchTable table;
    table.Append(MakeRow("a", 2));
    table.Append(MakeRow("blank", 0));
    table.Append(MakeRow("b", 4));
    table.Append(MakeRow("c", 6));
    const struct
    {
        int n;
        const char* key;
    } cases[] = {{-3, "a"}, {1, "a"}, {2, "a"}, {3, "b"}, {4, "b"}, {5, "c"}, {6, "c"}, {7, nullptr}};
    for (const auto& c : cases)
    {
        const auto p = table.LowerBoundByImageNumber(c.n);
        EXPECT_EQ(p.order, 0) << c.n;
        if (!c.key)
        {
            EXPECT_TRUE(p == table.End()) << c.n;
            continue;
        }
        ASSERT_TRUE(p.valid) << c.n;
        EXPECT_EQ(p.Row().key, ObjectID(c.key)) << c.n;
        EXPECT_EQ(table.Next(p).valid, std::string(c.key) != "c") << c.n; // walks the list
    }
    // By list order the blank follows a; going on through the number index would have given b.
    EXPECT_EQ(table.Next(table.LowerBoundByImageNumber(1)).Row().key, ObjectID("blank"));
}

TEST(MatchTable, PositionEquality)
{
    MatchTable table;
    table.Append(MakeRow("a", 1, 2, "S"));
    table.Append(MakeRow("b", 2, 2, "S"));
    MatchTable::Position invalidObject;
    // An end of the object index equals the end of the list: for invalid positions the order does
    // not count.
    invalidObject.order = 1;
    EXPECT_TRUE(invalidObject == table.End());
    EXPECT_FALSE(table.Begin() == table.End());
    // Valid positions compare by the row they name, so the same row found by list, object or
    // number is equal.
    EXPECT_TRUE(table.Begin() == table.FindByObject(Subject("S")));
    EXPECT_TRUE(table.Begin() == table.FindByImageNumber(1));
    EXPECT_TRUE(table.Find("b") == table.FindByImageNumber(2));
    EXPECT_FALSE(table.Find("b") == table.FindByImageNumber(1));
}

// Each SetRow here changes a different part of a row, to show that only the index entries
// concerned move and the list order stays.
TEST(MatchTable, SetRowFollowsWithTheIndexes)
{
    MatchTable table;
    table.Append(MakeRow("a", 1, 2, "S"));
    table.Append(MakeRow("b", 2, 2, "S"));
    table.Append(MakeRow("c", 3));

    // Flags only: every entry stays as it is, index order included.
    table.SetRow("a", MakeRow("a", 1, 2, "S", "", 0x8001));
    // With kind and object id unchanged, a keeps its entry; entering it again would have given b,
    // a.
    EXPECT_EQ(KeysOf(table, Subject("S")), QStringList({"a", "b"}));
    EXPECT_EQ(table.GetRow("a").flags, 0x8001u);
    EXPECT_EQ(table.FindByImageNumber(1).Row().key, ObjectID("a"));

    // From subject S to subject T, with a new number and a new key.
    table.SetRow(table.Find("a"), MakeRow("z", 7, 2, "T"));
    EXPECT_EQ(KeysOf(table, Subject("S")), QStringList({"b"}));
    EXPECT_EQ(KeysOf(table, Subject("T")), QStringList({"z"}));
    EXPECT_FALSE(table.Contains("a"));
    // The row was replaced in its list place, so it is still first under its new key.
    EXPECT_EQ(table.Find("z"), table.Begin());
    EXPECT_FALSE(table.FindByImageNumber(1).valid);
    EXPECT_EQ(table.FindByImageNumber(7).Row().key, ObjectID("z"));

    // A change of kind alone re-enters the row under its new kind.
    table.SetRow("b", MakeRow("b", 2, 4, "S"));
    EXPECT_FALSE(table.FindByObject(Subject("S")).valid);
    EXPECT_EQ(table.FindByObject({4, "S", {}}).Row().key, ObjectID("b"));

    // Unmatching takes the row out of the object index.
    table.SetRow("z", MakeRow("z", 7));
    EXPECT_FALSE(table.FindByObject(Subject("T")).valid);
    EXPECT_EQ(KeysFrom(table, table.Begin()), QStringList({"z", "b", "c"}));
}

// A row may take a number another row owns, but then it has no entry in the number index. Moving b
// from 2 to 1 drops 2 and leaves 1 with a.
TEST(MatchTable, SetRowToASharedNumberLeavesTheOwnerAlone)
{
    MatchTable table;
    table.Append(MakeRow("a", 1));
    table.Append(MakeRow("b", 2));
    table.SetRow("b", MakeRow("b", 1));
    EXPECT_EQ(table.FindByImageNumber(1).Row().key, ObjectID("a"));
    EXPECT_FALSE(table.FindByImageNumber(2).valid);
    // The entry under 1 names a, so removing b's old number must compare the row and not just the
    // number.
    table.SetRow("b", MakeRow("b", 3)); // not indexed under 1: the owner keeps its entry
    EXPECT_EQ(table.FindByImageNumber(1).Row().key, ObjectID("a"));
    EXPECT_EQ(table.FindByImageNumber(3).Row().key, ObjectID("b"));
}

TEST(MatchTable, EraseThroughEveryOrder)
{
    for (int order : {0, 1, 2})
    {
        MatchTable table;
        table.Append(MakeRow("a", 1, 2, "S"));
        table.Append(MakeRow("b", 2, 2, "S"));
        table.Append(MakeRow("c", 3, 2, "S"));
        // Three ways to name row b: by key, as the second entry under subject S, and by number.
        // After the erase p names a row that is gone and must not be used again.
        const auto p = order == 0   ? table.Find("b")
                       : order == 1 ? table.Next(table.FindByObject(Subject("S")))
                                    : table.FindByImageNumber(2);
        table.Erase(p);
        EXPECT_EQ(KeysFrom(table, table.Begin()), QStringList({"a", "c"})) << order;
        EXPECT_EQ(KeysOf(table, Subject("S")), QStringList({"a", "c"})) << order;
        EXPECT_FALSE(table.FindByImageNumber(2).valid) << order;
        EXPECT_FALSE(table.Contains("b")) << order;
    }
}

TEST(MatchTable, ClearEmptiesRowsIndexesAndLock)
{
    MatchTable table;
    table.SetLocked(1);
    table.Append(MakeRow("a", 1, 2, "S"));
    table.Clear();
    EXPECT_EQ(table.Locked(), 0);
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_FALSE(table.Contains("a"));
    EXPECT_FALSE(table.FindByObject(Subject("S")).valid);
    EXPECT_FALSE(table.FindByImageNumber(1).valid);
    // Would throw E_INVALIDARG if Clear had left the old key in the key index.
    table.Append(MakeRow("a", 1, 2, "S")); // the key is free again
    EXPECT_EQ(table.Count(), 1);
}

TEST(MatchTable, RowAtChangesTheStoredRow)
{
    MatchTable table;
    table.Append(MakeRow("a", 1, 2, "S"));
    // RowAt gives the stored row itself, so a change made through the object index shows up in a
    // lookup by key. No index covers poses, so none has to be updated.
    table.RowAt(table.FindByObject(Subject("S"))).poses = "front\t";
    EXPECT_EQ(table.GetRow("a").poses, "front\t");
    EXPECT_TRUE(MatchTable::IsBlank(MakeRow("x", 0)));
    MatchRow withImage = MakeRow("x", 0);
    withImage.imageId = "img";
    // Either an image text or a number other than 0 is enough to make a row not blank.
    EXPECT_FALSE(MatchTable::IsBlank(withImage));
    EXPECT_FALSE(MatchTable::IsBlank(MakeRow("x", 1)));
}

// Runs every refused call on one shared table and checks after each that rows and indexes are as
// before, so a check that came too late would show up under that call's name.
TEST(MatchTable, MisuseThrowsAndChangesNothing)
{
    MatchTable table;
    table.Append(MakeRow("a", 1, 2, "S"));
    table.Append(MakeRow("b", 2));
    MatchTable::Position badOrder = table.Begin();
    // Still valid and naming row a, so a refusal can come only from the order number 3.
    badOrder.order = 3;
    MatchTable::Position invalidList = table.End();
    MatchTable::Position invalidNumber = table.FindByImageNumber(99);

    const struct
    {
        const char* what;
        std::function<void()> call;
        HRESULT hr;
        // The number carried by the error. It separates checks with the same code: Insert gives
        // 345 for an invalid position and 347 for a key in use, both E_INVALIDARG.
        int line;
    } cases[] = {
        {"GetRow of a missing key", [&] { table.GetRow("x"); }, E_INVALIDARG, 296},
        {"RowAt of the end", [&] { table.RowAt(invalidList); }, E_HANDLE, 174},
        {"Row of a bad order", [&] { badOrder.Row(); }, E_UNEXPECTED, 184},
        {"Next of a bad order", [&] { table.Next(badOrder); }, E_UNEXPECTED, 247},
        {"Previous of a bad order", [&] { table.Previous(badOrder); }, E_UNEXPECTED, 270},
        {"Append of a key in use", [&] { table.Append(MakeRow("a", 5, 2, "T")); }, E_INVALIDARG, 322},
        {"Insert at the end", [&] { table.Insert(invalidList, MakeRow("c", 3)); }, E_INVALIDARG, 345},
        {"Insert of a key in use", [&] { table.Insert(table.Begin(), MakeRow("b", 6)); }, E_INVALIDARG, 347},
        {"SetRow of a missing key", [&] { table.SetRow("x", MakeRow("x", 3)); }, E_INVALIDARG, 370},
        {"SetRow at an invalid position", [&] { table.SetRow(invalidNumber, MakeRow("c", 3)); }, E_INVALIDARG,
         370},
        {"SetRow to another row's key", [&] { table.SetRow("a", MakeRow("b", 7)); }, E_INVALIDARG, 370},
        {"Erase of a missing key", [&] { table.Erase("x"); }, E_INVALIDARG, 450},
        {"Erase of a bad order", [&] { table.Erase(badOrder); }, E_UNEXPECTED, 442},
        {"Erase at the end", [&] { table.Erase(invalidList); }, E_INVALIDARG, 440},
    };
    for (const auto& c : cases)
    {
        try
        {
            c.call();
            ADD_FAILURE() << c.what << ": no exception";
        }
        catch (const CMyException& e)
        {
            EXPECT_EQ(e.Error(), c.hr) << c.what;
            // The message ends with the source name and that number, for example MatchTable(322)
            // for the refused Append.
            EXPECT_TRUE(e.Message().endsWith("MatchTable(" + QByteArray::number(c.line) + ")"))
                << c.what << ": " << e.what();
        }
        EXPECT_EQ(KeysFrom(table, table.Begin()), QStringList({"a", "b"})) << c.what;
        // Key order, object entry and both numbers are checked separately, since a half-made
        // change could spoil one index and leave the others right.
        EXPECT_EQ(KeysOf(table, Subject("S")), QStringList({"a"})) << c.what;
        EXPECT_EQ(table.FindByImageNumber(1).Row().key, ObjectID("a")) << c.what;
        EXPECT_EQ(table.FindByImageNumber(2).Row().key, ObjectID("b")) << c.what;
        EXPECT_EQ(table.GetRow("a").number, 1) << c.what;
    }
}
} // namespace
