// Drawing the grid: the background bands, fixed cells with their edges and sort markers, each
// cell type, focus and highlight, grid lines, single-cell redraws and cell extents.
#include "shared/controls/GridCellValues.h"
#include "shared/controls/GridCtrl.h"
#include "shared/controls/GridFonts.h"
#include "shared/window/SystemInfo.h"

namespace
{

// A font of the drawing layer made from a cell's font, selected for the life of the object.
class SelectedFont
{
public:
    // A weight of 0 keeps the font's own weight; GetCellExtent passes FW_SEMIBOLD for fixed cells.
    SelectedFont(CDC* dc, const QFont& font, int weight = 0) : m_dc(dc)
    {
        LOGFONT logFont = LogFontOf(font);
        if (weight)
            logFont.lfWeight = weight;
        m_font.CreateFontIndirect(&logFont);
        m_previous = dc->SelectObject(&m_font);
    }
    // The old font goes back before m_font is destroyed, because the destructor body runs ahead of
    // the members' destructors and a font must not be deleted while it is selected.
    ~SelectedFont() { m_dc->SelectObject(m_previous); }

private:
    CDC* m_dc;
    CFont m_font;
    CFont* m_previous = nullptr;
};

// The end point follows LineTo, which leaves out the last pixel. Callers that need that pixel pass
// one past it, as DrawGridLinesOfCell does with rect.right + 1.
void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

} // namespace

