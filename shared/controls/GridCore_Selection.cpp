// The grid's focus and selection, and its mouse and keyboard handling: gestures by mouse mode,
// border resizing, automatic scrolling and the key navigation table.
#include "shared/controls/GridCore.h"

#include <algorithm>

using namespace grid;

// Moves the focus and returns the cell that had it. A column of -1 means that a row has the focus
// without a particular cell, and (-1, -1) clears it.
CGridCore::CELLID CGridCore::SetFocusCell(int row, int col)
{
    const CELLID previous = m_focus;
    if (previous == CELLID{row, col})
        return previous;
    // Stored before the notifications go out, so a handler that reads the focus already finds the
    // new cell, while the old one still carries StateFocused during GVN_FOCUSLEAVING.
    m_focus = {row, col};
    if (IsValid(previous.row, previous.col))
    {
        NotifyParent(GVN_FOCUSLEAVING, previous.row, previous.col, row, col);
        Cell(previous.row, previous.col)->state &= ~StateFocused;
        InvalidateCellRect(previous.row, previous.col);
    }
    if (IsValid(row, col))
    {
        Cell(row, col)->state |= StateFocused;
        RedrawCell(row, col);
        NotifyParent(GVN_FOCUSARRIVED, row, col, previous.row, previous.col);
    }
    return previous;
}

// Does nothing if the row already has the focus, even if a cell in it is focused. The flag goes to
// SelectRows, where it limits the selection to this row in list mode.
void CGridCore::SetFocusRow(int row, bool flag)
{
    if (row == m_focus.row)
        return;
    SetFocusCell(row, -1);
    SelectRows({row, -1}, flag);
}

// Gives the bounding box of the selected cells, which may also enclose cells that are not
// selected. An empty selection gives a reversed range, with minimums past the end and maximums of
// -1.
CGridCore::CELLRANGE CGridCore::GetSelectedCellRange() const
{
    if (m_selectedCells.empty())
        return {GetRowCount(true), GetColumnCount(), -1, -1};
    CELLRANGE range{INT32_MAX, INT32_MAX, -1, -1};
    for (const CELLID& cell : m_selectedCells)
    {
        range.minRow = std::min(range.minRow, cell.row);
        range.minCol = std::min(range.minCol, cell.col);
        range.maxRow = std::max(range.maxRow, cell.row);
        range.maxCol = std::max(range.maxCol, cell.col);
    }
    return range;
}

// The set is sorted, so its ends are the lowest and highest selected rows; rows between them need
// not be selected.
CGridCore::CELLRANGE CGridCore::GetSelectedRowRange() const
{
    if (m_selectedRows.empty())
        return {};
    return {*m_selectedRows.begin(), -1, *m_selectedRows.rbegin(), -1};
}

// Pass -1 to get the first selected row, then each result in turn until -1 comes back.
int CGridCore::GetNextSelectedRow(int row) const
{
    const auto it = m_selectedRows.upper_bound(row);
    return it == m_selectedRows.end() ? -1 : *it;
}

// Changes one row without touching the others, sends no notification and does not check the index.
// A caller that wants the parent told must do so itself, as HandleLButtonDown does.
bool CGridCore::SetRowSelected(int row, bool selected)
{
    const bool changed = selected ? m_selectedRows.insert(row).second : m_selectedRows.erase(row) != 0;
    if (changed && m_redraw)
        RedrawRange({row, 0, row, GetColumnCount() - 1});
    return true;
}

// Replaces the selected cells by the range together with the kept cells. An invalid range such as
// four times -1 clears the selection, apart from kept cells. Flags in the cells and
// m_selectedCells are changed together and must stay in step.
void CGridCore::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool repaintNow)
{
    if (!AllowSelection)
        return;
    auto show = [&](const CELLID& cell)
    {
        if (repaintNow)
            RedrawCell(cell.row, cell.col);
        else
            InvalidateCellRect(cell.row, cell.col);
    };
    // A copy is needed because the loop below erases from the original, and because the final
    // comparison wants the old state.
    const std::set<CELLID> before = m_selectedCells;
    const CELLRANGE range{minRow, minCol, maxRow, maxCol};
    const bool valid = range.IsValid() && maxRow < GetRowCount(true) && maxCol < GetColumnCount();
    for (const CELLID& cell : before)
    {
        if (IsValid(cell.row, cell.col))
            Cell(cell.row, cell.col)->state &= ~StateSelected;
        m_selectedCells.erase(cell);
        // Cells that the new range will select again are not repainted here, which spares needless
        // drawing. Growing row 2 to rows 2 and 3 repaints just row 3.
        if (!valid || !range.Contains(cell.row, cell.col))
            show(cell);
    }
    // Cells kept from before a Ctrl click are added back here, unless the grid allows a single row
    // only.
    if (!SingleRowSelection)
        for (const CELLID& cell : m_keptCells)
            if (IsValid(cell.row, cell.col))
            {
                Cell(cell.row, cell.col)->state |= StateSelected;
                m_selectedCells.insert(cell);
                show(cell);
            }
    if (valid)
        for (int row = minRow; row <= maxRow; ++row)
            for (int col = minCol; col <= maxCol; ++col)
            {
                CGridCell* cell = Cell(row, col);
                // A cell already flagged came in with the kept cells and is in the set, so it is
                // skipped.
                if (!(cell->state & StateSelected))
                {
                    cell->state |= StateSelected;
                    m_selectedCells.insert({row, col});
                    if (!before.count({row, col}))
                        show({row, col});
                }
            }
    // The sets are compared as a whole, so selecting the same cells again sends nothing.
    if (before != m_selectedCells)
        NotifyParent(GVN_SELCHANGED);
}

