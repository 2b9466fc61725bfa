// Editing the grid's cells: which editor a cell gets, check-box and expander toggles, storing
// a finished edit, continuing with the key that ended it, the new-row placeholder, clearing.
#include "shared/controls/GridCore.h"

#include "shared/controls/GridCellValues.h"

using namespace grid;

namespace
{

// The truth of a value; `unreadable` when it cannot be read as one.
bool Truth(const VARIANT& value, bool unreadable)
{
    Variant converted;
    if (VariantChangeType(&converted, &value, 0, VT_BOOL) < 0)
        return unreadable;
    // VT_BOOL holds true as -1, not 1, so the test is against VARIANT_FALSE.
    return converted.boolVal != VARIANT_FALSE;
}

Variant Bool(bool value)
{
    return Variant(value);
}

} // namespace

// Toggles check boxes and expanders in place, leaves custom cells to the parent, and opens an
// editor for the other types. A startChar of 1 or 32 counts as a click or space; other values
// reach the editor as the key that opened it.
void CGridCore::OnEditCell(int row, int col, UINT startChar)
{
    EnsureVisible(row, col);
    // The cell is tested after the scroll attempt, because EnsureVisible may fail to bring it into
    // view and an editor needs its place on screen.
    if (!IsValid(row, col) || !IsCellEditable(row, col) || !IsCellVisible(row, col))
        return;
    RECT rect;
    if (!GetCellRect(row, col, rect))
        return;
    // GetCellRect ends one pixel short on both axes. A cell at x 100 with width 80 has right 179,
    // and these GridLines settings move it to 180.
    if (GridLines == 0 || GridLines == 1)
        ++rect.right;
    if (GridLines == 0 || GridLines == 2)
        ++rect.bottom;
    const CGridCell* cell = Cell(row, col);
    // Text and value are copied before GVN_BEGINEDIT goes out, so whatever a handler writes to the
    // cell does not show up in the editor request.
    const QString text = GetItemText(row, col);
    const Variant value = GetItemValue(row, col);
    const UINT format = cell->format;
    const bool clickOrSpace = startChar == 1 || startChar == 32;
    switch (cell->type)
    {
    case TypeCustom:
        if (clickOrSpace)
            NotifyParent(GVN_BEGINEDIT, row, col);
        return;
    case TypeCheck:
        if (value.IsEmpty() || !clickOrSpace)
            return;
        NotifyParent(GVN_BEGINEDIT, row, col);
        // A value that cannot be read as a truth becomes true.
        SetItemValue(row, col, Bool(!Truth(value, false)));
        SetModified(true, row, col);
        NotifyParent(GVN_ENDEDIT, row, col);
        InvalidateCell(row, col);
        return;
    case TypeExpander:
    {
        if (value.IsEmpty())
            return;
        // An unreadable value counts as true here, unlike in the check box, so the first click on
        // it stores false.
        const bool old = Truth(value, true);
        bool now = old;
        if (clickOrSpace)
            now = !old;
        else if (startChar == '+')
            now = true;
        else if (startChar == '-')
            now = false;
        else
            return;
        // '+' on a true value or '-' on a false one ends here, with no notification and no
        // modified mark.
        if (now == old)
            return;
        NotifyParent(GVN_BEGINEDIT, row, col);
        SetItemValue(row, col, Bool(now));
        SetModified(true, row, col);
        NotifyParent(GVN_ENDEDIT, row, col);
        InvalidateCell(row, col);
        return;
    }
    default:
        break;
    }
    NotifyParent(GVN_BEGINEDIT, row, col);
    EditorRequest request;
    request.row = row;
    request.col = col;
    request.rect = rect;
    request.alignment = (format & DT_RIGHT) ? 1 : (format & DT_CENTER) ? 2 : 0;
    request.startChar = startChar;
    request.text = text;
    request.value = value;
    const ChoiceList& choices = m_columns[size_t(col)].choices;
    switch (cell->type)
    {
    case TypeChoice:
        if (!clickOrSpace)
            return;
        request.kind = EditorListValue;
        request.choices = choices;
        break;
    case TypeDate:
        request.kind = EditorDate;
        break;
    case TypeCurrency:
        request.kind = EditorCurrency;
        break;
    default:
        // Ctrl with a click or space offers the column's choice texts as a list, provided there
        // are some; otherwise the cell gets the plain editor.
        if (clickOrSpace && IsCtrlHeld() && !choices.isEmpty())
        {
            request.kind = EditorListText;
            for (const CHOICE& choice : choices)
                request.choiceTexts.append(choice.text);
        }
        else
        {
            request.kind = EditorEdit;
            request.inputMode = cell->type == TypeInteger ? 1 : cell->type == TypeDouble ? 2 : 0;
            // Only text, integer and double cells are held to one line; the remaining types that
            // reach this branch get a multi-line editor.
            request.multiLine =
                !(cell->type == TypeText || cell->type == TypeInteger || cell->type == TypeDouble);
        }
        break;
    }
    StartEditor(request);
}

