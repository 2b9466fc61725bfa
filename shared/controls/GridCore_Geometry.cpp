// The grid's geometry and scrolling: cell origins and rectangles in client pixels, hit testing,
// the visible range, scroll ranges and positions, the scroll steps and the wheel.
#include "shared/controls/GridCore.h"

#include <algorithm>

using namespace grid;

// Scroll positions are pixel offsets, but cells are laid out from a whole row and column, and this
// method converts the one into the other. Origins, hit testing, the visible range and the scroll
// steps start from the cell it returns, and the rectangles build on the origins. OnScroll moves a
// position within the limit from GetLastScrollPosition, which in turn depends on the ranges that
// ResetScrollBars computes from content and client size. EnsureVisible drives OnScroll step by
// step with drawing switched off and refreshes the bars at the end.
CGridCore::CELLID CGridCore::GetTopleftNonFixedCell() const
{
    CELLID cell{m_fixedRows, m_fixedCols};
    const int cols = GetColumnCount();
    int x = 0;
    // A position inside a column counts as past it: with widths 50 and 60 and position 60, x runs
    // to 50 and then 110, so the third column comes first. The limit keeps the result from running
    // past the last column.
    while (x < m_hScrollPos && cell.col < cols - 1)
        x += m_columns[size_t(cell.col++)].width;
    // Hidden columns of width 0 are stepped over, so the top-left cell has a visible width unless
    // only the last column is left.
    while (cell.col < cols - 1 && m_columns[size_t(cell.col)].width == 0)
        ++cell.col;
    const int rows = int(m_rows.size());
    int y = 0;
    while (y < m_vScrollPos && cell.row < rows - 1)
        y += m_rows[size_t(cell.row++)].height;
    while (cell.row < rows - 1 && m_rows[size_t(cell.row)].height == 0)
        ++cell.row;
    return cell;
}

bool CGridCore::GetCellOrigin(int row, int col, POINT& origin) const
{
    if (!IsValid(row, col))
        return false;
    const CELLID topLeft = GetTopleftNonFixedCell();
    // Cells scrolled out before the top-left cell have no origin. Cells beyond the right or bottom
    // edge do get one, so success does not mean the cell is on screen.
    if ((col >= m_fixedCols && col < topLeft.col) || (row >= m_fixedRows && row < topLeft.row))
        return false;
    int x = 0;
    if (col < m_fixedCols)
        for (int c = 0; c < col; ++c)
            x += m_columns[size_t(c)].width;
    else
    {
        // Non-fixed cells are placed after the fixed columns, counted from the top-left cell;
        // fixed cells are summed from 0 and ignore scrolling.
        x = GetFixedColumnWidth();
        for (int c = topLeft.col; c < col; ++c)
            x += m_columns[size_t(c)].width;
    }
    int y = 0;
    if (row < m_fixedRows)
        for (int r = 0; r < row; ++r)
            y += m_rows[size_t(r)].height;
    else
    {
        y = GetFixedRowHeight();
        for (int r = topLeft.row; r < row; ++r)
            y += m_rows[size_t(r)].height;
    }
    origin = {x, y};
    return true;
}

bool CGridCore::GetCellRect(int row, int col, RECT& rect) const
{
    POINT origin;
    if (!GetCellOrigin(row, col, origin))
        return false;
    // Right and bottom are the cell's last pixels: x 100 and width 80 give right 179.
    rect = {origin.x, origin.y, origin.x + GetColumnWidth(col) - 1, origin.y + GetRowHeight(row) - 1};
    return true;
}

// Here right and bottom lie one past the last pixel, unlike in GetCellRect. Both corners need an
// origin, so a range that begins in a scrolled-out row or column fails as a whole.
bool CGridCore::GetCellRangeRect(const CELLRANGE& range, RECT& rect) const
{
    POINT topLeft, bottomRight;
    if (!GetCellOrigin(range.minRow, range.minCol, topLeft) ||
        !GetCellOrigin(range.maxRow, range.maxCol, bottomRight))
        return false;
    rect = {topLeft.x, topLeft.y, bottomRight.x + GetColumnWidth(range.maxCol),
            bottomRight.y + GetRowHeight(range.maxRow)};
    return true;
}

bool CGridCore::GetTextRect(int row, int col, RECT& rect) const
{
    if (!GetCellRect(row, col, rect))
        return false;
    if (const int image = CellImageWidth(row, col); image > 0)
        rect.left += image + GetMargin();
    return true;
}