// The row version of SetSelectedRange, working on m_selectedRows and not on cell flags. Arguments
// of -1 give an empty loop, which leaves the kept rows or nothing.
void CGridCore::SetSelectedRows(int minRow, int maxRow, bool repaintNow)
{
    if (!AllowSelection)
        return;
    std::set<int> rows;
    if (!SingleRowSelection)
        rows = m_keptRows;
    // The range is cut to the rows that exist and are not fixed, so callers may pass wider limits.
    // Rows of height 0 are hidden and are not selected.
    const int last = std::min(maxRow, GetRowCount(true) - 1);
    for (int row = std::max(minRow, m_fixedRows); row <= last; ++row)
        if (m_rows[size_t(row)].height > 0)
            rows.insert(row);
    std::vector<int> changed;
    // Finds the rows whose state differs: old {2, 3} and new {3, 4} give 2 and 4, so row 3 is not
    // repainted. The algorithm needs sorted input, which the sets provide.
    std::set_symmetric_difference(rows.begin(), rows.end(), m_selectedRows.begin(), m_selectedRows.end(),
                                  std::back_inserter(changed));
    // The new selection must be in place before the repainting, since drawing a row depends on its
    // current state.
    m_selectedRows.swap(rows);
    for (int row : changed)
    {
        if (repaintNow)
            for (int col = 0; col < GetColumnCount(); ++col)
                RedrawCell(row, col);
        else
            RedrawRange({row, 0, row, GetColumnCount() - 1});
    }
    if (!changed.empty())
        NotifyParent(GVN_SELCHANGED);
}

// Clearing also removes the focus. Selecting everything picks cells or rows according to ListMode,
// and does nothing in a list limited to a single row.
void CGridCore::SelectAll(bool select)
{
    if (!select)
    {
        SetSelectedRange(-1, -1, -1, -1);
        SetSelectedRows(-1, -1);
        SetFocusCell(-1, -1);
        return;
    }
    if (!ListMode)
        OnEditSelectAll();
    else if (!SingleRowSelection)
        SelectAllRows();
}

void CGridCore::OnEditSelectAll()
{
    if (!AllowSelection)
        return;
    const CELLRANGE all{m_fixedRows, m_fixedCols, GetRowCount(true) - 1, GetColumnCount() - 1};
    // The bounding box alone is not enough: two selected cells in opposite corners have the same
    // box as a full selection. The count tells them apart.
    if (GetSelectedCellRange() == all &&
        m_selectedCells.size() == size_t(all.maxRow - all.minRow + 1) * size_t(all.maxCol - all.minCol + 1))
        return;
    SetSelectedRange(all.minRow, all.minCol, all.maxRow, all.maxCol);
}

void CGridCore::SelectAllRows()
{
    if (!AllowSelection)
        return;
    const int last = GetRowCount(true) - 1;
    if (!m_selectedRows.empty() && *m_selectedRows.begin() == m_fixedRows && *m_selectedRows.rbegin() == last)
        return;
    SetSelectedRows(m_fixedRows, last);
}

// The corner above the fixed rows selects everything; any other fixed cell at the left selects its
// row. The mode is set first because OnSelecting acts on it.
void CGridCore::OnFixedColumnClick(CELLID cell)
{
    m_mouseMode = cell.row < m_fixedRows ? MouseSelectAll : MouseSelectRow;
    OnSelecting(cell);
}

// Turns m_mouseMode into the matching selection call, so callers set the mode beforehand. Modes
// for sizing, dragging or editing fall through without effect.
void CGridCore::OnSelecting(CELLID cell)
{
    if (!AllowSelection)
        return;
    switch (m_mouseMode)
    {
    case MouseSelectAll:
        OnEditSelectAll();
        break;
    case MouseSelectCol:
        SelectColumns(cell);
        break;
    case MouseSelectRow:
        SelectRows(cell, false);
        break;
    case MouseSelectCells:
        SelectCells(cell);
        break;
    default:
        break;
    }
}

// Selects the rectangle between the anchor and the given cell. Minimum and maximum are taken per
// axis, so a drag may go in any direction: anchor (5, 3) and cell (2, 4) give rows 2 to 5 and
// columns 3 to 4.
void CGridCore::SelectCells(CELLID cell)
{
    if (!AllowSelection || !IsValid(cell.row, cell.col) || cell.row < m_fixedRows || cell.col < m_fixedCols)
        return;
    const CELLRANGE range{std::min(m_anchor.row, cell.row), std::min(m_anchor.col, cell.col),
                          std::max(m_anchor.row, cell.row), std::max(m_anchor.col, cell.col)};
    if (range == GetSelectedCellRange())
        return;
    SetSelectedRange(range.minRow, range.minCol, range.maxRow, range.maxCol);
}

