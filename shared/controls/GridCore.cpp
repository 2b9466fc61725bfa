// The grid's cells and records: access, text and value storage, modified flags, cell creation
// and destruction, notifications, and the default window-side hooks.
#include "shared/controls/GridCore.h"

#include "shared/controls/GridCellValues.h"

using namespace grid;

CGridCore::CGridCore() = default;

CGridCore::~CGridCore()
{
    // Cells are freed without notifications: the window has gone before the object.
    m_cells.clear();
}

// Checks against the row and column records, whereas Cell() indexes m_cells without any check. The
// code that adds or removes rows and columns must therefore keep m_cells the same size as both
// record lists.
bool CGridCore::IsValid(int row, int col) const
{
    return row >= 0 && row < int(m_rows.size()) && col >= 0 && col < int(m_columns.size());
}

// The pointer stays owned by m_cells: callers must not delete it, nor keep it beyond the cell's
// destruction.
CGridCell* CGridCore::GetCell(int row, int col) const
{
    return IsValid(row, col) ? Cell(row, col) : nullptr;
}

// Copies the masked fields exactly as given. Unlike SetItemText and SetItemValue it derives
// neither text nor value from the other and invalidates nothing, so a caller that sets one of the
// two must supply the other as well.
bool CGridCore::SetItem(const ITEM& item)
{
    CGridCell* cell = GetCell(item.row, item.col);
    if (!cell)
        return false;
    ApplyTemplate(cell, item);
    return true;
}

// The caller fills in row, col and mask; fields outside the mask keep what they held before the
// call. Without `convert` the text comes back as stored, with "¶" in place of carriage returns.
bool CGridCore::GetItem(ITEM& item, bool convert)
{
    CGridCell* cell = GetCell(item.row, item.col);
    if (!cell)
        return false;
    if (item.mask & MaskText)
    {
        item.text = convert ? PilcrowsToCarriageReturns(cell->text) : cell->text;
        item.noText = cell->noText;
    }
    if (item.mask & MaskValue)
    {
        item.value = cell->value;
        // A subclass may answer another value than the cell holds: the cell follows it.
        const Variant current = GetItemValue(item.row, item.col);
        if (!SameVariantValue(current, cell->value))
            SetItemValue(item.row, item.col, current);
    }
    if (item.mask & MaskType)
    {
        item.type = cell->type;
        item.typeParameter = cell->typeParameter;
    }
    if (item.mask & MaskImage)
        item.image = cell->image;
    if (item.mask & MaskState)
        item.state = cell->state;
    if (item.mask & MaskBkColour)
        item.bkColour = cell->bkColour;
    if (item.mask & MaskFgColour)
        item.fgColour = cell->fgColour;
    if (item.mask & MaskFormat)
        item.format = cell->format;
    if (item.mask & MaskFont)
        item.font = cell->font;
    if (item.mask & MaskEllipsis)
        item.ellipsis = cell->ellipsis;
    if (item.mask & MaskExtra)
        item.extra = cell->extra;
    if (item.mask & MaskData)
        item.data = cell->data;
    return true;
}

QString CGridCore::GetItemText(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    return cell ? PilcrowsToCarriageReturns(cell->text) : QString();
}

Variant CGridCore::GetItemValue(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    return cell ? cell->value : Variant();
}

// Goes through the virtual GetItemText, so a subclass that answers other texts is also sorted by
// them unless it overrides this too.
QString CGridCore::GetItemSortText(int row, int col) const
{
    return GetItemText(row, col).toLower();
}

// Keeps the text as given and derives the value from it: "12 pcs" in an integer cell stays "12
// pcs" with the value 12. An empty text counts as a text here, so noText becomes false, while a
// derived value becomes VT_EMPTY. The types listed first have a value independent of the text and
// keep it.
bool CGridCore::SetItemText(int row, int col, const QString& text)
{
    CGridCell* cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->text = CarriageReturnsToPilcrows(text);
    cell->noText = false;
    switch (cell->type)
    {
    case TypeText:
    case TypeChoice:
    case TypeCheck:
    case TypeCustom:
    case TypeExpander:
        break;
    default:
        // Parses the caller's text, not cell->text, where carriage returns have already been
        // replaced.
        cell->value = TextToValue(text, cell->type);
        break;
    }
    if (m_redraw)
        InvalidateCell(row, col);
    return true;
}

bool CGridCore::SetItemTextNull(int row, int col)
{
    CGridCell* cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->text.clear();
    cell->noText = true;
    // These are the same five types that SetItemText leaves alone; the two lists must stay in
    // step, or clearing a text would treat the value differently from setting one.
    if (cell->type != TypeText && cell->type != TypeChoice && cell->type != TypeCheck &&
        cell->type != TypeCustom && cell->type != TypeExpander)
        cell->value.Clear();
    if (m_redraw)
        InvalidateCell(row, col);
    return true;
}

