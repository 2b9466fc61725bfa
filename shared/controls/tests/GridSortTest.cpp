// Sorting: the numeric-prefix rule, typed columns, stability, the fixed and placeholder rows,
// heading-click keys, and the notifications around a sort.
#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace grid;

namespace
{

// A grid with one heading row, one heading column and one data column of `texts`; column 2
// numbers the rows so that the original order can be read back.
void Fill(TestGrid& grid, const QStringList& texts, int type = TypeText, int flags = 0)
{
    // One row more than the texts, for the heading; texts[i] therefore goes into row i + 1.
    grid.Build(int(texts.size()) + 1, 3);
    ITEM cellTemplate;
    cellTemplate.mask = MaskType;
    cellTemplate.type = type;
    grid.SetColumnEditType(1, cellTemplate);
    grid.SetColumnFlags(1, flags);
    // Without this flag the row numbers could themselves decide between equal texts, and the order
    // of ties would prove nothing about stability.
    grid.SetColumnFlags(2, ColumnNoTieBreak);
    for (int i = 0; i < texts.size(); ++i)
    {
        grid.SetItemText(i + 1, 1, texts[i]);
        grid.SetItemText(i + 1, 2, QString::number(i));
    }
}

QStringList Column(const TestGrid& grid, int col)
{
    QStringList texts;
    // Called without an argument, GetRowCount leaves out the placeholder, so the list holds real
    // data rows only.
    for (int row = grid.GetFixedRowCount(); row < grid.GetRowCount(); ++row)
        texts << grid.GetItemText(row, col);
    return texts;
}

// Leading digits are turned into a number and padded with spaces to ten characters, so that
// comparing as text gives number order. "0042abc" becomes 42 with eight spaces before it. Empty
// text and text without leading digits get a mark of their own.
TEST(GridSort, NumericSortKeys)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "_"},
        {"x1", "?"},
        {"7", "         7"},
        {"0042abc", "        42"},
        {"99999999999", "         0"}, // beyond 32 bits
        {"12345678901", "         0"},
        {"1234567890", "1234567890"},
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(CGridCore::NumericSortKey(QString::fromLatin1(text)), QString::fromLatin1(key)) << text;
}

TEST(GridSort, NumericPrefixOrder)
{
    // Text order depends on Qt's default locale, so it is fixed before the sort to get the same
    // result on every machine.
    PinnedLocale locale("en_GB");
    const QStringList texts{QStringLiteral("10a"), QStringLiteral("x"), QString(), QStringLiteral("9b")};
    TestGrid withFlag;
    Fill(withFlag, texts, TypeText, ColumnNumericPrefix);
    withFlag.SortByColumn(1, true);
    // The keys put 9 before 10, then the text without a number, then the empty one. Without the
    // flag "10a" comes before "9b" because the first characters decide.
    EXPECT_EQ(Column(withFlag, 1), (QStringList{"9b", "10a", "x", ""}));
    TestGrid without;
    Fill(without, texts);
    without.SortByColumn(1, true);
    EXPECT_EQ(Column(without, 1), (QStringList{"", "10a", "9b", "x"}));
}

TEST(GridSort, TypedColumnsCompareByValue)
{
    PinnedLocale locale("en_GB");
    struct Case
    {
        int type;
        QStringList texts;
        QStringList ascending;
    };
    // Each list would come out differently if sorted as plain text. The dates are read day first
    // under en_GB, so 02/01/2000 is 2 January and precedes 01/02/2000. An empty integer cell sorts
    // before the numbers.
    const Case cases[] = {
        {TypeInteger, {"10", "2", ""}, {"", "2", "10"}},
        {TypeDouble, {"2.5", "-1", "10"}, {"-1", "2.5", "10"}},
        {TypeCurrency, {"£10.00", "£2.50", "£100.00"}, {"£2.50", "£10.00", "£100.00"}},
        {TypeDate, {"02/01/2000", "31/12/1999", "01/02/2000"}, {"31/12/1999", "02/01/2000", "01/02/2000"}},
    };
    for (const Case& c : cases)
    {
        TestGrid grid;
        Fill(grid, c.texts, c.type);
        grid.SortByColumn(1, true);
        EXPECT_EQ(Column(grid, 1), c.ascending) << c.type;
        grid.SortByColumn(1, false);
        QStringList descending = c.ascending;
        // An exact reversal is a fair expectation because no list holds two equal values.
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(Column(grid, 1), descending) << c.type;
    }
}

