// Focus and selection by mouse gestures and keys, with the notifications they send, border
// resizing and automatic scrolling.
#include "GridTestSupport.h"

#include <gtest/gtest.h>

using namespace grid;

namespace
{

// Feeds mouse and key events straight into the grid core and compares the focus cell, the
// selection and, in several tests, the exact order of notification codes. Clicks are a press
// followed by a release, and tests that care about the state between the two make the calls
// separately. TakeCodes empties the log, so calling it before a gesture keeps earlier codes out of
// the comparison. Pixel positions rely on the sizes set by Build.
constexpr UINT Shift = CGridCore::FlagShift;
constexpr UINT Ctrl = CGridCore::FlagControl;
constexpr UINT Button = CGridCore::FlagLButton;

// The centre of a cell of the standard test grid (columns 50 wide, rows 20 high, no scroll).
POINT At(int row, int col)
{
    // Cell 2,3 gives x = 3 * 50 + 25 = 175 and y = 2 * 20 + 10 = 50. The result is wrong once a
    // column is resized or the grid is scrolled.
    return {LONG(col * 50 + 25), LONG(row * 20 + 10)};
}

// Press and release at one point with no move between them. The release matters because part of
// the work waits for it, such as opening an editor or dropping the kept cells.
void Click(TestGrid& grid, int row, int col, UINT flags = 0)
{
    grid.HandleLButtonDown(flags, At(row, col));
    grid.HandleLButtonUp(flags, At(row, col));
}

TEST(GridGestures, ClickShiftClickAndCtrlClick)
{
    TestGrid grid;
    grid.Build(6, 6);
    Click(grid, 2, 2);
    // No cell had the focus before, so GVN_FOCUSLEAVING is missing here and appears only from the
    // second click on.
    EXPECT_EQ(grid.TakeCodes(), (std::vector<int>{NM_GRID_CLICK, GVN_FOCUSARRIVED, GVN_SELCHANGED}));
    EXPECT_EQ(grid.SelectedCells(), (std::set<CELLID>{{2, 2}}));
    Click(grid, 3, 4, Shift);
    EXPECT_EQ(grid.TakeCodes(),
              (std::vector<int>{NM_GRID_CLICK, GVN_FOCUSLEAVING, GVN_FOCUSARRIVED, GVN_SELCHANGED}));
    EXPECT_EQ(grid.GetSelectedCellRange(), (CELLRANGE{2, 2, 3, 4}));
    // The range runs from the anchor 2,2 to 3,4: two rows by three columns.
    EXPECT_EQ(grid.SelectedCells().size(), 6u);
    Click(grid, 5, 1, Ctrl);
    // Ctrl adds cell 5,1 to the six already selected instead of replacing them.
    EXPECT_EQ(grid.SelectedCells().size(), 7u);
    EXPECT_TRUE(grid.SelectedCells().count({5, 1}));
    EXPECT_TRUE(grid.KeptCells().empty()) << "the kept cells last only for the press";
    EXPECT_EQ(grid.GetFocusCell(), (CELLID{5, 1}));
}

TEST(GridGestures, DraggingOnFromACtrlClickKeepsOnlyTheDraggedRange)
{
    TestGrid grid;
    grid.Build(6, 6);
    Click(grid, 1, 1);
    grid.HandleLButtonDown(Ctrl, At(3, 3));
    // After the press alone, the earlier cell 1,1 and the new cell 3,3 are both selected.
    EXPECT_EQ(grid.SelectedCells().size(), 2u);
    grid.HandleMouseMove(Button | Ctrl, At(4, 4));
    grid.HandleLButtonUp(Ctrl, At(4, 4));
    EXPECT_EQ(grid.GetSelectedCellRange(), (CELLRANGE{3, 3, 4, 4}));
    // The drag covers 3,3 to 4,4, which is four cells; 1,1 would be a fifth if it had been kept.
    EXPECT_EQ(grid.SelectedCells().size(), 4u);
}

// In list mode whole rows are selected, and row codes join the cell codes. Their order differs by
// case: selecting sends GVN_SELCHANGED before GVN_ROWSCHANGED, while deselecting sends it after.
TEST(GridGestures, ListModeCtrlClickOnASelectedRowDeselectsIt)
{
    TestGrid grid;
    grid.Build(6, 4);
    grid.ListMode = true;
    Click(grid, 2, 1);
    EXPECT_EQ(grid.TakeCodes(), (std::vector<int>{NM_GRID_CLICK, GVN_FOCUSARRIVED, GVN_ROWSCHANGING,
                                                  GVN_SELCHANGED, GVN_ROWSCHANGED}));
    Click(grid, 4, 2, Ctrl);
    EXPECT_EQ(grid.SelectedRows(), (std::set<int>{2, 4}));
    grid.TakeCodes();
    // Only the press is made here, which shows that the deselection happens without waiting for
    // the release. No focus code is among those sent.
    grid.HandleLButtonDown(Ctrl, At(2, 3));
    EXPECT_EQ(grid.TakeCodes(),
              (std::vector<int>{NM_GRID_CLICK, GVN_ROWSCHANGING, GVN_ROWSCHANGED, GVN_SELCHANGED}));
    EXPECT_EQ(grid.SelectedRows(), (std::set<int>{4}));
    grid.HandleLButtonUp(Ctrl, At(2, 3));
    // Shift extends from the anchor, the row clicked before.
    Click(grid, 5, 1, Shift);
    // Row 2 serves as the anchor although the click before had just deselected it, and row 4 is
    // simply part of the new range 2 to 5.
    EXPECT_EQ(grid.SelectedRows(), (std::set<int>{2, 3, 4, 5}));
}

TEST(GridGestures, HeadingClicksOutsideListModeSelectColumnsRowsOrAll)
{
    TestGrid grid;
    grid.Build(4, 4);
    Click(grid, 0, 2);
    EXPECT_EQ(grid.GetSelectedCellRange(), (CELLRANGE{1, 2, 3, 2}));
    // Selecting a column by its heading gives no cell the focus.
    EXPECT_EQ(grid.GetFocusCell(), (CELLID{-1, -1}));
    Click(grid, 2, 0);
    EXPECT_EQ(grid.GetSelectedCellRange(), (CELLRANGE{2, 1, 2, 3}));
    // A row heading sets the row of the focus but no column, so code that reads the focus must
    // expect -1 in one half alone.
    EXPECT_EQ(grid.GetFocusCell(), (CELLID{2, -1}));
    Click(grid, 0, 0);
    // The corner selects the three by three data cells, without headings.
    EXPECT_EQ(grid.SelectedCells().size(), 9u);
    grid.HeaderSort = false;
    grid.TakeCodes();
    Click(grid, 0, 2);
    EXPECT_EQ(grid.TakeCodes(), std::vector<int>{NM_GRID_CLICK}) << "only the press is announced";
    // With HeaderSort off a column heading does nothing more, so the selection made by the corner
    // click stays.
    EXPECT_EQ(grid.SelectedCells().size(), 9u);
}

// The first click only brings the focus. A later press on the same cell prepares an edit, and the
// release opens it, which leaves room for a drag to begin in between.
TEST(GridGestures, ClickOnTheFocusCellEditsOnRelease)
{
    TestGrid grid;
    grid.Build(4, 4);
    Click(grid, 1, 1);
    EXPECT_TRUE(grid.editors.empty());
    grid.HandleLButtonDown(0, At(1, 1));
    EXPECT_EQ(grid.GetMouseMode(), CGridCore::MousePrepareEdit);
    grid.HandleLButtonUp(0, At(1, 1));
    ASSERT_EQ(grid.editors.size(), 1u);
    EXPECT_EQ(grid.editors[0].startChar, 1u);
    // With the editor open, a click on the cell only ends the edit.
    grid.editorFocused = true;
    grid.HandleLButtonDown(0, At(1, 1));
    grid.HandleLButtonUp(0, At(1, 1));
    EXPECT_EQ(grid.editors.size(), 1u);
    // TestGrid clears this flag only in EndEditing, so false shows that the click really ended the
    // edit.
    EXPECT_FALSE(grid.editorFocused);
}

TEST(GridGestures, DraggingBelowTheWindowScrollsAndExtends)
{
    TestGrid grid;
    grid.Build(40, 3);
    grid.client = {200, 200}; // rows 1 to 9 visible
    // The client size has been changed behind the grid's back, so the scroll bars must be worked
    // out again.
    grid.ResetScrollBars();
    grid.HandleLButtonDown(0, At(2, 1));
    grid.HandleMouseMove(Button, {75, 190});
    // The heading takes the first 20 pixels, so y = 190 falls in row 9, the last visible one.
    EXPECT_EQ(grid.GetFocusCell(), (CELLID{9, 1}));
    // The timer asks for the cursor position itself, so the point below the window is set here and
    // not sent as a mouse move.
    grid.cursor = {75, 230};
    for (int tick = 0; tick < 5; ++tick)
        grid.HandleAutoScrollTimer();
    EXPECT_EQ(grid.GetScrollPosition(true), 100) << "one row per tick";
    // Five ticks of 20 pixels scroll by 100, and the focus goes from row 9 to row 14. The range
    // still starts at the pressed row 2.
    EXPECT_EQ(grid.GetFocusCell(), (CELLID{14, 1}));
    EXPECT_EQ(grid.GetSelectedCellRange(), (CELLRANGE{2, 1, 14, 1}));
    EXPECT_EQ(grid.GetMouseMode(), CGridCore::MouseSelectCells);
    grid.HandleLButtonUp(0, {75, 230});
    EXPECT_EQ(grid.GetMouseMode(), CGridCore::MouseNothing);
}

// Each case sets the focus, sends one key and compares the new focus. Column 3 has width 0 and
// must be stepped over, so Tab from 1,2 reaches 1,4. At the first and last cell the focus stays
// where it is. All five rows fit the window, so a page key goes straight to the first or last data
// row.
TEST(GridKeys, NavigationTable)
{
    struct Case
    {
        UINT key;
        bool shift, ctrl;
        CELLID from, to;
    };
    // 5 x 5 with one heading row and column; column 3 is hidden.
    const Case cases[] = {
        {CGridCore::KeyTab, false, false, {1, 2}, {1, 4}},
        {CGridCore::KeyTab, false, false, {1, 4}, {2, 1}},
        {CGridCore::KeyTab, false, false, {4, 4}, {4, 4}},
        {CGridCore::KeyTab, true, false, {2, 1}, {1, 4}},
        {CGridCore::KeyTab, true, false, {1, 1}, {1, 1}},
        {CGridCore::KeyLineFeed, false, false, {2, 4}, {3, 1}},
        {CGridCore::KeyRight, false, false, {1, 2}, {1, 4}},
        {CGridCore::KeyLeft, false, false, {1, 4}, {1, 2}},
        {CGridCore::KeyLeft, false, false, {1, 1}, {1, 1}},
        {CGridCore::KeyUp, false, false, {1, 1}, {1, 1}},
        {CGridCore::KeyDown, false, false, {3, 2}, {4, 2}},
        {CGridCore::KeyHome, false, false, {3, 4}, {3, 1}},
        {CGridCore::KeyEnd, false, false, {3, 1}, {3, 4}},
        {CGridCore::KeyHome, false, true, {3, 4}, {1, 1}},
        {CGridCore::KeyEnd, false, true, {1, 1}, {4, 4}},
        {CGridCore::KeyNext, false, false, {1, 1}, {4, 1}},
        {CGridCore::KeyPrior, false, false, {4, 1}, {1, 1}},
    };
    for (const Case& c : cases)
    {
        TestGrid grid;
        grid.Build(5, 5);
        grid.SetColumnWidth(3, 0);
        grid.SetFocusCell(c.from.row, c.from.col);
        grid.HandleKeyDown(c.key, 0, c.shift, c.ctrl);
        EXPECT_EQ(grid.GetFocusCell(), c.to) << "key " << c.key << " shift " << c.shift << " ctrl " << c.ctrl
                                             << " from " << c.from.row << "," << c.from.col;
    }
}

// When the hidden column is the last one there is nothing beyond it to step to, so the focus must
// stay and not land on a column of width 0.
TEST(GridKeys, AHiddenLastColumnIsNotEntered)
{
    TestGrid grid;
    grid.Build(3, 4);
    grid.SetColumnWidth(3, 0);
    grid.SetFocusCell(1, 2);
    grid.HandleKeyDown(CGridCore::KeyRight, 0, false, false);
    EXPECT_EQ(grid.GetFocusCell(), (CELLID{1, 2}));
}

TEST(GridKeys, KeysSelectAndShiftExtends)
{
    TestGrid grid;
    grid.Build(5, 5);
    Click(grid, 1, 1);
    grid.TakeCodes();
    grid.HandleKeyDown(CGridCore::KeyDown, 0, false, false);
    // The key is announced before the focus and selection codes it causes.
    EXPECT_EQ(grid.TakeCodes(),
              (std::vector<int>{GVN_KEYDOWN, GVN_FOCUSLEAVING, GVN_FOCUSARRIVED, GVN_SELCHANGED}));
    grid.HandleKeyDown(CGridCore::KeyRight, 0, true, false);
    EXPECT_EQ(grid.GetSelectedCellRange(), (CELLRANGE{2, 1, 2, 2}));
    grid.HandleKeyDown(CGridCore::KeyTab, 0, true, false); // Tab always moves the anchor
    // Shift+Tab steps back from 2,2 to 2,1 and leaves a single cell selected.
    EXPECT_EQ(grid.SelectedCells(), (std::set<CELLID>{{2, 1}}));
}

TEST(GridKeys, TypingStartsAnEditButNotTabOrCtrl)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.SetFocusCell(1, 1);
    grid.HandleChar('x', true);
    grid.HandleChar(9, false);
    EXPECT_TRUE(grid.editors.empty());
    grid.HandleChar('x', false);
    ASSERT_EQ(grid.editors.size(), 1u);
    EXPECT_EQ(grid.editors[0].startChar, UINT('x'));
    // The code drops by 2, from 131 to 129, when the argument is true, and likewise when
    // TabNavigation is off.
    EXPECT_EQ(grid.GetDlgCode(false), 131u);
    EXPECT_EQ(grid.GetDlgCode(true), 129u);
    grid.TabNavigation = false;
    EXPECT_EQ(grid.GetDlgCode(false), 129u);
}

