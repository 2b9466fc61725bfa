/*
 * Drives the core of an owner-drawn cell control through a fake that logs its events as strings,
 * and checks cells, selection, scrolling, geometry and the drawing queues. Take returns the events
 * logged so far and empties the log, so a Take whose result is dropped marks the start of the step
 * under test. Cells are addressed by index, which shifts when cells come, go or are sorted, or by
 * key, which counts up from 1 and stays with its cell. A selected cell carries a stamp that grows
 * with each new selection; 0 means not selected.
 */
#include "FakeCellCtl.h"

#include "shared/foundation/MyException.h"

#include <gtest/gtest.h>

#include <stdexcept>

using CELLREF = COwnerCellCtlCore::CELLREF;
using CELLID = COwnerCellCtlCore::CELLID;

namespace
{
// The same bits as the Windows mouse flags MK_SHIFT and MK_CONTROL. The trailing underscore keeps
// the names clear of those macros.
constexpr unsigned MK_SHIFT_ = 0x4;
constexpr unsigned MK_CONTROL_ = 0x8;

// Inserts the values 0 to count - 1 in rising order, so with the fake's own comparison a cell's
// index equals its value and its key is one more. The insertion events are thrown away.
void Fill(FakeCellCtl& ctl, int count)
{
    for (int i = 0; i < count; ++i)
        ctl.InsertCellSorted(CellData(i), Variant());
    ctl.Take();
}
} // namespace

TEST(OwnerCellCtlCells, SortedInsertionPlacesByComparisonAndKeysFollowInsertion)
{
    FakeCellCtl ctl;
    // The keys 1 to 6 go to these values from left to right. After sorting, the order of keys is
    // 2, 6, 4, 5, 3, 1, so key 3, the 40, is found at index 4.
    const int values[] = {50, 10, 40, 20, 30, 20};
    for (int v : values)
        ctl.InsertCellSorted(CellData(v), Variant(LONG(v)));
    EXPECT_EQ(ctl.Values(), (std::vector<intptr_t>{10, 20, 20, 30, 40, 50}));
    // Keys are given in insertion order and stay with their cells.
    EXPECT_EQ(ctl.GetCellKey(0), 2u);
    EXPECT_EQ(ctl.GetCellKey(5), 1u);
    EXPECT_EQ(ctl.FindCellByKey(3), 4);
    EXPECT_EQ(CellValue(ctl.GetCellData(CELLREF::Key(5))), 30);
    EXPECT_EQ(ctl.GetCell(CELLREF::Index(3)).value.lVal, 30);
    // The second 20 (key 6) went before the equal one found.
    EXPECT_EQ(ctl.FindCellByKey(6) + 1, ctl.FindCellByKey(4));
}

TEST(OwnerCellCtlCells, AlwaysEqualComparisonInsertsAtTheFirstMiddleAndIndexComparisonAppends)
{
    // When each comparison says equal, the search ends at its first probe, which is half the count
    // rounded down: with 1, 2, 3 and 4 cells present the new one goes to 0, 1, 1 and 2.
    FakeCellCtl equal;
    equal.compare = [](int, void*, int, void*) { return 0; };
    for (int v = 1; v <= 5; ++v)
        equal.InsertCellSorted(CellData(v), Variant());
    // Each new cell goes to the middle found first: 1 | 2 1 | 2 3 1 | 2 4 3 1 | 2 4 5 3 1
    EXPECT_EQ(equal.Values(), (std::vector<intptr_t>{2, 4, 5, 3, 1}));

    FakeCellCtl byIndex;
    // Comparing by index and ignoring the data puts each new cell last, which keeps the order of
    // insertion. The sorting test uses the same trick to get unsorted cells.
    byIndex.compare = [](int a, void*, int b, void*) { return a < b ? -1 : a > b ? 1 : 0; };
    for (int v = 1; v <= 5; ++v)
        EXPECT_EQ(byIndex.InsertCellSorted(CellData(v), Variant()).index, v - 1);
    EXPECT_EQ(byIndex.Values(), (std::vector<intptr_t>{1, 2, 3, 4, 5}));
}

TEST(OwnerCellCtlCells, KeysAreNeverReusedAfterDeleteAll)
{
    FakeCellCtl ctl;
    Fill(ctl, 3);
    // The owner hears of each cell in index order, followed by one redraw and one update of the
    // bars.
    ctl.DeleteAllCells();
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"del 0", "del 1", "del 2", "redraw", "bars"}));
    CELLID id = ctl.InsertCellSorted(CellData(7), Variant());
    // Three keys were used before, so the new cell gets 4. A key kept from before the deletion can
    // therefore never find a later cell.
    EXPECT_EQ(id, (CELLID{0, 4}));
    EXPECT_EQ(ctl.FindCellByKey(1), -1);
}

