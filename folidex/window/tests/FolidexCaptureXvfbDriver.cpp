// The viewer taking a student's picture, for the test under Xvfb: the device chosen in the
// selection dialog (SANE's test scanners, a folder shown as a camera), a scan that fails
// mid-way reported with the record left as it was, then a scan that becomes the student's
// picture and is saved; and the selection dialog with no devices at all. Real mouse and key
// events on the viewer's widgets; screenshots; what it found on stdout.
//
//   folidex_capture_xvfb_driver <export folder> <screenshot folder> <camera folder>
//       <good SANE configuration> <failing SANE configuration> <failing SANE library>
//
// Prints "FAIL: ..." for every check that fails, "picture of <key>" for the student whose
// picture was taken, and ends with exit code 1 when a check failed.
#include "folidex/capture/DirectShowWindow.h"
#include "folidex/capture/ImageDeviceSelectDialog.h"
#include "folidex/capture/TwainScanDialog.h"
#include "folidex/capture/WiaPictureDialog.h"
#include "folidex/window/FolidexApp.h"
#include "folidex/window/ImageCtrl.h"
#include "folidex/window/MainWindow.h"
#include "folidex/window/SubjectsCtrl.h"
#include "folidex/window/tests/ToolRect.h"
#include "folidex/window/tests/XvfbDriverApp.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

using fxwtest::ToolRect;

namespace
{
// A video device's stand-in: 640 × 480 frames of moving colour bars, 25 a second.
class BarsSource : public FrameSource
{
public:
    explicit BarsSource(bool opens = true) : m_opens(opens) {}
    bool open() override { return m_opens; }
    int width() const override { return 640; }
    int height() const override { return 480; }
    bool readFrame(std::vector<uint8_t>& rgb) override
    {
        wxMilliSleep(40);
        if (m_stopped)
            return false;
        rgb.resize(640 * 480 * 3);
        ++m_frame;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
            {
                uint8_t* p = &rgb[(size_t(y) * 640 + size_t(x)) * 3];
                const int bar = ((x + m_frame * 4) / 80) % 4;
                p[0] = bar == 1 || bar == 3 ? 230 : 20;
                p[1] = bar == 2 || bar == 3 ? 230 : 20;
                p[2] = uint8_t(y / 2);
            }
        return true;
    }
    void stop() override { m_stopped = true; }

private:
    bool m_opens;
    int m_frame = 0;
    std::atomic<bool> m_stopped{false};
};
} // namespace

class Driver : public XvfbDriverApp
{
public:
    Driver() : XvfbDriverApp(400, 400) {}