void CGridCore::SelectColumns(CELLID cell)
{
    if (!AllowSelection || cell.col < m_fixedCols || cell.col >= GetColumnCount())
        return;
    // Without an anchor column the clicked column stands alone.
    const int anchor = m_anchor.col >= 0 ? m_anchor.col : cell.col;
    SetSelectedRange(m_fixedRows, std::min(anchor, cell.col), GetRowCount(true) - 1,
                     std::max(anchor, cell.col));
}

// Selects rows from the anchor to the cell's row. Outside list mode this means the cells across
// those rows; in list mode it means entries in m_selectedRows. A flag of true keeps it to the one
// row.
void CGridCore::SelectRows(CELLID cell, bool flag)
{
    if (!AllowSelection || cell.row < m_fixedRows || cell.row >= GetRowCount(true))
        return;
    // An anchor in the fixed rows, or none at all, cannot start a range, so the clicked row takes
    // its place.
    const int anchor = m_anchor.row >= m_fixedRows ? m_anchor.row : cell.row;
    if (!ListMode)
    {
        SetSelectedRange(std::min(anchor, cell.row), m_fixedCols, std::max(anchor, cell.row),
                         GetColumnCount() - 1);
        return;
    }
    int first = cell.row, last = cell.row;
    // With the anchor at 3 and a click on row 6, rows 3 to 6 are selected; under single selection
    // or the flag, only row 6.
    if (!SingleRowSelection && !flag)
    {
        first = std::min(anchor, cell.row);
        last = std::max(anchor, cell.row);
    }
    const CELLRANGE current = GetSelectedRowRange();
    if (current.minRow == first && current.maxRow == last)
        return;
    // The parent is told before and after the change, with the first row of the old selection in
    // both calls. SetSelectedRows may send its own GVN_SELCHANGED in between.
    NotifyParent(GVN_ROWSCHANGING, cell.row, -1, current.minRow, -1);
    SetSelectedRows(first, last);
    NotifyParent(GVN_ROWSCHANGED, cell.row, -1, current.minRow, -1);
}

// Returns the client x of the column's left edge, or -1 if the index is invalid or the column is
// scrolled out at the left. With 30 pixels of fixed columns and first visible column 4 being 50
// wide, column 5 starts at 80.
int CGridCore::ColumnLeft(int col) const
{
    if (col < 0 || col >= GetColumnCount())
        return -1;
    int x = 0;
    if (col < m_fixedCols)
    {
        for (int c = 0; c < col; ++c)
            x += m_columns[size_t(c)].width;
        return x;
    }
    // Fixed columns do not scroll, but the others are laid out from the first visible one,
    // directly after the fixed band.
    const int first = GetTopleftNonFixedCell().col;
    if (col < first)
        return -1;
    x = GetFixedColumnWidth();
    for (int c = first; c < col; ++c)
        x += m_columns[size_t(c)].width;
    return x;
}

// Works as ColumnLeft does, along the rows: fixed rows count from the top, others from the first
// visible row.
int CGridCore::RowTop(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return -1;
    int y = 0;
    if (row < m_fixedRows)
    {
        for (int r = 0; r < row; ++r)
            y += m_rows[size_t(r)].height;
        return y;
    }
    const int first = GetTopleftNonFixedCell().row;
    if (row < first)
        return -1;
    y = GetFixedRowHeight();
    for (int r = first; r < row; ++r)
        y += m_rows[size_t(r)].height;
    return y;
}

// Tells whether the point is near a column edge within the fixed rows, and which column would be
// resized. The output is left alone on false, so callers give it a starting value.
bool CGridCore::IsColumnBorder(POINT point, int* column) const
{
    if (point.y >= GetFixedRowHeight())
        return false;
    const CELLID cell = GetCellFromPt(point, true);
    if (cell.col < m_fixedCols || cell.col >= GetColumnCount())
        return false;
    const int left = ColumnLeft(cell.col);
    const int right = left + GetColumnWidth(cell.col);
    // The left edge of the first visible column borders on the fixed band or on a column scrolled
    // away, so it does not count for resizing the column before it.
    const bool firstVisible = cell.col == GetTopleftNonFixedCell().col;
    if (!firstVisible && point.x - left < ResizeMargin)
    {
        // An edge belongs to the column at its left, so a hit near the left side names the
        // previous column. A column of width 0 names itself, so that it can be widened again.
        if (column)
            *column = GetColumnWidth(cell.col) > 0 ? cell.col - 1 : cell.col;
        return true;
    }
    if (right - point.x <= ResizeMargin)
    {
        if (column)
            *column = cell.col;
        return true;
    }
    return false;
}

