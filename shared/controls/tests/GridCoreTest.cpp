// The grid's records, modified flags, rows and columns, sizes, geometry, scrolling and pages.
#include "GridTestSupport.h"

#include <gtest/gtest.h>

using namespace grid;

namespace
{

// Exercises the grid's logic through a test grid without a real window, whose client size is a
// plain field that each test sets. The tests change rows, columns, sizes or the scroll position
// and then read back records, flags, selection, focus and geometry. Most expected numbers follow
// from rows 20 high and columns 50 wide, with one fixed row and one fixed column. After the client
// or the content changes, a test calls OnGridSize or ResetScrollBars where the result depends on
// it.
TEST(GridModel, BadCellsAnswerTheirDefaults)
{
    TestGrid grid;
    grid.Build(3, 3);
    // A font unlike the usual default shows that a bad cell answers the grid's current default
    // font, not a blank one.
    QFont font(QStringLiteral("DejaVu Sans"), 13);
    grid.SetDefaultFont(font);
    // Each pair is just outside one edge: in a 3 x 3 grid the indices run from 0 to 2.
    for (auto [row, col] : {std::pair{-1, 1}, {1, -1}, {3, 0}, {0, 3}})
    {
        EXPECT_TRUE(grid.GetItemText(row, col).isEmpty());
        EXPECT_TRUE(grid.GetItemValue(row, col).IsEmpty());
        EXPECT_EQ(grid.GetItemImage(row, col), -1);
        EXPECT_EQ(grid.GetItemFont(row, col), font);
        EXPECT_EQ(grid.GetItemFormat(row, col), 0u);
        EXPECT_FALSE(grid.SetItemText(row, col, QStringLiteral("x")));
        EXPECT_FALSE(grid.SetItemValue(row, col, Variant(LONG(1))));
    }
    EXPECT_TRUE(grid.GetRowData(-1).IsEmpty());
    EXPECT_TRUE(grid.GetColumnData(7).IsEmpty());
    EXPECT_TRUE(grid.GetColumnChoices(7).isEmpty());
    EXPECT_EQ(grid.GetColumnFlags(7), 0);
}

TEST(GridModel, ModifiedFlagsOfCellsAndGrid)
{
    TestGrid grid;
    grid.Build(4, 4);
    grid.SetModified(true, 2, 3);
    EXPECT_TRUE(grid.GetModified(2, 3));
    EXPECT_TRUE(grid.GetModified()); // setting a cell sets the grid's flag
    // Sets and clears a second cell while 2,3 stays modified; clearing one cell must touch neither
    // the other cell nor the grid's flag.
    grid.SetModified(true, 1, 1);
    grid.SetModified(false, 1, 1);
    EXPECT_FALSE(grid.GetModified(1, 1));
    EXPECT_TRUE(grid.GetModified(0, 0)) << "clearing one cell leaves the grid modified";
    EXPECT_TRUE(grid.GetModified(2, 3));
    grid.SetModified(false, 0, 0);
    EXPECT_FALSE(grid.GetModified());
    EXPECT_FALSE(grid.GetModified(2, 3)) << "clearing the grid clears every cell";
    // Row or column 0 means the grid, not a cell.
    grid.SetModified(true, 0, 2);
    EXPECT_TRUE(grid.GetModified());
    EXPECT_FALSE(grid.GetItemState(0, 2) & StateModified);
}

TEST(GridModel, NewCellsTakeTheColumnTemplateAndTheFormatAbove)
{
    TestGrid grid;
    grid.SetColumnCount(2);
    ITEM cellTemplate;
    cellTemplate.mask = MaskType | MaskState;
    cellTemplate.type = TypeInteger;
    cellTemplate.state = StateReadOnly;
    // No row exists yet, so the template reaches the cells only when SetRowCount creates them.
    grid.SetColumnEditType(1, cellTemplate);
    grid.SetRowCount(1);
    grid.SetItemFormat(0, 1, DT_RIGHT | DT_SINGLELINE);
    // Creates rows 1 and 2. The check looks at row 2, so the format set in row 0 has to be carried
    // down across row 1.
    grid.SetRowCount(3);
    EXPECT_EQ(grid.GetCell(2, 1)->type, TypeInteger);
    EXPECT_TRUE(grid.IsItemReadOnly(2, 1));
    EXPECT_EQ(grid.GetItemFormat(2, 1), DT_RIGHT | DT_SINGLELINE);
    EXPECT_EQ(grid.GetItemFormat(2, 0), DT_VCENTER | DT_SINGLELINE);
}

TEST(GridRows, InsertRowWithThePlaceholder)
{
    TestGrid grid;
    grid.Build(4, 2);
    grid.SetNewRowPlaceholder(true);
    // GetRowCount(true) includes the placeholder, the plain call leaves it out: 5 against 4.
    ASSERT_EQ(grid.GetRowCount(true), 5);
    ASSERT_EQ(grid.GetRowCount(), 4);
    // Without an index the row goes in front of the placeholder, which moves from 4 to 5.
    EXPECT_EQ(grid.InsertRow(QStringLiteral("end")), 4);
    EXPECT_EQ(grid.GetItemText(4, 0), QStringLiteral("end"));
    EXPECT_TRUE(grid.IsPlaceholderRow(5));
    // Index 5 is the count without the placeholder and the last position allowed for data, so the
    // placeholder moves on to 6.
    EXPECT_EQ(grid.InsertRow(QStringLiteral("at count"), 5), 5);
    EXPECT_TRUE(grid.IsPlaceholderRow(6));
    // Seven rows exist now, placeholder included, so index 7 lies past them and is refused with
    // -1.
    EXPECT_EQ(grid.InsertRow(QStringLiteral("beyond"), 7), -1);
    EXPECT_FALSE(grid.DeleteRow(6)) << "the placeholder cannot be deleted";
    EXPECT_EQ(grid.GetRowCount(true), 7);
}

TEST(GridRows, InsertAndDeleteRenumberTheSelectionAndFocus)
{
    // The selected rows and the focus row before the change, and what both must be after it.
    struct Case
    {
        bool insert;
        int row;
        std::set<int> selected;
        int focus;
        std::set<int> expected;
        int expectedFocus;
    };
    // Deleting row 3 from the selection 2, 3, 5 drops 3 and pulls 5 up to 4. A focus on the
    // deleted row becomes -1. Changes below the selection and the focus leave both as they are.
    const Case cases[] = {
        {false, 3, {2, 3, 5}, 5, {2, 4}, 4},
        {false, 3, {2, 3, 5}, 3, {2, 4}, -1},
        {false, 3, {1, 2}, 2, {1, 2}, 2},
        {true, 3, {2, 3, 5}, 3, {2, 4, 6}, 3}, // inserted at the focus row: the new row takes its index
        {true, 3, {2, 3, 5}, 4, {2, 4, 6}, 5},
        {true, 6, {2}, 2, {2}, 2},
    };
    for (const Case& c : cases)
    {
        TestGrid grid;
        grid.Build(7, 3);
        grid.SetSelectedRows(*c.selected.begin(), *c.selected.begin());
        for (int row : c.selected)
            grid.SetRowSelected(row, true);
        // Selects cells in the first selected row as well; they are kept apart from the selected
        // rows and have to be renumbered with them.
        grid.SetSelectedRange(*c.selected.begin(), 1, *c.selected.begin(), 2);
        grid.SetFocusCell(c.focus, 1);
        if (c.insert)
            grid.InsertRow(QStringLiteral("new"), c.row);
        else
            grid.DeleteRow(c.row);
        EXPECT_EQ(grid.SelectedRows(), c.expected) << c.insert << " " << c.row;
        EXPECT_EQ(grid.GetFocusCell().row, c.expectedFocus);
        // The selected cells moved with their row and carry the selected state.
        for (const CELLID& cell : grid.SelectedCells())
            EXPECT_TRUE(grid.GetItemState(cell.row, cell.col) & StateSelected);
        const int first = *c.selected.begin();
        // Where the first selected row ends up: an insertion at or above it pushes it down by one,
        // a deletion above it pulls it up by one.
        const int moved = (c.insert && first >= c.row)   ? first + 1
                          : (!c.insert && first > c.row) ? first - 1
                                                         : first;
        // When the first selected row is itself deleted, its cells are gone and there is nothing
        // to look for.
        if (c.insert || first != c.row)
        {
            EXPECT_TRUE(grid.SelectedCells().count({moved, 1}));
        }
    }
}

TEST(GridRows, DeleteRowNotifiesAndDestroysEachCell)
{
    TestGrid grid;
    grid.Build(4, 3);
    grid.DeleteRow(2);
    EXPECT_EQ(grid.TakeCodes(),
              (std::vector<int>{GVN_DELETINGROW, GVN_CELLDESTROYED, GVN_CELLDESTROYED, GVN_CELLDESTROYED}));
    EXPECT_EQ(grid.GetItemText(2, 1), QStringLiteral("3,1"));
    EXPECT_EQ(grid.GetRowCount(), 3);
}

TEST(GridRows, SwapRowsMovesRecordsSelectionAndFocus)
{
    TestGrid grid;
    grid.Build(5, 3);
    // Height, row data, cell selection, row selection and focus are each given to row 1 alone, so
    // a swap that forgets one of them fails its own check.
    grid.SetRowHeight(1, 11);
    grid.SetRowData(1, Variant(LONG(7)));
    grid.SetSelectedRange(1, 1, 1, 2);
    grid.SetRowSelected(1, true);
    grid.SetFocusCell(1, 2);
    grid.SwapRows(1, 3);
    EXPECT_EQ(grid.GetItemText(3, 1), QStringLiteral("1,1"));
    EXPECT_EQ(grid.GetRowHeight(3), 11);
    EXPECT_EQ(grid.GetRowData(3).lVal, 7);
    // Comparing the whole set also proves that row 1 is no longer selected.
    EXPECT_EQ(grid.SelectedRows(), std::set<int>{3});
    EXPECT_EQ(grid.SelectedCells(), (std::set<CELLID>{{3, 1}, {3, 2}}));
    EXPECT_EQ(grid.GetFocusCell(), (CELLID{3, 2}));
}

TEST(GridRows, SwapColumnsKeepsThePlaceholderCells)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.SetNewRowPlaceholder(true);
    // With three data rows the placeholder is row 3. Its text must stay in column 1 while the
    // cells above change places.
    grid.SetItemText(3, 1, QStringLiteral("p1"));
    grid.SetColumnWidth(1, 70);
    grid.SetFocusCell(1, 1);
    grid.SwapColumns(1, 2);
    EXPECT_EQ(grid.GetItemText(1, 2), QStringLiteral("1,1"));
    EXPECT_EQ(grid.GetItemText(3, 1), QStringLiteral("p1"));
    EXPECT_EQ(grid.GetColumnWidth(2), 70);
    EXPECT_EQ(grid.GetFocusCell(), (CELLID{1, 2}));
}

