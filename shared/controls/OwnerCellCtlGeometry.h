// The page arithmetic of the owner-drawn cell control: page positions, hit testing, the scroll
// modes and the scroll-bar numbers.
#pragma once

#include "platform/win/Geometry.h"

/// How the control scrolls, from the style of its window.
enum class CellScrollMode
{
    None,     // neither scroll style: line scrolling does nothing
    CellWise, // WS_HSCROLL: the top index can be any cell
    RowWise,  // WS_VSCROLL alone: the top index stays at the start of a row
};

/// The rectangle of page position `p` on a page of `columns` x `rows` laid over `client`.
/// Neighbouring positions share edges and the page fills the client area exactly.
RECT PagePositionRect(const RECT& client, int columns, int rows, int p);

/// The cell under a point: its index (-1 off the cells) and the rectangle of its page position.
struct CellHit
{
    int index = -1;
    RECT rect;
};
/// Runs over the positions that show cells; a point over none of them reports -1 with the
/// rectangle of the first position after the shown cells.
CellHit HitTestCells(const RECT& client, int columns, int rows, int topIndex, int cellCount, POINT pt);

/// What the control's scroll bar shows.
struct CellScrollInfo
{
    int minimum = 0;
    int maximum = -1;
    int page = 0;
    int position = 0;
};
/// The scroll-bar numbers for a mode other than None (row-wise numbers for None).
CellScrollInfo CellScrollBarInfo(CellScrollMode mode, int cellCount, int columns, int rows, int topIndex);
