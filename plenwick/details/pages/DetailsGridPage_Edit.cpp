// The grid pages' editing in place with its commit to the job, the one-cell clipboard, Copy
// Key and dragging the selected ids.
#include "plenwick/details/pages/DetailsGridPage.h"

#include "plenwick/details/pages/GraphicCellEdit.h"

#include "platform/com/ComError.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/TheDocument.h"
#include "shared/controls/GridCellValues.h"
#include "shared/foundation/ArchiveMemory.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/FlagScope.h"
#include "shared/window/Clipboard.h"

#include <QDrag>
#include <QMimeData>

using namespace grid;

void CDetailsGridPage::BeginEdit(int row, int col)
{
    // A graphic field's cell opens the graphic dialog; every other cell is the grid's own
    // editor's.
    const QString key = ColumnFieldKey(col);
    if (key.isEmpty() || !m_fields.HasFieldKey(key) || m_fields.GetFieldByKey(key).type != DetailFieldGraphic)
        return;
    CTableCtl& grid = *m_grid;
    CGridCell* cell = grid.GetCell(row, col);
    if (!cell)
        return;
    // Taken from the value, since the text of a graphic cell is only what is shown for it.
    const QString old = VariantToText(cell->value);
    // A choice is stored through the ordinary path while the dialog function runs: the value is
    // set, the cell is marked modified because OnEndEdit ignores unmodified cells, and OnEndEdit
    // commits it. An empty name stores an empty Variant.
    const GraphicCellResult result =
        EditGraphicCell(Document(), old, this,
                        [&](const QString& name)
                        {
                            grid.SetItemValue(row, col, name.isEmpty() ? Variant() : TextVariant(name));
                            grid.SetModified(true, row, col);
                            OnEndEdit(row, col);
                        });
    if (!result.changed)
        return;
    // The cell is fetched again instead of reusing the earlier pointer, because OnEndEdit may have
    // created an object and refreshed the row in between.
    if (CGridCell* shown = grid.GetCell(row, col))
    {
        shown->text = result.text;
        shown->noText = result.text.isEmpty();
    }
    // The value has already been committed; what was written here is display text, which must not
    // count as a pending edit.
    grid.SetModified(false, row, col);
    grid.Invalidate();
}

void CDetailsGridPage::EditFinished(int row, int col)
{
    // Asked before OnEndEdit, which may give the row an object.
    const bool placeholder = m_grid->IsPlaceholderRow(row);
    OnEndEdit(row, col);
    // The grid appends a new placeholder row after an edit of the old one; when the edit made
    // no object (its value was refused), the old row goes again once the grid is done.
    if (placeholder && RowId(row).IsEmpty())
        PostMessage(WM_USER + 1, WPARAM(row), 0);
    // A password typed into an empty cell is masked at once.
    if (IsPasswordColumn(col) && !m_passwordsRevealed)
        RefreshDetailCells(row);
}

// Gives the value to store for a cell, without changing anything. An empty Variant means no value.
// A text that does not fit the field's type raises a _com_error, which OnEndEdit uses as its check
// before it creates or stores anything.
Variant CDetailsGridPage::CellValueForField(int row, int col) const
{
    const QString key = ColumnFieldKey(col);
    const CGridCell* cell = m_grid->GetCell(row, col);
    if (key.isEmpty() || !cell)
        return {};
    // A column whose key is not among the fields is treated as text.
    const int32_t type = m_fields.HasFieldKey(key) ? m_fields.GetFieldByKey(key).type : DetailFieldText;
    if (type == DetailFieldGraphic)
        return cell->value;
    // The cell shows the mask and not the password, so the held value is returned; reading the
    // text would store the mask itself as the new password.
    if (IsPasswordColumn(col) && !m_passwordsRevealed && cell->text == PasswordMask())
        return cell->value;
    const QString text = m_grid->GetItemText(row, col);
    if (text.isEmpty())
        return {};
    if (type == DetailFieldText)
        return TextVariant(text);
    // A cell that already holds a date gives it back directly, with no round trip through its
    // displayed text.
    if (type == DetailFieldDate && cell->value.vt == VT_DATE)
        return cell->value;
    Variant converted;
    ConvertToFieldType(TextVariant(text), type, converted);
    // A text that is no date converts to nothing: storing that would erase the value.
    if (converted.vt == VT_EMPTY)
        ComCheck(DISP_E_TYPEMISMATCH);
    return converted;
}

