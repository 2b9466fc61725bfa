// The grid pages' common machinery: creation, columns from the layout, rows, the row map, the
// search filter, selection events, the shared events and commands.
#include "plenwick/details/pages/DetailsGridPage.h"

#include "plenwick/details/pages/DetailsCommandIds.h"
#include "plenwick/details/pages/DetailsDataColumnsDlg.h"
#include "plenwick/details/pages/DetailsPageMetrics.h"
#include "plenwick/details/pages/OtherDetailsView.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/GridCellValues.h"
#include "shared/controls/OwnerCtlEvents.h"
#include "shared/foundation/EventSource.h"

#include <algorithm>

using namespace grid;

namespace
{
// Layout entries of special fields and the special code each one places.
struct SpecialEntry
{
    int entry;
    int32_t code;
};
constexpr SpecialEntry SpecialEntries[] = {{4, DetailSpecialUnique},   {5, DetailSpecialFirstName},
                                           {6, DetailSpecialLastName}, {7, DetailSpecialMiddleName},
                                           {8, DetailSpecialEmail},    {9, DetailSpecialHeight},
                                           {19, DetailSpecialSort}};
constexpr int CommonFieldsEntry = 10;
constexpr int JobFieldsEntry = 11;

// The column type of a detail field: integer, real and date keep theirs, a graphic is 5, the
// others are text.
int ColumnTypeOfField(int32_t fieldType)
{
    // The numeric values of these constants matter, not just their names: they pass through
    // unchanged and CellTypeOfColumn switches on them.
    switch (fieldType)
    {
    case DetailFieldInteger:
    case DetailFieldReal:
    case DetailFieldDate:
        return fieldType;
    case DetailFieldGraphic:
        return 5;
    default:
        return 0;
    }
}

// The grid's cell type of a column type.
int CellTypeOfColumn(int type)
{
    switch (type)
    {
    case 1:
        return TypeInteger;
    case 2:
        return TypeDouble;
    case 3:
        return TypeDate;
    case 4:
        return TypeCheck;
    case 5:
        return TypeCustom;
    default:
        return TypeString;
    }
}
} // namespace

// The mask has a fixed length of eight bullets, so it does not show how long the stored password
// is.
const QString& CDetailsGridPage::PasswordMask()
{
    static const QString mask(8, QChar(0x2022));
    return mask;
}

CDetailsGridPage::CDetailsGridPage() = default;

CDetailsGridPage::~CDetailsGridPage()
{
    // The grid was given pointers to the font, the icons and the clipboard, so it goes first,
    // while they still exist.
    m_grid.reset();
}

CTheDocument& CDetailsGridPage::Document() const
{
    return m_view->GetDocument();
}

BOOL CDetailsGridPage::Create(CDetailsDataView* view, UINT id)
{
    // Stored first, because Document() reaches the document through it; no other method may ask
    // for the document before this.
    m_view = view;
    if (!Wnd::Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, view, id))
        return FALSE;
    m_grid = std::make_unique<CTableCtl>();
    if (!m_grid->Create(RECT{0, 0, 0, 0}, this, GridId, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL))
        return FALSE;
    // An 8-point dialog font.
    m_font.CreateFont(-MulDiv(8, 96, 72), 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0,
                      QStringLiteral("MS Shell Dlg 2"));
    m_grid->OnSetFont(&m_font, FALSE);
    m_grid->Editable = true;
    m_grid->ListMode = true;
    ITEM column0;
    column0.mask = MaskFormat;
    column0.format = grid::DT_VCENTER;
    if (m_grid->GetColumnCount() > 0)
        m_grid->SetColumnEditType(0, column0);
    MakePageIcons(m_icons);
    m_grid->SetImageList(&m_icons);
    m_clipboard = new Clipboard(this);
    m_grid->SetClipboardOps(m_clipboard);
    if (EventSource* app = OwnerCtlEventSource::Get())
        app->Connect(this);
    Document().Connect(this);
    if (Document().IsOpen())
        InitialiseGrid();
    return TRUE;
}

void CDetailsGridPage::OnSize(UINT, int cx, int cy)
{
    if (m_grid && m_grid->IsWindow())
        m_grid->setGeometry(0, 0, cx, cy);
}

