/*
 * Moves the keyboard focus among sibling controls and treats a grid, with everything inside it, as
 * a single stop. Tab arrives as a key hook, as a navigation event or through a direct call of
 * handleTab, and all three end in navigate. That finds a starting control, asks NextFocusIndex for
 * the next sibling that takes the focus and remembers it as the start for when the focus is
 * elsewhere.
 */
#include "folidex/window/Dialog.h"

#include "folidex/window/FocusOrder.h"

#include <wx/grid.h>

#include <vector>

namespace
{
// The grid that `window` is, or lies in, below `dialog`; null otherwise.
wxGrid* GridOf(wxWindow* window, wxWindow* dialog)
{
    for (wxWindow* w = window; w && w != dialog; w = w->GetParent())
        if (auto* grid = wxDynamicCast(w, wxGrid))
            return grid;
    return nullptr;
}

// A window counts as inside itself, and null is inside nothing.
bool Inside(wxWindow* window, wxWindow* ancestor)
{
    for (wxWindow* w = window; w; w = w->GetParent())
        if (w == ancestor)
            return true;
    return false;
}

bool TakesFocus(wxWindow* window)
{
    if (!window->IsShown() || !window->IsEnabled())
        return false;
    if (wxDynamicCast(window, wxGrid))
        return true;
    return window->AcceptsFocusFromKeyboard() || window->CanAcceptFocusFromKeyboard();
}

// A grid's cells live in an inner window, which is the one that must get the keys.
void GiveFocus(wxWindow* window)
{
    if (auto* grid = wxDynamicCast(window, wxGrid))
        grid->GetGridWindow()->SetFocus();
    else
        window->SetFocus();
}
} // namespace

Dialog::Dialog()
{
    Bind(wxEVT_CHAR_HOOK, &Dialog::onKeyDown, this);
    Bind(wxEVT_NAVIGATION_KEY, &Dialog::onNavigationKey, this);
    Bind(wxEVT_CHILD_FOCUS, &Dialog::onChildFocus, this);
}

bool Dialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                    const wxSize& size, long style, const wxString& name)
{
    return wxDialog::Create(parent, id, caption, position, size, style, name);
}

void Dialog::navigate(bool forward)
{
    wxWindow* start = FindFocus();
    // A focus in another window is no start; the control last reached by navigation is used
    // instead.
    if (start && !Inside(start, this))
        start = nullptr;
    if (!start && m_lastFocused && m_lastFocused->GetParent())
        start = m_lastFocused;
    // From a cell or its editor the grid itself becomes the start, so Tab leaves it.
    if (start)
        if (wxGrid* grid = GridOf(start, this))
            start = grid;
    // The start's own siblings; without a start, the dialog's children.
    wxWindow* parent = start && start != this ? start->GetParent() : this;
    const wxWindowList& children = parent->GetChildren();
    std::vector<wxWindow*> siblings(children.begin(), children.end());
    std::vector<bool> accepts;
    // Stays -1 when there is no start among the siblings.
    int startIndex = -1;
    for (size_t i = 0; i < siblings.size(); ++i)
    {
        accepts.push_back(TakesFocus(siblings[i]));
        if (siblings[i] == start)
            startIndex = int(i);
    }
    const int next = NextFocusIndex(accepts, startIndex, forward);
    if (next < 0)
        return;
    GiveFocus(siblings[size_t(next)]);
    m_lastFocused = siblings[size_t(next)];
}

bool Dialog::handleTab(const wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_TAB || event.ControlDown() || event.AltDown())
        return false;
    navigate(!event.ShiftDown());
    return true;
}

void Dialog::onKeyDown(wxKeyEvent& event)
{
    // A handled Tab is not skipped, or the control would receive it too.
    if (!handleTab(event))
        event.Skip();
}

void Dialog::onNavigationKey(wxNavigationKeyEvent& event)
{
    navigate(event.GetDirection());
}

void Dialog::onChildFocus(wxChildFocusEvent& event)
{
    wxWindow* focused = event.GetWindow();
    for (wxWindow* child : GetChildren())
        if (auto* grid = wxDynamicCast(child, wxGrid))
            grid->SetCellHighlightPenWidth(Inside(focused, grid) ? 2 : 0);
    event.Skip();
}
