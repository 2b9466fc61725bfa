// The small pictures of the page in the print dialog: the paper in its proportions with a border
// and a shadow, the header and footer texts and one light rectangle per template cell, drawn
// from the dialog's page layout.
#pragma once

#include "folidex/printing/PageLayout.h"
#include "folidex/printing/PrintDialogRules.h"

#include <wx/dc.h>
#include <wx/window.h>

#include <vector>

/// One handler for all the preview windows it creates: it sizes and paints them and deletes
/// itself when the last of them is destroyed.
class PagePreviewCtrl : public wxEvtHandler
{
public:
    class Window : public wxWindow
    {
    public:
        bool AcceptsFocus() const override { return false; }
        bool AcceptsFocusFromKeyboard() const override { return false; }
        folidex::PreviewRect page;
    };

    explicit PagePreviewCtrl(folidex::PageLayout& layout);
    Window* createWindow(wxWindow* parent);
    /// After a paper change: every window's page rectangle again.
    void relayoutAll();
    /// After a layout change: every window painted again.
    void refreshAll();
    const std::vector<Window*>& windows() const { return m_windows; }

    /// Draws the page into the rectangle: white where nothing is, the cells and texts cut at the
    /// printable area.
    static void DrawPage(wxDC& dc, folidex::PageLayout& layout, const wxRect& rect);

private:
    void relayout(Window* window);
    void onSize(wxSizeEvent& event);
    void onEraseBackground(wxEraseEvent& event);
    void onPaint(wxPaintEvent& event);
    void onDestroy(wxWindowDestroyEvent& event);

    folidex::PageLayout& m_layout;
    wxColour m_shadow;
    std::vector<Window*> m_windows;
};