void CDetailsGridPage::OnDestroy()
{
    if (m_grid)
        m_grid->DeleteAllItems();
    Wnd::OnDestroy();
}

// Run by Create and again at each new or opened job. Closing a job leaves no columns at all, so
// the number column and the heading row are made sure of before the fixed counts are set. Columns
// come before rows, since the cells are filled through the column map.
void CDetailsGridPage::InitialiseGrid()
{
    CTableCtl& grid = *m_grid;
    // SetRedraw returns the state it replaces. Restoring that, rather than true, keeps drawing off
    // for a caller that had switched it off.
    const bool redraw = grid.SetRedraw(false);
    grid.Editable = true;
    grid.ListMode = true;
    grid.AllowColumnResize = true;
    if (grid.GetColumnCount() < 1)
        grid.SetColumnCount(1);
    if (grid.GetRowCount(true) < 1)
        grid.SetRowCount(1);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    const PageMetrics& metrics = GetPageMetrics();
    grid.SetRowHeight(0, metrics.fixedRowHeight);
    grid.SetColumnWidth(0, metrics.fixedColumnWidth);
    grid.SetRedraw(redraw);
    BuildColumns();
    Reload();
}

// `flags` is a set of bits: 1 makes the heading italic, 2 makes the cells read-only, 4 sets
// ColumnNoTieBreak. With 6, for example, the heading is upright and the column is read-only and
// without tie-break.
void CDetailsGridPage::SetUpColumn(int col, const QString& heading, int flags, int type)
{
    CTableCtl& grid = *m_grid;
    grid.SetItemText(0, col, heading);
    grid.SetItemFormat(0, col, grid::DT_VCENTER | grid::DT_SINGLELINE);
    QFont font = grid.GetItemFont(0, col);
    font.setItalic((flags & 1) != 0);
    grid.SetItemFont(0, col, font);
    ITEM edit;
    edit.mask = MaskType | MaskState | MaskFormat;
    edit.type = CellTypeOfColumn(type);
    edit.format = grid::DT_VCENTER | grid::DT_SINGLELINE;
    edit.state = (flags & 2) ? StateReadOnly : 0;
    if (type == 5)
    {
        edit.mask |= MaskBkColour | MaskFgColour;
        edit.bkColour = 0x808080;
        edit.fgColour = 0xFFFFFF;
    }
    grid.SetColumnEditType(col, edit);
    grid.SetColumnFlags(col, (flags & 4) ? ColumnNoTieBreak : 0);
}

// Swaps two columns instead of shifting those between: from 5 to 2, the column that stood at 2
// goes to 5. The map has to follow both, and the else keeps an entry just changed to `to` from
// being changed back. The noted detail columns hold positions as well, so they are made anew.
void CDetailsGridPage::MoveColumn(int from, int to)
{
    if (from == to)
        return;
    m_grid->SwapColumns(from, to);
    for (auto it = m_columns.begin(); it != m_columns.end(); ++it)
    {
        if (it.value() == from)
            it.value() = to;
        else if (it.value() == to)
            it.value() = from;
    }
    NoteDetailColumns();
}

// Puts a page's own column at position p and moves p on. A column that exists is reused with its
// heading and cells; a new one is appended and then swapped into place. With 4 columns and p = 2,
// it is made at 4, the old column 2 goes to 4, and p becomes 3. These keys begin with a tab, which
// tells them from field keys.
void CDetailsGridPage::PlaceFixed(const QString& key, const QString& heading, int flags, int type, int& p)
{
    auto found = m_columns.find(key);
    if (found == m_columns.end())
    {
        const int col = m_grid->GetColumnCount();
        m_grid->SetColumnCount(col + 1);
        SetUpColumn(col, heading, flags, type);
        found = m_columns.insert(key, col);
    }
    if (found.value() != p)
        MoveColumn(found.value(), p);
    ++p;
}