// The same test for row edges, made within the fixed columns; a hit near the top of a row names
// the row above it.
bool CGridCore::IsRowBorder(POINT point, int* row) const
{
    if (point.x >= GetFixedColumnWidth())
        return false;
    const CELLID cell = GetCellFromPt(point, true);
    if (cell.row < m_fixedRows || cell.row >= GetRowCount(true))
        return false;
    const int top = RowTop(cell.row);
    const int bottom = top + GetRowHeight(cell.row);
    const bool firstVisible = cell.row == GetTopleftNonFixedCell().row;
    if (!firstVisible && point.y - top < ResizeMargin)
    {
        if (row)
            *row = GetRowHeight(cell.row) > 0 ? cell.row - 1 : cell.row;
        return true;
    }
    if (bottom - point.y <= ResizeMargin)
    {
        if (row)
            *row = cell.row;
        return true;
    }
    return false;
}

// A click in the fixed rows removes the focus, while one in the fixed columns focuses the row
// without a cell.
void CGridCore::MoveFocusToClicked(CELLID cell)
{
    if (cell.row < m_fixedRows)
        SetFocusCell(-1, -1);
    else
        SetFocusCell(cell.row, cell.col < m_fixedCols ? -1 : cell.col);
}

// Decides what gesture a press starts and records it in m_mouseMode; HandleMouseMove continues it
// and HandleLButtonUp ends it. The hover mode left by the last move is an input here, since it
// shows that the pointer was over a divider.
void CGridCore::HandleLButtonDown(UINT flags, POINT point)
{
    m_shiftHeld = flags & FlagShift;
    m_ctrlHeld = flags & FlagControl;
    m_leftClickDownPoint = point;
    const CELLID cell = GetCellFromPt(point, true);
    // Stored even for an invalid cell, so that the release and a double click do not act on an
    // older press.
    m_leftClickDownCell = cell;
    NotifyParent(NM_GRID_CLICK, cell.row, cell.col);
    if (!IsValid(cell.row, cell.col))
        return;
    // Shift leaves the anchor where it was, so the selection extends from there to the clicked
    // cell.
    if (!m_shiftHeld)
        m_anchor = cell;
    // Read before EndEditing and TakeKeyboardFocus, which change the answer.
    const bool editorHadFocus = HasEditorFocus();
    const bool hadFocus = HasKeyboardFocus() && !editorHadFocus;
    if (editorHadFocus)
        EndEditing();
    TakeKeyboardFocus();
    const CGridCell* gridCell = Cell(cell.row, cell.col);
    if (gridCell->type == TypeButton)
        return;
    // Pressing the focused cell again prepares editing, which starts on release. A press that has
    // just closed an editor does not reopen it. Ctrl in list mode goes on, so that it can toggle
    // the row.
    if (cell == m_focus && !(m_ctrlHeld && ListMode))
    {
        if (!editorHadFocus)
            m_mouseMode = MousePrepareEdit;
        return;
    }
    // On a divider the press starts a resize, so neither focus nor row toggling may interfere.
    if (m_mouseMode != MouseOverColDivide && m_mouseMode != MouseOverRowDivide)
    {
        if (cell.row < m_fixedRows && !HeaderSort)
            return;
        // Ctrl on a selected row takes it out of the selection. Since SetRowSelected is silent,
        // the notifications are sent around it here.
        if (m_ctrlHeld && ListMode && !SingleRowSelection && IsRowSelected(cell.row))
        {
            NotifyParent(GVN_ROWSCHANGING, cell.row, -1);
            SetRowSelected(cell.row, false);
            NotifyParent(GVN_ROWSCHANGED, cell.row, -1);
            NotifyParent(GVN_SELCHANGED);
            if (m_focus.row == cell.row)
                SetFocusCell(-1, -1);
            m_mouseMode = MouseNothing;
            return;
        }
        MoveFocusToClicked(cell);
    }
    const UINT state = Cell(cell.row, cell.col)->state;
    // A drag is prepared only if it is enabled, the grid already had the focus and the press hits
    // a selected row or a selected cell that does not edit on click. Any other press selects or
    // resizes, so the first click into an unfocused grid never prepares a drag.
    if (!DragAndDrop || !hadFocus ||
        (!IsRowSelected(cell.row) && (!(state & StateSelected) || (state & StateClickEdits))))
    {
        SetCaptureMouse(true);
        // Without a preceding move the hover mode was not set, so the borders are tested here as
        // well.
        if (m_mouseMode == MouseNothing)
        {
            if (AllowColumnResize && IsColumnBorder(point))
            {
                SetCursorShape(CursorSizeWE);
                m_mouseMode = MouseOverColDivide;
            }
            else if (AllowRowResize && IsRowBorder(point))
            {
                SetCursorShape(CursorSizeNS);
                m_mouseMode = MouseOverRowDivide;
            }
        }
        if (m_mouseMode == MouseOverColDivide)
        {
            m_mouseMode = MouseSizingCol;
            int column = cell.col;
            // A press on the left side of a cell resizes the column before it, so the index may
            // change from cell.col.
            IsColumnBorder(point, &column);
            m_resizeIndex = column;
            m_resizeEdge = ColumnLeft(column);
            // This must hold the position last drawn, because the next move or release calls
            // DrawTrackLine there again before going on.
            m_trackLinePos = point.x;
            DrawTrackLine(true, m_trackLinePos);
            ConfineCursor(true, m_resizeEdge);
        }
        else if (m_mouseMode == MouseOverRowDivide)
        {
            m_mouseMode = MouseSizingRow;
            int row = cell.row;
            IsRowBorder(point, &row);
            m_resizeIndex = row;
            m_resizeEdge = RowTop(row);
            m_trackLinePos = point.y;
            DrawTrackLine(false, m_trackLinePos);
            ConfineCursor(false, m_resizeEdge);
        }
        else
        {
            // Ctrl adds to the selection: the present one is kept aside and merged in by
            // SetSelectedRange or SetSelectedRows.
            if (m_ctrlHeld)
            {
                m_keptCells = m_selectedCells;
                m_keptRows = m_selectedRows;
            }
            if (cell.row < m_fixedRows)
                OnFixedRowClick(cell);
            else if (cell.col < m_fixedCols)
                OnFixedColumnClick(cell);
            else
            {
                // The mode stays for the rest of the gesture, so that a drag extends the
                // selection and the auto-scroll timer moves the focus.
                m_mouseMode = ListMode ? MouseSelectRow : MouseSelectCells;
                OnSelecting(cell);
            }
            // The kept sets apply to this one click. Left filled, they would come back in every
            // later change of the selection.
            m_keptCells.clear();
            m_keptRows.clear();
            if (cell.row >= m_fixedRows && cell.col >= m_fixedCols &&
                (EditOnClick || (state & StateClickEdits)))
            {
                // The capture and the mode are given up before the editor opens, as the gesture
                // ends here and no drag should follow.
                SetCaptureMouse(false);
                m_mouseMode = MouseNothing;
                OnEditCell(cell.row, cell.col, 1);
            }
            else
                SetTimerRunning(true);
        }
        m_lastMousePoint = point;
    }
    else
        m_mouseMode = MousePrepareDrag;
}

