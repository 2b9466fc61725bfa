/*
 * Places tool bar menus and paints a picture fitted inside margins. A paint asks the image which
 * area it fills, takes a bitmap of exactly that size from a cache of one, and then clears what
 * lies around it. The cache is keyed by image pointer and size, so a new image or a resized pane
 * makes a new bitmap.
 */
#include "folidex/window/ImageCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/region.h>

#include <cstdlib>
#include <cstring>
#include <vector>

wxPoint ToolBar::popupPosition(int toolId) const
{
    // The toolkit tells no button's place: the tools are laid out one after the other, so the
    // button is found from the tools before it.
    int x = 0;
    const wxSize button = GetToolSize();
    for (size_t i = 0; i < GetToolsCount(); ++i)
    {
        const wxToolBarToolBase* tool = GetToolByPos(int(i));
        if (tool->GetId() == toolId)
        {
            const wxPoint corner = GetPosition() + wxPoint(x, GetClientSize().GetHeight());
            return corner;
        }
        // Two buttons of 40 with a packing of 1, then a separator of 5, put the next button at 41
        // + 41 + 5 = 87.
        x += tool->IsSeparator() ? GetToolSeparation() : button.GetWidth() + GetToolPacking();
    }
    return wxPoint(0, 0);
}

void ToolBar::fixWidth()
{
    // The toolkit remembers the best size, so the old one must be dropped before asking.
    InvalidateBestSize();
    SetSize(GetBestSize());
}

bool ImageCtrl::create(wxWindow* parent, wxWindowID id, long style)
{
    if (!Create(parent, id, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator, "control"))
        return false;
    // The buffered paint context in onPaint needs this style, which also stops a separate erase
    // before each paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ImageCtrl::onPaint, this);
    return true;
}

void ImageCtrl::setImage(ImagePtr image)
{
    m_image = std::move(image);
    m_scaled = wxBitmap();
    // The pointer is reset as well, because a new image could lie at the old one's address and
    // pass for it.
    m_scaledOf = nullptr;
    Refresh();
}

void ImageCtrl::setMargins(int x, int y)
{
    if (x == m_marginX && y == m_marginY)
        return;
    m_marginX = x;
    m_marginY = y;
    Refresh();
}

const wxBitmap& ImageCtrl::scaledBitmap(int width, int height)
{
    // A scaling that failed leaves an invalid bitmap, so the next call tries again.
    if (m_scaledOf != m_image.get() || !m_scaled.IsOk() || m_scaled.GetWidth() != width ||
        m_scaled.GetHeight() != height)
    {
        std::vector<uint8_t> rgb;
        if (m_image && m_image->scaledRgb(width, height, rgb))
        {
            // The image takes a copy of the bytes made with malloc, as the toolkit frees them.
            auto* bytes = static_cast<unsigned char*>(std::malloc(rgb.size()));
            std::memcpy(bytes, rgb.data(), rgb.size());
            m_scaled = wxBitmap(wxImage(width, height, bytes, false));
        }
        else
            m_scaled = wxBitmap();
        m_scaledOf = m_image.get();
    }
    return m_scaled;
}

void ImageCtrl::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    // Margins count on both sides: a pane 300 wide with a margin of 20 leaves 260. A tiny pane can
    // give a negative size, which the test below turns away.
    const PictureRect box{m_marginX, m_marginY, client.GetWidth() - 2 * m_marginX,
                          client.GetHeight() - 2 * m_marginY};
    PictureRect area{box.x, box.y, 0, 0};
    if (m_image && !m_image->empty() && box.width > 0 && box.height > 0)
    {
        area = m_image->drawArea(box);
        const wxBitmap& bitmap = scaledBitmap(area.width, area.height);
        if (bitmap.IsOk())
            dc.DrawBitmap(bitmap, area.x, area.y);
        else
            area = PictureRect{box.x, box.y, 0, 0};
    }
    wxRegion rest(0, 0, client.GetWidth(), client.GetHeight());
    if (area.width > 0 && area.height > 0)
        rest.Subtract(wxRect(area.x, area.y, area.width, area.height));
    // The picture is already drawn, so clearing is limited to the area around it; without a
    // picture that is the whole pane.
    dc.SetDeviceClippingRegion(rest);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.DestroyClippingRegion();
}