// Brings the columns into the order of the layout while reusing those that exist. p is the next
// free position: columns 1 to p - 1 are final, and whatever stands at p or beyond is either still
// to be placed or dropped at the end. Rows are not filled here, so callers follow it with Reload.
void CDetailsGridPage::BuildColumns()
{
    CTableCtl& grid = *m_grid;
    const bool redraw = grid.SetRedraw(false);
    if (grid.GetColumnCount() < 1)
        grid.SetColumnCount(1);
    ITEM column0;
    column0.mask = MaskType | MaskState | MaskFormat;
    column0.type = TypeInteger;
    column0.state = StateReadOnly;
    column0.format = grid::DT_CENTER | grid::DT_VCENTER | grid::DT_SINGLELINE;
    grid.SetColumnEditType(0, column0);
    grid.SetColumnFlags(0, ColumnNoHeaderSort);
    m_fields = KindFields();
    QSet<QString> placed;
    int p = 1;
    // A page with names has them in column 1, before every column of the layout.
    if (NameColumn() >= 0)
        PlaceFixed(QStringLiteral("\tname"), QStringLiteral("Name"), 0, 0, p);

    // Field columns carry their key as column data and are set up on each build, even when reused,
    // so a changed name or type takes effect.
    auto placeField = [&](const DetailsField& field)
    {
        auto found = m_columns.find(field.key);
        if (found == m_columns.end())
        {
            const int col = grid.GetColumnCount();
            grid.SetColumnCount(col + 1);
            grid.SetColumnData(col, TextVariant(field.key));
            found = m_columns.insert(field.key, col);
        }
        SetUpColumn(found.value(), field.name, 0, ColumnTypeOfField(field.type));
        grid.SetColumnFlags(found.value(), field.specialCode == DetailSpecialSort ? ColumnNumericPrefix : 0);
        placed.insert(field.key);
        if (found.value() != p)
            MoveColumn(found.value(), p);
        ++p;
    };

    for (const DetailsColumn& entry : GetOptions().detailsColumns)
    {
        if (!entry.visible)
            continue;
        if (PlaceFixedColumn(entry.id, p))
            continue;
        if (entry.id == CommonFieldsEntry || entry.id == JobFieldsEntry)
        {
            for (int i = 0; i < m_fields.GetCount(); ++i)
            {
                const DetailsField& field = m_fields.GetAt(i);
                // The job entry takes the fields of scope 2 and the common entry all the others. A
                // field placed already by an earlier entry of its own, such as the e-mail, is
                // passed over, so it keeps that earlier place and gets only one column.
                if ((field.scope == 2) == (entry.id == JobFieldsEntry) && !placed.contains(field.key))
                    placeField(field);
            }
            continue;
        }
        for (const SpecialEntry& special : SpecialEntries)
        {
            if (special.entry != entry.id || !m_fields.HasSpecialField(special.code))
                continue;
            const DetailsField& field = m_fields.GetSpecialField(special.code);
            if (!placed.contains(field.key))
                placeField(field);
        }
    }
    // Each placed column was swapped to below p, so what is left from p on is in no visible entry:
    // with p = 6, columns 6 and up go, and their map entries with them.
    if (grid.GetColumnCount() != p)
    {
        grid.SetColumnCount(p);
        for (auto it = m_columns.begin(); it != m_columns.end();)
            it = it.value() >= p ? m_columns.erase(it) : std::next(it);
    }
    NoteDetailColumns();
    grid.SetRedraw(redraw);
}

void CDetailsGridPage::NoteDetailColumns()
{
    m_detailColumns.clear();
    for (auto it = m_columns.cbegin(); it != m_columns.cend(); ++it)
    {
        if (it.key().startsWith(QLatin1Char('\t')))
            continue;
        // MoveColumn calls this in the middle of BuildColumns, when the map can still hold columns
        // of fields that m_fields no longer has. Those count as plain text.
        const bool known = m_fields.HasFieldKey(it.key());
        const DetailsField* field = known ? &m_fields.GetFieldByKey(it.key()) : nullptr;
        m_detailColumns.push_back({it.value(), it.key(), field ? field->type : DetailFieldText,
                                   field ? field->specialCode : DetailSpecialNone});
    }
}

int CDetailsGridPage::ColumnOf(const QString& key) const
{
    // Gives -1 for a column that is not shown; SetCellText ignores that, so its callers need not
    // test.
    return m_columns.value(key, -1);
}

