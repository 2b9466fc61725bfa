/*
 * Does the popup's geometry and counting without a window. Place must come first: it fixes one
 * corner of the popup at the anchor and lets the opposite one grow. Pointer moves and arrow keys
 * end in AdjustCounts, which updates chosen and shown counts and has ComputeBlock lay out the
 * chosen block again. The chosen block is measured with the chosen counts, while the window uses
 * the shown counts, which do not drop below the opening ones.
 */
#include "shared/controls/CellSizeCtlModel.h"

#include <algorithm>

namespace
{
// Windows virtual-key codes of the arrow keys, compared with the code that the popup's key handler
// passes on.
constexpr unsigned KeyLeft = 0x25;
constexpr unsigned KeyUp = 0x26;
constexpr unsigned KeyRight = 0x27;
constexpr unsigned KeyDown = 0x28;

// A corner number is 1 for a fixed right edge plus 2 for a fixed bottom edge, so 3 means that both
// are fixed and the popup grows up and left.
bool RightFixed(int corner)
{
    return corner == 1 || corner == 3;
}
bool BottomFixed(int corner)
{
    return corner == 2 || corner == 3;
}
} // namespace

CCellSizeCtlModel::CCellSizeCtlModel(int squareX, int squareY, int gapX, int gapY)
    : m_squareX(squareX), m_squareY(squareY), m_gapX(gapX), m_gapY(gapY)
{
}

int CCellSizeCtlModel::MaxCount(int screen, int frame, int gap, int square)
{
    // One gap is taken off first because n squares need n + 1 gaps: (100 - 4 - 1) / (1 + 30) gives
    // 3.
    const int n = (screen - frame - gap) / (gap + square);
    return n >= 2 ? n : 1;
}

SIZE CCellSizeCtlModel::BlockSize(int columns, int rows) const
{
    // Two columns of 30 with gaps of 1 cover 1 + 31 x 2 = 63 pixels.
    return SIZE{m_gapX + (m_gapX + m_squareX) * columns, m_gapY + (m_gapY + m_squareY) * rows};
}

void CCellSizeCtlModel::Place(POINT p, const RECT& work, SIZE frameAllowance)
{
    m_frame = frameAllowance;
    // The opening counts are kept for Escape and as the least that the window shows.
    m_initialCols = m_shownCols = m_nCols;
    m_initialRows = m_shownRows = m_nRows;
    const SIZE block = BlockSize(m_shownCols, m_shownRows);
    const LONG w = block.cx + m_frame.cx;
    const LONG h = block.cy + m_frame.cy;

    // A point in the right half fixes the right edge, so growth goes left towards the middle. For
    // x = 1500, a frame of 10 and a block of 63, w is 73 and the anchor 1567; ComputeBlock then
    // puts the block from 1500 to 1563, its free edge at the pointer.
    const bool right = p.x - work.left >= RectWidth(work) / 2;
    const bool bottom = p.y - work.top >= RectHeight(work) / 2;
    m_corner = (right ? 1 : 0) + (bottom ? 2 : 0);

    // The pointer starts on the last chosen square, at the free corner inside the frame.
    if (right)
        m_anchor.x = std::min<LONG>(p.x - m_frame.cx / 2 - 1 + w, work.right - 1);
    else
        m_anchor.x = std::max<LONG>(p.x + m_frame.cx / 2 - w, work.left);
    // The limits keep the fixed edge inside the work area. When one applies, the block no longer
    // meets the pointer, which is why FollowPointer waits before shrinking.
    if (bottom)
        m_anchor.y = std::min<LONG>(p.y - m_frame.cy / 2 - 1 + h, work.bottom - 1);
    else
        m_anchor.y = std::max<LONG>(p.y + m_frame.cy / 2 - h, work.top);

    // Uses the corner, frame and anchor, so it comes after all of them.
    ComputeBlock();
    m_reachedCol = m_reachedRow = false;
    // A move reported at the opening point itself then changes nothing.
    m_lastPointer = p;
    m_closingArmed = false;
}

bool CCellSizeCtlModel::SetFrameAllowance(SIZE frameAllowance)
{
    if (frameAllowance == m_frame)
        return false;
    m_frame = frameAllowance;
    // The anchor stays where it is; just the block shifts inside the new frame.
    ComputeBlock();
    return true;
}

void CCellSizeCtlModel::ComputeBlock()
{
    const SIZE size = BlockSize(m_nCols, m_nRows);
    if (RightFixed(m_corner))
    {
        // The anchor is the last pixel inside the window, while a RECT's right edge lies one past
        // the end, hence the + 1. Half the frame allowance lies on each side.
        m_block.right = m_anchor.x - m_frame.cx / 2 + 1;
        m_block.left = m_block.right - size.cx;
    }
    else
    {
        m_block.left = m_anchor.x + m_frame.cx / 2;
        m_block.right = m_block.left + size.cx;
    }
    if (BottomFixed(m_corner))
    {
        m_block.bottom = m_anchor.y - m_frame.cy / 2 + 1;
        m_block.top = m_block.bottom - size.cy;
    }
    else
    {
        m_block.top = m_anchor.y + m_frame.cy / 2;
        m_block.bottom = m_block.top + size.cy;
    }
}