TEST(OwnerCellCtlCells, InsertionMovesSelectionButNotTopAnchorOrFocus)
{
    FakeCellCtl ctl(2, 2, OCS_MULTISELECT);
    Fill(ctl, 6); // values 0, 2, ..., stored as 0..5
    // This sets anchor and focus to 1. Selecting cell 3 on the next line leaves them there.
    ctl.SelectCell(CELLREF::Index(1), false);
    ctl.SetCellSelected(CELLREF::Index(3), true);
    const unsigned s1 = ctl.IsCellSelected(CELLREF::Index(1));
    const unsigned s3 = ctl.IsCellSelected(CELLREF::Index(3));
    ctl.SetTopIndexDirect(2);
    ctl.Take();

    // The value -1 sorts before the others, so each existing cell moves up by one. The selected
    // cells are followed with their stamps, but anchor, focus and top keep their numbers and now
    // stand for the cells one before.
    CELLID id = ctl.InsertCellSorted(CellData(-1), Variant());
    EXPECT_EQ(id.index, 0);
    EXPECT_EQ(ctl.Selected(), (std::vector<int>{2, 4}));
    EXPECT_EQ(ctl.IsCellSelected(CELLREF::Index(2)), s1);
    EXPECT_EQ(ctl.IsCellSelected(CELLREF::Index(4)), s3);
    EXPECT_EQ(ctl.GetAnchorCell(), 1);
    EXPECT_EQ(ctl.GetFocusCell(), 1);
    EXPECT_EQ(ctl.GetTopIndex(), 2);
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"ins 0", "bars"}));
}

TEST(OwnerCellCtlCells, FailingCallbacksDuringInsertion)
{
    FakeCellCtl ctl;
    Fill(ctl, 3);
    ctl.compare = [](int, void*, int, void*) -> int { throw std::runtime_error("compare"); };
    // A comparison that throws stops the insertion before anything is stored. The exception does
    // not reach the caller, who gets the empty id.
    EXPECT_EQ(ctl.InsertCellSorted(CellData(9), Variant()), CELLID{});
    EXPECT_EQ(ctl.GetCellCount(), 3);

    // A failure after the insertion keeps the cell but still answers the invalid id.
    ctl.compare = nullptr;
    ctl.inserted = [](int, void*) { throw CMyException(E_FAIL, QByteArray("owner")); };
    EXPECT_EQ(ctl.InsertCellSorted(CellData(9), Variant()), CELLID{});
    EXPECT_EQ(ctl.Values(), (std::vector<intptr_t>{0, 1, 2, 9}));
    // The new cell has key 4, so the insertion that failed earlier used up no key.
    EXPECT_EQ(ctl.FindCellByKey(4), 3);
}

TEST(OwnerCellCtlCells, DeletionKeepsMapsConsistentAndResetsAnchorAtOrAfterTheCell)
{
    FakeCellCtl ctl(1, 1, OCS_MULTISELECT);
    Fill(ctl, 6);
    ctl.SelectCell(CELLREF::Index(3), false); // anchor and focus 3
    ctl.SetCellSelected(CELLREF::Index(1), true);
    ctl.SetCellSelected(CELLREF::Index(5), true);
    ctl.Take();

    // Cells 3 and 5 move to 2 and 4 and stay selected. The anchor and focus at 3 lie after the
    // deleted cell and are reset to -1. No selection event is raised, although a selected cell
    // went.
    ctl.DeleteCell(CELLREF::Index(1)); // a selected cell before the anchor
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"del 1", "bars"}));
    EXPECT_EQ(ctl.Selected(), (std::vector<int>{2, 4}));
    EXPECT_EQ(ctl.GetAnchorCell(), -1);
    EXPECT_EQ(ctl.GetFocusCell(), -1);
    // Key 6 follows its cell from index 5 to 4, while key 2 went with the deleted cell.
    EXPECT_EQ(ctl.FindCellByKey(6), 4);
    EXPECT_EQ(ctl.FindCellByKey(2), -1);

    // A reference to no cell changes nothing.
    ctl.DeleteCell(CELLREF::Key(2));
    ctl.DeleteCell(CELLREF{7, 0, 0});
    EXPECT_EQ(ctl.GetCellCount(), 5);
    EXPECT_TRUE(ctl.Take().empty());
}

TEST(OwnerCellCtlCells, DeletingTheLastCellsOfThePageScrollsBack)
{
    // Two columns and one row make a page of two cells, so five cells fill three rows and the last
    // one starts at 4.
    FakeCellCtl ctl(2, 1);
    Fill(ctl, 5);
    ctl.SetTopIndex(CELLREF::Index(4));
    ASSERT_EQ(ctl.GetTopIndex(), 4);
    ctl.Take();
    ctl.DeleteCell(CELLREF::Index(4));
    EXPECT_EQ(ctl.GetTopIndex(), 2);
    // With four cells left the last row starts at 2. The scrolling raises its own top, redraw and
    // bars, and the deletion then updates the bars once more.
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"del 4", "top 2", "redraw", "bars", "bars"}));
}