QString CDetailsGridPage::ColumnFieldKey(int col) const
{
    for (auto it = m_columns.begin(); it != m_columns.end(); ++it)
        if (it.value() == col)
            return it.key().startsWith(QLatin1Char('\t')) ? QString() : it.key();
    return {};
}

bool CDetailsGridPage::IsPasswordColumn(int col) const
{
    for (const DetailColumn& column : m_detailColumns)
        if (column.col == col)
            return column.special == DetailSpecialPassword;
    return false;
}

bool CDetailsGridPage::IsGraphicColumn(int col) const
{
    for (const DetailColumn& column : m_detailColumns)
        if (column.col == col)
            return column.type == DetailFieldGraphic;
    return false;
}

intptr_t CDetailsGridPage::CTableCtl::DeliverNotify(const CGridCore::NOTIFY& notify)
{
    // OnNotify has no case for these two, so the page is spared a message for them, which counts
    // when many rows are deleted.
    if (notify.code == GVN_CELLDESTROYED || notify.code == GVN_DELETINGROW)
        return 0;
    return CGridCtrl::DeliverNotify(notify);
}

// The order matters: rows are loaded, then sorted, and only then numbered, because the numbers
// tell the position after the sort. LoadRows disables the grid when nothing is shown; any other
// choice enables it again here.
void CDetailsGridPage::Reload()
{
    CTableCtl& grid = *m_grid;
    grid.SetRedraw(false);
    BeforeReload();
    LoadRows();
    grid.Resort();
    Renumber(1);
    grid.SetRedraw(true, true);
    grid.Invalidate();
    if (m_shown != None)
        grid.EnableWindow(TRUE);
}

void CDetailsGridPage::LoadRows()
{
    CTableCtl& grid = *m_grid;
    const bool redraw = grid.SetRedraw(false);
    grid.DeleteNonFixedRows();
    if (m_shown == None)
    {
        grid.SetNewRowPlaceholder(false);
        grid.EnableWindow(FALSE);
    }
    else
    {
        const ObjectIDList ids = ListObjects();
        grid.SetNewRowPlaceholder(HasPlaceholderRow());
        grid.DragAndDrop = true;
        for (const ObjectID& id : ids)
            AddRow(id);
    }
    // Comes after the loop: AddRow adds to the map when it was still valid, and that map also held
    // the rows just deleted.
    InvalidateRowMap();
    grid.SetRedraw(redraw);
}

int CDetailsGridPage::AddRow(const ObjectID& id)
{
    CTableCtl& grid = *m_grid;
    const bool redraw = grid.SetRedraw(false);
    const int row = grid.InsertRow(QString(), -1);
    // The id goes in before FillRow, because the Refresh methods find a row's object through it.
    grid.SetRowData(row, TextVariant(id.Text()));
    FillRow(row);
    // The filter hides a row by giving it height 0, so a new row that does not match the search is
    // in the grid but unseen.
    grid.SetRowHeight(row, RowMatches(row) ? grid.GetDefaultRowHeight() : 0);
    grid.SetRedraw(redraw);
    if (m_rowOfValid)
        m_rowOf.insert(id.Text(), row);
    return row;
}

