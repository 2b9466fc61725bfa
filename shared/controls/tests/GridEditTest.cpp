// Editing: the editor each cell type gets, toggles, storing an edit, continuation by the
// ending key over read-only cells, Escape, the placeholder row and clearing.
#include "GridTestSupport.h"

#include <gtest/gtest.h>

using namespace grid;

namespace
{

// Tests in-place editing from both ends. OnEditCell is called to see which editor request comes
// out or which boolean flips, and OnEndInPlaceEdit is handed a finished edit, built by Ended, to
// see what is stored and where the focus goes next. No real editor exists: TestGrid records
// requests in editors and sent codes in notifications. TakeCodes empties the code log, while
// editors keeps growing for the life of a grid, so table tests build a fresh grid per case.
ITEM Ended(int row, int col, const QString& text, int key)
{
    ITEM item;
    item.row = row;
    item.col = col;
    // The ending key travels in extra beside the text, so both bits are needed in the mask.
    item.mask = MaskText | MaskExtra;
    item.text = text;
    item.extra = key;
    return item;
}

// Opens cell 1,1 once per row of the table and compares the recorded request. The start value is
// either a typed character or a code such as 1, which a mouse click also produces.
TEST(GridEdit, EditorForEachTypeAndStart)
{
    struct Case
    {
        int type;
        UINT start;
        bool ctrl;
        bool choices;
        CGridCore::EditorKind kind;
        int inputMode;
        bool multiLine;
    };
    // The same type can give different editors. TypeText with choices opens a list only when Ctrl
    // is held and the start is not a typed letter. TypeChoice opens its list for 1 and 32 but
    // nothing for 'x'. The unknown type 42 falls back to a multi-line text editor, like
    // TypeString.
    const Case cases[] = {
        {TypeText, 1, false, false, CGridCore::EditorEdit, 0, false},
        {TypeText, 1, true, true, CGridCore::EditorListText, 0, false},
        {TypeText, 'a', true, true, CGridCore::EditorEdit, 0, false}, // typing never opens a list
        {TypeString, 32, false, false, CGridCore::EditorEdit, 0, true},
        {TypeInteger, '7', false, false, CGridCore::EditorEdit, 1, false},
        {TypeDouble, 1, false, false, CGridCore::EditorEdit, 2, false},
        {42, 1, false, false, CGridCore::EditorEdit, 0, true},
        {TypeDate, 1, false, false, CGridCore::EditorDate, 0, false},
        {TypeCurrency, '1', false, false, CGridCore::EditorCurrency, 0, false},
        {TypeChoice, 1, false, true, CGridCore::EditorListValue, 0, false},
        {TypeChoice, 32, false, true, CGridCore::EditorListValue, 0, false},
        {TypeChoice, 'x', false, true, CGridCore::EditorNone, 0, false},
    };
    for (const Case& c : cases)
    {
        TestGrid grid;
        grid.Build(3, 3);
        grid.SetItemType(1, 1, c.type);
        if (c.choices)
            grid.SetColumnChoices(1, {{Variant(LONG(1)), QStringLiteral("one")}});
        grid.HandleKeyDown(0, 0, false, c.ctrl); // sets the modifier state
        // A key press is itself announced, so its code must go before the exact comparison below.
        grid.notifications.clear();
        grid.OnEditCell(1, 1, c.start);
        // The begin code is expected even for the case that opens no editor, so it does not prove
        // that one was opened.
        EXPECT_EQ(grid.TakeCodes(), std::vector<int>{GVN_BEGINEDIT}) << c.type << " " << c.start;
        if (c.kind == CGridCore::EditorNone)
        {
            EXPECT_TRUE(grid.editors.empty());
            continue;
        }
        ASSERT_EQ(grid.editors.size(), 1u);
        const auto& editor = grid.editors[0];
        EXPECT_EQ(editor.kind, c.kind) << c.type << " " << c.start;
        EXPECT_EQ(editor.startChar, c.start);
        if (c.kind == CGridCore::EditorEdit)
        {
            EXPECT_EQ(editor.inputMode, c.inputMode) << c.type;
            EXPECT_EQ(editor.multiLine, c.multiLine) << c.type;
        }
        // The rectangle is the cell's, one pixel wider and taller only without grid lines.
        EXPECT_EQ(editor.rect, (RECT{50, 20, 99, 39}));
    }
}

// Cell 1,1 starts at x 50, y 20 and is 50 by 20, so without lines it ends at 100, 40, against 99,
// 39 in the test above. DT_RIGHT in the cell format must arrive as alignment 1.
TEST(GridEdit, AlignmentAndRectWithoutLines)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.GridLines = 0;
    grid.SetItemFormat(1, 1, DT_RIGHT | DT_SINGLELINE);
    grid.OnEditCell(1, 1, 1);
    ASSERT_EQ(grid.editors.size(), 1u);
    EXPECT_EQ(grid.editors[0].alignment, 1);
    EXPECT_EQ(grid.editors[0].rect, (RECT{50, 20, 100, 40}));
}