// Commits one edited cell in a fixed order: check the value, create the object if the row has
// none, let the page store its own columns, then store a details field. A cell that is not marked
// modified is ignored, so a second call for the same edit does nothing.
void CDetailsGridPage::OnEndEdit(int row, int col)
{
    CTableCtl& grid = *m_grid;
    // Row 0 and column 0 are never committed; column 0 holds the row number.
    if (!grid.IsValid(row, col) || row < 1 || col < 1 || !grid.GetModified(row, col))
        return;
    // The value is checked before anything is made or stored.
    if (!ColumnFieldKey(col).isEmpty())
    {
        try
        {
            (void)CellValueForField(row, col);
        }
        catch (const _com_error& e)
        {
            // The refused edit loses its modified mark so that it cannot be committed later. A row
            // without an object is blanked, while an existing object's cells are refreshed.
            grid.SetModified(false, row, col);
            if (RowId(row).IsEmpty())
                grid.SetItemText(row, col, QString());
            else
                RefreshDetailCells(row);
            grid.Invalidate();
            ReportComError(e);
            return;
        }
    }
    if (RowId(row).IsEmpty())
    {
        FlagScope busy(m_busy);
        // A page without a name column reports a negative column, and the object is then created
        // with an empty name.
        const QString name = NameColumn() >= 0 ? grid.GetItemText(row, NameColumn()) : QString();
        const ObjectID id = CreateObject(row, name);
        // Ties the row to its new object. This must come before the calls below that are given
        // only the row, such as FillCreatedRow and CommitCell, which finds its object through
        // RowId.
        grid.SetRowData(row, TextVariant(id.Text()));
        SetCellText(row, ColumnOf(QStringLiteral("\tkey")), ObjectKey(id));
        // A valid id-to-row map is simply extended by the new row; otherwise it is left to be
        // rebuilt.
        if (m_rowOfValid)
            m_rowOf.insert(id.Text(), row);
        else
            InvalidateRowMap();
        FillCreatedRow(row);
        RefreshImageCell(row);
        grid.SetItemValue(row, 0, Variant(LONG(row)));
        Renumber(row); // the number column's width
    }
    // A page that handles the column itself stores the text and clears the modified mark, so
    // nothing is left to commit here.
    if (EndEditOwnColumn(row, col))
        return;
    // The mark is cleared only afterwards, because CommitCell returns without storing when the
    // cell is not marked modified.
    CommitCell(row, col);
    grid.SetModified(false, row, col);
}

// Stores one cell, or the whole row when col is -1. A row without an object stores nothing.
void CDetailsGridPage::CommitCell(int row, int col)
{
    const ObjectID id = RowId(row);
    if (id.IsEmpty())
        return;
    CTableCtl& grid = *m_grid;
    // The whole row is gathered first and written with one call. If a cell's text cannot be
    // converted, the exception leaves before anything is stored.
    if (col == -1)
    {
        DetailsValues values;
        for (auto it = m_columns.cbegin(); it != m_columns.cend(); ++it)
        {
            // Keys that begin with a tab belong to the fixed columns, such as "\tkey" or
            // "\timage", and not to details fields.
            if (it.key().startsWith(QLatin1Char('\t')))
                continue;
            const Variant value = CellValueForField(row, it.value());
            // An empty cell is left out of the set here, whereas the single-cell path below passes
            // the empty value on.
            if (value.vt != VT_EMPTY)
                values.SetValue(it.key(), value);
            grid.SetModified(false, row, it.value());
        }
        SetObjectDetails(id, values);
        return;
    }
    const QString key = ColumnFieldKey(col);
    if (key.isEmpty() || !grid.GetModified(row, col))
        return;
    const Variant typed = CellValueForField(row, col);
    // The page gets the first chance to store the value; false means the plain store is still
    // needed.
    if (!CommitDetailCell(row, col, key, typed))
        SetObjectDetail(id, key, typed);
}

// ---- clipboard

void CDetailsGridPage::Copy()
{
    const CELLID focus = m_grid->GetFocusCell();
    if (!m_grid->IsValid(focus.row, focus.col))
        return;
    QString text = m_grid->GetItemText(focus.row, focus.col);
    // Cells break lines with a lone carriage return, the clipboard with a pair: "a\rb" is copied
    // as "a\r\nb". Paste turns it back.
    text.replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
    SetClipboardText(text);
}

bool CDetailsGridPage::TakesClipboardText(int row, int col) const
{
    // A graphic cell shows its source's name; a text put there would name no graphic.
    return m_grid->IsValid(row, col) && m_grid->IsCellEditable(row, col) && !IsGraphicColumn(col);
}

void CDetailsGridPage::Cut()
{
    const CELLID focus = m_grid->GetFocusCell();
    if (!TakesClipboardText(focus.row, focus.col))
        return;
    // The text must reach the clipboard before the cell is emptied.
    Copy();
    // Read before clearing. Without text or without an object there is nothing to commit, and
    // calling OnEndEdit on a row without an object would create one.
    const bool hadText = !m_grid->GetItemText(focus.row, focus.col).isEmpty();
    m_grid->SetItemText(focus.row, focus.col, QString());
    // The emptied value goes to the job as a paste of an empty text would.
    if (hadText && !RowId(focus.row).IsEmpty())
    {
        m_grid->SetModified(true, focus.row, focus.col);
        OnEndEdit(focus.row, focus.col);
    }
    m_grid->Invalidate();
}