TEST(GridColumns, SetColumnCountDropsKeysFocusAndFillColumn)
{
    TestGrid grid;
    grid.Build(3, 4);
    grid.SetSortKeys({{1, true}, {3, false}});
    grid.SetFocusCell(1, 3);
    grid.ExpandColumnToFit(3);
    // Leaves columns 0 and 1. The sort key, the focus and the fill column that refer to column 3
    // must go, while the key on column 1 survives.
    grid.SetColumnCount(2);
    EXPECT_EQ(grid.GetSortKeys(), (std::vector<SORTKEY>{{1, true}}));
    EXPECT_EQ(grid.GetFocusCell(), (CELLID{-1, -1}));
    EXPECT_EQ(grid.AutoSizeMode, 0);
}

TEST(GridColumns, AutoSizeProportionsFollowTheWindow)
{
    TestGrid grid;
    grid.Build(3, 3); // fixed column 50 wide
    grid.SetColumnWidth(1, 100);
    grid.SetColumnWidth(2, 300);
    // Of 250 pixels the fixed column takes 50. The other 200 are shared in the ratio 100 to 300,
    // which gives 50 and 150.
    grid.client.cx = 250;
    grid.ExpandColumnsToFit();
    EXPECT_EQ(grid.GetColumnWidth(1), 50);
    EXPECT_EQ(grid.GetColumnWidth(2), 150);
    // The first share is rounded down and the last column takes the rest. A client of 57 leaves 7
    // pixels: a quarter is 1.75, so column 1 gets 1 and column 2 gets 6.
    const std::pair<int, std::pair<int, int>> widths[] = {
        {450, {100, 300}}, {53, {0, 3}}, {57, {1, 6}}, {20, {0, 0}}};
    for (const auto& [client, expected] : widths)
    {
        grid.client.cx = client;
        // Column 1 shrinks to 0 at 53 and grows again at 57, so the shares must come from
        // remembered proportions; from the current widths a column at 0 would stay there.
        grid.OnGridSize();
        EXPECT_EQ(grid.GetColumnWidth(1), expected.first) << client;
        EXPECT_EQ(grid.GetColumnWidth(2), expected.second) << client;
        EXPECT_EQ(grid.GetColumnWidth(1) + grid.GetColumnWidth(2), std::max(0, client - 50));
    }
}