TEST(OwnerCellCtlCells, BadReferences)
{
    FakeCellCtl ctl;
    Fill(ctl, 2);
    // Two cells exist, with keys 1 and 2, so key 3 has not been given yet, and 0 is the answer for
    // having no key.
    const CELLREF bad[] = {CELLREF::Index(2), CELLREF::Index(-1), CELLREF::Key(0), CELLREF::Key(3),
                           CELLREF{2, 0, 1}};
    for (const CELLREF& ref : bad)
    {
        EXPECT_EQ(ctl.GetCellData(ref), nullptr);
        EXPECT_EQ(ctl.IsCellSelected(ref), 0u);
        // Caught by hand, because the error code is checked and not just the exception's type.
        try
        {
            ctl.GetCell(ref);
            ADD_FAILURE() << "no exception";
        }
        catch (const CMyException& e)
        {
            EXPECT_EQ(e.Error(), E_INVALIDARG);
        }
        // Reading the data of a bad reference quietly answers null, but writing it throws.
        EXPECT_THROW(ctl.SetCellData(ref, nullptr), CMyException);
    }
    EXPECT_EQ(ctl.GetCellKey(2), 0u);
    EXPECT_EQ(ctl.GetCellKey(-1), 0u);
}

TEST(OwnerCellCtlCells, SortMovesKeysDataValuesAndStampsTogether)
{
    FakeCellCtl ctl(10, 1, OCS_MULTISELECT);
    // Keeps the cells in insertion order, so that the later sort has something to move.
    ctl.compare = [](int a, void*, int b, void*) { return a < b ? -1 : a > b ? 1 : 0; };
    const int values[] = {5, 3, 9, 1, 7, 3, 0};
    for (int v : values)
        ctl.InsertCellSorted(CellData(v), Variant(LONG(v * 10)));
    ctl.SetCellSelected(CELLREF::Index(0), true); // value 5
    ctl.SetCellSelected(CELLREF::Index(3), true); // value 1
    const unsigned stamp5 = ctl.IsCellSelected(CELLREF::Index(0));
    const unsigned stamp1 = ctl.IsCellSelected(CELLREF::Index(3));

    // Switches back to comparing by value before sorting.
    ctl.compare = nullptr;
    ctl.SortCells();
    EXPECT_EQ(ctl.Values(), (std::vector<intptr_t>{0, 1, 3, 3, 5, 7, 9}));
    for (int i = 0; i < ctl.GetCellCount(); ++i)
    {
        EXPECT_EQ(ctl.GetCell(CELLREF::Index(i)).value.lVal, LONG(ctl.Values()[i] * 10));
        EXPECT_EQ(ctl.FindCellByKey(ctl.GetCellKey(i)), i);
    }
    // The values 1 and 5 moved from 3 and 0 to 1 and 4, and the selection went with them.
    EXPECT_EQ(ctl.Selected(), (std::vector<int>{1, 4}));
    EXPECT_EQ(ctl.IsCellSelected(CELLREF::Index(4)), stamp5);
    EXPECT_EQ(ctl.IsCellSelected(CELLREF::Index(1)), stamp1);
    // The value 0 was inserted last and so brings key 7 to the front.
    EXPECT_EQ(ctl.GetCellKey(0), 7u);
}

// ---------------------------------------------------------------------------------------------
// Selection

TEST(OwnerCellCtlSelection, SelectCellStampRules)
{
    FakeCellCtl ctl(10, 1, OCS_MULTISELECT);
    Fill(ctl, 10);
    ctl.SelectCell(CELLREF::Index(4), true);
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"sel 4"}));
    const unsigned first = ctl.IsCellSelected(CELLREF::Index(4));
    EXPECT_NE(first, 0u);

    // Already the only selected cell: nothing at all.
    ctl.SelectCell(CELLREF::Index(4), true);
    EXPECT_TRUE(ctl.Take().empty());

    // Selected among others: keeps its stamp, the others go, one event.
    ctl.SetCellSelected(CELLREF::Index(6), true);
    ctl.SetCellSelected(CELLREF::Index(8), true);
    // Stamps record the order of selecting: cell 8 was chosen after cell 6 and has the higher one.
    EXPECT_GT(ctl.IsCellSelected(CELLREF::Index(8)), ctl.IsCellSelected(CELLREF::Index(6)));
    ctl.Take();
    ctl.SelectCell(CELLREF::Index(4), true);
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"sel 4"}));
    EXPECT_EQ(ctl.Selected(), (std::vector<int>{4}));
    EXPECT_EQ(ctl.IsCellSelected(CELLREF::Index(4)), first);

    // Clearing without OCS_NOTIFYEMPTY raises nothing and keeps anchor and focus.
    ctl.SelectCell(CELLREF::Index(-1), true);
    EXPECT_TRUE(ctl.Take().empty());
    EXPECT_EQ(ctl.GetSelCount(), 0);
    EXPECT_EQ(ctl.GetAnchorCell(), 4);
    EXPECT_EQ(ctl.GetFocusCell(), 4);
}