// Finishes whatever gesture the press began, then returns to MouseNothing. A press that was
// prepared for editing or dragging but never moved is settled here as well.
void CGridCore::HandleLButtonUp(UINT flags, POINT point)
{
    m_shiftHeld = flags & FlagShift;
    m_ctrlHeld = flags & FlagControl;
    ConfineCursor(true, -1);
    if (HasMouseCapture())
    {
        SetCaptureMouse(false);
        SetTimerRunning(false);
    }
    switch (m_mouseMode)
    {
    case MousePrepareEdit:
        // A focused cell that cannot be edited is treated as an ordinary click and selected.
        if (IsCellEditable(m_focus.row, m_focus.col))
            OnEditCell(m_focus.row, m_focus.col, 1);
        else
        {
            m_mouseMode = ListMode ? MouseSelectRow : MouseSelectCells;
            OnSelecting(m_focus);
        }
        break;
    case MousePrepareDrag:
    {
        // No drag came of the press, so it counts as a plain click on the cell under the pointer.
        // That cell also replaces the pressed one for the click command below.
        const CELLID cell = GetCellFromPt(point, true);
        m_leftClickDownCell = cell;
        if (!IsValid(cell.row, cell.col))
        {
            m_mouseMode = MouseNothing;
            return;
        }
        m_mouseMode = ListMode ? MouseSelectRow : MouseSelectCells;
        OnSelecting(cell);
        break;
    }
    case MouseSizingCol:
        DrawTrackLine(true, m_trackLinePos);
        // A click on the divider without movement leaves the size as it was.
        if (!(point == m_leftClickDownPoint))
        {
            // The size is the distance from the edge: with the edge at 120, release at 200 gives
            // 80, and release at 100 gives 0, which hides the column.
            SetColumnWidth(m_resizeIndex, std::max(0, int(point.x) - m_resizeEdge));
            // If automatic fitting is on, the widths are shared out again, which may change the
            // one just set.
            ApplyAutoSize();
            ResetScrollBars();
            InvalidateGrid();
        }
        break;
    case MouseSizingRow:
        DrawTrackLine(false, m_trackLinePos);
        if (!(point == m_leftClickDownPoint))
        {
            SetRowHeight(m_resizeIndex, std::max(0, int(point.y) - m_resizeEdge));
            ResetScrollBars();
            InvalidateGrid();
        }
        break;
    default:
        break;
    }
    m_mouseMode = MouseNothing;
    SetCursorShape(CursorArrow);
    // The command is posted after the mode is reset, and not for a press outside the cells.
    if (IsValid(m_leftClickDownCell.row, m_leftClickDownCell.col))
        PostClickCommand();
}