// Finds column and row independently, so one part can be set while the other keeps the value a new
// CELLID starts with. That happens past the last column or row, and over the fixed area when
// allowFixed is false. Negative coordinates give -1.
CGridCore::CELLID CGridCore::GetCellFromPt(POINT point, bool allowFixed) const
{
    const CELLID topLeft = GetTopleftNonFixedCell();
    CELLID cell;
    // Column from x.
    const int fixedWidth = GetFixedColumnWidth();
    if (point.x < 0)
        cell.col = -1;
    else if (point.x < fixedWidth)
    {
        if (allowFixed)
        {
            int x = 0;
            for (int col = 0; col < m_fixedCols; ++col)
            {
                x += m_columns[size_t(col)].width;
                // The comparison is strict, so a shared edge belongs to the next column: with
                // widths of 50, x 49 hits column 0 and x 50 hits column 1.
                if (x > point.x)
                {
                    cell.col = col;
                    break;
                }
            }
        }
    }
    else
    {
        int x = fixedWidth;
        for (int col = topLeft.col; col < GetColumnCount(); ++col)
        {
            const int width = m_columns[size_t(col)].width;
            // A hidden column has no pixels of its own, so it claims the first ResizeMargin pixels
            // after its edge ahead of its right neighbour. Of several hidden columns in a row, the
            // first one is hit.
            if (width == 0 && point.x >= x && point.x - x <= ResizeMargin)
            {
                cell.col = col;
                break;
            }
            x += width;
            if (x > point.x)
            {
                cell.col = col;
                break;
            }
        }
    }
    // Row from y, the placeholder row included.
    const int fixedHeight = GetFixedRowHeight();
    if (point.y < 0)
        cell.row = -1;
    else if (point.y < fixedHeight)
    {
        if (allowFixed)
        {
            int y = 0;
            for (int row = 0; row < m_fixedRows; ++row)
            {
                y += m_rows[size_t(row)].height;
                if (y > point.y)
                {
                    cell.row = row;
                    break;
                }
            }
        }
    }
    else
    {
        int y = fixedHeight;
        for (int row = topLeft.row; row < int(m_rows.size()); ++row)
        {
            const int height = m_rows[size_t(row)].height;
            if (height == 0 && point.y >= y && point.y - y <= ResizeMargin)
            {
                cell.row = row;
                break;
            }
            y += height;
            if (y > point.y)
            {
                cell.row = row;
                break;
            }
        }
    }
    return cell;
}

// The range includes a last row or column that is cut by the client edge. With height 100, fixed
// rows of 20 and rows of 30, the bottom runs 50, 80, 110, so three rows count although the third
// is cut.
CGridCore::CELLRANGE CGridCore::GetVisibleNonFixedCellRange(RECT* rect) const
{
    const SIZE client = GetClientSize();
    const CELLID topLeft = GetTopleftNonFixedCell();
    int bottom = GetFixedRowHeight();
    int maxRow = topLeft.row;
    for (int row = topLeft.row; row < int(m_rows.size()); ++row)
    {
        if (bottom >= client.cy)
            break;
        bottom += m_rows[size_t(row)].height;
        maxRow = row;
    }
    int right = GetFixedColumnWidth();
    int maxCol = topLeft.col;
    for (int col = topLeft.col; col < GetColumnCount(); ++col)
    {
        if (right >= client.cx)
            break;
        right += m_columns[size_t(col)].width;
        maxCol = col;
    }
    // When there are no non-fixed rows this puts maxRow below minRow, so a loop over the range
    // does nothing.
    maxRow = std::min(maxRow, int(m_rows.size()) - 1);
    maxCol = std::min(maxCol, GetColumnCount() - 1);
    if (rect)
        *rect = {0, 0, std::min<LONG>(right, client.cx), std::min<LONG>(bottom, client.cy)};
    return {topLeft.row, topLeft.col, maxRow, maxCol};
}

bool CGridCore::IsCellVisible(int row, int col) const
{
    if (!HasWindow() || !IsValid(row, col))
        return false;
    const CELLID topLeft = GetTopleftNonFixedCell();
    if ((row >= m_fixedRows && row < topLeft.row) || (col >= m_fixedCols && col < topLeft.col))
        return false;
    POINT origin;
    if (!GetCellOrigin(row, col, origin))
        return false;
    const SIZE client = GetClientSize();
    if (origin.x >= client.cx)
        return false;
    // A row may hang over the bottom edge by a fifth of the default height: with 20, an overhang
    // of 4 pixels still passes and 5 does not. Sideways it is enough that the left edge is inside
    // the client.
    const int slack = m_defaultRowHeight > 0 ? m_defaultRowHeight / 5 : 2;
    return origin.y + GetRowHeight(row) - client.cy <= slack;
}