TEST(OwnerCellCtlSelection, NotifyEmptyRaisesMinusOneEvenWhenNothingWasSelected)
{
    FakeCellCtl ctl(10, 1, OCS_NOTIFYEMPTY);
    Fill(ctl, 3);
    ctl.SelectCell(CELLREF::Key(99), false);
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"sel -1"}));
    ctl.SelectCell(CELLREF::Index(1), false);
    ctl.SelectCell(CELLREF::Index(5), false); // outside the cells counts as none
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"sel 1", "sel -1"}));
    // The stamp counter moved on for the cleared selections too.
    ctl.SelectCell(CELLREF::Index(0), false);
    // The four calls of SelectCell count 1, 2, 3 and 4, including the two that selected nothing.
    EXPECT_EQ(ctl.IsCellSelected(CELLREF::Index(0)), 4u);
}

TEST(OwnerCellCtlSelection, ShiftClickDeselectsOutsideThenSelectsAwayFromTheAnchor)
{
    FakeCellCtl ctl(10, 1, OCS_MULTISELECT);
    Fill(ctl, 10);
    // Leaves 7 and 9 selected with the anchor on a cell that is itself not selected, so the Shift
    // click has cells to drop and an anchor to select again.
    ctl.DefaultCellClick(0, 5);
    ctl.DefaultCellClick(MK_CONTROL_, 7);
    ctl.DefaultCellClick(MK_CONTROL_, 9);
    ctl.DefaultCellClick(MK_CONTROL_, 5); // 5 off again, the anchor stays 5
    EXPECT_EQ(ctl.Selected(), (std::vector<int>{7, 9}));
    EXPECT_EQ(ctl.GetAnchorCell(), 5);
    ctl.Take();

    ctl.DefaultCellClick(MK_SHIFT_, 2);
    // The cells outside 2 to 5 go first, in index order. The range is then selected from the
    // anchor outwards, one event for each cell.
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"sel 7", "sel 9", "sel 5", "sel 4", "sel 3", "sel 2"}));
    EXPECT_EQ(ctl.Selected(), (std::vector<int>{2, 3, 4, 5}));
    // Cell 2 was reached last and has the highest stamp; the stamps fall towards the anchor.
    for (int i = 2; i < 5; ++i)
        EXPECT_GT(ctl.IsCellSelected(CELLREF::Index(i)), ctl.IsCellSelected(CELLREF::Index(i + 1)));
    EXPECT_EQ(ctl.GetAnchorCell(), 5);
    EXPECT_EQ(ctl.GetFocusCell(), 2);

    // Extending again inside the range keeps the stamps of the cells that stay.
    const unsigned stamp4 = ctl.IsCellSelected(CELLREF::Index(4));
    ctl.DefaultCellClick(MK_SHIFT_, 4);
    // The range shrinks to 4 and 5, so only 2 and 3 change and raise events.
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"sel 2", "sel 3"}));
    EXPECT_EQ(ctl.IsCellSelected(CELLREF::Index(4)), stamp4);
}

TEST(OwnerCellCtlSelection, ClickRules)
{
    struct Case
    {
        unsigned style;
        unsigned flags;
        std::vector<int> expected;
        int anchor;
    };
    // Start: cell 2 clicked, then the case's click on cell 4.
    const Case cases[] = {
        {OCS_MULTISELECT, 0, {4}, 4},
        {OCS_MULTISELECT, MK_CONTROL_, {2, 4}, 2},
        {OCS_MULTISELECT, MK_SHIFT_, {2, 3, 4}, 2},
        {OCS_MULTISELECT, MK_CONTROL_ | MK_SHIFT_, {2, 4}, 2}, // Ctrl wins
        {0, MK_CONTROL_, {4}, 4},
        {0, MK_SHIFT_, {4}, 4},
    };
    for (const Case& c : cases)
    {
        // A new control for each case keeps selection and anchor from carrying over.
        FakeCellCtl ctl(10, 1, c.style);
        Fill(ctl, 6);
        ctl.DefaultCellClick(0, 2);
        ctl.DefaultCellClick(c.flags, 4);
        EXPECT_EQ(ctl.Selected(), c.expected) << c.style << " " << c.flags;
        EXPECT_EQ(ctl.GetAnchorCell(), c.anchor) << c.style << " " << c.flags;
    }

    // Ctrl-click on the only selected cell empties the selection; the anchor stays.
    FakeCellCtl ctl(10, 1, OCS_MULTISELECT);
    Fill(ctl, 6);
    ctl.DefaultCellClick(0, 3);
    ctl.DefaultCellClick(MK_CONTROL_, 3);
    EXPECT_EQ(ctl.GetSelCount(), 0);
    EXPECT_EQ(ctl.GetAnchorCell(), 3);
}