// On a divider the column or row is fitted to its contents; elsewhere a double click in the
// non-fixed area edits the focused cell.
void CGridCore::HandleLButtonDblClk(UINT, POINT point)
{
    const CELLID cell = GetCellFromPt(point, true);
    NotifyParent(NM_GRID_DBLCLK, cell.row, cell.col);
    if (m_mouseMode == MouseOverColDivide)
    {
        int column = cell.col;
        IsColumnBorder(point, &column);
        // The border test may have replaced the column by its left neighbour, so the one fitted is
        // the one a drag would resize.
        AutoSizeColumn(column, 0);
        InvalidateGrid();
    }
    else if (m_mouseMode == MouseOverRowDivide)
    {
        int row = cell.row;
        IsRowBorder(point, &row);
        AutoSizeRow(row, 0);
        InvalidateGrid();
    }
    else if (m_mouseMode == MouseNothing && IsValid(m_leftClickDownCell.row, m_leftClickDownCell.col) &&
             m_leftClickDownCell.row >= m_fixedRows && m_leftClickDownCell.col >= m_fixedCols)
        OnEditCell(m_focus.row, m_focus.col, 1);
}

// Without the button it tracks the hover state that the next press relies on; with it, it
// continues the gesture in progress.
void CGridCore::HandleMouseMove(UINT flags, POINT point)
{
    const SIZE client = GetClientSize();
    if (point.x < 0 || point.y < 0 || point.x >= client.cx || point.y >= client.cy)
    {
        if (HasMouseCapture())
        {
            // Leaving the window with the button held: the parent may start a drag.
            m_mouseMode = MousePrepareDrag;
            if (DragAndDrop)
            {
                const CELLRANGE range = GetSelectedCellRange();
                NotifyParent(GVN_BEGINDRAG, range.minRow, range.minCol);
            }
        }
        return;
    }
    // MouseNothing is handled as hovering even with the button down, since no gesture has claimed
    // the press.
    if (!(flags & FlagLButton) || m_mouseMode == MouseNothing)
    {
        if (AllowColumnResize && IsColumnBorder(point))
        {
            // The cursor is changed on entering the border zone, not on each move inside it.
            if (m_mouseMode != MouseOverColDivide)
            {
                SetCursorShape(CursorSizeWE);
                m_mouseMode = MouseOverColDivide;
            }
        }
        else if (AllowRowResize && IsRowBorder(point))
        {
            if (m_mouseMode != MouseOverRowDivide)
            {
                SetCursorShape(CursorSizeNS);
                m_mouseMode = MouseOverRowDivide;
            }
        }
        else if (m_mouseMode != MouseNothing)
        {
            SetCursorShape(CursorArrow);
            m_mouseMode = MouseNothing;
        }
        if (m_mouseMode == MouseNothing && TitleTips)
        {
            const CELLID cell = GetCellFromPt(point, true);
            RECT textRect, cellRect;
            // The order matters: the cell is checked before it is used, and both rectangles must
            // be filled before the tip is shown.
            if (IsValid(cell.row, cell.col) && GetTextRect(cell.row, cell.col, textRect) &&
                GetCellRect(cell.row, cell.col, cellRect))
                ShowTitleTip(textRect, Cell(cell.row, cell.col)->text, cellRect,
                             Cell(cell.row, cell.col)->font);
        }
        m_lastMousePoint = point;
        return;
    }
    switch (m_mouseMode)
    {
    case MouseSelectCol:
    case MouseSelectRow:
    case MouseSelectCells:
        if (HasMouseCapture())
        {
            const CELLID cell = GetCellFromPt(point, true);
            // Moves within the focused cell are ignored, so the selection is rebuilt only when the
            // pointer reaches another cell.
            if (IsValid(cell.row, cell.col) && !(cell == m_focus))
            {
                // The focus follows the pointer while m_anchor stays at the press, and that gives
                // the range its two ends.
                MoveFocusToClicked(cell);
                OnSelecting(cell);
            }
        }
        break;
    case MouseSizingRow:
    case MouseSizingCol:
    {
        const bool vertical = m_mouseMode == MouseSizingCol;
        // The line is drawn once more at its old position before the position changes, as the draw
        // at the new place is a separate call.
        DrawTrackLine(vertical, m_trackLinePos);
        m_trackLinePos = vertical ? point.x : point.y;
        // The cursor is held right of (below) the edge; the line follows it there.
        m_trackLinePos = std::max(m_trackLinePos, m_resizeEdge);
        DrawTrackLine(vertical, m_trackLinePos);
        break;
    }
    case MousePrepareEdit:
        // Leaving the pressed cell turns a pending edit into a drag, so the release will not open
        // the editor.
        if (DragAndDrop && !(GetCellFromPt(point, true) == m_leftClickDownCell))
        {
            m_mouseMode = MousePrepareDrag;
            const CELLRANGE range = GetSelectedCellRange();
            NotifyParent(GVN_BEGINDRAG, range.minRow, range.minCol);
        }
        break;
    case MousePrepareDrag:
    {
        const CELLRANGE range = GetSelectedCellRange();
        NotifyParent(GVN_BEGINDRAG, range.minRow, range.minCol);
        break;
    }
    default:
        break;
    }
    m_lastMousePoint = point;
}