// Writes the position of each row from fromRow on into its number cell. After row 5 of 1 to 10 is
// deleted, Renumber(5) finds the cells 6 to 10: the texts 6 to 9 move down one row, 10 is out of
// range and dropped, and 5 is the only one formatted anew.
void CDetailsGridPage::Renumber(int fromRow)
{
    CTableCtl& grid = *m_grid;
    const bool redraw = grid.SetRedraw(false);
    const int rows = grid.GetRowCount(false);
    const int from = std::max(fromRow, 1);
    // After a sort the number cells hold the same numbers in another order: each row takes
    // the text of the cell that showed its number, and only missing numbers are written.
    const size_t count = size_t(std::max(rows - from, 0));
    std::vector<QString> texts(count);
    std::vector<CGridCell*> cells(count);
    // All texts are collected before one is written, since a cell may hold the text that another
    // row needs. A text is taken only when it agrees with the cell's value; otherwise the number
    // is formatted again.
    for (int row = from; row < rows; ++row)
        if (CGridCell* cell = cells[size_t(row - from)] = grid.GetCell(row, 0))
            if (cell->value.vt == VT_I4 && cell->value.lVal >= from && cell->value.lVal < rows &&
                cell->text.toInt() == cell->value.lVal)
                texts[size_t(cell->value.lVal - from)] = std::move(cell->text);
    for (int row = from; row < rows; ++row)
        if (CGridCell* cell = cells[size_t(row - from)])
        {
            // The number cell takes its value and text at once.
            QString& text = texts[size_t(row - from)];
            if (cell->value.vt != VT_I4 || cell->value.lVal != row)
                cell->value = Variant(LONG(row));
            cell->text = text.isNull() ? QString::number(row) : std::move(text);
            cell->noText = false;
        }
    if (grid.GetColumnCount() > 0)
    {
        // The numbers' widest text is the last row's: the column takes its width (or the
        // heading's), not a measure of every row.
        int width = std::max<int>(GetPageMetrics().fixedColumnWidth, grid.GetCellExtent(0, 0).cx);
        if (rows > 1)
            width = std::max<int>(width, grid.GetCellExtent(rows - 1, 0).cx);
        grid.SetColumnWidth(0, width + 2);
        grid.ResetScrollBars();
    }
    grid.SetRedraw(redraw);
}

// To be called after each change that shifts or reorders rows, as the map holds row numbers. RowOf
// rebuilds it on demand, so many changes cost one rebuild.
void CDetailsGridPage::InvalidateRowMap()
{
    m_rowOf.clear();
    m_rowOfValid = false;
}

int CDetailsGridPage::RowOf(const ObjectID& id)
{
    if (!m_rowOfValid)
    {
        m_rowOf.clear();
        const int rows = m_grid->GetRowCount(true);
        for (int row = 1; row < rows; ++row)
        {
            const QString text = BstrText(m_grid->GetRowData(row));
            if (!text.isEmpty())
                m_rowOf.insert(text, row);
        }
        m_rowOfValid = true;
    }
    return m_rowOf.value(id.Text(), -1);
}

ObjectID CDetailsGridPage::RowId(int row) const
{
    if (row < 1 || row >= m_grid->GetRowCount(true))
        return {};
    return ObjectID(BstrText(m_grid->GetRowData(row)));
}

ObjectIDList CDetailsGridPage::SelectedIds() const
{
    ObjectIDList ids;
    for (int row : m_grid->SelectedRows())
        if (const ObjectID id = RowId(row); !id.IsEmpty())
            ids.append(id);
    return ids;
}

void CDetailsGridPage::ShowAll()
{
    m_shown = All;
    m_folder = ObjectID();
    Reload();
}

void CDetailsGridPage::ShowNone()
{
    m_shown = None;
    m_folder = ObjectID();
    Reload();
}

void CDetailsGridPage::ShowUnallocated()
{
    m_shown = Unallocated;
    m_folder = ObjectID();
    Reload();
}

void CDetailsGridPage::ShowFolder(const ObjectID& folder)
{
    m_shown = Folder;
    m_folder = folder;
    Reload();
}

void CDetailsGridPage::ShowFamily(const ObjectID& family)
{
    m_shown = Family;
    m_family = family;
    Reload();
}

void CDetailsGridPage::SelectObject(const ObjectID& id)
{
    const int row = RowOf(id);
    // Nothing happens for an object not listed here, or when its row has the focus already, so an
    // edit in that row goes on.
    if (row < 0 || m_grid->GetFocusCell().row == row)
        return;
    m_grid->EndEditing();
    m_grid->SelectAll(false);
    m_grid->SetSelectedRows(row, row);
    // The row alone: not the range from the row the user last clicked.
    m_grid->SetFocusRow(row, true);
    m_grid->EnsureVisible(row, std::min(1, m_grid->GetColumnCount() - 1));
}

void CDetailsGridPage::RefreshPending()
{
    if (m_pending & 1)
        RefreshImageColumn();
    m_pending = 0;
}

// ---- search

