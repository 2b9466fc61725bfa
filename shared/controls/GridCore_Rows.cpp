// The grid's rows and columns: counts, the new-row placeholder, insertion, deletion and swaps
// with the selection renumbered, sizes and automatic fitting.
#include "shared/controls/GridCore.h"

#include <algorithm>

using namespace grid;

// With the placeholder on, the last stored row is the blank new row and is left out unless asked
// for. The rows > 0 test keeps the count from reaching -1 once DeleteAllItems has emptied m_rows
// with the flag still on.
int CGridCore::GetRowCount(bool includePlaceholder) const
{
    const int rows = int(m_rows.size());
    return (m_placeholder && !includePlaceholder && rows > 0) ? rows - 1 : rows;
}

// release() empties the slot without deleting, because disposal of the cell is DestroyCell's
// business. The slot itself stays in the row, so the caller must still shrink or erase the vector.
void CGridCore::DestroyCellAt(int row, int col)
{
    // The cell stays reachable while its notification runs.
    auto& slot = m_cells[size_t(row)][size_t(col)];
    DestroyCell(slot.get(), row, col);
    (void)slot.release();
}

// Needs an entry for the row in m_cells already. Slots are null between the resize and the
// CreateCell calls that fill them.
void CGridCore::AddRowCells(int row)
{
    auto& cells = m_cells[size_t(row)];
    cells.resize(m_columns.size());
    for (int col = 0; col < GetColumnCount(); ++col)
        cells[size_t(col)].reset(CreateCell(row, col));
}

// Takes the number of real rows, without the placeholder. Shrinking removes rows from the end;
// growing appends rows of default height.
bool CGridCore::SetRowCount(int rows)
{
    if (rows < 0)
        return false;
    // With the placeholder on, a request for 5 rows stores 6, and a request for 0 keeps the one
    // blank row.
    const int target = rows + (m_placeholder ? 1 : 0);
    const int current = int(m_rows.size());
    if (target == current)
        return true;
    if (target < m_fixedRows)
        m_fixedRows = target;
    if (m_focus.row >= target)
        m_focus = {};
    if (target < current)
    {
        // Both vectors keep their full length until the loop ends, so a handler of the
        // notification can still address the row being removed.
        for (int row = target; row < current; ++row)
        {
            NotifyParent(GVN_DELETINGROW, row, -1);
            OnDeleteRow(row);
            for (int col = 0; col < GetColumnCount(); ++col)
                DestroyCellAt(row, col);
        }
        m_cells.resize(size_t(target));
        m_rows.resize(size_t(target));
    }
    else
    {
        // Both vectors must grow before the loop, since AddRowCells indexes m_cells and m_rows has
        // to stay parallel to it.
        m_cells.resize(size_t(target));
        m_rows.resize(size_t(target));
        for (int row = current; row < target; ++row)
        {
            m_rows[size_t(row)].height = m_defaultRowHeight;
            AddRowCells(row);
        }
    }
    if (HasWindow() && m_redraw)
    {
        ResetScrollBars();
        InvalidateGrid();
    }
    return true;
}

// Existing rows gain or lose cells at their right end, so that the width of m_cells matches
// m_columns. What refers to a removed column is dropped before any cell goes.
bool CGridCore::SetColumnCount(int cols)
{
    if (cols < 0)
        return false;
    const int current = GetColumnCount();
    if (cols == current)
        return true;
    if (cols < m_fixedCols)
        m_fixedCols = cols;
    if (m_focus.col >= cols)
        m_focus = {};
    std::erase_if(m_sortKeys, [cols](const SORTKEY& key) { return key.column >= cols; });
    // The column chosen to fill the client is gone, so fitting is switched off rather than moved
    // to another column.
    if (AutoSizeMode == 1 && AutoSizeFillColumn >= cols)
        AutoSizeMode = 0;
    if (cols < current)
    {
        for (int row = 0; row < int(m_cells.size()); ++row)
        {
            for (int col = cols; col < current; ++col)
                DestroyCellAt(row, col);
            // The slots cut off here are already null after DestroyCellAt, so the resize deletes
            // no cell.
            m_cells[size_t(row)].resize(size_t(cols));
        }
        m_columns.resize(size_t(cols));
        std::erase_if(m_selectedCells, [cols](const CELLID& c) { return c.col >= cols; });
        std::erase_if(m_keptCells, [cols](const CELLID& c) { return c.col >= cols; });
    }
    else
    {
        m_columns.resize(size_t(cols));
        for (int col = current; col < cols; ++col)
            m_columns[size_t(col)] = COLUMN{m_defaultColumnWidth, 0, {}, {}, {}, 0};
        // m_columns was extended first, so CreateCell runs when the new column already exists.
        for (int row = 0; row < int(m_cells.size()); ++row)
        {
            m_cells[size_t(row)].resize(size_t(cols));
            for (int col = current; col < cols; ++col)
                m_cells[size_t(row)][size_t(col)].reset(CreateCell(row, col));
        }
    }
    // The space to share depends on which columns exist, so the fit is worked out again after
    // either branch.
    ApplyAutoSize();
    if (HasWindow() && m_redraw)
    {
        ResetScrollBars();
        InvalidateGrid();
    }
    return true;
}