// Follows the mouse mode through a resize: hovering over the border, sizing after the press, and
// nothing after the release.
TEST(GridResize, DraggingAColumnBorder)
{
    TestGrid grid;
    grid.Build(3, 4);
    grid.AllowColumnResize = true;
    // Over the border between columns 1 and 2 (x = 100) in the heading row.
    grid.HandleMouseMove(0, {101, 10});
    EXPECT_EQ(grid.GetMouseMode(), CGridCore::MouseOverColDivide);
    grid.HandleLButtonDown(0, {101, 10});
    EXPECT_EQ(grid.GetMouseMode(), CGridCore::MouseSizingCol);
    grid.HandleMouseMove(Button, {130, 10});
    grid.HandleLButtonUp(0, {130, 10});
    // The new width is the drop position minus the column's left edge: 130 - 50 = 80.
    EXPECT_EQ(grid.GetColumnWidth(1), 80) << "the column left of the border";
    EXPECT_EQ(grid.GetColumnWidth(2), 50);
    // Dragging left past the column's own left edge leaves it empty, never negative.
    grid.HandleMouseMove(0, {129, 10});
    grid.HandleLButtonDown(0, {129, 10});
    grid.HandleLButtonUp(0, {20, 10});
    // The release alone applies its position, with no move before it: 20 - 50 = -30, held at 0.
    EXPECT_EQ(grid.GetColumnWidth(1), 0);
    EXPECT_EQ(grid.GetMouseMode(), CGridCore::MouseNothing);
}