void CDetailsGridPage::SetSearchText(const QString& text)
{
    // A new text ends the steps of the one before: their messages carry an old generation.
    ++m_searchGeneration;
    m_search = text;
    CTableCtl& grid = *m_grid;
    if (text.isEmpty())
    {
        const int rows = grid.GetRowCount(false);
        for (int row = 1; row < rows; ++row)
            grid.SetRowHeight(row, grid.GetDefaultRowHeight());
        grid.ResetScrollBars();
        grid.Invalidate();
        return;
    }
    m_search = text.toLower();
    // The filter then runs one row per message, starting at row 1, so that other messages, such as
    // further typing, are handled in between.
    PostMessage(WM_USER, 1, m_searchGeneration);
}

void CDetailsGridPage::OnSearchStep(int row, int generation)
{
    if (generation != m_searchGeneration)
        return;
    CTableCtl& grid = *m_grid;
    // Rows may have come or gone since the message was posted, so they are counted again; a row no
    // longer there ends the walk.
    const int rows = grid.GetRowCount(false);
    if (row < 0 || row >= rows)
        return;
    ++m_searchSteps;
    grid.SetRowHeight(row, RowMatches(row) ? grid.GetDefaultRowHeight() : 0);
    if (row + 1 < rows)
        PostMessage(WM_USER, WPARAM(row + 1), generation);
    // The scroll bars and the picture are brought up to date every 64 rows and at the end: with
    // rows 1 to 149, after 64, 128 and 149.
    if (row + 1 >= rows || row % 64 == 0)
    {
        grid.ResetScrollBars();
        grid.Invalidate();
    }
}

bool CDetailsGridPage::RowMatches(int row) const
{
    if (m_search.isEmpty())
        return true;
    const int cols = m_grid->GetColumnCount();
    // The number column is left out. What counts is the text shown: a masked password is compared
    // by its mask, and a graphic by its short source text.
    for (int col = 1; col < cols; ++col)
        if (const CGridCell* cell = m_grid->GetCell(row, col);
            cell && cell->text.contains(m_search, Qt::CaseInsensitive))
            return true;
    return false;
}

LRESULT CDetailsGridPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
    {
        OnSearchStep(int(wParam), int(lParam));
        return 0;
    }
    if (message == WM_USER + 1)
    {
        // A row left without an object by a refused edit of the placeholder row.
        const int row = int(wParam);
        // Row numbers may shift before the message is handled, so the row is deleted only when it
        // still exists, is no placeholder and has no object.
        if (m_grid && row >= 1 && row < m_grid->GetRowCount(true) && !m_grid->IsPlaceholderRow(row) &&
            RowId(row).IsEmpty())
        {
            m_grid->DeleteRow(row);
            InvalidateRowMap();
        }
        return 0;
    }
    return Wnd::WindowProc(message, wParam, lParam);
}

// ---- notifications, selection, removal

BOOL CDetailsGridPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->idFrom != GridId)
        return Wnd::OnNotify(wParam, lParam, result);
    const auto* notify = reinterpret_cast<const CGridCtrl::NOTIFY*>(lParam);
    switch (int(header->code))
    {
    case GVN_BEGINEDIT:
        BeginEdit(notify->row, notify->col);
        break;
    case GVN_ENDEDIT:
        EditFinished(notify->row, notify->col);
        break;
    case GVN_BEGINDRAG:
        OnBeginDrag();
        break;
    case GVN_KEYDOWN:
        if (reinterpret_cast<const CGridCtrl::KEYNOTIFY*>(lParam)->key == 46)
            DeleteSelected();
        break;
    case GVN_ROWSCHANGED:
        OnSelectionChanged();
        break;
    case GVN_SORTEND:
        Renumber(1);
        InvalidateRowMap();
        break;
    default:
        break;
    }
    if (result)
        *result = 0;
    return TRUE;
}

void CDetailsGridPage::OnSelectionChanged()
{
    const auto& rows = m_grid->SelectedRows();
    if (rows.size() != 1)
        return;
    const ObjectID id = RowId(*rows.begin());
    if (id.IsEmpty())
        return;
    FireSelectEvent(id);
    const ObjectID image = ObjectPrimaryImage(id);
    if (!image.IsEmpty())
        Document().FireEvent(ImageSelectEvent(0, image, {}, 2));
}

