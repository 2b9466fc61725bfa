// The student list: one row per student of the selected class with the name and ID columns,
// sorted by the column whose header the user clicked, with the sort arrow in that header.
#pragma once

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

class SubjectsCtrl : public ListCtrl
{
public:
    bool create(wxWindow* parent, wxWindowID id);
    void setColumns(const std::vector<std::string>& captions);
    /// The row both focused and selected, else the first selected one, else -1.
    long focusedOrSelected() const;
    void selectProgrammatically(long row);
    bool selectingProgrammatically() const { return m_programmatic > 0; }
    void showSortArrow(int column, bool descending);

private:
    void onSetFocus(wxFocusEvent& event);

    int m_programmatic = 0;
};
