// The base of the viewer's windows that hold controls: its own Tab navigation, which leaves a
// grid as a whole, and the current-cell frame shown only in the grid that has the focus.
#pragma once

#include <wx/dialog.h>

class Dialog : public wxDialog
{
public:
    Dialog();
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                const wxSize& size, long style, const wxString& name);

    /// Moves the focus to the next (previous) child that accepts it.
    void navigate(bool forward);
    /// Tab and Shift+Tab become navigation; true when the key was one of them.
    bool handleTab(const wxKeyEvent& event);

private:
    void onKeyDown(wxKeyEvent& event);
    void onNavigationKey(wxNavigationKeyEvent& event);
    void onChildFocus(wxChildFocusEvent& event);

    wxWindow* m_lastFocused = nullptr;
};