// Removes the rows, not their objects. They are collected first, since deleting changes the
// selection, and deleted from the back: taking 7 before 3 leaves 3 where it was. This counts on
// SelectedRows being in ascending order.
void CDetailsGridPage::RemoveSelectedRows()
{
    CTableCtl& grid = *m_grid;
    std::vector<int> rows;
    for (int row : grid.SelectedRows())
        if (!RowId(row).IsEmpty())
            rows.push_back(row);
    grid.SetRedraw(false);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        grid.DeleteRow(*it);
    grid.SelectAll(false);
    grid.SetRedraw(true, true);
    grid.Invalidate();
    Renumber(1);
    InvalidateRowMap();
}

void CDetailsGridPage::RemoveRowOf(const ObjectID& id)
{
    const int row = RowOf(id);
    if (row < 0)
        return;
    // No row goes while a drag runs: the rows keep their positions and this one's number is noted
    // for later.
    if (m_dragging)
    {
        m_rowsToDelete.insert(row);
        return;
    }
    m_grid->DeleteRow(row);
    Renumber(row);
    InvalidateRowMap();
}

// ---- cells

void CDetailsGridPage::SetCellText(int row, int col, const QString& text)
{
    if (col >= 0)
        m_grid->SetItemText(row, col, text);
}

void CDetailsGridPage::RefreshDetailCells(int row)
{
    const ObjectID id = RowId(row);
    if (id.IsEmpty())
        return;
    CTableCtl& grid = *m_grid;
    const DetailsValues values = ObjectDetails(id);
    for (const DetailColumn& column : m_detailColumns)
    {
        const int col = column.col;
        const VARIANT& value = values.GetValue(column.key);
        CGridCell* cell = grid.GetCell(row, col);
        if (!cell)
            continue;
        if (value.vt == VT_BSTR && cell->type == TypeString)
        {
            // A text in a text cell: the cell takes both at once.
            cell->value = value;
            cell->text = CarriageReturnsToPilcrows(BstrText(value));
            cell->noText = false;
        }
        else
            grid.SetItemValue(row, col, value);
        // From here only the cell's text is changed; its value stays the graphic's name or the
        // password itself. This must follow the setting of the value, which sets the text too.
        if (column.type == DetailFieldGraphic)
        {
            const QString name = BstrText(value);
            if (!name.isEmpty())
            {
                cell->text = ShortGraphicSourceText(Document().GetGraphicSource(name));
            }
        }
        else if (column.special == DetailSpecialPassword)
        {
            // A stored password shows the mask and cannot be edited until passwords are shown.
            const bool masked = !m_passwordsRevealed && value.vt != VT_EMPTY;
            if (masked)
                cell->text = PasswordMask();
            // Set in both cases, so that showing the passwords unlocks the cell again. An empty
            // field has no value to hide and stays editable, so a first password can be typed
            // while the masks are on.
            grid.SetItemReadOnly(row, col, masked);
        }
    }
    SetCellText(row, ColumnOf(QStringLiteral("\tkey")), ObjectKey(id));
}

void CDetailsGridPage::RefreshImageCell(int row)
{
    const int col = ColumnOf(QStringLiteral("\timage"));
    const ObjectID id = RowId(row);
    if (col < 0 || id.IsEmpty())
        return;
    const MatchSummary summary = ObjectMatchSummary(id);
    // The first match in this order wins: blanks gives 6 whatever the count; no match gives 3; one
    // match, or several with a primary, gives 4; several without a primary give 5. A count of 3
    // with a primary thus gives 4.
    const int icon = summary.blanks                            ? 6
                     : summary.count == 0                      ? 3
                     : (summary.count == 1 || summary.primary) ? 4
                                                               : 5;
    m_grid->SetItemImage(row, col, icon);
    QString text;
    if (const ObjectID image = ObjectPrimaryImage(id); !image.IsEmpty())
    {
        text = Document().GetImageName(image, true);
        // The name is cut after the last backslash, slash or colon: C:\pics\a.jpg becomes a.jpg.
        // Without one the positions are all -1, the cut starts at 0 and the name stays whole.
        const int cut = std::max({text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char('/')),
                                  text.lastIndexOf(QLatin1Char(':'))});
        text = text.mid(cut + 1);
    }
    m_grid->SetItemText(row, col, text);
}

void CDetailsGridPage::RefreshImageColumn()
{
    const int rows = m_grid->GetRowCount(false);
    for (int row = 1; row < rows; ++row)
        RefreshImageCell(row);
}

