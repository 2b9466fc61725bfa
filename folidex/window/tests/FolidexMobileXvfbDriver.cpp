// The viewer's phone upload as the user meets it, for the test under Xvfb: the program's own
// application on an export folder; the Mobile tool opens the upload dialog, a phone is typed as
// an address and a port (tftpd-hpa of the test on loopback), the protected copy is sent with its
// progress shown, then Shift+Upload saves it on the desktop instead.
//
//   folidex_window_mobile_xvfb_driver <export folder> <screenshot folder> <port>
//
// Prints "FAIL: ..." for every check that fails and ends with exit code 1 then.
#include "folidex/mobile/MobileUploadDialog.h"
#include "folidex/window/FolidexApp.h"
#include "folidex/window/ImageCtrl.h"
#include "folidex/window/MainWindow.h"
#include "folidex/window/tests/ScreenGrab.h"
#include "folidex/window/tests/ToolRect.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using fxwtest::ToolRect;

namespace
{
// The tool bar's items in order, separators counted.
constexpr int kMobileTool = 7;
} // namespace

class Driver : public FolidexAppWin
{
public:
    bool OnInit() override
    {
        if (argc < 4)
            return false;
        m_shots = argv[2];
        m_port = argv[3];
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        wxInitAllImageHandlers();
        if (!FolidexAppWin::OnInit())
        {
            fail("the start-up failed");
            return false;
        }
        CallAfter([this] { run(); });
        return true;
    }
    int OnRun() override
    {
        const int rc = FolidexAppWin::OnRun();
        std::printf("%d failures\n", m_failures);
        return m_failures ? 1 : rc;
    }

private:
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
    void shot(const char* name, wxRect rect)
    {
        std::vector<uint8_t> rgb;
        if (!GrabScreen(rect.GetX(), rect.GetY(), rect.GetWidth(), rect.GetHeight(), rgb))
            return;
        auto* bytes = static_cast<unsigned char*>(std::malloc(rgb.size()));
        std::memcpy(bytes, rgb.data(), rgb.size());
        wxImage(rect.GetWidth(), rect.GetHeight(), bytes, false)
            .SaveFile(m_shots + "/" + name + ".png", wxBITMAP_TYPE_PNG);
    }
    // The main window with room around it for the dialogs centred on it.
    wxRect around() const
    {
        wxRect r = mainWindow()->GetScreenRect();
        r.Inflate(40);
        r.Intersect(wxRect(0, 0, 1280, 1024));
        return r;
    }
    void click(wxWindow* window, const wxPoint& client)
    {
        m_sim.MouseMove(window->ClientToScreen(client));
        pump(100);
        m_sim.MouseClick();
        pump(400);
    }
    void clickCentre(wxWindow* window)
    {
        click(window, wxPoint(window->GetSize().GetWidth() / 2, window->GetSize().GetHeight() / 2));
    }
    void clickScreen(const wxRect& rect)
    {
        m_sim.MouseMove(rect.GetPosition() + wxSize(rect.GetWidth() / 2, rect.GetHeight() / 2));
        pump(100);
        m_sim.MouseClick();
        pump(600);
    }
    void typeInto(wxTextCtrl* field, const char* text)
    {
        click(field, wxPoint(10, field->GetSize().GetHeight() / 2));
        m_sim.Char(WXK_END);
        pump(100);
        m_sim.Text(text);
        pump(300);
    }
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
    // Watches the dialog's status while an upload runs and takes one screenshot of it.
    void watchProgress(const char* name)
    {
        auto* timer = new wxTimer;
        m_progressShot = false;
        timer->Bind(wxEVT_TIMER,
                    [this, timer, name](wxTimerEvent&)
                    {
                        MobileUploadDialog* d = dialog();
                        if (m_progressShot || !d)
                            return;
                        // A few ticks after the first report, so that the dialog has painted it.
                        if (d->uploading() && d->statusLabel()->GetLabel().Contains("Elapsed time") &&
                            ++m_progressTicks == 2)
                        {
                            m_progressShot = true;
                            m_progressText = d->statusLabel()->GetLabel();
                            shot(name, d->GetScreenRect());
                        }
                    });
        timer->Start(20);
        m_progressTimer = timer;
    }
    void stopWatching()
    {
        delete m_progressTimer;
        m_progressTimer = nullptr;
    }
    MobileUploadDialog* dialog() const
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<MobileUploadDialog*>(w); d && d->IsShown())
                return d;
        return nullptr;
    }
    // Answers the message box that the dialog shows next with Enter, after a screenshot.
    void answerNextBox(int ms, const char* name, bool* seen, bool releaseShift = false)
    {
        later(ms,
              [this, name, seen, releaseShift]
              {
                  *seen = true;
                  shot(name, around());
                  if (releaseShift)
                      m_sim.KeyUp(WXK_SHIFT);
                  m_sim.Char(WXK_RETURN);
                  pump(300);
              });
    }
    // Chooses manual entry and types the phone's address and port.
    void typeTarget(MobileUploadDialog* d)
    {
        wxListBox* list = d->deviceList();
        check(list->GetCount() >= 1 && list->GetString(0).Contains("Enter Manual Address"),
              "the list starts with the manual entry: " + list->GetString(0));
        check(!d->addressField()->IsEnabled() && !d->FindWindow(wxID_OK)->IsEnabled(),
              "address and Upload are disabled before a choice");
        click(list, wxPoint(20, 8));
        check(list->GetSelection() == 0 && d->addressField()->IsEnabled(),
              "manual entry enables the address");
        typeInto(d->addressField(), "127.0.0.1");
        typeInto(d->portField(), "0");
        check(!d->ready(), "port 0 keeps Upload disabled");
        d->portField()->SetFocus();
        d->portField()->SelectAll();
        m_sim.Char(WXK_BACK);
        pump(200);
        m_sim.Text(m_port.utf8_str().data());
        pump(300);
        check(d->ready() && d->FindWindow(wxID_OK)->IsEnabled(),
              "127.0.0.1 and port " + m_port + " enable Upload: " + d->addressField()->GetValue() + " " +
                  d->portField()->GetValue());
    }

    void run()
    {
        pump(2500);
        MainWindow* window = mainWindow();
        check(window->mainToolBar()->GetToolEnabled(MainWindow::ID_MOBILE), "the Mobile tool is enabled");
        // Discovery has no daemon here: the dialog says so once it is shown, and manual entry works.
        bool infoSeen = false, passwordRefused = false, uploadedSeen = false, desktopSeen = false;
        answerNextBox(1500, "1-no-discovery", &infoSeen);
        later(2500,
              [this, &passwordRefused, &uploadedSeen] { sendToPhone(&passwordRefused, &uploadedSeen); });
        clickScreen(ToolRect(window->mainToolBar(), kMobileTool, false));
        pump(1000);
        stopWatching();
        check(infoSeen, "the dialog told that discovery is not available");
        check(passwordRefused, "a 3-character password was refused");
        check(m_progressShot, "the upload showed its progress: " + m_progressText);
        check(uploadedSeen && !dialog(), "the upload ended with its message and closed the dialog");

        answerNextBox(1500, "6-no-discovery-again", &infoSeen);
        later(2500, [this, &desktopSeen] { saveToDesktop(&desktopSeen); });
        clickScreen(ToolRect(window->mainToolBar(), kMobileTool, false));
        pump(1000);
        check(desktopSeen && !dialog(), "Shift+Upload saved to the desktop and closed the dialog");
        clickScreen(
            ToolRect(wxDynamicCast(window->FindWindow(MainWindow::ID_TOOLBAR_HELP), wxToolBar), 1, false));
    }

    void sendToPhone(bool* passwordRefused, bool* uploadedSeen)
    {
        MobileUploadDialog* d = dialog();
        if (!d)
        {
            fail("no upload dialog");
            return;
        }
        check(d->GetTitle() == "Folidex Mobile Upload", "caption: " + d->GetTitle());
        typeTarget(d);
        clickCentre(d->protectBox());
        check(d->passwordField()->IsEnabled(), "Protect enables the password fields");
        typeInto(d->passwordField(), "abc");
        typeInto(d->confirmField(), "abc");
        shot("2-typed", d->GetScreenRect());
        answerNextBox(800, "3-short-password", passwordRefused);
        clickCentre(d->FindWindow(wxID_OK));
        pump(1200);
        check(dialog() == d, "the dialog stays open after the refusal");
        typeInto(d->passwordField(), "d");
        typeInto(d->confirmField(), "d");
        watchProgress("4-uploading");
        answerNextBox(3000, "5-uploaded", uploadedSeen);
        clickCentre(d->FindWindow(wxID_OK));
    }

    void saveToDesktop(bool* seen)
    {
        MobileUploadDialog* d = dialog();
        if (!d)
        {
            fail("no upload dialog the second time");
            return;
        }
        typeTarget(d);
        check(!d->protectBox()->IsChecked(), "the new dialog starts unprotected");
        answerNextBox(2000, "7-saved-to-desktop", seen, true);
        wxWindow* upload = d->FindWindow(wxID_OK);
        m_sim.MouseMove(upload->ClientToScreen(
            wxPoint(upload->GetSize().GetWidth() / 2, upload->GetSize().GetHeight() / 2)));
        pump(100);
        m_sim.KeyDown(WXK_SHIFT);
        pump(200);
        m_sim.MouseClick();
        pump(300);
    }

    wxString m_shots, m_port, m_progressText;
    wxUIActionSimulator m_sim;
    wxTimer* m_progressTimer = nullptr;
    bool m_progressShot = false;
    int m_progressTicks = 0;
    int m_failures = 0;
};

wxIMPLEMENT_APP(Driver);