// Grows the grid when more fixed rows are asked for than it stores. With the placeholder on and 3
// stored rows, asking for 5 calls SetRowCount(4), which stores 5.
bool CGridCore::SetFixedRowCount(int rows)
{
    if (rows < 0)
        return false;
    if (rows > GetRowCount(true) && !SetRowCount(rows - (m_placeholder ? 1 : 0)))
        return false;
    // The focus may not rest in a fixed row, so it is cleared if the enlarged band would cover it.
    if (m_focus.row >= 0 && m_focus.row < rows)
        m_focus = {};
    m_fixedRows = rows;
    if (HasWindow() && m_redraw)
    {
        ResetScrollBars();
        InvalidateGrid();
    }
    return true;
}

// The column counterpart of SetFixedRowCount; no placeholder correction is needed because it is a
// row.
bool CGridCore::SetFixedColumnCount(int cols)
{
    if (cols < 0)
        return false;
    if (cols > GetColumnCount() && !SetColumnCount(cols))
        return false;
    if (m_focus.col >= 0 && m_focus.col < cols)
        m_focus = {};
    m_fixedCols = cols;
    if (HasWindow() && m_redraw)
    {
        ResetScrollBars();
        InvalidateGrid();
    }
    return true;
}

// The flag must be off during SetRowCount in both directions, or that method would add one more
// row. Going on, 4 stored rows become 5, of which GetRowCount(false) reports 4; going off, 5
// become 4 again.
bool CGridCore::SetNewRowPlaceholder(bool on)
{
    if (on == m_placeholder)
        return true;
    if (on)
    {
        // Still off, so the count below is of all rows: one blank row is appended.
        const bool ok = SetRowCount(int(m_rows.size()) + 1);
        m_placeholder = true;
        return ok;
    }
    m_placeholder = false;
    return SetRowCount(std::max(0, int(m_rows.size()) - 1));
}

// Moves entries at or after the inserted row down by one: for row 2, {1, 2, 5} becomes {1, 3, 6}.
// Set keys cannot be changed in place, so a second set is built and swapped in.
void CGridCore::RenumberSetsAfterInsert(int row)
{
    auto shiftCells = [row](std::set<CELLID>& cells)
    {
        std::set<CELLID> moved;
        for (const CELLID& c : cells)
            moved.insert(c.row >= row ? CELLID{c.row + 1, c.col} : c);
        cells.swap(moved);
    };
    auto shiftRows = [row](std::set<int>& rows)
    {
        std::set<int> moved;
        for (int r : rows)
            moved.insert(r >= row ? r + 1 : r);
        rows.swap(moved);
    };
    shiftCells(m_selectedCells);
    shiftCells(m_keptCells);
    shiftRows(m_selectedRows);
    shiftRows(m_keptRows);
}

// Drops entries of the deleted row and moves later ones up by one: for row 2, {1, 2, 5} becomes
// {1, 4}. It must be called once per deleted row, with the index the row had.
void CGridCore::RenumberSetsAfterDelete(int row)
{
    auto shiftCells = [row](std::set<CELLID>& cells)
    {
        std::set<CELLID> moved;
        for (const CELLID& c : cells)
            if (c.row != row)
                moved.insert(c.row > row ? CELLID{c.row - 1, c.col} : c);
        cells.swap(moved);
    };
    auto shiftRows = [row](std::set<int>& rows)
    {
        std::set<int> moved;
        for (int r : rows)
            if (r != row)
                moved.insert(r > row ? r - 1 : r);
        rows.swap(moved);
    };
    shiftCells(m_selectedCells);
    shiftCells(m_keptCells);
    shiftRows(m_selectedRows);
    shiftRows(m_keptRows);
}