TEST(GridEdit, NoEditOnReadOnlyOrLockedGrids)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.SetItemReadOnly(1, 1, true);
    grid.OnEditCell(1, 1, 1);
    // The second attempt uses a cell that is not read-only, so only the grid-wide switch can
    // refuse it.
    grid.Editable = false;
    grid.OnEditCell(2, 2, 1);
    EXPECT_TRUE(grid.editors.empty());
    EXPECT_TRUE(grid.TakeCodes().empty());
}

// These types change their value directly in OnEditCell, so begin and end are both sent before it
// returns and no editor is requested. An expander obeys direction: '+' on a true value changes
// nothing and sends nothing.
TEST(GridEdit, CheckBoxesAndExpandersToggle)
{
    struct Case
    {
        int type;
        Variant before;
        UINT start;
        // Stands for the notifications and the cell's modified flag alike, since the two must
        // agree.
        bool sent;
        bool after;
    };
    const Case cases[] = {
        {TypeCheck, Variant(false), 1, true, true},        {TypeCheck, Variant(true), 32, true, false},
        {TypeCheck, Variant(u"maybe"), 1, true, true}, // unreadable truth becomes true
        {TypeCheck, Variant(), 1, false, false},       // an empty value does nothing
        {TypeCheck, Variant(false), 'x', false, false},    {TypeExpander, Variant(false), '+', true, true},
        {TypeExpander, Variant(true), '+', false, true},   {TypeExpander, Variant(true), '-', true, false},
        {TypeExpander, Variant(u"maybe"), 1, true, false}, // unreadable counts as true
        {TypeExpander, Variant(true), 'q', false, true},
    };
    for (const Case& c : cases)
    {
        TestGrid grid;
        grid.Build(3, 3);
        grid.SetItemType(1, 1, c.type);
        grid.SetItemValue(1, 1, c.before);
        grid.OnEditCell(1, 1, c.start);
        const std::vector<int> codes = grid.TakeCodes();
        EXPECT_EQ(codes, c.sent ? (std::vector<int>{GVN_BEGINEDIT, GVN_ENDEDIT}) : std::vector<int>{})
            << c.type << " " << c.start;
        EXPECT_EQ(grid.GetModified(1, 1), c.sent);
        // Without a toggle the stored value is not looked at; the empty cell, for one, holds no
        // boolean to read.
        if (c.sent)
        {
            // The text "maybe" must have been replaced by a real boolean, not by another text.
            EXPECT_EQ(grid.GetItemValue(1, 1).vt, VT_BOOL);
            EXPECT_EQ(grid.GetItemValue(1, 1).boolVal != 0, c.after);
        }
        EXPECT_TRUE(grid.editors.empty());
    }
}

TEST(GridEdit, EscapeStoresNothing)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.OnEndInPlaceEdit(Ended(1, 1, QStringLiteral("1,1"), 27));
    // The end is still announced. No begin code appears because the test calls the ending step
    // directly.
    EXPECT_EQ(grid.TakeCodes(), std::vector<int>{GVN_ENDEDIT});
    EXPECT_FALSE(grid.GetModified());
    EXPECT_FALSE(grid.GetModified(1, 1));
}

TEST(GridEdit, AChangedTextIsStoredAndMarked)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.SetItemType(1, 1, TypeInteger);
    grid.OnEndInPlaceEdit(Ended(1, 1, QStringLiteral("12\r3"), 13));
    // The text is kept exactly as typed, carriage return included, while the integer value takes
    // only the leading digits: "12\r3" gives 12.
    EXPECT_EQ(grid.GetItemText(1, 1), QStringLiteral("12\r3"));
    EXPECT_EQ(grid.GetItemValue(1, 1).lVal, 12);
    EXPECT_TRUE(grid.GetModified(1, 1));
    EXPECT_EQ(grid.GetFocusCell(), (CELLID{-1, -1})) << "Enter does not move";
    EXPECT_TRUE(grid.editors.empty());
}

