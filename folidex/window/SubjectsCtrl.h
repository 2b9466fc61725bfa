// The student list: one row per student of the selected class with the name and ID columns,
// sorted by the column whose header the user clicked, with the sort arrow in that header.
#pragma once

#include "folidex/window/SubjectRows.h"

#include <wx/listctrl.h>

#include <string>
#include <vector>

/// The toolkit's list with check boxes on rows and quick freezing.
class ListCtrl : public wxListCtrl
{
public:
    void setCheckBoxes(bool on) { EnableCheckBoxes(on); }
    void setCheckState(long row, bool checked) { CheckItem(row, checked); }
};

/// The rows are the list's own (a virtual list): filling it costs no more than its rows.
class SubjectsCtrl : public ListCtrl
{
public:
    bool create(wxWindow* parent, wxWindowID id);
    void setRows(std::vector<SubjectRow> rows);
    void clearRows() { setRows({}); }
    const std::vector<SubjectRow>& rows() const { return m_rows; }
    void setColumns(const std::vector<std::string>& captions);
    /// The row both focused and selected, else the first selected one, else -1.
    long focusedOrSelected() const;
    void selectProgrammatically(long row);
    bool selectingProgrammatically() const { return m_programmatic > 0; }
    void showSortArrow(int column, bool descending);

protected:
    wxString OnGetItemText(long row, long column) const override;

private:
    void onSetFocus(wxFocusEvent& event);

    std::vector<SubjectRow> m_rows;
    int m_programmatic = 0;
};