// Returns the index of the new row, or -1 if the position lies past the end of the real rows. A
// negative position appends after the last real row, which is still ahead of the placeholder.
int CGridCore::InsertRow(const QString& heading, int before)
{
    const int realRows = GetRowCount(false);
    if (before >= 0 && before > realRows)
        return -1;
    // The heading is stored in column 0, so a grid without columns gets one first. Doing this
    // before the insertion lets AddRowCells see the final column count.
    if (GetColumnCount() == 0)
        SetColumnCount(1);
    if (before < 0)
        before = realRows;
    m_rows.insert(m_rows.begin() + before, ROW{m_defaultRowHeight, {}});
    // The row goes in empty at the same index as in m_rows, and AddRowCells then gives it one cell
    // per column.
    m_cells.insert(m_cells.begin() + before, std::vector<std::unique_ptr<CGridCell>>());
    AddRowCells(before);
    if (m_focus.row > before)
        ++m_focus.row;
    RenumberSetsAfterInsert(before);
    SetItemText(before, 0, heading);
    if (HasWindow() && m_redraw)
    {
        ResetScrollBars();
        InvalidateGrid();
    }
    return before;
}

// The placeholder cannot be deleted here; SetNewRowPlaceholder removes it.
bool CGridCore::DeleteRow(int row)
{
    if (row < 0 || row >= int(m_rows.size()) || IsPlaceholderRow(row))
        return false;
    // An open editor must be closed while the cells and their indexes are still the old ones.
    EndEditing();
    NotifyParent(GVN_DELETINGROW, row, -1);
    OnDeleteRow(row);
    for (int col = 0; col < GetColumnCount(); ++col)
        DestroyCellAt(row, col);
    m_cells.erase(m_cells.begin() + row);
    m_rows.erase(m_rows.begin() + row);
    // Deleting a fixed row shrinks the fixed band; otherwise the next row would slide into it.
    if (row < m_fixedRows)
        --m_fixedRows;
    if (m_focus.row == row)
        m_focus = {};
    else if (m_focus.row > row)
        --m_focus.row;
    RenumberSetsAfterDelete(row);
    if (HasWindow() && m_redraw)
    {
        ResetScrollBars();
        InvalidateGrid();
    }
    return true;
}

// Leaves the fixed rows and the placeholder in place.
void CGridCore::DeleteNonFixedRows()
{
    // The kept sets go first, because SetSelectedRange and SetSelectedRows may merge them back
    // into the selection they are asked to clear.
    m_keptCells.clear();
    m_keptRows.clear();
    EndEditing();
    SetSelectedRange(-1, -1, -1, -1);
    SetSelectedRows(-1, -1);
    SetFocusCell(-1, -1);
    // With redraw off, DeleteRow skips its scroll bar reset and repaint for the rows removed
    // below.
    const bool redraw = SetRedraw(false);
    // Running from the end keeps the indexes still to be visited unchanged by the erasures.
    for (int row = GetRowCount(false) - 1; row >= m_fixedRows; --row)
        DeleteRow(row);
    m_vScrollPos = 0;
    m_focus = {};
    SetRedraw(redraw, true);
}

// Removes rows and columns, the fixed ones and a placeholder row included.
void CGridCore::DeleteAllItems()
{
    AutoSizeMode = 0;
    EndEditing();
    m_selectedCells.clear();
    m_keptCells.clear();
    m_selectedRows.clear();
    m_keptRows.clear();
    m_focus = {};
    // The cells are moved aside and the grid emptied before any notification, so handlers see a
    // grid with no rows, unlike in SetRowCount and DeleteRow. The row and column passed on are the
    // former positions.
    auto cells = std::move(m_cells);
    m_cells.clear();
    m_rows.clear();
    m_columns.clear();
    for (int row = 0; row < int(cells.size()); ++row)
    {
        NotifyParent(GVN_DELETINGROW, row, -1);
        OnDeleteRow(row);
        for (int col = 0; col < int(cells[size_t(row)].size()); ++col)
            DestroyCell(cells[size_t(row)][size_t(col)].release(), row, col);
    }
    m_vScrollPos = 0;
    m_fixedRows = 0;
    m_fixedCols = 0;
    m_sortKeys.clear();
    if (HasWindow() && m_redraw)
    {
        ResetScrollBars();
        InvalidateGrid();
    }
}