// The reverse of SetItemText: the value is stored with the VARIANT type it came with, and the text
// is rebuilt from it where the type has a text form. A value that cannot be converted is still
// stored, with an empty text.
bool CGridCore::SetItemValue(int row, int col, const VARIANT& value)
{
    CGridCell* cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->value = value;
    switch (cell->type)
    {
    case TypeText:
        // A plain text cell shows its text, which has not changed, so there is nothing to repaint.
        return true;
    case TypeChoice:
        // The choices belong to the column, so they must be set before the values: a value missing
        // from the list leaves an empty text.
        cell->text = ChoiceText(value, m_columns[size_t(col)].choices);
        cell->noText = false;
        break;
    case TypeCheck:
    case TypeCustom:
    case TypeExpander:
        break;
    default:
        cell->text = CarriageReturnsToPilcrows(ValueToText(value, cell->type, cell->typeParameter));
        cell->noText = false;
        break;
    }
    if (m_redraw)
        InvalidateCell(row, col);
    return true;
}

// Changes only how later texts and values are interpreted. The present text and value are not
// converted, so set the type before the content.
bool CGridCore::SetItemType(int row, int col, int type, int parameter)
{
    CGridCell* cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->type = type;
    cell->typeParameter = parameter;
    return true;
}

UINT CGridCore::GetItemState(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    return cell ? cell->state : 0;
}

// Replaces the whole state and keeps m_selectedCells in step with the StateSelected bit. Writing
// that bit straight into the cell would leave the set out of date. To change a single flag, start
// from GetItemState, as SetItemReadOnly does.
bool CGridCore::SetItemState(int row, int col, UINT state)
{
    CGridCell* cell = GetCell(row, col);
    if (!cell)
        return false;
    // The old bit must be read before the state is overwritten below, because only a change of
    // selection touches the set.
    const bool was = cell->state & StateSelected;
    const bool now = state & StateSelected;
    if (was && !now)
        m_selectedCells.erase({row, col});
    else if (!was && now)
        m_selectedCells.insert({row, col});
    cell->state = state;
    if (m_redraw)
        InvalidateCell(row, col);
    return true;
}

bool CGridCore::SetItemReadOnly(int row, int col, bool readOnly)
{
    if (!IsValid(row, col))
        return false;
    const UINT state = GetItemState(row, col);
    // Only the one bit changes, so selection and modified marks survive.
    return SetItemState(row, col, readOnly ? state | StateReadOnly : state & ~StateReadOnly);
}

bool CGridCore::IsItemReadOnly(int row, int col) const
{
    return GetItemState(row, col) & StateReadOnly;
}

bool CGridCore::SetItemNoHighlight(int row, int col, bool noHighlight)
{
    if (!IsValid(row, col))
        return false;
    const UINT state = GetItemState(row, col);
    return SetItemState(row, col, noHighlight ? state | StateNoHighlight : state & ~StateNoHighlight);
}

// A row or column of 0 or less means the whole grid, so cells in row 0 or column 0 cannot be
// marked one by one. Marking a cell also marks the grid, but clearing a cell leaves the grid
// marked, since other cells may still be modified.
bool CGridCore::SetModified(bool modified, int row, int col)
{
    if (row <= 0 || col <= 0)
        m_modified = modified;
    else
    {
        CGridCell* cell = GetCell(row, col);
        if (!cell)
            return false;
        if (modified)
        {
            cell->state |= StateModified;
            m_modified = true;
        }
        else
            cell->state &= ~StateModified;
        if (m_redraw)
            InvalidateCell(row, col);
    }
    // A grid that is not modified must not contain modified cells, so clearing the grid's flag
    // also clears every cell's bit.
    if (!m_modified)
        for (auto& cells : m_cells)
            for (auto& cell : cells)
                cell->state &= ~StateModified;
    return true;
}

bool CGridCore::GetModified(int row, int col) const
{
    if (row <= 0 || col <= 0)
        return m_modified;
    return GetItemState(row, col) & StateModified;
}

bool CGridCore::SetItemFont(int row, int col, const QFont& font)
{
    CGridCell* cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->font = font;
    if (m_redraw)
        InvalidateCell(row, col);
    return true;
}

// Each cell receives its own copy of the default font in CreateCell, so a later SetDefaultFont
// affects new cells and the answer for a bad cell, not the cells that already exist.
QFont CGridCore::GetItemFont(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    return cell ? cell->font : m_defaultFont;
}