RECT CCellSizeCtlModel::WindowRect() const
{
    const SIZE block = BlockSize(m_shownCols, m_shownRows);
    const LONG w = block.cx + m_frame.cx;
    const LONG h = block.cy + m_frame.cy;
    // With the anchor at 1567 and w = 73 the window runs from 1495 to 1568, so the anchor is its
    // last column of pixels.
    const LONG left = RightFixed(m_corner) ? m_anchor.x - w + 1 : m_anchor.x;
    const LONG top = BottomFixed(m_corner) ? m_anchor.y - h + 1 : m_anchor.y;
    return RECT{left, top, left + w, top + h};
}

bool CCellSizeCtlModel::AdjustCounts(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return false;
    // With a minimum of 1, going from 3 columns by -5 gives 1. If the popup opened with 3, it
    // still shows 3 columns.
    m_nCols = std::max(m_nCols + dx, m_nMinCols);
    m_nRows = std::max(m_nRows + dy, m_nMinRows);
    m_shownCols = std::max(m_nCols, m_initialCols);
    m_shownRows = std::max(m_nRows, m_initialRows);
    ComputeBlock();
    m_closingArmed = true;
    return true;
}

void CCellSizeCtlModel::RestoreInitialCounts()
{
    // The shown counts and the block are left alone, as the popup closes straight afterwards.
    m_nCols = m_initialCols;
    m_nRows = m_initialRows;
}

bool CCellSizeCtlModel::FollowPointer(POINT pt)
{
    if (pt == m_lastPointer)
        return false;
    m_lastPointer = pt;
    const int sx = m_gapX + m_squareX;
    const int sy = m_gapY + m_squareY;
    int dx = 0;
    int dy = 0;
    if (!RightFixed(m_corner))
    {
        const LONG r = m_block.right;
        // Any step past the edge adds a whole column. With a pitch of 31 and the edge at 500, x =
        // 501 adds 1 and x = 532 adds 2.
        if (pt.x > r)
            dx = (pt.x - r) / sx + 1;
        else if (m_reachedCol && pt.x < r)
            dx = -((r - pt.x) / sx);
        // Until the pointer has come to the last column, a block opened away from it would
        // collapse on the first move.
        if (pt.x > r - sx)
            m_reachedCol = true;
    }
    else
    {
        const LONG l = m_block.left;
        // The same steps mirrored: the block grows when the pointer passes its left edge.
        if (pt.x < l)
            dx = (l - pt.x) / sx + 1;
        else if (m_reachedCol && pt.x > l)
            dx = -((pt.x - l) / sx);
        if (pt.x < l + sx)
            m_reachedCol = true;
    }
    if (!BottomFixed(m_corner))
    {
        const LONG b = m_block.bottom;
        if (pt.y > b)
            dy = (pt.y - b) / sy + 1;
        else if (m_reachedRow && pt.y < b)
            dy = -((b - pt.y) / sy);
        if (pt.y > b - sy)
            m_reachedRow = true;
    }
    else
    {
        const LONG t = m_block.top;
        if (pt.y < t)
            dy = (t - pt.y) / sy + 1;
        else if (m_reachedRow && pt.y > t)
            dy = -((pt.y - t) / sy);
        if (pt.y < t + sy)
            m_reachedRow = true;
    }
    return AdjustCounts(dx, dy);
}

SIZE CCellSizeCtlModel::ArrowKeyDelta(unsigned vk) const
{
    // An arrow pointing away from the fixed corner adds. With the right edge fixed h is -1, so
    // Left gives +1 column and Right gives -1.
    const int h = RightFixed(m_corner) ? -1 : 1;
    const int v = BottomFixed(m_corner) ? -1 : 1;
    switch (vk)
    {
    case KeyLeft:
        return SIZE{-h, 0};
    case KeyRight:
        return SIZE{h, 0};
    case KeyUp:
        return SIZE{0, -v};
    case KeyDown:
        return SIZE{0, v};
    default:
        return SIZE{0, 0};
    }
}

RECT CCellSizeCtlModel::SquareRect(int column, int row) const
{
    // Columns count from the left whichever corner is fixed; with gaps of 1 and squares of 30 they
    // start at 1, 32, 63.
    const LONG left = m_gapX + column * (m_gapX + m_squareX);
    const LONG top = m_gapY + row * (m_gapY + m_squareY);
    return RECT{left, top, left + m_squareX, top + m_squareY};
}

bool CCellSizeCtlModel::IsChosen(int column, int row) const
{
    // The chosen block lies against the fixed edge: with 2 of 3 columns chosen that is columns 1
    // and 2 when the right edge is fixed, else 0 and 1.
    const bool inColumns = RightFixed(m_corner) ? column >= m_shownCols - m_nCols : column < m_nCols;
    const bool inRows = BottomFixed(m_corner) ? row >= m_shownRows - m_nRows : row < m_nRows;
    return inColumns && inRows;
}