// Exchanges two rows with their heights, focus and selection. Out-of-range or equal indexes are
// ignored.
void CGridCore::SwapRows(int a, int b)
{
    if (a == b || a < 0 || b < 0 || a >= int(m_rows.size()) || b >= int(m_rows.size()))
        return;
    // Swapping the row vectors moves pointers, so no cell is created or destroyed.
    std::swap(m_cells[size_t(a)], m_cells[size_t(b)]);
    std::swap(m_rows[size_t(a)], m_rows[size_t(b)]);
    if (m_focus.row == a)
        m_focus.row = b;
    else if (m_focus.row == b)
        m_focus.row = a;
    auto swapCells = [a, b](std::set<CELLID>& cells)
    {
        if (cells.empty())
            return;
        // Both rows are collected before anything is erased or inserted, so moved entries cannot
        // be taken for the other row's own. With a = 2 and b = 5, {2,1} and {5,3} become {5,1} and
        // {2,3}.
        std::vector<CELLID> ofA, ofB;
        for (auto it = cells.lower_bound({a, INT32_MIN}); it != cells.end() && it->row == a; ++it)
            ofA.push_back(*it);
        for (auto it = cells.lower_bound({b, INT32_MIN}); it != cells.end() && it->row == b; ++it)
            ofB.push_back(*it);
        for (const CELLID& c : ofA)
            cells.erase(c);
        for (const CELLID& c : ofB)
            cells.erase(c);
        for (const CELLID& c : ofA)
            cells.insert({b, c.col});
        for (const CELLID& c : ofB)
            cells.insert({a, c.col});
    };
    auto swapRows = [a, b](std::set<int>& rows)
    {
        // Both entries are erased before either is put back, so two selected rows stay selected
        // and a single one changes sides.
        const bool hasA = rows.erase(a) != 0;
        const bool hasB = rows.erase(b) != 0;
        if (hasA)
            rows.insert(b);
        if (hasB)
            rows.insert(a);
    };
    swapCells(m_selectedCells);
    swapCells(m_keptCells);
    swapRows(m_selectedRows);
    swapRows(m_keptRows);
    if (m_redraw)
        InvalidateGrid();
}

// The placeholder row keeps its cells where they are, and for that reason swapCells below leaves
// its selection entries alone too.
void CGridCore::SwapColumns(int a, int b)
{
    if (a == b || a < 0 || b < 0 || a >= GetColumnCount() || b >= GetColumnCount())
        return;
    for (int row = 0; row < GetRowCount(false); ++row)
        std::swap(m_cells[size_t(row)][size_t(a)], m_cells[size_t(row)][size_t(b)]);
    if (m_focus.col == a)
        m_focus.col = b;
    else if (m_focus.col == b)
        m_focus.col = a;
    const int realRows = GetRowCount(false);
    auto swapCells = [a, b, realRows](std::set<CELLID>& cells)
    {
        std::set<CELLID> moved;
        for (const CELLID& c : cells)
        {
            if (c.row < realRows && c.col == a)
                moved.insert({c.row, b});
            else if (c.row < realRows && c.col == b)
                moved.insert({c.row, a});
            else
                moved.insert(c);
        }
        cells.swap(moved);
    };
    swapCells(m_selectedCells);
    swapCells(m_keptCells);
    std::swap(m_columns[size_t(a)], m_columns[size_t(b)]);
    if (m_redraw)
        InvalidateGrid();
}

int CGridCore::GetRowHeight(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].height : -1;
}

int CGridCore::GetColumnWidth(int col) const
{
    return col >= 0 && col < GetColumnCount() ? m_columns[size_t(col)].width : -1;
}

// Only stores the height; the caller resets scroll bars and repaints. Height 0 is allowed and
// hides the row.
bool CGridCore::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= int(m_rows.size()) || height < 0)
        return false;
    m_rows[size_t(row)].height = height;
    return true;
}

bool CGridCore::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= GetColumnCount() || width < 0)
        return false;
    m_columns[size_t(col)].width = width;
    return true;
}