// Paints back to front: colour bands, dark edges, fixed cells, ordinary cells, then grid lines.
// Outside the corner, the cell loops start at the fixed edge, add up heights and widths, and test
// each cell against the clip box, so a small clip box costs few cell draws.
void CGridCtrl::OnDraw(CDC* dc)
{
    RECT clip;
    if (dc->GetClipBox(&clip) == ERROR)
        return;
    RECT client;
    GetClientRect(&client);
    const int fixedWidth = GetFixedColumnWidth();
    const int fixedHeight = GetFixedRowHeight();
    RECT visibleRect;
    const CELLRANGE visible = GetVisibleNonFixedCellRange(&visibleRect);
    const bool enabled = IsWindowEnabled();

    // Background.
    RECT used = client;
    // Without FullBackground the bands end at the last visible row. With a client height of 300
    // and visible cells down to 180, the grid colours stop at 180 and m_emptyColour fills 180 to
    // 300.
    if (!FullBackground)
        used.bottom = std::min<LONG>(client.bottom, visibleRect.bottom);
    RECT band{0, clip.top, fixedWidth, used.bottom};
    dc->FillSolidRect(&band, m_fixedBkColour);
    band = {fixedWidth - 1, 0, used.right, fixedHeight};
    dc->FillSolidRect(&band, m_fixedBkColour);
    // This is the part of the cell area that lies inside the clip box. If the clip box covers
    // fixed columns alone, say 0 to 40 with fixedWidth 50, left is 50 and right is 40, and the
    // test below skips the fill.
    RECT cells{std::max<LONG>(clip.left, fixedWidth), std::max<LONG>(clip.top, fixedHeight),
               std::min(clip.right, used.right), std::min(clip.bottom, used.bottom)};
    if (cells.right > cells.left && cells.bottom > cells.top)
        dc->FillSolidRect(&cells, enabled ? m_bkColour : m_disabledBkColour);
    if (used.bottom < client.bottom)
    {
        RECT empty{clip.left, used.bottom, used.right, client.bottom};
        dc->FillSolidRect(&empty, m_emptyColour);
    }

    // Dark lines under the fixed rows and right of the fixed columns.
    {
        CPen dark(PS_SOLID, 0, GetSysColor(COLOR_3DDKSHADOW));
        CPen* old = dc->SelectObject(&dark);
        int y = 0;
        // Each line lies on the last pixel of its row: heights of 20 and 18 give y 19 and 37. It
        // runs to the client edge, so it also shows to the right of the last column, where no
        // fixed cell is drawn.
        for (int row = 0; row < m_fixedRows; ++row)
        {
            y += GetRowHeight(row);
            Line(dc, 0, y - 1, client.right, y - 1);
        }
        int x = 0;
        for (int col = 0; col < m_fixedCols; ++col)
        {
            x += GetColumnWidth(col);
            Line(dc, x - 1, 0, x - 1, client.bottom);
        }
        // The old pen must be back before the block ends, because the dark pen is destroyed there.
        dc->SelectObject(old);
    }

    // The corner.
    int top = 0;
    for (int row = 0; row < m_fixedRows; ++row)
    {
        const int height = GetRowHeight(row);
        int left = 0;
        for (int col = 0; col < m_fixedCols; ++col)
        {
            const int width = GetColumnWidth(col);
            // The rectangle names the last pixels inside the cell, as DrawFixedCell expects, hence
            // the - 1 on both far edges. The corner does not scroll, so it is drawn from row and
            // column 0 and not from the visible range.
            DrawFixedCell(dc, row, col, {left, top, left + width - 1, top + height - 1}, FALSE);
            left += width;
        }
        top += height;
    }
    // The fixed columns of the visible rows.
    top = fixedHeight;
    for (int row = visible.minRow; row <= visible.maxRow && row < GetRowCount(true); ++row)
    {
        const int height = GetRowHeight(row);
        const int bottom = top + height - 1;
        // Rows run downwards, so the first one below the clip box ends the loop. Rows above it are
        // not drawn, but their height must still be added or the later rows would move up.
        if (top > clip.bottom)
            break;
        if (bottom >= clip.top)
        {
            int left = 0;
            for (int col = 0; col < m_fixedCols; ++col)
            {
                const int width = GetColumnWidth(col);
                const int right = left + width - 1;
                if (left > clip.right)
                    break;
                if (right >= clip.left)
                    DrawFixedCell(dc, row, col, {left, top, right, bottom}, FALSE);
                left += width;
            }
        }
        top += height;
    }
    // The fixed rows of the visible columns.
    top = 0;
    for (int row = 0; row < m_fixedRows; ++row)
    {
        const int height = GetRowHeight(row);
        const int bottom = top + height - 1;
        if (top > clip.bottom)
            break;
        if (bottom >= clip.top)
        {
            int left = fixedWidth;
            for (int col = visible.minCol; col <= visible.maxCol && col < GetColumnCount(); ++col)
            {
                const int width = GetColumnWidth(col);
                if (width == 0)
                    continue;
                const int right = left + width - 1;
                if (left > clip.right)
                    break;
                if (right >= clip.left)
                    DrawFixedCell(dc, row, col, {left, top, right, bottom}, FALSE);
                left += width;
            }
        }
        top += height;
    }
    // The cells.
    const bool vLines = GridLines == 2 || GridLines == 3;
    const bool hLines = GridLines == 1 || GridLines == 3;
    top = fixedHeight;
    // These starting values stand for an empty range, and they make the grid lines below come out
    // with no length when there are no visible rows or columns.
    int lastBottom = fixedHeight - 1;
    int lastRight = fixedWidth - 1;
    for (int row = visible.minRow; row <= visible.maxRow && row < GetRowCount(true); ++row)
    {
        const int height = GetRowHeight(row);
        const int bottom = top + height - 1;
        if (top > clip.bottom)
            break;
        if (bottom >= clip.top && height > 0)
        {
            int left = fixedWidth;
            for (int col = visible.minCol; col <= visible.maxCol && col < GetColumnCount(); ++col)
            {
                const int width = GetColumnWidth(col);
                const int right = left + width - 1;
                if (left > clip.right)
                    break;
                if (right >= clip.left && width > 0)
                {
                    // DrawCell takes exclusive far edges, unlike DrawFixedCell. A column at 50
                    // with width 20 has its last pixel at 69. With vertical lines the rectangle
                    // ends at 69, so pixel 69 is left for the line; without them it ends at 70 and
                    // the cell fills that pixel too.
                    RECT rect{left, top, vLines ? right : right + 1, hLines ? bottom : bottom + 1};
                    // A column one pixel wide has room for its grid line alone, which leaves an
                    // empty rectangle here.
                    if (rect.right > rect.left && rect.bottom > rect.top)
                        DrawCell(dc, row, col, rect, FALSE);
                }
                left += width;
            }
        }
        top += height;
    }
    // Grid lines.
    {
        // The sums are taken again over the whole visible range, because the cell loops above stop
        // at the clip box and the lines need the true end of the cells.
        int y = fixedHeight;
        for (int row = visible.minRow; row <= visible.maxRow && row < GetRowCount(true); ++row)
            y += GetRowHeight(row), lastBottom = y - 1;
        int x = fixedWidth;
        for (int col = visible.minCol; col <= visible.maxCol && col < GetColumnCount(); ++col)
            x += GetColumnWidth(col), lastRight = x - 1;
        lastBottom = std::min<LONG>(lastBottom, client.bottom);
        lastRight = std::min<LONG>(lastRight, client.right);
        CPen pen;
        if (pen.CreatePen(PS_SOLID, 0, m_gridColour))
        {
            CPen* old = dc->SelectObject(&pen);
            if (vLines)
            {
                int xx = fixedWidth;
                for (int col = visible.minCol; col <= visible.maxCol && col < GetColumnCount(); ++col)
                {
                    const int width = GetColumnWidth(col);
                    // A hidden column has no pixel of its own; a line for it would fall on the one
                    // before it.
                    if (width == 0)
                        continue;
                    xx += width;
                    // This is the pixel that the cell rectangles above left free at the right edge
                    // of the column.
                    Line(dc, xx - 1, fixedHeight, xx - 1, lastBottom + 1);
                }
            }
            if (hLines)
            {
                int yy = fixedHeight;
                for (int row = visible.minRow; row <= visible.maxRow && row < GetRowCount(true); ++row)
                {
                    const int height = GetRowHeight(row);
                    if (height == 0)
                        continue;
                    yy += height;
                    // The line starts on the last pixel of the fixed columns, so it joins their
                    // dark edge without a gap.
                    Line(dc, fixedWidth - 1, yy - 1, lastRight + 1, yy - 1);
                }
            }
            dc->SelectObject(old);
        }
    }
    dc->SelectStockObject(NULL_PEN);
}

