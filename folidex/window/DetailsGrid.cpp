#include "folidex/window/DetailsGrid.h"

#include "folidex/window/Dialog.h"
#include "folidex/window/ViewerGlobals.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace
{
// Ends the grid's cell editing when the editor's text loses the focus.
class GridCellVariantEditorEvtHandler : public wxEvtHandler
{
public:
    explicit GridCellVariantEditorEvtHandler(wxGrid* grid) : m_grid(grid)
    {
        Bind(wxEVT_KILL_FOCUS, &GridCellVariantEditorEvtHandler::onKillFocus, this);
    }

private:
    void onKillFocus(wxFocusEvent& event)
    {
        if (m_grid->IsCellEditControlEnabled())
            m_grid->CallAfter(
                [grid = m_grid]
                {
                    if (grid->IsCellEditControlEnabled())
                        grid->DisableCellEditControl();
                });
        event.Skip();
    }
    wxGrid* m_grid;
};
} // namespace

wxString DetailsGridTable::GetRowLabelValue(int row)
{
    return FromUtf8(m_values.rowLabel(row));
}

wxString DetailsGridTable::GetTypeName(int row, int)
{
    if (row < 0 || row >= m_values.rowCount())
        return "string";
    return GridTypeName(m_values.fields()[size_t(row)]);
}

wxString DetailsGridTable::GetValue(int row, int column)
{
    return FromUtf8(m_values.text(row, column));
}

void DetailsGridTable::SetValue(int row, int column, const wxString& value)
{
    m_values.setText(row, column, ToUtf8(value));
}

void GridCellVariantEditor::Create(wxWindow* parent, wxWindowID id, wxEvtHandler* handler)
{
    wxGridCellTextEditor::Create(parent, id, handler);
    // The editor's parent is the grid's window, whose parent is the grid.
    if (auto* grid = wxDynamicCast(parent->GetParent(), wxGrid))
    {
        m_pushed = new GridCellVariantEditorEvtHandler(grid);
        Text()->PushEventHandler(m_pushed);
    }
}

void GridCellVariantEditor::Destroy()
{
    if (m_pushed && GetControl())
    {
        Text()->RemoveEventHandler(m_pushed);
        delete m_pushed;
        m_pushed = nullptr;
    }
    wxGridCellTextEditor::Destroy();
}

void GridCellVariantEditor::BeginEdit(int row, int column, wxGrid* grid)
{
    m_start = grid->GetTable()->GetValue(row, column);
    // The toolkit's begin shows the start text all selected: a typed key replaces it.
    wxGridCellTextEditor::BeginEdit(row, column, grid);
    if (m_editing)
        *m_editing = true;
}

bool GridCellVariantEditor::EndEdit(int, int, const wxGrid*, const wxString&, wxString* newValue)
{
    m_new = Text()->GetValue();
    const bool changed = m_new != m_start;
    if (changed && newValue)
        *newValue = m_new;
    if (m_editing)
        *m_editing = false;
    return changed;
}

void GridCellVariantEditor::ApplyEdit(int row, int column, wxGrid* grid)
{
    grid->GetTable()->SetValue(row, column, m_new);
}

void GridCellVariantEditor::Reset()
{
    // A cancelled edit ends here (the toolkit asks no end of it); showing the start text again
    // is no change of the value.
    if (m_editing)
        *m_editing = false;
    Text()->SetValue(m_start);
    Text()->SetInsertionPointEnd();
}

DetailsGrid::DetailsGrid(wxWindow* parent, wxWindowID id, GridFields fields, bool* editing)
    : wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid")
{
    SetGridLineColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    SetCellHighlightColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    SetCellHighlightPenWidth(0);
    DisableDragRowSize();
    DisableDragColSize();
    DisableDragGridSize();
    SetColLabelSize(0);
    SetRowLabelAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
    wxFont font = GetLabelFont();
    font.SetWeight(wxFONTWEIGHT_NORMAL);
    SetLabelFont(font);
    int widest = 0;
    {
        wxClientDC dc(this);
        dc.SetFont(font);
        for (const GridField& field : fields)
            widest = std::max(widest, dc.GetTextExtent(FromUtf8(field.name) + "  ").GetWidth());
    }
    SetRowLabelSize(widest + 16);
    // The toolkit's default editor is the one of its "string" type, and a type registered
    // without an editor falls back to a plain text editor of the grid's own: every type name of
    // the table gets the editor that tells when editing starts and ends (each holds a reference).
    auto* editor = new GridCellVariantEditor(editing);
    SetDefaultEditor(editor);
    for (const char* name : {"vt_empty", "vt_null", "vt_bool", "vt_int", "vt_float", "vt_double", "vt_cy",
                             "vt_date", "vt_str", "vt_error", "xt_graphic"})
    {
        editor->IncRef();
        RegisterDataType(name, nullptr, editor);
    }
    const GridFields kept = fields;
    m_table = new DetailsGridTable(std::move(fields));
    SetTable(m_table, true, wxGridSelectCells);
    for (size_t row = 0; row < kept.size(); ++row)
        if (kept[row].kind == 1)
            SetReadOnly(int(row), 0);
    Bind(wxEVT_KEY_DOWN, &DetailsGrid::onKeyDown, this);
    Bind(wxEVT_SIZE, &DetailsGrid::onSize, this);
}

void DetailsGrid::endEditing()
{
    if (IsCellEditControlEnabled())
        DisableCellEditControl();
}

void DetailsGrid::onKeyDown(wxKeyEvent& event)
{
    if (m_inKey)
    {
        event.Skip();
        return;
    }
    m_inKey = true;
    // The window that holds the grid sees the key first: Tab leaves the grid.
    bool handled = false;
    for (wxWindow* w = GetParent(); w && !handled; w = w->GetParent())
        if (auto* dialog = dynamic_cast<Dialog*>(w))
        {
            handled = dialog->handleTab(event);
            break;
        }
    m_inKey = false;
    if (handled)
        return;
    const int key = event.GetKeyCode();
    if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.ControlDown() ||
        GetGridCursorRow() < GetNumberRows() - 1)
    {
        event.Skip();
        return;
    }
    // Enter in the last row stores the value and ends editing there.
    endEditing();
}

void DetailsGrid::onSize(wxSizeEvent& event)
{
    if (GetNumberCols() > 0)
        SetColSize(0, std::max(0, GetClientSize().GetWidth() - GetRowLabelSize()));
    event.Skip();
}