// True means that there is a focus cell, not that an editor opened. The start character 0 is
// neither click nor space, so check boxes, expanders and choice cells do not react to it.
bool CGridCore::EditFocusCell()
{
    if (m_focus.row < 0 || m_focus.col < 0)
        return false;
    OnEditCell(m_focus.row, m_focus.col, 0);
    return true;
}

// An equal value is not stored and leaves the modified mark alone, so closing an editor without a
// change does not mark the cell.
void CGridCore::StoreEditedValue(int row, int col, const VARIANT& value)
{
    if (SameVariantValue(value, GetItemValue(row, col)))
        return;
    SetModified(true, row, col);
    SetItemValue(row, col, value);
}

void CGridCore::StoreEditedText(int row, int col, const QString& text)
{
    if (text == GetItemText(row, col))
        return;
    SetModified(true, row, col);
    SetItemText(row, col, text);
}

void CGridCore::OnEndInPlaceEdit(const ITEM& item)
{
    if (!HasWindow())
        return;
    const int row = item.row, col = item.col;
    bool changed = false;
    if (item.mask & MaskValue)
    {
        // The comparison has to come before the store; afterwards the two values would be equal
        // and the placeholder step below would miss the change.
        changed = !SameVariantValue(item.value, GetItemValue(row, col));
        StoreEditedValue(row, col, item.value);
    }
    if (item.mask & MaskText)
    {
        if (item.text != GetItemText(row, col))
            changed = true;
        StoreEditedText(row, col, item.text);
    }
    InvalidateCell(row, col);
    NotifyParent(GVN_ENDEDIT, row, col);
    // A change in the placeholder row turns it into a real row. With 5 real rows the placeholder
    // has index 5, and the count is set to 6.
    if (changed && m_placeholder && row == GetRowCount(true) - 1)
        SetRowCount(GetRowCount(false) + 1);
    const UINT key = UINT(item.extra);
    // Only tab, line feed and the keys from KeyPrior to KeyDown carry editing on to another cell;
    // after any other ending the focus stays put.
    if (key != KeyTab && key != KeyLineFeed && !(key >= KeyPrior && key <= KeyDown))
        return;
    const bool shift = IsShiftHeld();
    HandleKeyDown(key, 0, shift, false);
    // The key has moved the focus once. If it landed on a read-only cell, sideways steps look for
    // a writable one: End and line feed go on to the right, Home to the left. Up, down and the
    // page keys do not search.
    UINT repeat = 0;
    switch (key)
    {
    case KeyTab:
    case KeyLeft:
    case KeyRight:
        repeat = key;
        break;
    case KeyLineFeed:
    case KeyEnd:
        repeat = KeyRight;
        break;
    case KeyHome:
        repeat = KeyLeft;
        break;
    default:
        break;
    }
    if (repeat != 0)
        while (IsItemReadOnly(m_focus.row, m_focus.col))
        {
            const CELLID before = m_focus;
            HandleKeyDown(repeat, 0, shift, false);
            // At the edge of the grid the focus stops moving; without this break a row ending in
            // read-only cells would loop forever.
            if (m_focus == before)
                break;
        }
    if (IsValid(m_focus.row, m_focus.col) && !IsItemReadOnly(m_focus.row, m_focus.col))
        OnEditCell(m_focus.row, m_focus.col, key);
}

void CGridCore::ClearSelectedCells()
{
    if (!Editable)
        return;
    // The loop runs over a copy, so it does not matter if a notification handler changes the
    // selection meanwhile. With no selection the focus cell is cleared, and an invalid focus is
    // filtered out by the test below.
    std::vector<CELLID> cells(m_selectedCells.begin(), m_selectedCells.end());
    if (cells.empty())
        cells.push_back(m_focus);
    for (const CELLID& id : cells)
    {
        if (!IsValid(id.row, id.col) || !IsCellEditable(id.row, id.col))
            continue;
        NotifyParent(GVN_BEGINEDIT, id.row, id.col);
        EmptyCell(Cell(id.row, id.col), id.row, id.col);
        SetModified(true, id.row, id.col);
        NotifyParent(GVN_ENDEDIT, id.row, id.col);
    }
    if (m_redraw)
        InvalidateGrid();
}