void CDetailsGridPage::Paste()
{
    CTableCtl& grid = *m_grid;
    const CELLID focus = grid.GetFocusCell();
    if (!TakesClipboardText(focus.row, focus.col) || !IsClipboardFormatAvailable(CF_UNICODETEXT))
        return;
    QString text = GetClipboardText();
    // Pairs are replaced before lone line feeds: "a\r\nb\nc" becomes "a\rb\rc". In the other order
    // a pair would turn into two breaks. The length limit applies after this, so a pair counts as
    // one character.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    if (text.size() > MaxCellText)
        text.truncate(MaxCellText);
    // An unchanged text is not committed, so pasting it creates no object and writes nothing.
    if (text == grid.GetItemText(focus.row, focus.col))
        return;
    // Remembered so that, if the commit gives this row an object, one more row can be added below
    // as the next empty one.
    const bool hadNoObject = RowId(focus.row).IsEmpty();
    grid.SetItemText(focus.row, focus.col, text);
    grid.SetModified(true, focus.row, focus.col);
    OnEndEdit(focus.row, focus.col);
    if (hadNoObject && !RowId(focus.row).IsEmpty())
        grid.SetRowCount(grid.GetRowCount(false) + 1);
    grid.Invalidate();
}

void CDetailsGridPage::CopyKey()
{
    if (m_grid->SelectedRows().size() != 1)
        return;
    const ObjectID id = RowId(*m_grid->SelectedRows().begin());
    if (id.IsEmpty())
        return;
    SetClipboardData({{CF_TEXT, ObjectKey(id).toLocal8Bit()}});
}

// The grid's clipboard calls are passed to the page, which works on its own grid's focus cell.
void CDetailsGridPage::Clipboard::Cut(CGridCtrl*)
{
    m_page->Cut();
}

void CDetailsGridPage::Clipboard::Copy(CGridCtrl*)
{
    m_page->Copy();
}

void CDetailsGridPage::Clipboard::Paste(CGridCtrl*)
{
    m_page->Paste();
}

void CDetailsGridPage::Clipboard::UpdateCopy(CGridCtrl* grid, CCmdUI* ui)
{
    const CELLID focus = grid->GetFocusCell();
    ui->Enable(grid->IsValid(focus.row, focus.col));
}

void CDetailsGridPage::Clipboard::UpdateCut(CGridCtrl* grid, CCmdUI* ui)
{
    const CELLID focus = grid->GetFocusCell();
    // Uses the same test as Cut itself, so the command is enabled exactly where it would act.
    ui->Enable(m_page->TakesClipboardText(focus.row, focus.col));
}

void CDetailsGridPage::Clipboard::UpdatePaste(CGridCtrl* grid, CCmdUI* ui)
{
    // Shares Cut's test of the cell; whether the clipboard holds text is checked in Paste.
    UpdateCut(grid, ui);
}

// ---- drag

QByteArray CDetailsGridPage::BuildDragBlock()
{
    // The block holds what WriteDragContainers writes, then a 32-bit count, then that many ids in
    // the order of SelectedIds. With nothing selected it is empty, which OnBeginDrag takes as no
    // drag.
    const ObjectIDList ids = SelectedIds();
    if (ids.isEmpty())
        return {};
    ArchiveMemory ar(4000);
    WriteDragContainers(ar);
    ar.WriteValue(uint32_t(ids.size()));
    for (const ObjectID& id : ids)
        ObjectID::Write(ar, id);
    // The bytes are copied out, since the archive's memory ends with this function.
    return QByteArray(reinterpret_cast<const char*>(ar.Data()), ar.Size());
}

void CDetailsGridPage::OnBeginDrag()
{
    const QByteArray block = BuildDragBlock();
    if (block.isEmpty())
        return;
    auto* data = new QMimeData;
    SetMimeDataBytes(*data, RegisterClipboardFormat(DragFormatName()), block);
    bool dropped = false;
    {
        // The flag covers only the drag itself and is down again before rows are deleted below.
        FlagScope dragging(m_dragging);
        if (m_dragRunner)
        {
            // The data has one owner on either path: here the unique_ptr, below the QDrag, which
            // takes it over in setMimeData.
            std::unique_ptr<QMimeData> owned(data);
            dropped = m_dragRunner(owned.get());
        }
        else
        {
            auto* drag = new QDrag(this);
            drag->setMimeData(data);
            dropped = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) != Qt::IgnoreAction;
        }
    }
    if (dropped && !m_rowsToDelete.empty())
    {
        // Deleting from the highest row down keeps the remaining indexes valid: with rows 2 and 5,
        // deleting 2 first would move row 5 to 4. Numbering then resumes at the lowest deleted
        // row, as those before it have not moved.
        for (auto it = m_rowsToDelete.rbegin(); it != m_rowsToDelete.rend(); ++it)
            m_grid->DeleteRow(*it);
        Renumber(*m_rowsToDelete.begin());
        InvalidateRowMap();
    }
    // Also cleared after a cancelled drag, so that a later drop cannot delete these rows.
    m_rowsToDelete.clear();
}