// Measures fixed and placeholder rows as well. With extents 40 and 55 the width becomes 57; a
// minimum of 60 makes it 62, since the 2 extra pixels come on top of either. The caller does the
// repainting.
bool CGridCore::AutoSizeColumn(int col, int minimum)
{
    if (col < 0 || col >= GetColumnCount())
        return false;
    int width = minimum;
    for (int row = 0; row < int(m_rows.size()); ++row)
        width = std::max<int>(width, GetCellExtent(row, col).cx);
    m_columns[size_t(col)].width = width + 2;
    ResetScrollBars();
    return true;
}

bool CGridCore::AutoSizeRow(int row, int minimum)
{
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    int height = minimum;
    for (int col = 0; col < GetColumnCount(); ++col)
        height = std::max<int>(height, GetCellExtent(row, col).cy);
    m_rows[size_t(row)].height = height + 2;
    ResetScrollBars();
    return true;
}

void CGridCore::AutoSizeColumns()
{
    for (int col = 0; col < GetColumnCount(); ++col)
        AutoSizeColumn(col, 0);
}

// Column -1 stands for the last one; in a grid without columns it stays -1 and fails. The choice
// is remembered, so later calls of ApplyAutoSize repeat the fit.
bool CGridCore::ExpandColumnToFit(int col)
{
    if (col == -1)
        col = GetColumnCount() - 1;
    if (col < 0 || col >= GetColumnCount())
        return false;
    AutoSizeMode = 1;
    AutoSizeFillColumn = col;
    ApplyAutoSize();
    return true;
}

// The current widths are saved as proportions, so later fits scale from them and not from widths
// already rounded by an earlier fit.
void CGridCore::ExpandColumnsToFit()
{
    for (int col = m_fixedCols; col < GetColumnCount(); ++col)
        m_columns[size_t(col)].referenceWidth = m_columns[size_t(col)].width;
    AutoSizeMode = 2;
    ApplyAutoSize();
}

void CGridCore::ApplyAutoSize()
{
    if (AutoSizeMode == 0)
        return;
    // A client narrower than the fixed columns leaves nothing to share out: widths stay >= 0.
    int available = std::max(0, int(GetClientSize().cx) - GetFixedColumnWidth());
    if (AutoSizeMode == 1)
    {
        if (AutoSizeFillColumn >= m_fixedCols && AutoSizeFillColumn < GetColumnCount())
        {
            for (int col = m_fixedCols; col < GetColumnCount(); ++col)
                if (col != AutoSizeFillColumn)
                    available -= m_columns[size_t(col)].width;
            // If the other columns use up the space, the fill column keeps its old width instead
            // of going to 0 or below.
            if (available > 0)
                m_columns[size_t(AutoSizeFillColumn)].width = available;
        }
    }
    else if (AutoSizeMode == 2)
    {
        long long total = 0;
        for (int col = m_fixedCols; col < GetColumnCount(); ++col)
            total += m_columns[size_t(col)].referenceWidth;
        for (int col = m_fixedCols; col < GetColumnCount(); ++col)
        {
            COLUMN& column = m_columns[size_t(col)];
            if (total != 0)
            {
                // Each share is taken from what is left, so rounding losses pass to later columns
                // and the sum is exact: 100 over references 1, 1, 1 gives 33, 33, 34. The product
                // is 64-bit to avoid overflow.
                const int width = int(available * (long long)column.referenceWidth / total);
                column.width = width;
                total -= column.referenceWidth;
                available -= width;
            }
            else
            {
                // With no reference width left, the first column reached takes the remaining space
                // and later ones get 0.
                column.width = available;
                available = 0;
            }
        }
    }
    ResetScrollBars();
}

// The second bound guards against a fixed count larger than the rows stored, as while
// DeleteAllItems sends its notifications.
int CGridCore::GetFixedRowHeight() const
{
    int height = 0;
    for (int row = 0; row < m_fixedRows && row < int(m_rows.size()); ++row)
        height += m_rows[size_t(row)].height;
    return height;
}

int CGridCore::GetFixedColumnWidth() const
{
    int width = 0;
    for (int col = 0; col < m_fixedCols && col < GetColumnCount(); ++col)
        width += m_columns[size_t(col)].width;
    return width;
}

// Sums every stored row, fixed ones and the placeholder included.
int CGridCore::GetVirtualHeight() const
{
    int height = 0;
    for (const ROW& row : m_rows)
        height += row.height;
    return height;
}

int CGridCore::GetVirtualWidth() const
{
    int width = 0;
    for (const COLUMN& column : m_columns)
        width += column.width;
    return width;
}