TEST(OwnerCellCtlSelection, NextSelectedVisitsIndexOrder)
{
    FakeCellCtl ctl(10, 1, OCS_MULTISELECT);
    Fill(ctl, 10);
    // Selected out of order on purpose: the search must go by index, not by the order of the
    // stamps.
    for (int i : {8, 1, 5})
        ctl.SetCellSelected(CELLREF::Index(i), true);
    EXPECT_EQ(ctl.GetFirstSelectedCell().index, 1);
    // A reference to no cell starts the search at the beginning.
    EXPECT_EQ(ctl.GetNextSelectedCell(CELLREF::Key(0)).index, 1);
    EXPECT_EQ(ctl.GetNextSelectedCell(CELLREF::Index(2)).index, 5);
    // Cell 8 has key 9, because Fill gives out keys from 1.
    EXPECT_EQ(ctl.GetNextSelectedCell(CELLREF::Index(6)), (CELLID{8, 9}));
    EXPECT_EQ(ctl.GetNextSelectedCell(CELLREF::Index(9)), CELLID{});
}

// ---------------------------------------------------------------------------------------------
// Page, scrolling and navigation

TEST(OwnerCellCtlScrolling, PagingTable)
{
    enum Op
    {
        Down,
        Up,
        Top,
        Row,
        Ensure,
    };
    struct Case
    {
        int columns, rows, count;
        CellScrollMode mode;
        int start;
        Op op;
        int arg;
        int expected;
    };
    const auto R = CellScrollMode::RowWise;
    const auto C = CellScrollMode::CellWise;
    const auto N = CellScrollMode::None;
    // The row-wise results fit a largest top row of count / columns + 1 - rows in whole numbers.
    // For 25 cells in 4 columns and 3 rows that is 6 + 1 - 3 = 4, so top index 16; for 12 cells it
    // is 3 + 1 - 3 = 1, so 4. A page is 12 cells: paging down from 12 would reach 24 and stops at
    // 16, and paging up from 16 gives 4.
    const Case cases[] = {
        {4, 3, 12, R, 0, Down, 0, 4},   // the last page ends with an empty row
        {4, 3, 25, R, 0, Down, 0, 12},  //
        {4, 3, 25, R, 12, Down, 0, 16}, //
        {4, 3, 25, R, 16, Up, 0, 4},    //
        {4, 3, 25, R, 0, Up, 0, 0},     //
        {4, 3, 25, N, 0, Down, 0, 12},  // without a scroll style paging works row-wise
        {2, 2, 10, C, 0, Top, 9, 7},    // cell-wise: the largest top index is 7
        {2, 2, 10, C, 0, Top, 5, 5},    // cell-wise: any cell
        {4, 3, 25, R, 0, Top, 99, 16},  //
        {4, 3, 25, R, 0, Top, 6, 6},    // SetTopIndex does not align
        {4, 3, 25, R, 0, Row, 6, 4},    //
        {4, 3, 25, R, 0, Row, -1, 0},   //
        {4, 3, 0, R, 0, Top, 5, 0},     //
        {2, 2, 10, C, 0, Ensure, 6, 3}, // below: becomes the last cell of the page
        {2, 2, 10, C, 5, Ensure, 2, 2}, // above: becomes the first
        {4, 3, 25, R, 0, Ensure, 13, 12},
        {4, 3, 25, R, 16, Ensure, 9, 8}, // the row of the cell becomes the top row
        {4, 3, 25, R, 4, Ensure, 9, 4},  // visible: nothing
    };
    for (const Case& c : cases)
    {
        FakeCellCtl ctl(c.columns, c.rows, 0, c.mode);
        Fill(ctl, c.count);
        // Sets the starting position without the limits that the tested calls apply.
        ctl.SetTopIndexDirect(c.start);
        switch (c.op)
        {
        case Down:
            ctl.PageDown();
            break;
        case Up:
            ctl.PageUp();
            break;
        case Top:
            ctl.SetTopIndex(CELLREF::Index(c.arg));
            break;
        case Row:
            ctl.ScrollToRowOf(CELLREF::Index(c.arg));
            break;
        case Ensure:
            ctl.EnsureVisible(CELLREF::Index(c.arg));
            break;
        }
        EXPECT_EQ(ctl.GetTopIndex(), c.expected)
            << c.columns << "x" << c.rows << " count " << c.count << " start " << c.start << " op " << c.op;
    }
}

