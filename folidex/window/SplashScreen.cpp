/*
 * Draws the splash bitmap and two text lines through an event handler pushed onto the splash's
 * inner window, and holds the splash open until the main window is registered. The constructor
 * pushes the painter and the destructor takes it off again.
 */
#include "folidex/window/SplashScreen.h"

#include "folidex/window/ViewerGlobals.h"

#include <wx/dcclient.h>

class SplashScreen::SplashVersionPainter : public wxEvtHandler
{
public:
    SplashVersionPainter(wxSplashScreenWindow* window, wxString version)
        : m_window(window), m_version(std::move(version))
    {
        Bind(wxEVT_PAINT, &SplashVersionPainter::onPaint, this);
    }

private:
    void onPaint(wxPaintEvent&)
    {
        // This handler sees the paint event before the window does and does not skip it, so it has
        // to draw the bitmap itself.
        wxPaintDC dc(m_window);
        const wxBitmap& bitmap = m_window->GetBitmap();
        if (bitmap.IsOk())
            dc.DrawBitmap(bitmap, 0, 0);
        dc.SetFont(wxFontInfo(fontPointSize(dc.GetPPI().GetHeight())).Family(wxFONTFAMILY_SWISS).Bold());
        dc.SetTextForeground(*wxWHITE);
        dc.DrawLabel(Tr("Version") + " " + m_version, wxRect(168, 180, 220, 20),
                     wxALIGN_RIGHT | wxALIGN_BOTTOM);
        dc.DrawLabel(Tr("The school's photographs and details"), wxRect(168, 200, 220, 20),
                     wxALIGN_RIGHT | wxALIGN_BOTTOM);
    }

    wxSplashScreenWindow* m_window;
    wxString m_version;
};

SplashScreen::SplashScreen(const wxBitmap& bitmap, long splashStyle, int milliseconds, wxWindow* parent,
                           wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxSplashScreen(bitmap, splashStyle, milliseconds, parent, id, position, size, style)
{
    m_painter = new SplashVersionPainter(GetSplashWindow(), ViewerVersion());
    GetSplashWindow()->PushEventHandler(m_painter);
    GetSplashWindow()->Refresh();
    Bind(wxEVT_TIMER, &SplashScreen::onTimer, this);
}

SplashScreen::~SplashScreen()
{
    // The window must let go of the handler before it is deleted, or it would keep a dangling
    // pointer.
    GetSplashWindow()->RemoveEventHandler(m_painter);
    delete m_painter;
}

wxString SplashScreen::versionLine()
{
    return Tr("Version") + " " + ViewerVersion();
}

int SplashScreen::fontPointSize(int pixelsPerInchY)
{
    // Keeps the text about 12 pixels high: 96 pixels per inch give 9 points, 144 give 6. The
    // division drops fractions, and a resolution of 0 or less falls back to 9.
    return pixelsPerInchY > 0 ? 864 / pixelsPerInchY : 9;
}

void SplashScreen::onTimer(wxTimerEvent& event)
{
    // The splash stays until the main window exists, looking again every half second.
    if (!MainWindowSlot())
    {
        m_timer.StartOnce(500);
        return;
    }
    // Skipping hands the event on to the base class, which closes the splash.
    event.Skip();
}