    bool OnInit() override
    {
        if (!hasArguments(7))
            return false;
        m_cameraFolder = argv[3].utf8_string();
        m_goodSane = argv[4].utf8_string();
        m_failingSane = argv[5].utf8_string();
        // The scanners of the test backend, through a SANE whose scans fail part-way while
        // PW_SCANNER_FAILS is set, and the camera folder; no video device.
        CaptureSources sources;
        sources.saneLibrary = argv[6].utf8_string();
        sources.cameraFolders = {m_cameraFolder};
        sources.detectCameras = false;
        sources.videoDeviceFolder = m_cameraFolder + "/no-video";
        SetCaptureSources(sources);
        ::setenv("SANE_CONFIG_DIR", m_failingSane.c_str(), 1);
        ::setenv("PW_SCANNER_FAILS", "1", 1);
        return startViewer();
    }

private:
    // The GTK message box shown over the dialogs, or nullptr.
    static void* shownMessageBox()
    {
        void* box = nullptr;
        FxGList* windows = gtk_window_list_toplevels();
        for (FxGList* w = windows; w; w = w->next)
            if (std::strcmp(fxwtest::TypeName(w->data), "GtkMessageDialog") == 0 &&
                gtk_widget_get_visible(w->data))
                box = w->data;
        g_list_free(windows);
        return box;
    }
    // Clicks OK in the message box shown over the dialogs; false when there was none.
    bool answerMessage()
    {
        void* box = shownMessageBox();
        if (!box)
            return false;
        std::vector<void*> widgets;
        fxwtest::Collect(box, widgets);
        for (void* widget : widgets)
            if (std::strcmp(fxwtest::TypeName(widget), "GtkButton") == 0)
            {
                clickWidget(widget, box);
                return true;
            }
        return false;
    }
    // Answers the message box once it shows and runs `then` with whether it was answered and
    // went. The box's own loop ends only after the timer's call returns, so each try is a timer
    // of its own; on a loaded machine the box can come late or a click be lost, and the next
    // try, 600 ms on, answers it again (at most `tries` times).
    void answerMessageThen(std::function<void(bool answered)> then, int tries = 20, bool answered = false)
    {
        answered = answerMessage() || answered;
        later(600,
              [this, then = std::move(then), tries, answered]() mutable
              {
                  const bool shown = shownMessageBox() != nullptr;
                  if ((shown || !answered) && tries > 1)
                      answerMessageThen(std::move(then), tries - 1, answered);
                  else
                      then(answered && !shown);
              });
    }
    // Waits in the selection dialog until every kind was asked.
    ImageDeviceSelectDialog* selectionDialog()
    {
        ImageDeviceSelectDialog* dialog = nullptr;
        for (int i = 0; i < 100 && !(dialog && dialog->enumerated()); ++i)
        {
            pump(50);
            dialog = shownWindow<ImageDeviceSelectDialog>();
        }
        return dialog;
    }
    std::vector<std::string> images() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mainWindow()->db().imagesDir()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    void run() override
    {
        pump(2500);
        MainWindow* window = mainWindow();
        SubjectsCtrl* list = window->list();
        wxRect row;
        list->GetItemRect(2, row);
        clickIn(list, row);
        check(window->shownKey().has_value(), "a student is shown");
        const std::string key = window->shownKey().value_or("");
        check(window->imageToolBar()->GetToolEnabled(MainWindow::ID_ACQUIRE), "Acquire is enabled");
        const std::vector<std::string> imagesBefore = images();

        // Acquire without a device: the selection opens, lists the two scanners and the
        // camera, and the first scanner is chosen; its scan fails mid-way.
        later(300, [this] { chooseScanner(true); });
        clickScreen(ToolRect(window->imageToolBar(), 0, false));
        pump(1500);
        check(m_chosen, "the first scanner was chosen in the selection dialog");
        check(m_failureSeen, "the failing scan was reported and the scan dialog stayed open");
        check(!window->modified(), "after the failed scan the record is unchanged");
        check(images() == imagesBefore, "after the failed scan no file is left in the images folder");

        // Again with the scanner working: the chosen device is remembered, the scan becomes the
        // student's picture, and Save stores it.
        ::setenv("SANE_CONFIG_DIR", m_goodSane.c_str(), 1);
        ::unsetenv("PW_SCANNER_FAILS");
        later(300, [this] { scan(false); });
        clickScreen(ToolRect(window->imageToolBar(), 0, false));
        pump(1500);
        check(m_scanned, "the scan dialog scanned");
        check(window->modified(), "the scanned picture is the student's new picture");
        check(window->imagePane()->image() && !window->imagePane()->image()->empty(),
              "the pane shows the scanned picture");
        shot("capture-3-scanned-picture", wxRect(window->GetScreenPosition(), window->GetSize()));
        clickScreen(ToolRect(window->imageToolBar(), 3, false));
        pump(800);
        check(!window->modified(), "Save stored the student");
        std::printf("picture of %s\n", key.c_str());
        shot("capture-4-saved", wxRect(window->GetScreenPosition(), window->GetSize()));

        // With Alt held Acquire opens the device choice first, although a device is chosen;
        // cancelling it acquires nothing.
        later(300, [this] { chooseNamed(std::string(), true); });
        m_chosenAgain = false;
        m_sim.KeyDown(WXK_ALT);
        clickScreen(ToolRect(window->imageToolBar(), 0, false));
        m_sim.KeyUp(WXK_ALT);
        pump(800);
        check(m_chosenAgain, "Alt with Acquire opened the device choice first");
        check(!window->modified(), "cancelling the choice acquired nothing");
        m_chosenAgain = false;

        // The video device chosen from the Edit menu's device choice: Take Picture without
        // freezing takes the next frame, which becomes the student's picture; Cancel changes
        // drops it again with its file.
        CaptureSources video = CurrentCaptureSources();
        video.videoSources = {{"Test bars", [] { return std::make_unique<BarsSource>(); }}};
        SetCaptureSources(video);
        later(300, [this] { chooseVideo(); });
        window->ProcessWindowEvent(
            *std::make_unique<wxCommandEvent>(wxEVT_MENU, MainWindow::ID_SELECT_DEVICE));
        pump(500);
        check(m_videoChosen, "the video device was chosen");
        later(800, [this] { takeVideoPicture(); });
        clickScreen(ToolRect(window->imageToolBar(), 0, false));
        pump(1500);
        check(m_videoTaken, "the capture dialog showed the video and took a picture");
        check(window->modified(), "the video picture is the student's new picture");
        shot("capture-7-video-picture", wxRect(window->GetScreenPosition(), window->GetSize()));
        clickScreen(ToolRect(window->imageToolBar(), 4, false));
        pump(800);
        check(!window->modified(), "Cancel changes dropped the video picture");

        // The folder shown as a camera: its picture chosen in the camera's list becomes the
        // student's picture as it is; Cancel changes drops it.
        later(300, [this] { chooseNamed("Directory Browse (" + m_cameraFolder + ")", false); });
        window->ProcessWindowEvent(
            *std::make_unique<wxCommandEvent>(wxEVT_MENU, MainWindow::ID_SELECT_DEVICE));
        pump(500);
        later(800, [this] { choosePicture(); });
        clickScreen(ToolRect(window->imageToolBar(), 0, false));
        pump(1000);
        check(m_pictureChosen, "the camera listed its picture and it was taken");
        int width = 0, height = 0;
        const bool taken = window->modified() && window->imagePane()->image() &&
                           window->imagePane()->image()->size(width, height) && width == 64 && height == 64;
        check(taken,
              wxString::Format("the camera's picture is the student's new picture, uncropped (%d x %d)",
                               width, height));
        clickScreen(ToolRect(window->imageToolBar(), 4, false));
        pump(800);

        // A video device that cannot be opened: Acquire forgets it and opens the choice again.
        video.videoSources.push_back(
            {"Unplugged camera", [] { return std::make_unique<BarsSource>(false); }});
        SetCaptureSources(video);
        later(300, [this] { chooseNamed("Unplugged camera", false); });
        window->ProcessWindowEvent(
            *std::make_unique<wxCommandEvent>(wxEVT_MENU, MainWindow::ID_SELECT_DEVICE));
        pump(500);
        later(300, [this] { chooseNamed(std::string(), true); });
        clickScreen(ToolRect(window->imageToolBar(), 0, false));
        pump(800);
        check(m_chosenAgain, "a device that cannot be opened opens the device choice again");
        check(!window->modified(), "nothing was acquired from it");

        // No devices at all: the dialog says so and lists nothing.
        CaptureSources none;
        none.saneLibrary = "libsane-missing.so.1";
        none.detectCameras = false;
        none.videoDeviceFolder = m_cameraFolder + "/no-video";
        SetCaptureSources(none);
        later(300, [this] { noDevices(); });
        window->ProcessWindowEvent(
            *std::make_unique<wxCommandEvent>(wxEVT_MENU, MainWindow::ID_SELECT_DEVICE));
        pump(500);
        check(m_noDevicesSeen, "with no devices the selection dialog said so");
        window->Close(true);
    }

