// The details grid: one row per database column with the record's typed values, edited as text
// and validated against each column's type when the record is stored.
#pragma once

#include "folidex/window/GridValues.h"

#include <wx/grid.h>

class DetailsGridTable : public wxGridTableBase
{
public:
    explicit DetailsGridTable(GridFields fields) : m_values(std::move(fields)) {}

    int GetNumberRows() override { return m_values.rowCount(); }
    int GetNumberCols() override { return 1; }
    wxString GetRowLabelValue(int row) override;
    wxString GetColLabelValue(int) override { return wxString(); }
    void SetRowLabelValue(int, const wxString&) override {}
    void SetColLabelValue(int, const wxString&) override {}
    wxString GetTypeName(int row, int column) override;
    wxString GetValue(int row, int column) override;
    void SetValue(int row, int column, const wxString& value) override;
    bool IsEmptyCell(int row, int column) override { return m_values.isEmpty(row, column); }
    void Clear() override { m_values.clear(); }

    GridValues& values() { return m_values; }

private:
    GridValues m_values;
};

/// The text editor of a value cell: it tells when editing starts and ends through a flag.
class GridCellVariantEditor : public wxGridCellTextEditor
{
public:
    explicit GridCellVariantEditor(bool* editing = nullptr) : m_editing(editing) {}
    void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* handler) override;
    void BeginEdit(int row, int column, wxGrid* grid) override;
    bool EndEdit(int row, int column, const wxGrid* grid, const wxString& oldValue,
                 wxString* newValue) override;
    void ApplyEdit(int row, int column, wxGrid* grid) override;
    void Reset() override;
    wxGridCellEditor* Clone() const override { return new GridCellVariantEditor(); }
    void Destroy() override;

private:
    bool* m_editing;
    wxString m_start, m_new;
    wxEvtHandler* m_pushed = nullptr;
};

class DetailsGrid : public wxGrid
{
public:
    DetailsGrid(wxWindow* parent, wxWindowID id, GridFields fields, bool* editing);

    DetailsGridTable& table() { return *m_table; }
    /// Ends cell editing, storing the text.
    void endEditing();

private:
    void onKeyDown(wxKeyEvent& event);
    void onSize(wxSizeEvent& event);

    DetailsGridTable* m_table;
    bool m_inKey = false;
};
