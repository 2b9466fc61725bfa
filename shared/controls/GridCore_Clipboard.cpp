// The grid's clipboard texts (cells by tabs, rows by line feeds) and the paste rules, and the
// page arithmetic of printing.
#include "shared/controls/GridCore.h"

#include <QRegularExpression>

using namespace grid;

// Copying turns the rectangle around the selection, or the focus cell when nothing is selected,
// into one string; pasting splits such a string and writes its fields from a start cell onward.
// PasteTarget picks a start cell: the selection's top left, then a valid focus, then the first
// scrolled-in cell. The two print methods walk the non-fixed rows with the same break rule, so
// their answers agree only when both get the same body height.
bool CGridCore::CopyTextFromGrid(QString& text) const
{
    CELLRANGE range = GetSelectedCellRange();
    if (m_selectedCells.empty())
        range = {m_focus.row, m_focus.col, m_focus.row, m_focus.col};
    if (!range.IsValid() || !IsValid(range.maxRow, range.maxCol))
        return false;
    const bool single = range.minRow == range.maxRow && range.minCol == range.maxCol;
    text.clear();
    for (int row = range.minRow; row <= range.maxRow; ++row)
    {
        for (int col = range.minCol; col <= range.maxCol; ++col)
        {
            const CGridCell* cell = Cell(row, col);
            // An unselected cell inside a larger range adds no text but keeps its tab, so A and C
            // selected out of A, B, C give "A", two tabs, "C". A one-cell range skips the test
            // because a focus cell need not be selected.
            if (single || (cell->state & StateSelected))
                text += cell->text;
            if (col < range.maxCol)
                text += QLatin1Char('\t');
        }
        if (row < range.maxRow)
            text += QLatin1Char('\n');
    }
    return true;
}

CGridCore::CELLID CGridCore::PasteTarget() const
{
    if (!m_selectedCells.empty())
    {
        const CELLRANGE range = GetSelectedCellRange();
        return {range.minRow, range.minCol};
    }
    if (IsValid(m_focus.row, m_focus.col))
        return m_focus;
    return GetTopleftNonFixedCell();
}

bool CGridCore::PasteText(int row, int col, const QString& text)
{
    if (!IsValid(row, col) || !IsCellEditable(row, col))
        return false;
    static const QRegularExpression separators(QStringLiteral("[\\t,\\n]"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
    {
        QString line = lines[i];
        if (line.isEmpty())
        {
            // An empty line between others still sets one cell; a last empty line sets none.
            if (i == lines.size() - 1)
                break;
            line = QStringLiteral(" ");
        }
        const QStringList fields = line.split(separators, Qt::SkipEmptyParts);
        for (int j = 0; j < fields.size(); ++j)
        {
            const int r = row + i, c = col + j;
            // Fields that fall outside the grid are dropped one by one; the rest are still written
            // and the result stays true.
            if (!IsValid(r, c))
                continue;
            // Read-only cells inside the pasted area are written too (see the README).
            NotifyParent(GVN_BEGINEDIT, r, c);
            SetItemText(r, c, fields[j].trimmed());
            SetModified(true, r, c);
            NotifyParent(GVN_ENDEDIT, r, c);
            SetItemState(r, c, GetItemState(r, c) & ~StateSelected);
        }
    }
    InvalidateGrid();
    return true;
}

int CGridCore::CountPrintPages(int bodyHeight) const
{
    int pages = 1;
    int used = 0;
    for (int row = m_fixedRows; row < int(m_rows.size()); ++row)
    {
        used += m_rows[size_t(row)].height;
        // A row that exactly fills the page still fits. With rows of 20 and a body of 50 the third
        // row makes 60, so it opens page 2 with 20 used.
        if (used > bodyHeight)
        {
            ++pages;
            used = m_rows[size_t(row)].height;
        }
    }
    return pages;
}

int CGridCore::FirstRowOfPage(int page, int bodyHeight) const
{
    if (page <= 1)
        return m_fixedRows;
    int current = 1;
    int used = 0;
    for (int row = m_fixedRows; row < int(m_rows.size()); ++row)
    {
        used += m_rows[size_t(row)].height;
        if (used > bodyHeight)
        {
            ++current;
            used = m_rows[size_t(row)].height;
            if (current == page)
                return row;
        }
    }
    // A page past the last one yields the row count, which can serve as the end of the last page.
    return int(m_rows.size());
}