TEST(OwnerCellCtlScrolling, TopIndexChangeRaisesEventRedrawAndBarsOnce)
{
    FakeCellCtl ctl(4, 3);
    Fill(ctl, 25);
    // Cell 1 waits for a full draw, which the change of page must drop, as its rectangle no longer
    // belongs to it.
    ctl.QueueDeferredDraw(1, RECT{0, 0, 10, 10});
    ctl.PageDown();
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"top 12", "redraw", "bars"}));
    EXPECT_TRUE(ctl.PendingDeferredDraws().empty());
    // The top is already 12, so nothing is raised.
    ctl.SetTopIndex(CELLREF::Index(12));
    EXPECT_TRUE(ctl.Take().empty());
    // With redrawing off the bars are left alone, while the top and redraw events still come.
    ctl.SetRedraw(false);
    ctl.PageUp();
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"top 0", "redraw"}));
}

TEST(OwnerCellCtlScrolling, ScrollBarTable)
{
    struct Case
    {
        int columns, rows, count, top;
        CellScrollMode mode;
        CellScrollInfo expected;
    };
    // Row-wise, the maximum is count / columns, 25 / 4 = 6, and the position is top / columns, 16
    // / 4 = 4. A page of one cell has count - 1 as its maximum in both modes, and without cells
    // the maximum is -1.
    const Case cases[] = {
        {4, 3, 12, 0, CellScrollMode::RowWise, {0, 3, 3, 0}},
        {4, 3, 25, 16, CellScrollMode::RowWise, {0, 6, 3, 4}},
        {2, 2, 10, 7, CellScrollMode::CellWise, {0, 10, 2, 7}},
        {1, 1, 10, 3, CellScrollMode::CellWise, {0, 9, 1, 3}},
        {1, 1, 10, 3, CellScrollMode::RowWise, {0, 9, 1, 3}},
        {4, 3, 0, 0, CellScrollMode::RowWise, {0, -1, 3, 0}},
    };
    for (const Case& c : cases)
    {
        CellScrollInfo info = CellScrollBarInfo(c.mode, c.count, c.columns, c.rows, c.top);
        EXPECT_EQ(info.maximum, c.expected.maximum) << c.count;
        EXPECT_EQ(info.page, c.expected.page) << c.count;
        EXPECT_EQ(info.position, c.expected.position) << c.count;
        EXPECT_EQ(info.minimum, 0);
    }
}

TEST(OwnerCellCtlScrolling, WheelAndScrollCodes)
{
    struct Case
    {
        CellScrollMode mode;
        int start;
        int delta; // wheel when code < 0
        int code;
        int position;
        int expected;
    };
    const auto R = CellScrollMode::RowWise;
    const auto C = CellScrollMode::CellWise;
    // A wheel notch is 120 and moves one row or one cell: -360 goes down three rows of 4 cells, to
    // 12. Thumb positions count in the same unit, so position 2 is cell 8 row-wise and position 3
    // is cell 3 cell-wise.
    const Case cases[] = {
        {R, 8, 240, -1, 0, 0}, // two notches up
        {R, 8, 60, -1, 0, 8},  // less than a notch does nothing
        {R, 0, -360, -1, 0, 12},
        {R, 4, 120, -1, 0, 0},
        {C, 4, -120, -1, 0, 5},
        {C, 0, 120, -1, 0, 0},                     // nothing above the top
        {CellScrollMode::None, 4, -120, -1, 0, 4}, // no scroll style: nothing
        {R, 16, 0, 1, 0, 16},                      // SB_LINEDOWN at the end: clamped
        {R, 4, 0, 0, 0, 0},                        // SB_LINEUP
        {R, 0, 0, 5, 2, 8},                        // SB_THUMBTRACK: a row
        {C, 0, 0, 4, 3, 3},                        // SB_THUMBPOSITION: a cell
        {R, 0, 0, 3, 0, 12},                       // SB_PAGEDOWN
        {R, 0, 0, 8, 0, 0},                        // SB_ENDSCROLL is ignored
    };
    for (const Case& c : cases)
    {
        FakeCellCtl ctl(4, 3, 0, c.mode);
        Fill(ctl, 25);
        ctl.SetTopIndexDirect(c.start);
        // Scroll codes begin at 0 with SB_LINEUP, which leaves -1 free to mark a wheel case.
        if (c.code < 0)
            ctl.DefaultMouseWheel(c.delta);
        else
            ctl.OnScrollCode(c.code, c.position);
        EXPECT_EQ(ctl.GetTopIndex(), c.expected) << c.start << " " << c.delta << " " << c.code;
    }
}