void CGridCore::EnsureVisible(int row, int col)
{
    if (!IsValid(row, col))
        return;
    const bool redraw = m_redraw;
    // With redraw off, ResetScrollBars returns at once, so the ranges stay fixed during the steps
    // and are renewed once at the end.
    m_redraw = false;
    for (int guard = 0; guard < 100000 && !IsCellVisible(row, col); ++guard)
    {
        const CELLRANGE before = GetVisibleNonFixedCellRange();
        const int hBefore = m_hScrollPos, vBefore = m_vScrollPos;
        if (col >= m_fixedCols && col > before.maxCol)
            OnScroll(false, 1);
        else if (col >= m_fixedCols && col < before.minCol)
            OnScroll(false, 0);
        if (row >= m_fixedRows && row > before.maxRow)
            OnScroll(true, 1);
        else if (row >= m_fixedRows && row < before.minRow)
            OnScroll(true, 0);
        // A position inside a row moves the range only on the next step: stop only when
        // nothing moved at all.
        if (GetVisibleNonFixedCellRange() == before && hBefore == m_hScrollPos && vBefore == m_vScrollPos)
            break;
    }
    RECT rect;
    const SIZE client = GetClientSize();
    // The visible range counts a cut row or column as shown, so the loop can stop with the cell
    // only partly in view. One more step per axis then brings in more of it.
    if (GetCellRect(row, col, rect))
    {
        if (col >= m_fixedCols && rect.right >= client.cx)
            OnScroll(false, 1);
        if (row >= m_fixedRows && rect.bottom >= client.cy)
            OnScroll(true, 1);
    }
    // The flag must be restored before ResetScrollBars runs, or that call would do nothing.
    m_redraw = redraw;
    if (redraw)
    {
        InvalidateGrid();
        ResetScrollBars();
    }
}

void CGridCore::ResetScrollBars()
{
    if (!m_redraw || !HasWindow())
        return;
    const SIZE client = GetClientSize();
    const int fixedHeight = GetFixedRowHeight();
    const int fixedWidth = GetFixedColumnWidth();
    // When the fixed cells fill the client there is no room to scroll, and the old ranges and
    // positions are kept.
    if (fixedHeight >= client.cy || fixedWidth >= client.cx)
        return;
    const int contentHeight = GetVirtualHeight() - fixedHeight;
    const int contentWidth = GetVirtualWidth() - fixedWidth;
    // A range is the index of the last content pixel, and 0 means that everything fits. Both
    // ranges are set before the clamps below, because GetLastScrollPosition reads them.
    m_vScrollRange = contentHeight > client.cy - fixedHeight ? contentHeight - 1 : 0;
    m_hScrollRange = contentWidth > client.cx - fixedWidth ? contentWidth - 1 : 0;
    // The position stays where the scroll bar keeps its thumb.
    m_vScrollPos = std::clamp(m_vScrollPos, 0, GetLastScrollPosition(true));
    m_hScrollPos = std::clamp(m_hScrollPos, 0, GetLastScrollPosition(false));
    ApplyScrollBars(m_hScrollRange, m_vScrollRange, client.cx - fixedWidth, client.cy - fixedHeight);
}

int CGridCore::GetLastScrollPosition(bool vertical) const
{
    const int range = vertical ? m_vScrollRange : m_hScrollRange;
    if (range <= 0)
        return 0;
    const SIZE client = GetClientSize();
    const int page = vertical ? client.cy - GetFixedRowHeight() : client.cx - GetFixedColumnWidth();
    // For a content of 1000 and a page of 300 the range is 999 and the result 999 - 299 = 700,
    // where the last page ends exactly with the content.
    return std::max(0, range - std::max(page - 1, 0));
}

