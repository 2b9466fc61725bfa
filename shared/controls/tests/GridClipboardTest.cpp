// Copy texts of the selection and the paste rules.
#include "GridTestSupport.h"

#include <gtest/gtest.h>

using namespace grid;

namespace
{

// Checks what a copy writes and where a paste lands. Copying turns the selection, or the focus
// cell when nothing is selected, into lines of tab-separated text. Pasting splits text into lines
// and fields and writes them from a target cell to the right and down. The tests build a grid
// whose cells hold their own "row,col", so an untouched cell can be told from a written one.
TEST(GridCopy, FocusCellAloneWithoutSeparators)
{
    TestGrid grid;
    grid.Build(4, 4);
    grid.SetItemText(2, 2, QStringLiteral("one\rline"));
    grid.SetFocusCell(2, 2);
    QString text;
    ASSERT_TRUE(grid.CopyTextFromGrid(text));
    EXPECT_EQ(text, QStringLiteral("one\u00B6line")) << "the stored text, with its pilcrow";
    // Neither a selection nor a focus cell is left, so there is nothing to copy and the call
    // answers false.
    grid.SetFocusCell(-1, -1);
    EXPECT_FALSE(grid.CopyTextFromGrid(text));
}

TEST(GridCopy, UnselectedCellsInsideTheRangeAreEmpty)
{
    TestGrid grid;
    grid.Build(4, 4);
    grid.SetSelectedRange(1, 1, 2, 3);
    // Clears just the selected bit and keeps the other states, which leaves a hole inside the 2 x
    // 3 range.
    grid.SetItemState(1, 2, grid.GetItemState(1, 2) & ~StateSelected);
    QString text;
    ASSERT_TRUE(grid.CopyTextFromGrid(text));
    // The hole still gets its tabs, so 1,3 stays in the third column. No line feed follows the
    // last row.
    EXPECT_EQ(text, QStringLiteral("1,1\t\t1,3\n2,1\t2,2\t2,3"));
}

struct PasteCase
{
    const char* text;
    int row, col;
    std::vector<std::pair<CELLID, const char*>> expected;
};

TEST(GridPaste, LinesAndSeparators)
{
    // An expected text equal to the cell's own "row,col", such as "6,2", means that the paste must
    // not have touched that cell.
    const PasteCase cases[] = {
        {"a,b\nc", 5, 1, {{{5, 1}, "a"}, {{5, 2}, "b"}, {{6, 1}, "c"}, {{6, 2}, "6,2"}}},
        {"x\n\ny", 1, 1, {{{1, 1}, "x"}, {{2, 1}, ""}, {{3, 1}, "y"}}}, // a blank line empties one cell
        {"x\n", 1, 1, {{{1, 1}, "x"}, {{2, 1}, "2,1"}}},                // a trailing line feed sets nothing
        {"p\t\t q ,r", 1, 1, {{{1, 1}, "p"}, {{1, 2}, "q"}, {{1, 3}, "r"}}}, // runs of separators count once
        {"u\tv\tw\tz", 1, 2, {{{1, 2}, "u"}, {{1, 3}, "v"}}}, // cells beyond the grid are skipped
        {"m\r\nn\r\n", 1, 1, {{{1, 1}, "m"}, {{2, 1}, "n"}, {{3, 1}, "3,1"}}},
    };
    for (const PasteCase& c : cases)
    {
        TestGrid grid;
        // Columns run from 0 to 3, so four fields pasted at column 2 have room for only "u" and
        // "v".
        grid.Build(8, 4);
        EXPECT_TRUE(grid.PasteText(c.row, c.col, QString::fromLatin1(c.text)));
        for (const auto& [cell, text] : c.expected)
            EXPECT_EQ(grid.GetItemText(cell.row, cell.col), QString::fromLatin1(text))
                << c.text << " at " << cell.row << "," << cell.col;
    }
}

TEST(GridPaste, NotifiesMarksAndDeselectsEachCell)
{
    TestGrid grid;
    grid.Build(4, 4);
    grid.SetSelectedRange(1, 1, 1, 2);
    // Drops what building and selecting raised, so the codes below come from the paste alone.
    grid.notifications.clear();
    ASSERT_TRUE(grid.PasteText(1, 1, QStringLiteral("a\tb")));
    EXPECT_EQ(grid.TakeCodes(), (std::vector<int>{GVN_BEGINEDIT, GVN_ENDEDIT, GVN_BEGINEDIT, GVN_ENDEDIT}));
    EXPECT_TRUE(grid.GetModified(1, 2));
    EXPECT_TRUE(grid.SelectedCells().empty());
}

TEST(GridPaste, ReadOnlyTargetRefusesButReadOnlyCellsInsideAreWritten)
{
    TestGrid grid;
    grid.Build(4, 4);
    grid.SetItemReadOnly(1, 1, true);
    EXPECT_FALSE(grid.PasteText(1, 1, QStringLiteral("a")));
    EXPECT_EQ(grid.GetItemText(1, 1), QStringLiteral("1,1"));
    grid.SetItemReadOnly(1, 2, true);
    grid.SetItemReadOnly(1, 1, false);
    EXPECT_TRUE(grid.PasteText(1, 1, QStringLiteral("a\tb")));
    EXPECT_EQ(grid.GetItemText(1, 2), QStringLiteral("b"));
    // Cell 1,1 is writable again by now, so this refusal comes from the grid-wide setting.
    grid.Editable = false;
    EXPECT_FALSE(grid.PasteText(1, 1, QStringLiteral("c")));
}

TEST(GridPaste, TargetIsTheSelectionTheFocusOrTheFirstVisibleCell)
{
    TestGrid grid;
    grid.Build(6, 4);
    EXPECT_EQ(grid.PasteTarget(), (CELLID{1, 1}));
    grid.SetFocusCell(3, 2);
    EXPECT_EQ(grid.PasteTarget(), (CELLID{3, 2}));
    // A selection wins over the focus at 3,2, and its top left cell becomes the target.
    grid.SetSelectedRange(2, 2, 4, 3);
    EXPECT_EQ(grid.PasteTarget(), (CELLID{2, 2}));
}

} // namespace
