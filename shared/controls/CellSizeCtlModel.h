// The arithmetic of the cell-size popup: the growth corner chosen from the opening point, the
// fixed corner (anchor) and the window and block rectangles, the counts that follow the pointer
// and the arrow keys, and which squares are drawn as chosen. The popup window derives from it.
#pragma once

#include "platform/win/Geometry.h"

class CCellSizeCtlModel
{
public:
    /// `squareX`... in pixels (450 and 16 twips at the display's resolution for the popup).
    CCellSizeCtlModel(int squareX, int squareY, int gapX, int gapY);

    /// The most squares of `square` pixels with `gap` pixels between them that fit in `screen`
    /// pixels beside a frame of `frame` pixels; at least 1 (and 1 when fewer than 2 fit).
    static int MaxCount(int screen, int frame, int gap, int square);

    // The counts the caller sets before and reads after the popup.
    int m_nCols = 2;
    int m_nRows = 2;
    int m_nMinCols = 1;
    int m_nMinRows = 1;
    int m_nMaxCols = 1;
    int m_nMaxRows = 1;

    /// Starts the popup at screen point `p`: the frame allowance of the window, the initial and
    /// shown counts, the growth corner from the work area, the anchor and the block.
    void Place(POINT p, const RECT& workArea, SIZE frameAllowance);
    /// A new frame allowance (the window's size minus its client size); true when it changed.
    bool SetFrameAllowance(SIZE frameAllowance);
    /// The counts change by (dx, dy), never below the minimums, and the popup shows at least the
    /// initial counts; arms closing. False (nothing changed) when both are 0.
    bool AdjustCounts(int dx, int dy);
    /// The pointer moved to `screen`: the counts follow (false when nothing changed). The block
    /// only shrinks once the pointer has been over its last column (or row).
    bool FollowPointer(POINT screen);
    /// The (dx, dy) of an arrow key for the growth corner; (0, 0) for other keys.
    SIZE ArrowKeyDelta(unsigned vk) const;
    /// Escape: the counts the popup was opened with.
    void RestoreInitialCounts();

    /// The window rectangle (screen) for the shown counts, its fixed corner at the anchor.
    RECT WindowRect() const;
    /// The screen rectangle of the chosen block.
    RECT BlockRect() const { return m_block; }
    /// The client rectangle of square (column, row) of the shown grid.
    RECT SquareRect(int column, int row) const;
    /// Whether the shown square (column, row) lies in the chosen block.
    bool IsChosen(int column, int row) const;

    int Corner() const { return m_corner; }
    POINT Anchor() const { return m_anchor; }
    int ShownCols() const { return m_shownCols; }
    int ShownRows() const { return m_shownRows; }
    int InitialCols() const { return m_initialCols; }
    int InitialRows() const { return m_initialRows; }
    bool ClosingArmed() const { return m_closingArmed; }
    void ArmClosing() { m_closingArmed = true; }
    void SetLastPointer(POINT p) { m_lastPointer = p; }
    SIZE SquareSize() const { return SIZE{m_squareX, m_squareY}; }
    SIZE GapSize() const { return SIZE{m_gapX, m_gapY}; }
    /// The pixels a block of `columns` x `rows` covers.
    SIZE BlockSize(int columns, int rows) const;

private:
    void ComputeBlock();

    int m_squareX, m_squareY, m_gapX, m_gapY;
    SIZE m_frame;
    int m_initialCols = 2, m_initialRows = 2;
    int m_shownCols = 2, m_shownRows = 2;
    int m_corner = 0;
    POINT m_anchor;
    RECT m_block;
    POINT m_lastPointer;
    bool m_reachedCol = false;
    bool m_reachedRow = false;
    bool m_closingArmed = false;
};