TEST(GridColumns, FillColumnTakesWhatIsLeft)
{
    TestGrid grid;
    grid.Build(3, 4);
    grid.client.cx = 400;
    grid.ExpandColumnToFit();
    EXPECT_EQ(grid.GetColumnWidth(3), 400 - 50 - 50 - 50);
    // The other columns need 150 of these 120 pixels.
    grid.client.cx = 120; // nothing left: the width stays
    grid.OnGridSize();
    EXPECT_EQ(grid.GetColumnWidth(3), 250);
}

TEST(GridGeometry, HiddenColumnsAreFoundWithinTheMargin)
{
    TestGrid grid;
    grid.Build(3, 4);
    grid.SetColumnWidth(2, 0); // column 2 sits at x = 100, column 3 spans 100..149
    // The column of width 0 answers for the four pixels from 100 to 103, so it can still be hit;
    // column 3 starts answering at 104. The point 10 is in the fixed column, and 160 is past the
    // last one.
    const std::pair<int, int> cases[] = {{99, 1}, {100, 2}, {102, 2}, {103, 2}, {104, 3}, {10, 0}, {160, -1}};
    for (const auto& [x, col] : cases)
        EXPECT_EQ(grid.GetCellFromPt({x, 30}, true).col, col) << x;
    // With false, fixed cells do not count: a point over the fixed column has column -1, and one
    // over the fixed row has row -1.
    EXPECT_EQ(grid.GetCellFromPt({10, 30}, false).col, -1);
    EXPECT_EQ(grid.GetCellFromPt({60, 10}, false).row, -1);
    EXPECT_EQ(grid.GetCellFromPt({60, 10}, true).row, 0);
    EXPECT_EQ(grid.GetCellFromPt({60, 70}, true).row, -1) << "below the last row";
}