TEST(OwnerCellCtlScrolling, KeyNavigation)
{
    // The values of the Windows virtual key codes VK_PRIOR to VK_DOWN.
    constexpr unsigned PRIOR = 0x21, NEXT = 0x22, END = 0x23, HOME = 0x24, LEFT = 0x25, UP = 0x26,
                       RIGHT = 0x27, DOWN = 0x28;
    struct Case
    {
        int columns, rows;
        int focus; // -1: nothing selected
        unsigned key;
        int selected; // -1: none
        int top;
    };
    // On a page of 4 x 3, Down adds 4 and Page Down adds 12: from 2 the top goes from 0 to 12 and
    // the selection to 14. In the last case the top starts at 24, beyond the last regular page,
    // and stays there because nothing moves.
    const Case cases[] = {
        {4, 3, -1, RIGHT, 0, 0},   // no focus: from -1
        {4, 3, 0, LEFT, 0, 0},     // before cell 0: nothing new, scrolled to the top
        {4, 3, 5, DOWN, 9, 4},     //
        {4, 3, 9, DOWN, 13, 8},    // still visible: no scrolling
        {4, 3, 13, UP, 9, 8},      //
        {4, 3, 2, NEXT, 14, 12},   // pages first, then moves by a page
        {4, 3, 14, PRIOR, 2, 0},   //
        {4, 3, 3, END, 24, 16},    // clamped to the last page
        {4, 3, 24, HOME, 0, 0},    //
        {1, 1, 4, NEXT, 5, 5},     // a page of one cell: one cell, no paging first
        {1, 1, 4, PRIOR, 3, 3},    //
        {4, 3, 24, RIGHT, 24, 24}, // past the end: selection stays
    };
    for (const Case& c : cases)
    {
        FakeCellCtl ctl(c.columns, c.rows, 0, CellScrollMode::RowWise);
        Fill(ctl, 25);
        if (c.focus >= 0)
        {
            ctl.SelectCell(CELLREF::Index(c.focus), true);
            // Starts with the row of the focus at the top of the page: for cell 5 this is 5 - 1 =
            // 4.
            ctl.SetTopIndexDirect(c.focus - c.focus % c.columns);
        }
        ctl.DefaultKeyDown(c.key, false);
        EXPECT_EQ(ctl.GetFirstSelectedCell().index, c.selected) << c.focus << " key " << c.key;
        EXPECT_EQ(ctl.GetTopIndex(), c.top) << c.focus << " key " << c.key;
    }

    // Shift with OCS_MULTISELECT extends from the anchor.
    FakeCellCtl multi(4, 3, OCS_MULTISELECT);
    Fill(multi, 25);
    multi.SelectCell(CELLREF::Index(5), true);
    // Right goes from 5 to 6 and Down from 6 to 10. Both extend from the anchor at 5, so the range
    // ends up as 5 to 10.
    multi.DefaultKeyDown(RIGHT, true);
    multi.DefaultKeyDown(DOWN, true);
    EXPECT_EQ(multi.Selected(), (std::vector<int>{5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(multi.GetFocusCell(), 10);
    EXPECT_EQ(multi.GetAnchorCell(), 5);
}

TEST(OwnerCellCtlScrolling, SetLayoutKeepsThePageOfTheFocus)
{
    FakeCellCtl ctl(2, 2);
    Fill(ctl, 30);
    ctl.SelectCell(CELLREF::Index(13), true);
    ctl.Take();
    ctl.SetLayout(3, 3); // the page of 9 that holds 13 starts at 9
    EXPECT_EQ(ctl.GetTopIndex(), 9);
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"top 9", "redraw", "bars"}));
    // The same layout again is no change and raises nothing.
    ctl.SetLayout(3, 3);
    EXPECT_TRUE(ctl.Take().empty());
    // One column of nine rows is still a page of 9, so the top stays and no top event comes.
    ctl.SetLayout(1, 9); // same page start
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"redraw", "bars"}));
}

// ---------------------------------------------------------------------------------------------
// Geometry and drawing queues

TEST(OwnerCellCtlGeometry, PositionsFillTheClientAndHitTestReportsTheFirstEmptyPosition)
{
    const RECT client{10, 20, 110, 87}; // 100 x 67 over 3 x 2
    // The edges are computed from the whole size, so the rounding leaves no gap: 100 over three
    // columns gives widths of 33, 33 and 34, and 67 over two rows gives heights of 33 and 34.
    EXPECT_EQ(PagePositionRect(client, 3, 2, 0), (RECT{10, 20, 43, 53}));
    EXPECT_EQ(PagePositionRect(client, 3, 2, 4), (RECT{43, 53, 76, 87}));
    EXPECT_EQ(PagePositionRect(client, 3, 2, 5), (RECT{76, 53, 110, 87}));

    // 4 cells from top 0 on the 3 x 2 page: a click on position 5 is off the cells.
    CellHit hit = HitTestCells(client, 3, 2, 0, 4, POINT{100, 80});
    EXPECT_EQ(hit.index, -1);
    // The click was on position 5, but the rectangle is that of position 4, the first one without
    // a cell.
    EXPECT_EQ(hit.rect, PagePositionRect(client, 3, 2, 4));
    // A position owns its left and top edges but not its right and bottom ones: x 42 is still in
    // the first column and y 53 already in the second row, which makes position 3.
    hit = HitTestCells(client, 3, 2, 0, 4, POINT{42, 53});
    EXPECT_EQ(hit.index, 3);
    // The point is in position 1, and with the top at 2 that is cell 3.
    hit = HitTestCells(client, 3, 2, 2, 4, POINT{50, 30});
    EXPECT_EQ(hit.index, 3);
    // The top is beyond the last cell, so the whole page is empty and position 0 is reported.
    hit = HitTestCells(client, 3, 2, 5, 4, POINT{50, 30});
    EXPECT_EQ(hit.index, -1);
    EXPECT_EQ(hit.rect, PagePositionRect(client, 3, 2, 0));
}