// Expects the last pixels of the cell in rect, not exclusive edges. Returns FALSE when redrawing
// is off or there is no cell, and TRUE for an empty rectangle, which needs no drawing. While
// printing, the background is left out but the edges, image and text are still drawn.
BOOL CGridCtrl::DrawFixedCell(CDC* dc, int row, int col, RECT rect, BOOL)
{
    if (!m_redraw)
        return FALSE;
    if (rect.right < rect.left || rect.bottom < rect.top)
        return TRUE;
    const CGridCell* cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    const bool printing = m_printing;
    const bool enabled = IsWindowEnabled();
    if (!printing)
    {
        // FillSolidRect takes exclusive edges, so one is added to reach the last pixels.
        RECT fill{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
        dc->FillSolidRect(&fill, cell->bkColour != grid::DefaultColour ? cell->bkColour : m_fixedBkColour);
    }
    // A colour set on the cell wins even when the grid is disabled; the disabled colour applies
    // just to cells that use the default.
    dc->SetTextColor(cell->fgColour != grid::DefaultColour ? cell->fgColour
                     : enabled                             ? m_fixedTextColour
                                                           : m_disabledTextColour);
    const int saved = dc->SaveDC();
    {
        // The inner block makes the font and pens go out of scope before RestoreDC runs.
        SelectedFont font(dc, cell->font);
        CPen light(PS_SOLID, 0, GetSysColor(COLOR_BTNHIGHLIGHT));
        CPen dark(PS_SOLID, 0, GetSysColor(COLOR_3DDKSHADOW));
        CPen* old = dc->SelectObject(&light);
        // Light runs along the top and left, then dark along the right and bottom, which gives a
        // raised look. Dark is drawn second and so takes the top right pixel, where both paths
        // start.
        dc->MoveTo(rect.right, rect.top);
        dc->LineTo(rect.left, rect.top);
        dc->LineTo(rect.left, rect.bottom);
        dc->SelectObject(&dark);
        dc->MoveTo(rect.right, rect.top);
        dc->LineTo(rect.right, rect.bottom);
        dc->LineTo(rect.left, rect.bottom);
        dc->SelectObject(old);
        RECT text{rect.left + 1, rect.top + 1, rect.right, rect.bottom};
        if (const CImageList* images = CellImages(*cell))
        {
            const int width = images->GetImageSize().cx;
            // An image without text is centred: in a text area from 1 to 61, an image 16 wide
            // starts at 1 + (60 - 16) / 2 = 23. With text it sits half a margin from the left, and
            // the text starts after it.
            const int x = cell->text.isEmpty() ? text.left + (text.right - text.left - width) / 2
                                               : text.left + GetMargin() / 2;
            DrawCellImage(dc, *cell, text, x);
            text.left += width + GetMargin();
        }
        dc->SetBkMode(TRANSPARENT);
        text.left += GetMargin();
        text.right -= GetMargin();
        QString label = cell->text;
        // The marker shows the direction and the place of the column among the sort keys, counted
        // from 1. A descending second key turns "Name" into "Name <2". The marker goes into a
        // copy, so the cell's text stays as it was.
        if (HeaderSort && !m_sortKeys.empty())
            for (size_t i = 0; i < m_sortKeys.size(); ++i)
                if (m_sortKeys[i].column == col)
                {
                    label += QStringLiteral(" %1%2")
                                 .arg(m_sortKeys[i].ascending ? QLatin1Char('>') : QLatin1Char('<'))
                                 .arg(i + 1);
                    break;
                }
        // DT_NOPREFIX keeps an ampersand in the label as a plain character instead of an underline
        // mark.
        dc->DrawText(label, &text,
                     cell->format | cell->EllipsisFlag() | ::DT_NOPREFIX | ::DT_NOCLIP | ::DT_SINGLELINE);
    }
    dc->RestoreDC(saved);
    return TRUE;
}

// Expects exclusive far edges, already shortened for grid lines by the caller. It fills the
// background and sets the text colour by state, then draws the content by cell type. Pens,
// brushes, colours and font changed on the way are undone by RestoreDC on both ways out.
BOOL CGridCtrl::DrawCell(CDC* dc, int row, int col, RECT rect, BOOL)
{
    if (!m_redraw)
        return FALSE;
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return TRUE;
    const CGridCell* cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    const bool printing = m_printing;
    const COLORREF background = cell->bkColour != grid::DefaultColour ? cell->bkColour : m_bkColour;
    const COLORREF foreground = cell->fgColour != grid::DefaultColour ? cell->fgColour : m_textColour;
    // An open cell editor counts as focus in the grid, so the focus frame does not vanish when
    // editing starts.
    const bool gridHasFocus = HasKeyboardFocus() || HasEditorFocus();
    const bool enabled = IsWindowEnabled();
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    if (enabled)
    {
        // The order of these tests matters. A cell that is both focused and selected gets the
        // black frame on its own background while the grid has focus; once focus moves away, the
        // same cell falls through to the highlight. Buttons are not highlighted, and printing uses
        // neither look.
        if (gridHasFocus && !HideFocusRect && (cell->state & grid::StateFocused) &&
            !(cell->state & grid::StateNoFocusRect) && !printing)
        {
            dc->FillSolidRect(&rect, background);
            dc->SelectStockObject(BLACK_PEN);
            // The hollow brush keeps Rectangle from painting over the fill just made.
            dc->SelectStockObject(HOLLOW_BRUSH);
            dc->Rectangle(&rect);
            dc->SetTextColor(foreground);
        }
        else if (!HideSelection && (IsRowSelected(row) || (cell->state & grid::StateSelected)) &&
                 cell->type != grid::TypeButton && !(cell->state & grid::StateNoHighlight) && !printing)
        {
            dc->FillSolidRect(&rect, GetSysColor(COLOR_HIGHLIGHT));
            dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        else
        {
            if (!printing)
                dc->FillSolidRect(&rect, background);
            dc->SetTextColor(foreground);
        }
    }
    else
    {
        // A disabled grid ignores the cell's own colours. When printing, no fill is made, so the
        // paper shows through.
        if (!printing)
            dc->FillSolidRect(&rect, m_disabledBkColour);
        dc->SetTextColor(m_disabledTextColour);
    }
    // The drop frame is added after the fill, which would otherwise cover it, and it appears in a
    // disabled grid too.
    if ((cell->state & grid::StateDropHighlighted) && !printing)
    {
        dc->SelectStockObject(BLACK_PEN);
        dc->SelectStockObject(HOLLOW_BRUSH);
        dc->Rectangle(&rect);
    }
    {
        SelectedFont font(dc, cell->font);
        const UINT format = cell->format | cell->EllipsisFlag();
        RECT text = rect;
        const int margin = GetMargin();
        if (cell->type == grid::TypeCustom)
        {
            text.left += margin;
            text.right -= margin;
            dc->DrawText(cell->text, &text, format | ::DT_EDITCONTROL | ::DT_NOPREFIX);
            // The cell's text is already drawn at this point, so whatever the receiver paints
            // lands on top of it. The structure lives on the stack, and the receiver must not keep
            // a pointer to it after the call.
            DRAWNOTIFY notify;
            notify.hdr.code = UINT(grid::GVN_CUSTOMDRAW);
            notify.row = row;
            notify.col = col;
            notify.dc = dc;
            notify.rect = text;
            if (IsWindow())
                SendNotify(&notify.hdr);
            dc->RestoreDC(saved);
            return TRUE;
        }
        if (cell->type == grid::TypeCheck || cell->type == grid::TypeExpander)
        {
            const SIZE box = CheckBoxSize();
            // An empty value draws no box, yet the text below is still moved past the box's place,
            // so the texts in a column stay in line.
            if (!cell->value.IsEmpty())
            {
                const int width = rect.right - rect.left;
                const int height = rect.bottom - rect.top;
                // With noText the box is centred, less one pixel. For a cell at 100 with width 40
                // and a box 13 wide, x is 100 + 27 / 2 - 1 = 112.
                const int x = cell->noText ? rect.left + (width - box.cx) / 2 - 1 : rect.left + margin;
                const int y = rect.top + (height - box.cy) / 2;
                RECT area{x, y, x + box.cx + 1, y + box.cy + 1};
                dc->FillSolidRect(&area, enabled ? RGB(255, 255, 255) : m_disabledBkColour);
                CPen outline(PS_SOLID, 0, enabled ? RGB(0, 0, 0) : m_disabledTextColour);
                CPen* old = dc->SelectObject(&outline);
                dc->SelectStockObject(HOLLOW_BRUSH);
                dc->Rectangle(&area);
                Variant truth;
                // The conversion writes to truth and leaves the cell's value alone. A value that
                // cannot be read as a boolean counts as off.
                const bool on = VariantChangeType(&truth, &cell->value, 0, VT_BOOL) >= 0 &&
                                truth.boolVal != VARIANT_FALSE;
                if (cell->type == grid::TypeCheck && on)
                {
                    const int t = box.cy / 3;
                    const int left = x + 1, bottom = y + box.cy;
                    // Three strokes, each one pixel higher, make a thick tick. For a 13 by 13 box
                    // at 0,0, t is 4 and the first stroke goes from 2,9 down to 5,12 and up to
                    // 13,4, so both arms slope at 45 degrees.
                    for (int k = 0; k < 3; ++k)
                    {
                        dc->MoveTo(left + 1, bottom - t - k);
                        dc->LineTo(left + t, bottom - 1 - k);
                        dc->LineTo(left + box.cx - 1, bottom - (box.cx - t - 1) - 1 - k);
                    }
                }
                else if (cell->type == grid::TypeExpander)
                {
                    // The bar alone is a minus, shown when the value is true; the upright stroke
                    // added otherwise makes it a plus.
                    Line(dc, x + 2, y + box.cy / 2, x + box.cx - 1, y + box.cy / 2);
                    if (!on)
                        Line(dc, x + box.cx / 2, y + 2, x + box.cx / 2, y + box.cy - 1);
                }
                dc->SelectObject(old);
            }
            text.left += box.cx + 2 * margin;
        }
        else if (cell->type == grid::TypeButton)
        {
            RECT button = rect;
            dc->DrawFrameControl(&button, DFC_BUTTON,
                                 DFCS_BUTTONPUSH | DFCS_FLAT |
                                     ((cell->state & grid::StateReadOnly) ? DFCS_INACTIVE : 0));
        }
        // The image starts from text.left, so in a check or expander cell it comes after the box.
        // A width of 0 means nothing was drawn, and the text is not moved.
        if (const int width = DrawCellImage(dc, *cell, text, text.left + margin / 2); width > 0)
            text.left += width + margin;
        text.left += margin;
        text.right -= margin;
        dc->DrawText(cell->text, &text, format | ::DT_EDITCONTROL | ::DT_NOPREFIX);
    }
    dc->RestoreDC(saved);
    return TRUE;
}

// Decides whether a cell has an image that can be drawn. A negative index or one past the end of
// the list gives null, and callers treat that as no image.
const CImageList* CGridCtrl::CellImages(const CGridCell& cell) const
{
    if (!m_imageList || cell.image < 0 || cell.image >= m_imageList->GetImageCount())
        return nullptr;
    return m_imageList;
}

int CGridCtrl::CellImageWidth(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    const CImageList* images = cell ? CellImages(*cell) : nullptr;
    return images ? images->GetImageSize().cx : 0;
}

// Centres the image vertically at the given x and returns its width so the caller can move the
// text. An image taller than the cell sticks out on both sides: 20 in a cell of 16 starts 2 pixels
// above it.
int CGridCtrl::DrawCellImage(CDC* dc, const CGridCell& cell, const RECT& rect, int x) const
{
    const CImageList* images = CellImages(cell);
    if (!images)
        return 0;
    const SIZE size = images->GetImageSize();
    images->Draw(dc, cell.image, {x, rect.top + (rect.bottom - rect.top - size.cy) / 2}, ILD_NORMAL);
    return size.cx;
}

// Turns a rectangle from GetCellRect into the one OnDraw builds for DrawCell, so a single redraw
// covers the same pixels as a full paint.
void CGridCtrl::TrimForGridLines(RECT& rect) const
{
    // From last-pixel edges to the drawing layer's exclusive edges, keeping the line's pixels.
    if (!(GridLines == 2 || GridLines == 3))
        ++rect.right;
    if (!(GridLines == 1 || GridLines == 3))
        ++rect.bottom;
}

// Needs the rectangle before TrimForGridLines, because the lines lie on its last pixels. The + 1
// on the end points makes the two lines meet in the corner.
void CGridCtrl::DrawGridLinesOfCell(CDC* dc, const RECT& rect) const
{
    CPen pen(PS_SOLID, 0, m_gridColour);
    CPen* old = dc->SelectObject(&pen);
    if (GridLines == 1 || GridLines == 3)
        Line(dc, rect.left, rect.bottom, rect.right + 1, rect.bottom);
    if (GridLines == 2 || GridLines == 3)
        Line(dc, rect.right, rect.top, rect.right, rect.bottom + 1);
    dc->SelectObject(old);
}

// Draws one cell at once, without waiting for a paint. TRUE means that drawing was attempted; the
// results of DrawCell and DrawFixedCell are not passed on.
BOOL CGridCtrl::RedrawCellWith(int row, int col, CDC* dc)
{
    if (!m_redraw || !IsWindow() || !IsCellVisible(row, col))
        return FALSE;
    RECT rect;
    if (!GetCellRect(row, col, rect))
        return FALSE;
    // Declared outside the block below so that a context made here lives until the drawing is
    // done.
    std::unique_ptr<CClientDC> own;
    if (!dc)
    {
        own = std::make_unique<CClientDC>(this);
        dc = own.get();
    }
    // Fixed cells draw their own edges and take the rectangle as it is. Other cells need the
    // trimmed rectangle and their grid lines drawn afterwards.
    if (row < m_fixedRows || col < m_fixedCols)
        DrawFixedCell(dc, row, col, rect, TRUE);
    else
    {
        RECT trimmed = rect;
        TrimForGridLines(trimmed);
        DrawCell(dc, row, col, trimmed, TRUE);
        DrawGridLinesOfCell(dc, rect);
    }
    return TRUE;
}

// Measures on a memory context, so no window is needed. A missing cell is measured as empty text
// in the default font.
SIZE CGridCtrl::GetCellExtent(int row, int col)
{
    const CGridCell* cell = GetCell(row, col);
    const QFont font = cell ? cell->font : GetDefaultFont();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    const bool fixed = row < m_fixedRows || col < m_fixedCols;
    // Declared after dc, so it is destroyed first and puts the old font back while the context
    // still exists.
    SelectedFont selected(&dc, font, fixed ? FW_SEMIBOLD : 0);
    const SIZE text = cell ? dc.GetTextExtent(cell->text) : SIZE{};
    const SIZE box = CheckBoxSize();
    const int margin = GetMargin();
    // The box size is a lower limit even for plain cells, so an empty cell does not shrink to its
    // margins. Text 40 wide with margin 3 and a box of 13 gives 46; a check cell adds 13 for 59,
    // and an image 16 wide adds 19 for 78.
    SIZE size{std::max(text.cx, box.cx) + 2 * margin, std::max(text.cy, box.cy) + 2 * margin};
    if (cell && (cell->type == grid::TypeCheck || cell->type == grid::TypeExpander))
    {
        size.cx += box.cx;
        size.cy += box.cy;
    }
    if (const CImageList* images = cell ? CellImages(*cell) : nullptr)
    {
        size.cx += images->GetImageSize().cx + margin;
        size.cy = std::max<LONG>(size.cy, images->GetImageSize().cy);
    }
    return size;
}