// Runs while a selecting press is held. It sends arrow keys to HandleKeyDown to move the focus and
// scroll, then extends the selection to a cell at the edge of the view. As the mouse mode is set,
// the key handling leaves anchor and selection alone.
void CGridCore::HandleAutoScrollTimer()
{
    const POINT point = GetCursorClientPos();
    const SIZE client = GetClientSize();
    // The other axis is held inside the client, so the cell lookup hits the grid even if the
    // pointer is beyond a corner. The inner maximum keeps the upper bound of std::clamp from
    // falling below the lower for an empty client.
    const LONG x = std::clamp<LONG>(point.x, 0, std::max<LONG>(0, client.cx - 1));
    const LONG y = std::clamp<LONG>(point.y, 0, std::max<LONG>(0, client.cy - 1));
    const int fixedHeight = GetFixedRowHeight();
    const int fixedWidth = GetFixedColumnWidth();
    if (point.y >= client.cy)
    {
        HandleKeyDown(KeyDown, 0, false, false);
        OnSelecting(GetCellFromPt({x, client.cy - 1}, true));
    }
    else if (point.y < fixedHeight)
    {
        HandleKeyDown(KeyUp, 0, false, false);
        // One pixel past the fixed band lands in the first visible row, not in a header.
        OnSelecting(GetCellFromPt({x, fixedHeight + 1}, true));
    }
    // List mode selects whole rows, so moving sideways would add nothing.
    if (!ListMode)
    {
        if (point.x >= client.cx)
        {
            HandleKeyDown(KeyRight, 0, false, false);
            OnSelecting(GetCellFromPt({client.cx - 1, y}, true));
        }
        else if (point.x < fixedWidth)
        {
            HandleKeyDown(KeyLeft, 0, false, false);
            OnSelecting(GetCellFromPt({fixedWidth + 1, y}, true));
        }
    }
}

// The timer must stop when the capture is lost by other means than a release, or the grid would go
// on scrolling.
void CGridCore::HandleCaptureChanged()
{
    SetTimerRunning(false);
}

// True if either the row or the column is hidden. An index of -1 counts as not hidden, so a focus
// on a row alone passes.
bool CGridCore::IsZeroSize(CELLID cell) const
{
    return (cell.row >= 0 && cell.row < int(m_rows.size()) && m_rows[size_t(cell.row)].height == 0) ||
           (cell.col >= 0 && cell.col < GetColumnCount() && m_columns[size_t(cell.col)].width == 0);
}

// Works out where a key leads from the given cell, without moving the focus. Page keys and Ctrl
// with Home or End do scroll the view, however. A move that is blocked returns the cell unchanged,
// and HandleKeyDown uses that to end its search.
CGridCore::CELLID CGridCore::KeyTarget(UINT key, bool shift, bool ctrl, CELLID cell)
{
    const int lastRow = GetRowCount(true) - 1;
    const int lastCol = GetColumnCount() - 1;
    switch (key)
    {
    // Tab wraps between rows. With one fixed column and last column 4, Tab goes from (2, 4) to (3,
    // 1) and Shift+Tab goes back; at the last or first cell it stays.
    case KeyTab:
        if (!shift)
        {
            if (cell.col < 0)
                cell.col = m_fixedCols;
            else if (cell.col < lastCol)
                ++cell.col;
            else if (cell.row < lastRow)
            {
                ++cell.row;
                cell.col = m_fixedCols;
            }
        }
        else
        {
            if (cell.col < 0)
                cell.col = lastCol;
            else if (cell.col > m_fixedCols)
                --cell.col;
            else if (cell.row > m_fixedRows)
            {
                --cell.row;
                cell.col = lastCol;
            }
        }
        break;
    case KeyLineFeed:
        if (cell.row < lastRow)
        {
            ++cell.row;
            cell.col = m_fixedCols;
        }
        break;
    case KeyLeft:
        // With a row focused but no cell, Left enters at the last column and Right at the first
        // non-fixed one.
        if (cell.col < 0)
            cell.col = lastCol;
        else if (cell.col > m_fixedCols)
            --cell.col;
        break;
    case KeyRight:
        if (cell.col < 0)
            cell.col = m_fixedCols;
        else if (cell.col < lastCol)
            ++cell.col;
        break;
    case KeyUp:
        if (cell.row > m_fixedRows)
            --cell.row;
        break;
    case KeyDown:
        if (cell.row < lastRow)
            ++cell.row;
        break;
    case KeyPrior:
    {
        const int before = GetTopleftNonFixedCell().row;
        OnScroll(true, 2);
        // The cell moves by as many rows as the view did: if the top row goes from 20 to 8, row 25
        // becomes 13. If nothing scrolled, the view was at the start and the first non-fixed row
        // is taken.
        const int moved = before - GetTopleftNonFixedCell().row;
        cell.row = moved == 0 ? m_fixedRows : std::max(m_fixedRows, cell.row - moved);
        break;
    }
    case KeyNext:
    {
        const int before = GetTopleftNonFixedCell().row;
        OnScroll(true, 3);
        const int moved = GetTopleftNonFixedCell().row - before;
        // A page that could not scroll, or that would pass the end, goes to the last row.
        cell.row = (moved == 0 || cell.row + moved > lastRow) ? lastRow : cell.row + moved;
        break;
    }
    case KeyHome:
        if (ctrl)
        {
            OnScroll(true, 6);
            cell.row = m_fixedRows;
        }
        cell.col = m_fixedCols;
        break;
    case KeyEnd:
        if (ctrl)
        {
            OnScroll(true, 7);
            cell.row = lastRow;
            // Hidden rows at the end are skipped here, but never past the first non-fixed row.
            while (cell.row > m_fixedRows && m_rows[size_t(cell.row)].height == 0)
                --cell.row;
        }
        cell.col = lastCol;
        break;
    default:
        break;
    }
    return cell;
}

