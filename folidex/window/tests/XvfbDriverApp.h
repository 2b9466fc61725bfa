// What the viewer's Xvfb drivers share: the viewer's own application with its start-up and the
// checks that count failures, the event pump, screenshots of screen areas, clicks through the
// input simulator, and the look-ups of dialogs, tree items and list columns that they check.
#pragma once

#include "folidex/window/EditFolderDlg.h"
#include "folidex/window/FolidexApp.h"
#include "folidex/window/MainWindow.h"
#include "folidex/window/tests/ScreenGrab.h"
#include "folidex/window/tests/ToolRect.h"

#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern "C"
{
    FxGList* gtk_window_list_toplevels();
    int gtk_widget_get_visible(void* widget);
    const char* gtk_label_get_text(void* label);
    void* gtk_widget_get_window(void* widget);
    int gdk_window_get_origin(void* window, int* x, int* y);
}

class XvfbDriverApp : public FolidexAppWin
{
public:
    // Every line of the driver's output as it is written, for the test that reads it; the
    // settle times of clicks in the window and on the screen, in ms.
    explicit XvfbDriverApp(int clickSettle = 500, int screenClickSettle = 600)
        : m_clickSettle(clickSettle), m_screenClickSettle(screenClickSettle)
    {
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
    }

    // The viewer's run, then the number of failed checks; any failure fails the driver.
    int OnRun() override
    {
        const int rc = FolidexAppWin::OnRun();
        std::printf("%d failures\n", m_failures);
        return m_failures ? 1 : rc;
    }

protected:
    // The driver's steps, run from the event loop once the viewer has started.
    virtual void run() = 0;

    /// The viewer's own start-up with every image format, then `run`; false, counted as a
    /// failure, when the start-up fails. The end of a driver's OnInit.
    bool startViewer()
    {
        wxInitAllImageHandlers();
        if (!FolidexAppWin::OnInit())
        {
            fail("the start-up failed");
            return false;
        }
        CallAfter([this] { run(); });
        return true;
    }

    /// Whether the command line has `count` arguments (the program's name first); takes the
    /// screenshot folder from the second.
    bool hasArguments(int count)
    {
        if (argc < count)
            return false;
        m_shots = argv[2];
        return true;
    }

    void fail(const wxString& what)
    {
        std::printf("FAIL: %s\n", what.utf8_str().data());
        ++m_failures;
    }
    /// Whether the window was found; a failure `what` when not.
    bool found(const void* window, const wxString& what)
    {
        if (!window)
            fail(what);
        return window != nullptr;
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
    /// The middle of the area.
    static wxPoint centreOf(const wxRect& rect)
    {
        return rect.GetPosition() + wxSize(rect.GetWidth() / 2, rect.GetHeight() / 2);
    }
    /// A click in the middle of the window (a button, a check box).
    void clickCentre(wxWindow* window) { click(window, centreOf(wxRect(window->GetSize()))); }
    /// A click in the middle of an area of the window's client area (a row, a cell).
    void clickIn(wxWindow* window, const wxRect& area) { click(window, centreOf(area)); }
    void clickScreen(const wxRect& rect)
    {
        m_sim.MouseMove(centreOf(rect));
        pump(100);
        m_sim.MouseClick();
        pump(m_screenClickSettle);
    }
    /// A click in the middle of a GTK widget of the top-level GTK window (a message box's button).
    void clickWidget(void* widget, void* window)
    {
        int x = 0, y = 0, left = 0, top = 0;
        gtk_widget_translate_coordinates(widget, window, 0, 0, &x, &y);
        gdk_window_get_origin(gtk_widget_get_window(window), &left, &top);
        clickScreen(wxRect(left + x, top + y, gtk_widget_get_allocated_width(widget),
                           gtk_widget_get_allocated_height(widget)));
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

    /// The shown top-level window of that class (the first one), or nullptr.
    template <class T> T* shownWindow()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<T*>(w); d && d->IsShown())
                return d;
        return nullptr;
    }
    /// The newest top-level window of that class, shown or not, or nullptr.
    template <class T> T* newestWindow()
    {
        T* found = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<T*>(w))
                found = d;
        return found;
    }

    /// The newest class dialog with `name` typed into its name field; nullptr, counted as a
    /// failure, when none is open.
    EditFolderDlg* typeClassName(const char* name)
    {
        EditFolderDlg* dialog = newestWindow<EditFolderDlg>();
        if (!found(dialog, "no New Class dialog"))
            return nullptr;
        click(dialog->nameControl(), wxPoint(10, 8));
        m_sim.Text(name);
        pump(300);
        return dialog;
    }

    /// The texts of the items below `parent`, in the tree's order.
    std::vector<wxString> childTexts(wxTreeCtrl* tree, const wxTreeItemId& parent)
    {
        std::vector<wxString> texts;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk();
             c = tree->GetNextChild(parent, cookie))
            texts.push_back(tree->GetItemText(c));
        return texts;
    }
    /// The item below `parent` (the root when none is given) with that text; not IsOk() when none.
    wxTreeItemId childNamed(wxTreeCtrl* tree, const wxTreeItemId& parent, const wxString& text)
    {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk();
             c = tree->GetNextChild(parent, cookie))
            if (tree->GetItemText(c) == text)
                return c;
        return wxTreeItemId();
    }
    wxTreeItemId childNamed(wxTreeCtrl* tree, const wxString& text)
    {
        return childNamed(tree, tree->GetRootItem(), text);
    }
    /// A click on the text of the tree item.
    void clickItem(wxTreeCtrl* tree, const wxTreeItemId& item)
    {
        wxRect r;
        tree->GetBoundingRect(item, r, true);
        clickIn(tree, r);
    }
    /// The texts of a list column, row by row.
    std::vector<wxString> columnTexts(wxListCtrl* list, int column)
    {
        std::vector<wxString> texts;
        for (long r = 0; r < list->GetItemCount(); ++r)
            texts.push_back(list->GetItemText(r, column));
        return texts;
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
    int m_clickSettle;
    int m_screenClickSettle;
};