void CGridCore::OnScroll(bool vertical, int code, int trackPos)
{
    // Editing ends before the position is read, so anything that storing the edit changes is
    // already in place when the step is computed.
    if (HasEditorFocus())
        EndEditing();
    HideTitleTip();
    // A reference to the member: assignments to pos below take effect in the grid at once.
    int& pos = vertical ? m_vScrollPos : m_hScrollPos;
    struct Report
    {
        CGridCore* grid;
        bool vertical;
        int& pos;
        int before;
        // The destructor runs on the early returns too, so a changed position is reported once
        // whichever way the method is left, and an unchanged one not at all.
        ~Report()
        {
            if (pos != before)
                grid->OnScrollPositionChanged(vertical, pos);
        }
    } report{this, vertical, pos, pos};
    // The scroll bar stops its thumb one page before the end of its range; the grid's
    // position stops there too.
    const int range = GetLastScrollPosition(vertical);
    const SIZE client = GetClientSize();
    const int fixedHeight = GetFixedRowHeight();
    const int fixedWidth = GetFixedColumnWidth();
    const CELLID topLeft = GetTopleftNonFixedCell();
    RECT below{0, fixedHeight, client.cx, client.cy};
    RECT right{fixedWidth, 0, client.cx, client.cy};
    switch (code)
    {
    case 0: // line up / left
        if (vertical)
        {
            if (pos <= 0 || topLeft.row <= m_fixedRows)
                return;
            int row = topLeft.row - 1;
            // Hidden rows are passed over, since a step by height 0 would leave the position where
            // it was.
            while (row > m_fixedRows && m_rows[size_t(row)].height == 0)
                --row;
            const int height = m_rows[size_t(row)].height;
            pos = std::max(0, pos - height);
            ScrollContent(0, height);
            // The content moved down by the row's height, so only the uncovered strip under the
            // fixed rows needs painting.
            InvalidateArea({0, fixedHeight, client.cx, fixedHeight + height});
        }
        else
        {
            if (pos <= 0 || topLeft.col <= m_fixedCols)
                return;
            const int width = m_columns[size_t(topLeft.col - 1)].width;
            pos = std::max(0, pos - width);
            ScrollContent(width, 0);
            InvalidateArea({fixedWidth, 0, fixedWidth + width, client.cy});
        }
        break;
    case 1: // line down / right
    {
        if (pos >= range)
            return;
        // The step is the size of the first visible row or column, so the one after it normally
        // becomes the first.
        const int step = vertical
                             ? (topLeft.row < int(m_rows.size()) ? m_rows[size_t(topLeft.row)].height : 0)
                             : (topLeft.col < GetColumnCount() ? m_columns[size_t(topLeft.col)].width : 0);
        const int old = pos;
        pos = std::min(range, pos + step);
        // Near the end the position moves by less than the row: the content moves as far.
        const int moved = pos - old;
        if (moved != 0)
        {
            if (vertical)
            {
                ScrollContent(0, -moved);
                InvalidateArea({0, client.cy - moved, client.cx, client.cy});
            }
            else
            {
                ScrollContent(-moved, 0);
                InvalidateArea({client.cx - moved, 0, client.cx, client.cy});
            }
        }
        break;
    }
    case 2: // page up / left
    case 3: // page down / right
    {
        const int page = vertical ? client.cy - fixedHeight : client.cx - fixedWidth;
        // A page is the client size without the fixed cells, and the clamp shortens the last jump
        // at either end.
        pos = std::clamp(code == 2 ? pos - page : pos + page, 0, std::max(0, range));
        InvalidateArea(vertical ? below : right);
        break;
    }
    case 4: // thumb position
    case 5: // thumb track
        pos = std::clamp(trackPos, 0, std::max(0, range));
        // Positions within the same row show the same picture: with rows of 20, 41 to 60 all put
        // the fourth non-fixed row on top. A repaint is needed only when the top-left cell
        // changes.
        if (!(GetTopleftNonFixedCell() == topLeft))
            InvalidateArea(vertical ? below : right);
        break;
    case 6: // top
        pos = 0;
        InvalidateGrid();
        break;
    case 7: // bottom
        pos = range;
        InvalidateGrid();
        break;
    default:
        break;
    }
}

void CGridCore::OnWheel(int delta)
{
    // The setting -1 means whole pages per notch of 120. A delta of 240 pages up twice, and one
    // smaller than a notch does nothing.
    if (m_wheelLines == -1)
    {
        const int pages = delta / 120;
        if (pages != 0)
            WheelScroll(true, pages > 0 ? 2 : 3, std::abs(pages));
        return;
    }
    // Dividing by -120 turns the sign, as a positive delta scrolls up: 3 lines and delta 120 give
    // -3, three steps of code 0. Multiplying first lets part of a notch count, so delta 40 still
    // moves one line.
    const int lines = m_wheelLines * delta / -120;
    if (lines != 0)
        WheelScroll(true, lines < 0 ? 0 : 1, std::abs(lines));
}

void CGridCore::OnGridSize()
{
    // The flag stops re-entry: a size event raised by the calls below returns here instead of
    // starting the sequence again.
    if (m_inSize || !HasWindow())
        return;
    m_inSize = true;
    EndEditing();
    ResetScrollBars();
    ApplyAutoSize();
    m_inSize = false;
}
