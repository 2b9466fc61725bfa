// The splash bitmap with the program's version painted over it: shown at start-up until the
// main window exists, and as the About box.
#pragma once

#include <wx/splash.h>

class SplashScreen : public wxSplashScreen
{
public:
    SplashScreen(const wxBitmap& bitmap, long splashStyle, int milliseconds, wxWindow* parent, wxWindowID id,
                 const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = wxSIMPLE_BORDER | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP);
    ~SplashScreen() override;

    /// "Version" and the version text.
    static wxString versionLine();
    /// The point size of the version lines: 864 / the screen's vertical pixels per inch.
    static int fontPointSize(int pixelsPerInchY);

    class SplashVersionPainter;

private:
    void onTimer(wxTimerEvent& event);

    SplashVersionPainter* m_painter;
};
