// The image pane in the "Details" box: the current student's picture scaled to fit and
// centred, the rest in the background colour.
#pragma once

#include "folidex/data/Image.h"

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/toolbar.h>

/// The toolkit's tool bar; its drop-down buttons are the toolkit's own (wxITEM_DROPDOWN).
class ToolBar : public wxToolBar
{
public:
    using wxToolBar::wxToolBar;
    /// Where a tool's drop-down menu opens: the bottom-left corner of its button, in the
    /// coordinates of the tool bar's parent; (0, 0) for an unknown tool.
    wxPoint popupPosition(int toolId) const;
    /// Lets the toolkit compute the tool bar's size again after the tools are realised.
    void fixWidth();
};

class ImageCtrl : public wxControl
{
public:
    bool create(wxWindow* parent, wxWindowID id, long style);

    void setImage(ImagePtr image);
    const ImagePtr& image() const { return m_image; }
    void setMargins(int x, int y);
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    /// The picture as the pane draws it at width × height (cached for the last size).
    const wxBitmap& scaledBitmap(int width, int height);

private:
    void onPaint(wxPaintEvent& event);

    int m_marginX = 0, m_marginY = 0;
    ImagePtr m_image;
    wxBitmap m_scaled;
    const Image* m_scaledOf = nullptr;
};