// The border at x = 100 is hit from 97 to 102, three pixels to the left and two to the right. The
// edge of the heading column at x = 50 is not a hit.
TEST(GridResize, BorderHitMargins)
{
    TestGrid grid;
    grid.Build(3, 4);
    const std::pair<LONG, bool> cases[] = {{50, false}, {52, false}, {96, false}, {97, true},
                                           {100, true}, {102, true}, {103, false}};
    for (const auto& [x, hit] : cases)
        EXPECT_EQ(grid.IsColumnBorder({x, 10}), hit) << x;
    EXPECT_FALSE(grid.IsColumnBorder({100, 30})) << "only in the heading rows";
    EXPECT_TRUE(grid.IsRowBorder({10, 40}));
    EXPECT_FALSE(grid.IsRowBorder({60, 40}));
}

TEST(GridSelect, SelectAllAndRows)
{
    TestGrid grid;
    grid.Build(4, 3);
    grid.SetNewRowPlaceholder(true);
    grid.OnEditSelectAll();
    // The placeholder, row 4, is included in the range.
    EXPECT_EQ(grid.GetSelectedCellRange(), (CELLRANGE{1, 1, 4, 2}));
    grid.TakeCodes();
    grid.OnEditSelectAll();
    EXPECT_TRUE(grid.TakeCodes().empty()) << "already selected";
    grid.SelectAll(false);
    EXPECT_TRUE(grid.SelectedCells().empty());
    grid.ListMode = true;
    grid.SetRowHeight(2, 0);
    grid.SelectAll(true);
    EXPECT_EQ(grid.SelectedRows(), (std::set<int>{1, 3, 4})) << "hidden rows are never selected";
    grid.AllowSelection = false;
    grid.SelectAll(false);
    // With selection switched off even clearing is refused, so the three rows stay selected.
    EXPECT_EQ(grid.SelectedRows().size(), 3u);
}

} // namespace
