// What the viewer's Xvfb drivers share: the viewer's own application with the checks that count
// failures, the event pump, screenshots of screen areas and clicks through the input simulator.
#pragma once

#include "folidex/window/FolidexApp.h"
#include "folidex/window/MainWindow.h"
#include "folidex/window/tests/ScreenGrab.h"
#include "folidex/window/tests/ToolRect.h"

#include <wx/image.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

extern "C"
{
    FxGList* gtk_window_list_toplevels();
    int gtk_widget_get_visible(void* widget);
    const char* gtk_label_get_text(void* label);
}

class XvfbDriverApp : public FolidexAppWin
{
public:
    // The viewer's run, then the number of failed checks; any failure fails the driver.
    int OnRun() override
    {
        const int rc = FolidexAppWin::OnRun();
        std::printf("%d failures\n", m_failures);
        return m_failures ? 1 : rc;
    }

protected:
    void fail(const wxString& what)
    {
        std::printf("FAIL: %s\n", what.utf8_str().data());
        ++m_failures;
    }
    void check(bool ok, const wxString& what)
    {
        std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.utf8_str().data());
        if (!ok)
            ++m_failures;
    }
    void pump(int ms)
    {
        wxStopWatch watch;
        while (watch.Time() < ms)
        {
            Yield(true);
            wxMilliSleep(10);
        }
    }
    wxImage grab(const wxRect& rect)
    {
        std::vector<uint8_t> rgb;
        if (!GrabScreen(rect.GetX(), rect.GetY(), rect.GetWidth(), rect.GetHeight(), rgb))
            return wxImage();
        auto* bytes = static_cast<unsigned char*>(std::malloc(rgb.size()));
        std::memcpy(bytes, rgb.data(), rgb.size());
        return wxImage(rect.GetWidth(), rect.GetHeight(), bytes, false);
    }
    // A screenshot of the area (the main window when none is given) as <name>.png.
    void shot(const char* name, wxRect rect = wxRect())
    {
        if (rect.IsEmpty())
            rect = mainWindow()->GetScreenRect();
        const wxImage picture = grab(rect);
        if (!picture.IsOk())
        {
            fail(wxString("no screenshot ") + name);
            return;
        }
        picture.SaveFile(m_shots + "/" + name + ".png", wxBITMAP_TYPE_PNG);
    }
    void click(wxWindow* window, const wxPoint& client)
    {
        m_sim.MouseMove(window->ClientToScreen(client));
        pump(100);
        m_sim.MouseClick();
        pump(m_clickSettle);
    }
    void clickScreen(const wxRect& rect)
    {
        m_sim.MouseMove(rect.GetPosition() + wxSize(rect.GetWidth() / 2, rect.GetHeight() / 2));
        pump(100);
        m_sim.MouseClick();
        pump(m_screenClickSettle);
    }
    // Runs the action once, ms from now, from the event loop (for modal dialogs and boxes).
    void later(int ms, std::function<void()> action)
    {
        auto* timer = new wxTimer;
        timer->Bind(wxEVT_TIMER,
                    [timer, action](wxTimerEvent&)
                    {
                        action();
                        timer->CallAfter([timer] { delete timer; });
                    });
        timer->StartOnce(ms);
    }

    /// The texts of the message box on the screen (empty when none).
    wxString messageBoxText()
    {
        wxString text;
        FxGList* windows = gtk_window_list_toplevels();
        for (FxGList* w = windows; w; w = w->next)
        {
            if (!gtk_widget_get_visible(w->data) ||
                std::string(fxwtest::TypeName(w->data)) != "GtkMessageDialog")
                continue;
            std::vector<void*> widgets;
            fxwtest::Collect(w->data, widgets);
            for (void* widget : widgets)
                if (std::string(fxwtest::TypeName(widget)) == "GtkLabel")
                    text += wxString::FromUTF8(gtk_label_get_text(widget)) + "\n";
        }
        g_list_free(windows);
        return text;
    }
    /// Whether a window of that GTK type is on the screen.
    bool gtkWindowShown(const char* type)
    {
        bool shown = false;
        FxGList* windows = gtk_window_list_toplevels();
        for (FxGList* w = windows; w; w = w->next)
            if (gtk_widget_get_visible(w->data) && std::string(fxwtest::TypeName(w->data)) == type)
                shown = true;
        g_list_free(windows);
        return shown;
    }
    /// Runs `action` once a window of that GTK type is on the screen (looked for every 200 ms,
    /// for at most 20 s), 300 ms later.
    void whenShown(const char* type, std::function<void()> action, int tries = 100)
    {
        later(200,
              [this, type, action, tries]
              {
                  if (gtkWindowShown(type))
                      later(300, action);
                  else if (tries > 0)
                      whenShown(type, action, tries - 1);
                  else
                      fail(wxString("no ") + type + " came");
              });
    }

    wxString m_shots;
    wxUIActionSimulator m_sim;
    int m_failures = 0;
    // How long a click is let settle, in ms (a driver's timers are set against these).
    int m_clickSettle = 500;
    int m_screenClickSettle = 600;
};