TEST(OwnerCellCtlDrawing, QuickDrawDefersFullDrawsOneCellPerIdlePass)
{
    FakeCellCtl ctl(3, 2, OCS_DEFERDRAW);
    Fill(ctl, 5);
    std::vector<std::string> draws;
    auto draw = [&](int index, const RECT&, const RECT&, COwnerCellCtlCore::DrawMode mode)
    {
        draws.push_back(std::to_string(mode) + ":" + std::to_string(index));
        return index % 2 == 0 ? FALSE : TRUE; // even cells ask for a full draw later
    };
    ctl.PaintCells(ctl.client, ctl.client, draw);
    // Each entry is the mode and the cell. The five cells get the quick mode 1, and the sixth
    // position of the page, which has no cell, is drawn as -1 in mode 0.
    EXPECT_EQ(draws, (std::vector<std::string>{"1:0", "1:1", "1:2", "1:3", "1:4", "0:-1"}));
    // Cells 0, 2 and 4 answered FALSE and wait for their full draw.
    EXPECT_EQ(ctl.PendingDeferredDraws().size(), 3u);

    // A direct redraw of cell 2 drops its deferred draw.
    ctl.RedrawCellNow(CELLREF::Index(2));
    ctl.Take();
    // Each pass draws the lowest waiting cell in mode 2. It answers true when it found something
    // waiting, even if that was the last one, and only the pass after it answers false.
    EXPECT_TRUE(ctl.RunDeferredDraw());
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"draw2 0"}));
    EXPECT_TRUE(ctl.RunDeferredDraw());
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"draw2 4"}));
    EXPECT_FALSE(ctl.RunDeferredDraw());

    // A cell that is gone or out of view is dropped, but the pass still asked for more time.
    ctl.QueueDeferredDraw(7, RECT{0, 0, 5, 5});
    EXPECT_TRUE(ctl.RunDeferredDraw());
    EXPECT_TRUE(ctl.Take().empty());
    EXPECT_FALSE(ctl.RunDeferredDraw());
}

TEST(OwnerCellCtlDrawing, QueuedClipsIntersect)
{
    FakeCellCtl ctl(3, 2, OCS_DEFERDRAW);
    ctl.QueueDeferredDraw(1, RECT{0, 0, 50, 50});
    ctl.QueueDeferredDraw(1, RECT{20, 10, 80, 40});
    // Each cell has one entry. The second clip narrows the first to the part they share: the
    // larger left and top, 20 and 10, and the smaller right and bottom, 50 and 40.
    EXPECT_EQ(ctl.PendingDeferredDraws().at(1), (RECT{20, 10, 50, 40}));
}

TEST(OwnerCellCtlDrawing, TimedRedrawsComeOneAtATimeInIndexOrder)
{
    FakeCellCtl ctl(3, 2);
    Fill(ctl, 6);
    ctl.RedrawCellDelayed(CELLREF::Index(4), 250);
    ctl.RedrawCellDelayed(CELLREF::Index(1), 500); // restarts the wait for both
    ctl.RedrawCellDelayed(CELLREF::Key(99), 500);  // queued as -1, never drawn
    EXPECT_EQ(ctl.arms, (std::vector<UINT>{250, 500, 500}));
    // The set is ordered, so -1 comes first: tick one draws nothing, tick two draws cell 1 and
    // tick three draws cell 4. After the first two the timer is armed again with 10, and after the
    // last it is off.
    for (int tick = 0; tick < 3; ++tick)
        ctl.OnTimedRedrawTimer();
    EXPECT_EQ(ctl.Take(), (std::vector<std::string>{"draw0 1", "draw0 4"}));
    EXPECT_EQ(ctl.arms, (std::vector<UINT>{250, 500, 500, 10, 10}));
    EXPECT_EQ(ctl.timer, 0u);

    // Redraw drops the set and kills the timer.
    ctl.RedrawCellDelayed(CELLREF::Index(2), 250);
    // The layout must differ from the present 3 x 2, since setting the same one again would cause
    // no redraw.
    ctl.SetLayout(2, 2);
    EXPECT_TRUE(ctl.PendingTimedRedraws().empty());
    EXPECT_EQ(ctl.timer, 0u);
}
