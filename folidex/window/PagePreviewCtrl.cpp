/*
 * Paints scaled pictures of one page layout in child windows that share a single event handler.
 * createWindow pushes the handler onto the new window, so its size, paint and destroy events
 * arrive here, and the event object tells which window is meant. A size event stores the page
 * rectangle in the window; a paint event reads it and passes it to DrawPage, which takes the
 * geometry from the layout and scales it to the picture. The layout is held by reference and has
 * to outlive the handler. The handler must be allocated with new, because it arranges its own
 * deletion after its last window.
 */
#include "folidex/window/PagePreviewCtrl.h"

#include "folidex/window/ViewerGlobals.h"
#include "platform/win/Geometry.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>

using namespace folidex;

namespace
{
const wxColour kCellPen(192, 192, 192);
const wxColour kCellBrush(236, 240, 239);
} // namespace

PagePreviewCtrl::PagePreviewCtrl(PageLayout& layout)
    : m_layout(layout), m_shadow(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW))
{
    Bind(wxEVT_SIZE, &PagePreviewCtrl::onSize, this);
    Bind(wxEVT_ERASE_BACKGROUND, &PagePreviewCtrl::onEraseBackground, this);
    Bind(wxEVT_PAINT, &PagePreviewCtrl::onPaint, this);
    Bind(wxEVT_DESTROY, &PagePreviewCtrl::onDestroy, this);
}

PagePreviewCtrl::Window* PagePreviewCtrl::createWindow(wxWindow* parent)
{
    // The two-step creation lets the background style be set before the native window exists;
    // wxAutoBufferedPaintDC in onPaint requires wxBG_STYLE_PAINT.
    auto* window = new Window;
    window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    window->Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel");
    window->PushEventHandler(this);
    m_windows.push_back(window);
    return window;
}

void PagePreviewCtrl::relayoutAll()
{
    for (Window* w : m_windows)
        relayout(w);
}

void PagePreviewCtrl::refreshAll()
{
    for (Window* w : m_windows)
        w->Refresh(false);
}

void PagePreviewCtrl::relayout(Window* window)
{
    const wxSize client = window->GetClientSize();
    const DeviceMetrics& m = m_layout.metrics();
    window->page = PreviewPageRect(m.paper.width(), m.paper.height(), client.GetWidth(), client.GetHeight());
    if (window->page.width > 0)
        window->Refresh(true);
}

void PagePreviewCtrl::onSize(wxSizeEvent& event)
{
    if (auto* window = dynamic_cast<Window*>(event.GetEventObject()))
        relayout(window);
    event.Skip();
}

// Left empty because onPaint covers the whole client area; erasing first would only flicker.
void PagePreviewCtrl::onEraseBackground(wxEraseEvent&) {}

void PagePreviewCtrl::onPaint(wxPaintEvent& event)
{
    auto* window = dynamic_cast<Window*>(event.GetEventObject());
    if (!window)
    {
        event.Skip();
        return;
    }
    wxAutoBufferedPaintDC dc(window);
    const wxSize client = window->GetClientSize();
    const PreviewRect& p = window->page;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(window->GetBackgroundColour()));
    dc.DrawRectangle(0, 0, client.GetWidth(), client.GetHeight());
    if (p.width <= 0 || p.height <= 0)
        return;
    dc.SetPen(wxPen(m_shadow, 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The frame lies one pixel outside the page. For a page at x 10 and 100 wide it covers 9 to
    // 110, so the shadow starts at 10 + 100 + 1 = 111.
    dc.DrawRectangle(p.x - 1, p.y - 1, p.width + 2, p.height + 2);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m_shadow));
    dc.DrawRectangle(p.x + p.width + 1, p.y + 4, 4, p.height);
    dc.DrawRectangle(p.x + 4, p.y + p.height + 1, p.width, 4);
    DrawPage(dc, m_layout, wxRect(p.x, p.y, p.width, p.height));
}