UINT CGridCore::GetItemFormat(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    return cell ? cell->format : 0;
}

// Nothing is invalidated here, so the new format shows when the cell is next painted.
bool CGridCore::SetItemFormat(int row, int col, UINT format)
{
    CGridCell* cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->format = format;
    return true;
}

int CGridCore::GetItemImage(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    return cell ? cell->image : -1;
}

bool CGridCore::SetItemImage(int row, int col, int image)
{
    CGridCell* cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->image = image;
    if (m_redraw)
        InvalidateCell(row, col);
    return true;
}

bool CGridCore::SetItemBkColour(int row, int col, COLORREF colour)
{
    CGridCell* cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->bkColour = colour;
    if (m_redraw)
        InvalidateCell(row, col);
    return true;
}

bool CGridCore::SetItemFgColour(int row, int col, COLORREF colour)
{
    CGridCell* cell = GetCell(row, col);
    if (!cell)
        return false;
    cell->fgColour = colour;
    if (m_redraw)
        InvalidateCell(row, col);
    return true;
}

Variant CGridCore::GetRowData(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].data : Variant();
}

bool CGridCore::SetRowData(int row, const VARIANT& data)
{
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    m_rows[size_t(row)].data = data;
    return true;
}

Variant CGridCore::GetColumnData(int col) const
{
    return col >= 0 && col < GetColumnCount() ? m_columns[size_t(col)].data : Variant();
}

bool CGridCore::SetColumnData(int col, const VARIANT& data)
{
    if (col < 0 || col >= GetColumnCount())
        return false;
    m_columns[size_t(col)].data = data;
    return true;
}

// The template is applied by CreateCell, so it shapes cells created from now on; existing cells
// keep their type and format.
bool CGridCore::SetColumnEditType(int col, const ITEM& cellTemplate)
{
    if (col < 0 || col >= GetColumnCount())
        return false;
    m_columns[size_t(col)].cellTemplate = cellTemplate;
    return true;
}

// Existing cells keep the texts they already show; a cell looks up its text again only when
// SetItemValue runs on it.
bool CGridCore::SetColumnChoices(int col, const ChoiceList& choices)
{
    if (col < 0 || col >= GetColumnCount())
        return false;
    m_columns[size_t(col)].choices = choices;
    return true;
}

CGridCore::ChoiceList CGridCore::GetColumnChoices(int col) const
{
    return col >= 0 && col < GetColumnCount() ? m_columns[size_t(col)].choices : ChoiceList();
}

bool CGridCore::SetColumnFlags(int col, int flags)
{
    if (col < 0 || col >= GetColumnCount())
        return false;
    m_columns[size_t(col)].flags = flags;
    return true;
}

int CGridCore::GetColumnFlags(int col) const
{
    return col >= 0 && col < GetColumnCount() ? m_columns[size_t(col)].flags : 0;
}

// The validity test is needed because IsItemReadOnly answers false for a bad cell, which would
// otherwise pass as editable.
bool CGridCore::IsCellEditable(int row, int col) const
{
    return Editable && IsValid(row, col) && !IsItemReadOnly(row, col);
}

// Callers keep the returned setting and pass it back, which lets such pairs nest: an inner pair
// started while drawing is off gets false and restores false, and only the outer restore turns
// drawing on.
bool CGridCore::SetRedraw(bool allow, bool resetScrollBars)
{
    const bool previous = m_redraw;
    m_redraw = allow;
    // While drawing was off the setters skipped their InvalidateCell calls, so the whole grid is
    // invalidated once to catch up.
    if (allow && !previous)
        InvalidateGrid();
    if (allow && resetScrollBars)
        ResetScrollBars();
    return previous;
}

// Shared by SetItem and CreateCell. It writes only to the cell it is given, which need not be in
// m_cells yet, and so has no row or column to notify or invalidate.
void CGridCore::ApplyTemplate(CGridCell* cell, const ITEM& item) const
{
    if (item.mask & MaskText)
    {
        cell->text = CarriageReturnsToPilcrows(item.text);
        cell->noText = item.noText;
    }
    if (item.mask & MaskValue)
        cell->value = item.value;
    if (item.mask & MaskType)
    {
        cell->type = item.type;
        cell->typeParameter = item.typeParameter;
    }
    if (item.mask & MaskImage)
        cell->image = item.image;
    if (item.mask & MaskState)
        cell->state = item.state;
    if (item.mask & MaskBkColour)
        cell->bkColour = item.bkColour;
    if (item.mask & MaskFgColour)
        cell->fgColour = item.fgColour;
    if (item.mask & MaskFormat)
        cell->format = item.format;
    if (item.mask & MaskFont)
        cell->font = item.font;
    if (item.mask & MaskEllipsis)
        cell->ellipsis = item.ellipsis;
    if (item.mask & MaskExtra)
        cell->extra = item.extra;
    if (item.mask & MaskData)
        cell->data = item.data;
}