    void chooseScanner(bool failing)
    {
        ImageDeviceSelectDialog* dialog = selectionDialog();
        if (!found(dialog, "no selection dialog"))
            return;
        wxListView* devices = dialog->list();
        std::vector<std::string> rows;
        for (long r = 0; r < devices->GetItemCount(); ++r)
            rows.push_back((devices->GetItemText(r, 0) + " | " + devices->GetItemText(r, 1)).utf8_string());
        const std::vector<std::string> want{"Noname frontend-tester (test:0) | SANE",
                                            "Noname frontend-tester (test:1) | SANE",
                                            "Directory Browse (" + m_cameraFolder + ") | gPhoto2"};
        check(rows == want,
              "the devices listed: " + wxString::FromUTF8(rows.empty() ? "" : rows[0]) + " ...");
        wxWindow* select = dialog->FindWindow(wxID_OK);
        check(!select->IsEnabled(), "Select is disabled while no row is chosen");
        wxRect first;
        devices->GetItemRect(0, first);
        clickIn(devices, first);
        check(select->IsEnabled(), "Select is enabled once a row is chosen");
        shot("capture-1-select", dialog->GetScreenRect());
        m_chosen = dialog->chosen() && dialog->chosen()->name() == "Noname frontend-tester (test:0)";
        later(600, [this, failing] { scan(failing); });
        clickCentre(select);
    }