void CDetailsGridPage::SetPasswordsRevealed(bool revealed)
{
    if (revealed == m_passwordsRevealed)
        return;
    // RefreshDetailCells reads this for rows filled later too. The mask lies in the cells' text,
    // so repainting would not be enough and the rows are filled again.
    m_passwordsRevealed = revealed;
    const int rows = m_grid->GetRowCount(false);
    for (int row = 1; row < rows; ++row)
        RefreshDetailCells(row);
    m_grid->Invalidate();
}

void CDetailsGridPage::EndEditing()
{
    if (m_grid && m_grid->FocusedEditor())
        m_grid->EndEditing();
}

// ---- events

int CDetailsGridPage::OnEvent(EventSource*, const Event* event)
{
    if (!m_grid)
        return 0;
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event))
        InitialiseGrid();
    else if (dynamic_cast<const FileClosingEvent*>(event))
    {
        // The rows go first, then the columns, and the maps with them, since they would point at
        // columns that are gone. InitialiseGrid builds all of it again for the next job.
        ShowNone();
        const bool redraw = m_grid->SetRedraw(false);
        m_grid->DeleteNonFixedRows();
        m_grid->SetColumnCount(0);
        m_columns.clear();
        m_detailColumns.clear();
        m_grid->SetRedraw(redraw);
        InvalidateRowMap();
    }
    else if (dynamic_cast<const FileFreezeEvent*>(event))
        EndEditing();
    else if (dynamic_cast<const MatchMovingEvent*>(event))
        m_matchMoving = true;
    else if (dynamic_cast<const MatchMovedEvent*>(event))
    {
        m_matchMoving = false;
        // An inactive view only notes the work; RefreshPending does it later, once for however
        // many moves.
        if (m_view->IsActive())
            RefreshImageColumn();
        else
            m_pending |= 1;
    }
    else if (dynamic_cast<const ImageMultipleEndEvent*>(event) ||
             dynamic_cast<const PrimaryImageIsFirstChangeEvent*>(event))
        RefreshImageColumn();
    // The page hears of every event, after the common part, so it finds the grid already rebuilt
    // or emptied.
    OnPageEvent(event);
    return 0;
}

// ---- commands

bool CDetailsGridPage::OnCmdMsg(UINT id, CCmdUI* update)
{
    if (!m_grid)
        return false;
    CTableCtl& grid = *m_grid;
    const CELLID focus = grid.GetFocusCell();
    const bool hasFocus = grid.IsValid(focus.row, focus.col);
    const bool editable = hasFocus && grid.IsCellEditable(focus.row, focus.col);
    const std::size_t selected = grid.SelectedRows().size();
    switch (id)
    {
    case DetailsCommand::Copy:
        if (update)
            update->Enable(hasFocus);
        else
            grid.OnEditCopy();
        return true;
    case DetailsCommand::Cut:
        if (update)
            update->Enable(editable);
        else
            grid.OnEditCut();
        return true;
    case DetailsCommand::Paste:
        if (update)
            update->Enable(editable);
        else
            grid.OnEditPaste();
        return true;
    case DetailsCommand::SelectAll:
        if (!IsActivePage())
            return false;
        if (update)
            update->Enable(m_shown != None);
        else
            grid.SelectAllRows();
        return true;
    case DetailsCommand::Delete:
        // Acts only with the keyboard in this grid; otherwise the command is left to others.
        if (GetFocus() != &grid)
            return false;
        if (update)
            update->Enable(selected > 0);
        else
            DeleteSelected();
        return true;
    case DetailsCommand::CopyKey:
        if (update)
            update->Enable(selected == 1);
        else if (selected == 1)
            CopyKey();
        return true;
    case DetailsCommand::Retouching:
        if (update)
            update->Enable(Document().IsOpen() && selected == 1);
        return true;
    case DetailsCommand::Columns:
        if (update)
            update->Enable(TRUE);
        else
        {
            DetailsDataColumnsDlg dialog(this);
            if (dialog.RunModal())
            {
                BuildColumns();
                Reload();
            }
        }
        return true;
    default:
        return OnPageCommand(id, update);
    }
}