// Builds a cell in rising order of priority: the format of the cell above, then the default font,
// then the column's template, which can override both. The cell is returned unattached, so the
// caller must take ownership of it.
CGridCell* CGridCore::CreateCell(int row, int col)
{
    auto* cell = new CGridCell;
    // The row above may be missing, shorter than `col` or have an empty slot, so all three are
    // tested before its format is copied.
    if (row > 0 && row - 1 < int(m_cells.size()) && col < int(m_cells[size_t(row - 1)].size()) &&
        m_cells[size_t(row - 1)][size_t(col)])
        cell->format = m_cells[size_t(row - 1)][size_t(col)]->format;
    cell->font = m_defaultFont;
    if (col >= 0 && col < GetColumnCount())
        ApplyTemplate(cell, m_columns[size_t(col)].cellTemplate);
    return cell;
}

// Notifies first, while the cell still has its content, then empties and frees it. Since the
// delete happens here, a slot of m_cells that still holds this pointer must release it rather than
// delete it again.
void CGridCore::DestroyCell(CGridCell* cell, int row, int col)
{
    NotifyParent(GVN_CELLDESTROYED, row, col);
    EmptyCell(cell, row, col);
    delete cell;
}

void CGridCore::EmptyCell(CGridCell* cell, int row, int col)
{
    // A cell that is in the grid is cleared through SetItemState, which also takes it out of
    // m_selectedCells. For a cell that is not at this position that call would reset whichever
    // cell is there instead.
    if (IsValid(row, col) && Cell(row, col) == cell)
        SetItemState(row, col, 0);
    else
        cell->state = 0;
    cell->text.clear();
}

void CGridCore::OnDeleteRow(int) {}

// An override returns false to stop the notification; what it put in the second argument then
// becomes the result of NotifyParent.
bool CGridCore::PreNotifyParent(const NOTIFY&, intptr_t&)
{
    return true;
}

// Without a window it returns 0 before PreNotifyParent is asked, so overrides see no notification
// then. Otherwise the result is the override's when it stops the notification, else the owner's
// answer.
intptr_t CGridCore::NotifyParent(int code, int row, int col, int otherRow, int otherCol)
{
    if (!HasWindow())
        return 0;
    const NOTIFY notify{code, row, col, otherRow, otherCol};
    intptr_t result = 0;
    if (!PreNotifyParent(notify, result))
        return result;
    return DeliverNotify(notify);
}

// The window-side hooks do nothing without a window.
intptr_t CGridCore::DeliverNotify(const NOTIFY&)
{
    return 0;
}
void CGridCore::InvalidateCell(int, int) {}
void CGridCore::InvalidateCellRect(int, int) {}
bool CGridCore::RedrawCell(int, int)
{
    return false;
}
void CGridCore::RedrawRange(const CELLRANGE&) {}
void CGridCore::InvalidateGrid() {}
void CGridCore::InvalidateArea(const RECT&) {}
void CGridCore::ScrollContent(int, int) {}
void CGridCore::ApplyScrollBars(int, int, int, int) {}
void CGridCore::OnScrollPositionChanged(bool, int) {}
void CGridCore::EndEditing() {}
SIZE CGridCore::GetCellExtent(int, int)
{
    return {};
}
void CGridCore::StartEditor(const EditorRequest&) {}
// Recording the flag lets the default HasMouseCapture answer correctly even though no real capture
// takes place.
void CGridCore::SetCaptureMouse(bool capture)
{
    m_captured = capture;
}
void CGridCore::SetCursorShape(int) {}
void CGridCore::SetTimerRunning(bool) {}
void CGridCore::DrawTrackLine(bool, int) {}
void CGridCore::ConfineCursor(bool, int) {}
void CGridCore::PostClickCommand() {}
void CGridCore::ShowTitleTip(const RECT&, const QString&, const RECT&, const QFont&) {}
void CGridCore::HideTitleTip() {}
void CGridCore::OnHeaderSortWait(bool) {}
void CGridCore::DoEditCut() {}
void CGridCore::DoEditCopy() {}
void CGridCore::DoEditPaste() {}
// `code` is passed to OnScroll unchanged, once per step; a count of zero or less scrolls nothing.
void CGridCore::WheelScroll(bool vertical, int code, int times)
{
    // Without a message queue the steps run at once.
    for (int i = 0; i < times; ++i)
        OnScroll(vertical, code);
}