TEST(GridGeometry, TheLastRowIsVisibleWithAFifthOfARowHidden)
{
    TestGrid grid;
    grid.Build(20, 2);
    for (const auto& [client, visible] : {std::pair{96, true}, {95, false}})
    {
        // Row 4 ends at 100: 4 pixels below a client of 96 is still visible, 5 is not.
        grid.client.cy = client;
        EXPECT_EQ(grid.IsCellVisible(4, 1), visible) << client;
    }
}

TEST(GridScrolling, WheelNotchesPostLineOrPageSteps)
{
    TestGrid grid;
    grid.Build(100, 2);
    grid.client = {200, 201};
    grid.ResetScrollBars();
    // One notch is 120 and moves three lines of 20 pixels, hence 60.
    grid.m_wheelLines = 3;
    grid.OnWheel(-120); // towards the user
    EXPECT_EQ(grid.GetScrollPosition(true), 60);
    grid.OnWheel(120);
    EXPECT_EQ(grid.GetScrollPosition(true), 0);
    // A line count of -1 makes each notch scroll a page, the client height less the fixed row: 201
    // - 20 = 181. A delta of -240 is two notches, so 362.
    grid.m_wheelLines = -1;
    grid.OnWheel(-240);
    EXPECT_EQ(grid.GetScrollPosition(true), 2 * (201 - 20));
}

TEST(GridScrolling, RangesAndPages)
{
    TestGrid grid;
    grid.Build(11, 2); // ten rows of content, 200 pixels
    // The fixed row takes 20 of the 120 pixels, so one page is 100.
    grid.client = {200, 120};
    grid.ResetScrollBars();
    // The maximum is the last position, not the size: 200 pixels run from 0 to 199. The columns
    // fit the width, so the other direction has no range.
    EXPECT_EQ(grid.GetScrollMaximum(true), 199);
    EXPECT_EQ(grid.GetScrollMaximum(false), 0);
    grid.OnScroll(true, 3);
    EXPECT_EQ(grid.GetScrollPosition(true), 100);
    // 100 pixels are five rows, so the first one showing is 1 + 5 = 6.
    EXPECT_EQ(grid.GetTopleftNonFixedCell().row, 6);
    grid.OnScroll(true, 0);
    EXPECT_EQ(grid.GetScrollPosition(true), 80);
    // The bottom is where the scroll bar stops its thumb: the content less one page.
    grid.OnScroll(true, 7);
    EXPECT_EQ(grid.GetScrollPosition(true), 100);
    EXPECT_EQ(grid.GetLastScrollPosition(true), 100);
    grid.EnsureVisible(1, 1);
    EXPECT_TRUE(grid.IsCellVisible(1, 1));
    EXPECT_EQ(grid.GetTopleftNonFixedCell().row, 1);
}