// Ends an edit with each key and checks the cell the focus reaches and whether an editor opens
// there. Moving and editing are separate results: the focus may rest on a read-only cell without
// an editor.
TEST(GridEdit, ContinuationByTheEndingKey)
{
    struct Case
    {
        int key;
        CELLID from;
        std::vector<CELLID> readOnly;
        CELLID focus;
        bool edits;
    };
    // A 4 x 4 grid with one heading row and column: data cells (1..3, 1..3).
    const Case cases[] = {
        {9, {1, 3}, {}, {2, 1}, true},               // Tab on the last column wraps
        {9, {1, 1}, {{1, 2}, {1, 3}}, {2, 1}, true}, // Tab skips read-only cells
        {9, {3, 3}, {}, {3, 3}, true},               // the last cell: no move, edits again
        {10, {1, 2}, {}, {2, 1}, true},              // Ctrl+Enter: first cell of the next row
        {10, {1, 2}, {{2, 1}}, {2, 2}, true},        // ... continuing as Right over read-only
        {40, {1, 1}, {{2, 1}}, {2, 1}, false},       // Down onto read-only stops without editing
        {37, {1, 3}, {{1, 2}}, {1, 1}, true},        // Left repeats itself
        {36, {2, 3}, {{2, 1}}, {2, 1}, false},       // Home continues as Left, which cannot move
        {35, {2, 1}, {{2, 3}}, {2, 3}, false},       // End onto read-only, Right cannot move
        {13, {1, 1}, {}, {1, 1}, false},
    };
    for (const Case& c : cases)
    {
        TestGrid grid;
        grid.Build(4, 4);
        for (const CELLID& cell : c.readOnly)
            grid.SetItemReadOnly(cell.row, cell.col, true);
        grid.SetFocusCell(c.from.row, c.from.col);
        // The cell's own text is handed back, so nothing has changed and the case is about
        // movement alone.
        grid.OnEndInPlaceEdit(Ended(c.from.row, c.from.col, grid.GetItemText(c.from.row, c.from.col), c.key));
        EXPECT_EQ(grid.GetFocusCell(), c.focus)
            << "key " << c.key << " from " << c.from.row << "," << c.from.col;
        EXPECT_EQ(grid.editors.size(), c.edits ? 1u : 0u) << "key " << c.key;
        if (c.edits && !grid.editors.empty())
        {
            EXPECT_EQ(grid.editors[0].row, c.focus.row);
            EXPECT_EQ(grid.editors[0].col, c.focus.col);
            // The next editor is started with the key that ended the last one.
            EXPECT_EQ(grid.editors[0].startChar, UINT(c.key));
        }
    }
}

TEST(GridEdit, ThePlaceholderBecomesARealRowWhenChanged)
{
    TestGrid grid;
    grid.Build(3, 3);
    grid.SetNewRowPlaceholder(true);
    // The argument true counts the placeholder too: heading row 0, data rows 1 and 2, and the
    // placeholder at index 3.
    ASSERT_EQ(grid.GetRowCount(true), 4);
    grid.OnEndInPlaceEdit(Ended(3, 1, QString(), 13));
    EXPECT_EQ(grid.GetRowCount(true), 4) << "unchanged: no new row";
    grid.OnEndInPlaceEdit(Ended(3, 1, QStringLiteral("new"), 13));
    EXPECT_EQ(grid.GetRowCount(true), 5);
    // Row 3 has turned into a real row in place, and a new empty placeholder follows it at index
    // 4.
    EXPECT_EQ(grid.GetItemText(3, 1), QStringLiteral("new"));
    EXPECT_TRUE(grid.IsPlaceholderRow(4));
    EXPECT_TRUE(grid.GetItemText(4, 1).isEmpty());
}

TEST(GridEdit, ClearingEmptiesTextsButKeepsValues)
{
    TestGrid grid;
    grid.Build(4, 4);
    for (int col = 1; col <= 2; ++col)
    {
        grid.SetItemType(1, col, TypeInteger);
        grid.SetItemText(1, col, QStringLiteral("5"));
    }
    grid.SetItemReadOnly(1, 2, true);
    grid.SetSelectedRange(1, 1, 1, 2);
    grid.notifications.clear();
    grid.ClearSelectedCells();
    // One pair for two selected cells: the read-only cell 1,2 is passed over without any
    // notification.
    EXPECT_EQ(grid.TakeCodes(), (std::vector<int>{GVN_BEGINEDIT, GVN_ENDEDIT}));
    EXPECT_TRUE(grid.GetItemText(1, 1).isEmpty());
    // Emptying the text does not reset the number, so text and value differ after a clear.
    EXPECT_EQ(grid.GetItemValue(1, 1).lVal, 5);
    EXPECT_EQ(grid.GetItemText(1, 2), QStringLiteral("5"));
    EXPECT_TRUE(grid.GetModified(1, 1));
    EXPECT_FALSE(grid.GetModified(1, 2));
}

} // namespace