// Tells the parent first, then handles clipboard and edit keys, and last moves the focus.
// HandleAutoScrollTimer also calls it with made-up arrow keys, so it must work in the middle of a
// mouse gesture.
void CGridCore::HandleKeyDown(UINT key, UINT flags, bool shift, bool ctrl)
{
    m_shiftHeld = shift;
    m_ctrlHeld = ctrl;
    NOTIFY keyNotify;
    keyNotify.code = GVN_KEYDOWN;
    keyNotify.key = key;
    keyNotify.keyFlags = flags;
    intptr_t result = 0;
    if (HasWindow() && PreNotifyParent(keyNotify, result))
        DeliverNotify(keyNotify);
    // Keys need a focused cell; a focused row without a cell is enough only under single row
    // selection.
    if (m_focus.row < 0 || (m_focus.col < 0 && !SingleRowSelection))
        return;
    // Ctrl combinations not listed here go on, so that Ctrl+Home and Ctrl+End reach the
    // navigation.
    if (ctrl)
    {
        switch (key)
        {
        case KeyInsert:
        case 'C':
            DoEditCopy();
            return;
        case 'A':
            OnEditSelectAll();
            return;
        case 'V':
            DoEditPaste();
            return;
        case 'X':
            DoEditCut();
            return;
        case KeyAdd:
            AutoSizeColumns();
            InvalidateGrid();
            return;
        default:
            break;
        }
    }
    if (shift && key == KeyInsert)
    {
        DoEditPaste();
        return;
    }
    switch (key)
    {
    case KeyTab:
    case KeyLineFeed:
    case KeyLeft:
    case KeyRight:
    case KeyUp:
    case KeyDown:
    case KeyPrior:
    case KeyNext:
    case KeyHome:
    case KeyEnd:
        break;
    case KeyF2:
        // A row focused without a cell has nothing to edit.
        if (m_focus.col >= 0)
            OnEditCell(m_focus.row, m_focus.col, 32);
        return;
    default:
        return;
    }
    const CELLID start = m_focus;
    CELLID target = KeyTarget(key, shift, ctrl, start);
    // Hidden rows and columns are passed over by repeating the move.
    UINT again = key;
    if (key == KeyLineFeed || key == KeyHome)
        again = KeyLeft;
    else if (key == KeyEnd)
        again = KeyRight;
    else if (key == KeyPrior)
        again = KeyUp;
    else if (key == KeyNext)
        again = KeyDown;
    // If row 4 is hidden, Down from row 3 goes on to row 5. The loop ends when a repeated move
    // leads nowhere, for instance when the last row is hidden.
    while (IsZeroSize(target))
    {
        const CELLID next = KeyTarget(again, shift, false, target);
        if (next == target)
            break;
        target = next;
    }
    // No visible cell was found in that direction, so the focus stays where it began.
    if (IsZeroSize(target))
        target = start;
    if (!(target == start) && !(target == m_focus))
    {
        SetFocusCell(target.row, target.col);
        // True for a real key press but not for the timer during a drag, which selects by itself.
        if (m_mouseMode == MouseNothing)
        {
            m_keptCells.clear();
            m_keptRows.clear();
            // The mode is borrowed for this one call, because OnSelecting chooses by it, and is
            // put back right after.
            m_mouseMode = ListMode ? MouseSelectRow : MouseSelectCells;
            // Shift keeps the anchor and so extends the selection. Shift+Tab is plain backward
            // movement and takes the anchor along.
            if (!shift || key == KeyTab)
                m_anchor = target;
            OnSelecting(target);
            m_mouseMode = MouseNothing;
        }
        EnsureVisible(target.row, target.col);
    }
}

// Typing opens the editor with the typed character, but not during a mouse gesture. A Tab that
// serves for navigation is left to HandleKeyDown.
void CGridCore::HandleChar(UINT ch, bool ctrl)
{
    if (!ctrl && m_mouseMode == MouseNothing && EditOnTyping && !(ch == KeyTab && TabNavigation))
        OnEditCell(m_focus.row, m_focus.col, ch);
}

// Tab is claimed just when it moves between cells and Ctrl is up, so Ctrl+Tab remains with the
// dialog.
UINT CGridCore::GetDlgCode(bool ctrl) const
{
    constexpr UINT WantArrows = 0x0001, WantTab = 0x0002, WantChars = 0x0080;
    if (TabNavigation && !ctrl)
        return WantArrows | WantChars | WantTab;
    return WantArrows | WantChars;
}
