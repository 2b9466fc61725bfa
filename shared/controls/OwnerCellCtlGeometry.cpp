/*
 * Turns a page grid, a top index and a client rectangle into cell rectangles, hit results and
 * scroll-bar numbers, without keeping any state. Columns and rows must be at least 1, since they
 * are divisors.
 */
#include "shared/controls/OwnerCellCtlGeometry.h"

RECT PagePositionRect(const RECT& client, int columns, int rows, int p)
{
    const LONG w = RectWidth(client);
    const LONG h = RectHeight(client);
    const int column = p % columns;
    const int row = p / columns;
    // Multiplying before dividing spreads leftover pixels: a width of 100 in 3 columns has its
    // edges at 0, 33, 66 and 100.
    return RECT{client.left + column * w / columns, client.top + row * h / rows,
                client.left + (column + 1) * w / columns, client.top + (row + 1) * h / rows};
}

CellHit HitTestCells(const RECT& client, int columns, int rows, int topIndex, int cellCount, POINT pt)
{
    int p = 0;
    bool found = false;
    for (; topIndex + p < cellCount; ++p)
    {
        RECT r = PagePositionRect(client, columns, rows, p);
        if (PtInRect(&r, pt))
        {
            found = true;
            break;
        }
    }
    if (!found)
        p = topIndex < cellCount ? cellCount - topIndex : 0;
    CellHit hit;
    hit.index = topIndex + p < cellCount ? topIndex + p : -1;
    hit.rect = PagePositionRect(client, columns, rows, p);
    return hit;
}

CellScrollInfo CellScrollBarInfo(CellScrollMode mode, int cellCount, int columns, int rows, int topIndex)
{
    CellScrollInfo info;
    const bool single = columns * rows == 1;
    if (mode == CellScrollMode::CellWise)
    {
        info.maximum = cellCount == 0 ? -1 : (single ? cellCount - 1 : cellCount);
        info.page = columns;
        info.position = topIndex;
    }
    else
    {
        // For 10 cells in 3 columns and 2 rows, the maximum is 3, the zero-based number of the
        // last row; on a one-cell page it is 9.
        info.maximum = cellCount == 0 ? -1 : (single ? cellCount / columns - 1 : cellCount / columns);
        info.page = rows;
        info.position = topIndex / columns;
    }
    return info;
}