// The texts for a stand at 1, 3 and 5, those for b at 0, 2, 4 and 7, and c at 6, which is the
// expected order. The middle round sorts descending first; if that reversed equal rows, the
// following ascending sort would carry the wrong order on.
TEST(GridSort, EqualKeysKeepTheirOrderOverRepeatedSorts)
{
    PinnedLocale locale("en_GB");
    // Case-insensitive collation makes "b" and "B" equal; column 2 is left out of tie-breaks.
    TestGrid grid;
    Fill(grid, {"b", "a", "B", "a", "b", "A", "c", "b"});
    for (int round = 0; round < 3; ++round)
    {
        grid.SortByColumn(1, round % 2 == 0);
        grid.SortByColumn(1, true);
        EXPECT_EQ(Column(grid, 2), (QStringList{"1", "3", "5", "0", "2", "4", "7", "6"})) << round;
    }
}

TEST(GridSort, ASecondSortFollowsWhatChangedSinceTheFirst)
{
    // Each change after a first sort must reach the next sort's keys.
    struct Case
    {
        const char* what;
        // Runs on the grid as the first sort left it, "10", "2", "9", "x", so row 1 holds "10" and
        // the last row holds "x".
        std::function<void(TestGrid&)> change;
        QStringList ascending;
    };
    // The second case writes through the cell pointer, bypassing SetItemText, so keys held from
    // the first sort could not rely on the setter to learn of the change. The last two cases leave
    // the texts alone and change only how they are compared.
    const Case cases[] = {
        {"a text set",
         [](TestGrid& grid) { grid.SetItemText(grid.GetRowCount() - 1, 1, "0"); },
         {"0", "10", "2", "9"}},
        {"a text written into the cell",
         [](TestGrid& grid) { grid.GetCell(1, 1)->text = "99"; },
         {"2", "9", "99", "x"}},
        {"the numeric prefix",
         [](TestGrid& grid) { grid.SetColumnFlags(1, ColumnNumericPrefix); },
         {"2", "9", "10", "x"}},
        {"the compare type",
         [](TestGrid& grid)
         {
             // As integers, 2, 9 and 10 fall into number order, and "x", which is no number, goes
             // first.
             ITEM cellTemplate;
             cellTemplate.mask = MaskType;
             cellTemplate.type = TypeInteger;
             grid.SetColumnEditType(1, cellTemplate);
         },
         {"x", "2", "9", "10"}},
    };
    for (const Case& c : cases)
    {
        PinnedLocale locale("en_GB");
        TestGrid grid;
        Fill(grid, {"9", "10", "x", "2"});
        grid.SortByColumn(1, true);
        ASSERT_EQ(Column(grid, 1), (QStringList{"10", "2", "9", "x"})) << c.what;
        c.change(grid);
        grid.SortByColumn(1, true);
        EXPECT_EQ(Column(grid, 1), c.ascending) << c.what;
    }
}

TEST(GridSort, ASecondSortFollowsTheLocale)
{
    TestGrid grid;
    {
        PinnedLocale locale("en_GB");
        Fill(grid, {"z", QStringLiteral("\u00e4"), "a"});
        grid.SortByColumn(1, true);
        EXPECT_EQ(Column(grid, 1), (QStringList{"a", QStringLiteral("\u00e4"), "z"}));
    }
    PinnedLocale locale("sv_SE");
    grid.SortByColumn(1, true);
    EXPECT_EQ(Column(grid, 1), (QStringList{"a", "z", QStringLiteral("\u00e4")}));
}