void PagePreviewCtrl::DrawPage(wxDC& dc, PageLayout& layout, const wxRect& rect)
{
    const auto white = [&](const wxRect& r)
    {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(r);
    };
    const int width = rect.GetWidth(), height = rect.GetHeight();
    if (!layout.compute() || width <= 0 || height <= 0)
        return white(rect);
    const DeviceMetrics& m = layout.metrics();
    const int W = m.paper.width(), H = m.paper.height();
    // ax and ay are picture pixels per inch: at 600 dpi, a paper 4800 pixels wide drawn 200 wide
    // gives 600 * 200 / 4800 = 25. Zero means the picture is too small to scale, so it stays
    // blank.
    const int ax = MulDiv(m.resolutionX, width, W), ay = MulDiv(m.resolutionY, height, H);
    if (ax == 0 || ay == 0)
        return white(rect);
    const int px = MulDiv(m.printable.left, width, W), py = MulDiv(m.printable.top, height, H);
    const int pw = MulDiv(m.printable.width(), width, W), ph = MulDiv(m.printable.height(), height, H);
    if (pw <= 0 || ph <= 0)
        return white(rect);

    // The bitmap is just as large as the printable area, so its edges do the cutting. The shifted
    // device origin lets the drawing below use paper coordinates.
    wxBitmap bitmap(pw, ph);
    wxMemoryDC memory(bitmap);
    memory.SetBackground(*wxWHITE_BRUSH);
    memory.Clear();
    memory.SetDeviceOrigin(-px, -py);
    const auto text = [&](int pixelHeight, const PixelRect& r, const std::string& value)
    {
        if (pixelHeight == 0)
            return;
        wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        font.SetPixelSize(wxSize(0, std::max(1, MulDiv(pixelHeight, ay, m.resolutionY))));
        memory.SetFont(font);
        memory.SetTextForeground(*wxBLACK);
        const wxRect scaled(MulDiv(r.left, ax, m.resolutionX), MulDiv(r.top, ay, m.resolutionY),
                            MulDiv(r.width(), ax, m.resolutionX), MulDiv(r.height(), ay, m.resolutionY));
        memory.DrawLabel(FromUtf8(value), scaled, wxALIGN_CENTRE);
    };
    const LayoutSettings& s = layout.settings();
    text(layout.headerHeight(), layout.headerRect(), s.headerText);
    text(layout.footerHeight(), layout.footerRect(), s.footerText);

    memory.SetPen(wxPen(kCellPen, 1));
    memory.SetBrush(wxBrush(kCellBrush));
    // The settings are in twips, 1440 to the inch: at 25 picture pixels per inch a margin of 2880
    // becomes 50.
    const int gx = MulDiv(s.gapAcross, ax, 1440), gy = MulDiv(s.gapDown, ay, 1440);
    const int l = MulDiv(s.leftMargin, ax, 1440), t = MulDiv(s.topMargin, ay, 1440);
    const int w = MulDiv(s.templateWidth, ax, 1440), h = MulDiv(s.templateHeight, ay, 1440);
    for (int row = 0, y = t; row < s.numDown; ++row, y += h + gy)
        for (int column = 0, x = l; column < s.numAcross; ++column, x += w + gx)
            memory.DrawRectangle(x, y, w, h);
    memory.SetDeviceOrigin(0, 0);
    // The bitmap has to leave the memory DC before DrawBitmap may use it.
    memory.SelectObject(wxNullBitmap);

    // The paper outside the printable area stays plain white.
    dc.SetClippingRegion(rect);
    white(wxRect(rect.GetX(), rect.GetY(), width, py));
    white(wxRect(rect.GetX(), rect.GetY() + py + ph, width, height - py - ph));
    white(wxRect(rect.GetX(), rect.GetY() + py, px, ph));
    white(wxRect(rect.GetX() + px + pw, rect.GetY() + py, width - px - pw, ph));
    dc.DrawBitmap(bitmap, rect.GetX() + px, rect.GetY() + py);
    dc.DestroyClippingRegion();
}

void PagePreviewCtrl::onDestroy(wxWindowDestroyEvent& event)
{
    auto* window = dynamic_cast<Window*>(event.GetEventObject());
    const auto at = std::find(m_windows.begin(), m_windows.end(), window);
    if (window && at != m_windows.end())
    {
        m_windows.erase(at);
        // Popped without deleting, since other windows may still use this handler, and before the
        // window itself goes.
        window->PopEventHandler(false);
        if (m_windows.empty())
        {
            // The handler is still running its own event here, so its deletion waits for the
            // application's idle time.
            if (wxTheApp)
                wxTheApp->ScheduleForDestruction(this);
            else
                delete this;
        }
        return;
    }
    event.Skip();
}
