#include "folidex/window/SubjectsCtrl.h"

#include "folidex/window/ViewerGlobals.h"

#include <wx/utils.h>

namespace
{
long FocusedRow(const wxListCtrl& list)
{
    return list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
}
long FirstSelected(const wxListCtrl& list)
{
    return list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}
} // namespace

bool SubjectsCtrl::create(wxWindow* parent, wxWindowID id)
{
    if (!Create(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL, wxDefaultValidator,
                "listCtrl"))
        return false;
    Bind(wxEVT_SET_FOCUS, &SubjectsCtrl::onSetFocus, this);
    return true;
}

void SubjectsCtrl::setRows(std::vector<SubjectRow> rows)
{
    // The old selection and focus go with the old rows.
    for (long row = FirstSelected(*this); row >= 0;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        SetItemState(row, 0, wxLIST_STATE_SELECTED);
    const long focused = FocusedRow(*this);
    if (focused >= 0)
        SetItemState(focused, 0, wxLIST_STATE_FOCUSED);
    m_rows = std::move(rows);
    SetItemCount(long(m_rows.size()));
    Refresh();
}

wxString SubjectsCtrl::OnGetItemText(long row, long column) const
{
    if (row < 0 || size_t(row) >= m_rows.size() || column < 0 ||
        size_t(column) >= m_rows[size_t(row)].texts.size())
        return wxString();
    return FromUtf8(m_rows[size_t(row)].texts[size_t(column)]);
}

void SubjectsCtrl::setColumns(const std::vector<std::string>& captions)
{
    DeleteAllColumns();
    for (size_t i = 0; i < captions.size(); ++i)
        InsertColumn(long(i), FromUtf8(captions[i]), wxLIST_FORMAT_LEFT);
}

long SubjectsCtrl::focusedOrSelected() const
{
    const long focused = FocusedRow(*this);
    if (focused >= 0 && GetItemState(focused, wxLIST_STATE_SELECTED) != 0)
        return focused;
    return FirstSelected(*this);
}

void SubjectsCtrl::selectProgrammatically(long row)
{
    ++m_programmatic;
    if (row < 0)
    {
        const long first = FirstSelected(*this);
        if (first >= 0)
            SetItemState(first, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    else
    {
        SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        EnsureVisible(row);
    }
    --m_programmatic;
}

void SubjectsCtrl::showSortArrow(int column, bool descending)
{
    if (column < 0 || column >= GetColumnCount())
        RemoveSortIndicator();
    else
        ShowSortIndicator(column, !descending);
}

void SubjectsCtrl::onSetFocus(wxFocusEvent& event)
{
    // Coming into the list from the keyboard with no row chosen starts at its first row, which is
    // then the student shown. The toolkit's list gives its first row the focus by itself (without
    // selecting it), so what counts is that no row is selected; a click chooses its own row.
    if (GetItemCount() > 0 && FirstSelected(*this) < 0 && !wxGetMouseState().ButtonIsDown(wxMOUSE_BTN_ANY))
        CallAfter(
            [this]
            {
                if (GetItemCount() == 0 || FirstSelected(*this) >= 0)
                    return;
                SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
                // A state set by the program is not told by the toolkit's list.
                wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, GetId());
                selected.SetEventObject(this);
                selected.m_itemIndex = 0;
                GetEventHandler()->ProcessEvent(selected);
            });
    event.Skip();
}