TEST(GridSort, FixedRowsAndThePlaceholderStay)
{
    TestGrid grid;
    Fill(grid, {"c", "a", "b"});
    grid.SetNewRowPlaceholder(true);
    // Both texts are chosen to move if they took part: this one would sort to the top, and the
    // heading to the bottom.
    grid.SetItemText(4, 1, QStringLiteral("0 placeholder"));
    grid.SetItemText(0, 1, QStringLiteral("zz heading"));
    grid.SortByColumn(1, true);
    EXPECT_EQ(grid.GetItemText(0, 1), QStringLiteral("zz heading"));
    EXPECT_EQ(Column(grid, 1), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(grid.GetItemText(4, 1), QStringLiteral("0 placeholder"));
}

TEST(GridSort, SortIsAnnouncedAndTheFocusFollowsItsRow)
{
    TestGrid grid;
    Fill(grid, {"c", "a", "b"});
    grid.SetFocusCell(1, 1);
    grid.SetRowSelected(1, true);
    grid.notifications.clear();
    grid.SortByColumn(1, true);
    const std::vector<int> codes = grid.TakeCodes();
    // Guards front and back below. Codes between the first and the last are not fixed by this
    // test.
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.front(), GVN_SORTBEGIN);
    EXPECT_EQ(codes.back(), GVN_SORTEND);
    // The row with "c" moves from 1 to 3, and the focus and the row selection must go with it.
    EXPECT_EQ(grid.GetFocusCell(), (CELLID{3, 1}));
    EXPECT_EQ(grid.SelectedRows(), std::set<int>{3});
    // The focus is held both as a position and as a state bit on the cell, and the two must agree
    // after rows move.
    EXPECT_TRUE(grid.GetItemState(3, 1) & StateFocused);
}

TEST(GridSort, HeadingClickKeys)
{
    using Keys = std::vector<SORTKEY>;
    struct Case
    {
        Keys before;
        int col;
        bool ctrl, shift;
        Keys after;
    };
    // A plain click leaves one key and toggles it only if it was already the sole key; from
    // columns 1 and 2, clicking 1 gives 1 ascending. Ctrl adds a column at the end or toggles the
    // last key. On an earlier key it only drops those after it: with 1, 2, 3, Ctrl on 2 leaves 1
    // and 2 unchanged. A new key starts descending when Shift is held.
    const Case cases[] = {
        {{}, 2, false, false, {{2, true}}},
        {{{2, true}}, 2, false, false, {{2, false}}},
        {{{2, false}}, 2, false, true, {{2, true}}}, // the click toggles whatever Shift says
        {{}, 3, false, true, {{3, false}}},
        {{{1, true}, {2, true}}, 1, false, false, {{1, true}}},
        {{}, 1, true, false, {{1, true}}},
        {{{1, true}, {2, true}}, 2, true, false, {{1, true}, {2, false}}},
        {{{1, true}, {2, true}, {3, false}}, 2, true, false, {{1, true}, {2, true}}},
        {{{1, true}, {2, true}}, 4, true, true, {{1, true}, {2, true}, {4, false}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGridCore::KeysAfterHeadingClick(c.before, c.col, c.ctrl, c.shift), c.after);
}

TEST(GridSort, HeadingClicksInListModeSortAndToggle)
{
    TestGrid grid;
    Fill(grid, {"b", "c", "a"});
    grid.ListMode = true;
    grid.SetColumnFlags(2, ColumnNoTieBreak | ColumnNoHeaderSort);
    // The point lies in the heading row, 5 pixels down, and in column 1, which spans x 50 to 99.
    grid.HandleLButtonDown(0, {60, 5});
    grid.HandleLButtonUp(0, {60, 5});
    EXPECT_EQ(Column(grid, 1), (QStringList{"a", "b", "c"}));
    grid.HandleLButtonDown(0, {60, 5});
    grid.HandleLButtonUp(0, {60, 5});
    EXPECT_EQ(Column(grid, 1), (QStringList{"c", "b", "a"}));
    grid.HandleLButtonDown(0, {110, 5}); // no header sort on column 2
    grid.HandleLButtonUp(0, {110, 5});
    // The ignored click on column 2 must leave the descending key on column 1 in place.
    EXPECT_EQ(grid.GetSortKeys(), (std::vector<SORTKEY>{{1, false}}));
}

} // namespace