    void scan(bool failing)
    {
        TwainAquireWorker* dialog = nullptr;
        for (int i = 0; i < 40 && !dialog; ++i)
        {
            pump(50);
            dialog = shownWindow<TwainAquireWorker>();
        }
        if (!found(dialog, "no scan dialog"))
            return;
        if (failing)
        {
            later(800,
                  [this, dialog]
                  {
                      shot("capture-2-failed-scan",
                           wxRect(mainWindow()->GetScreenPosition(), mainWindow()->GetSize()));
                      // Once the box is answered, the scan dialog is checked and closed.
                      answerMessageThen(
                          [this, dialog](bool answered)
                          {
                              m_failureSeen = answered && dialog->IsShown() && !dialog->result();
                              // The scan's progress let the windows redraw, and with no window
                              // manager on the display nothing keeps the dialog above the viewer.
                              dialog->Raise();
                              pump(200);
                              clickCentre(dialog->FindWindow(wxID_CANCEL));
                          });
                  });
            // The error box runs a loop of the toolkit's own, inside which this driver could
            // not wait: the click is sent and left to the dialog's loop.
            wxWindow* button = dialog->scanButton();
            m_sim.MouseMove(button->ClientToScreen(centreOf(wxRect(button->GetSize()))));
            m_sim.MouseClick();
            return;
        }
        shot("capture-3-scan-dialog", dialog->GetScreenRect());
        clickCentre(dialog->scanButton());
        m_scanned = true;
    }

    void chooseVideo()
    {
        ImageDeviceSelectDialog* dialog = selectionDialog();
        if (!found(dialog, "no selection dialog for the video device"))
            return;
        wxListView* devices = dialog->list();
        const long at = devices->FindItem(-1, "Test bars");
        check(at == 2 && devices->GetItemText(at, 1) == "V4L2" && devices->GetItemCount() == 4,
              "the video device is listed after the scanners and before the camera");
        wxRect row;
        devices->GetItemRect(at, row);
        // A double click chooses it and closes the dialog.
        m_sim.MouseMove(devices->ClientToScreen(centreOf(row)));
        pump(100);
        m_sim.MouseDblClick();
        pump(400);
        m_videoChosen = !dialog->IsShown() && dialog->chosen() && dialog->chosen()->name() == "Test bars";
    }

    // Chooses the row named `name` with Select, or cancels the dialog when `cancel`.
    void chooseNamed(const std::string& name, bool cancel)
    {
        ImageDeviceSelectDialog* dialog = selectionDialog();
        if (!found(dialog, "no selection dialog"))
            return;
        if (cancel)
        {
            m_chosenAgain = true;
            shot("capture-8-choose-again", dialog->GetScreenRect());
            clickCentre(dialog->FindWindow(wxID_CANCEL));
            return;
        }
        wxListView* devices = dialog->list();
        wxRect row;
        devices->GetItemRect(devices->FindItem(-1, wxString::FromUTF8(name)), row);
        clickIn(devices, row);
        clickCentre(dialog->FindWindow(wxID_OK));
    }

    void choosePicture()
    {
        WiaPictureDialog* dialog = shownWindow<WiaPictureDialog>();
        if (!found(dialog, "no camera picture dialog"))
            return;
        m_pictureChosen =
            dialog->list()->GetCount() == 1 && dialog->list()->GetString(0) == "/DCIM/100TEST/IMG_0001.jpg";
        shot("capture-9-camera", dialog->GetScreenRect());
        clickCentre(dialog->FindWindow(wxID_OK));
    }

    void takeVideoPicture()
    {
        DirectShowWindow* dialog = shownWindow<DirectShowWindow>();
        if (!found(dialog, "no capture dialog"))
            return;
        check(dialog->GetTitle() == "Image Capture", "the capture dialog's title");
        pump(500);
        shot("capture-6-video", dialog->GetScreenRect());
        // ToolRect counts plain tool buttons only: the Freeze toggle is left out, so Take
        // Picture is the first.
        clickScreen(ToolRect(dialog->toolBar(), 0, false));
        m_videoTaken = !dialog->IsShown();
    }

    void noDevices()
    {
        ImageDeviceSelectDialog* dialog = nullptr;
        for (int i = 0; i < 40 && !dialog; ++i)
        {
            pump(50);
            dialog = shownWindow<ImageDeviceSelectDialog>();
        }
        if (!found(dialog, "no selection dialog without devices"))
            return;
        later(200,
              [this, dialog]
              {
                  shot("capture-5-no-devices",
                       wxRect(mainWindow()->GetScreenPosition(), mainWindow()->GetSize()));
                  answerMessageThen(
                      [this, dialog](bool answered)
                      {
                          m_noDevicesSeen = answered && dialog->IsShown() && dialog->enumerated() &&
                                            dialog->list()->GetItemCount() == 0;
                          clickCentre(dialog->FindWindow(wxID_CANCEL));
                      });
              });
    }

    std::string m_cameraFolder, m_goodSane, m_failingSane;
    bool m_chosen = false, m_failureSeen = false, m_scanned = false, m_noDevicesSeen = false;
    bool m_videoChosen = false, m_videoTaken = false, m_chosenAgain = false, m_pictureChosen = false;
};

wxIMPLEMENT_APP(Driver);