// A grid showing half its rows stops with its last row at the client's bottom edge, however it
// gets there: the wheel, page down, the bottom, the thumb, Ctrl+End or line down.
TEST(GridScrolling, TheLastRowEndsAtTheBottomEdge)
{
    using Step = void (*)(TestGrid&);
    // The scroll codes here are 3 for page down, 7 for the bottom, 5 for the dragged thumb and 1
    // for line down. Several steps ask for more than exists, such as twenty lines of 20 or a thumb
    // at 199, and must still stop at 100.
    const std::pair<const char*, Step> steps[] = {
        {"ten wheel notches",
         [](TestGrid& g)
         {
             for (int i = 0; i < 10; ++i)
                 g.OnWheel(-120);
         }},
        {"page down twice",
         [](TestGrid& g)
         {
             g.OnScroll(true, 3);
             g.OnScroll(true, 3);
         }},
        {"bottom", [](TestGrid& g) { g.OnScroll(true, 7); }},
        {"thumb dragged past the end", [](TestGrid& g) { g.OnScroll(true, 5, 199); }},
        {"Ctrl+End", [](TestGrid& g) { g.HandleKeyDown(CGridCore::KeyEnd, 0, false, true); }},
        {"twenty lines down",
         [](TestGrid& g)
         {
             for (int i = 0; i < 20; ++i)
                 g.OnScroll(true, 1);
         }},
    };
    for (const auto& [name, step] : steps)
    {
        TestGrid grid;
        grid.Build(11, 2);        // ten rows of content, 200 pixels
        grid.client = {200, 120}; // 100 pixels of them show
        grid.ResetScrollBars();
        // Gives Ctrl+End a cell to move from.
        grid.SetFocusCell(1, 1);
        step(grid);
        EXPECT_EQ(grid.GetScrollPosition(true), 100) << name;
        const CGridCore::CELLRANGE visible = grid.GetVisibleNonFixedCellRange();
        // Five rows of 20 fill the 100 visible pixels: 6 to 10.
        EXPECT_EQ(visible.minRow, 6) << name;
        EXPECT_EQ(visible.maxRow, 10) << name;
        RECT last;
        ASSERT_TRUE(grid.GetCellRect(10, 1, last)) << name;
        // The bottom of a cell rectangle is its last pixel, so it equals the client height less
        // one.
        EXPECT_EQ(last.bottom, grid.client.cy - 1) << name;
    }
    // A narrower client keeps the last column at the right edge the same way.
    TestGrid wide;
    wide.Build(3, 9);         // eight columns of content, 400 pixels
    wide.client = {250, 200}; // 200 pixels of them show
    wide.ResetScrollBars();
    wide.OnScroll(false, 7);
    EXPECT_EQ(wide.GetScrollPosition(false), 200);
    // Growing the client pulls the position back to the new stop.
    wide.client = {350, 200};
    // The wider client shows 300 of the 400 pixels, so the last position is 100 and the old 200
    // lies past it.
    wide.ResetScrollBars();
    EXPECT_EQ(wide.GetScrollPosition(false), 100);
}

TEST(GridPrinting, PagesByRowHeights)
{
    TestGrid grid;
    grid.Build(8, 2); // seven rows of 20
    // The fixed row is not counted as content. A body of 60 holds three rows, so the pages start
    // at 1, 4 and 7.
    EXPECT_EQ(grid.CountPrintPages(60), 3);
    EXPECT_EQ(grid.FirstRowOfPage(1, 60), 1);
    EXPECT_EQ(grid.FirstRowOfPage(2, 60), 4);
    EXPECT_EQ(grid.FirstRowOfPage(3, 60), 7);
    // A page past the last answers 8, one beyond the last row.
    EXPECT_EQ(grid.FirstRowOfPage(4, 60), 8);
    // A row taller than the body starts a page of its own.
    grid.SetRowHeight(2, 100);
    // Row 2 no longer fits beside row 1, and nothing fits after it. The pages become row 1, row 2,
    // rows 3 to 5 and rows 6 to 7.
    EXPECT_EQ(grid.CountPrintPages(60), 4);
    EXPECT_EQ(grid.FirstRowOfPage(2, 60), 2);
    EXPECT_EQ(grid.FirstRowOfPage(3, 60), 3);
}

} // namespace
