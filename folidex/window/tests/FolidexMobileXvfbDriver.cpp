// The viewer's phone upload as the user meets it, for the test under Xvfb: the program's own
// application on an export folder; the Mobile tool opens the upload dialog, a phone is typed as
// an address and a port (tftpd-hpa of the test on loopback), the protected copy is sent with its
// progress shown, then Shift+Upload saves it on the desktop instead.
//
// First the dialog over a DNS-SD library of the tests announces phones: one found is listed but
// not chosen, choosing it fills the fields, one that goes away leaves the list, a name with a
// line break and a direction override is shown with escapes, and one whose address nobody tells
// is named in the dialog's warning line. Last, a phone that never answers: the dialog goes on
// painting and Cancel ends the upload within a second.
//
//   folidex_window_mobile_xvfb_driver <export folder> <screenshot folder> <port> <phone folder>
//
// Prints "FAIL: ..." for every check that fails and ends with exit code 1 then.
#include "folidex/data/Image.h"
#include "folidex/mobile/CopyImageErrorDialog.h"
#include "folidex/mobile/MobileUploadDialog.h"
#include "folidex/window/FolidexApp.h"
#include "folidex/window/ImageCtrl.h"
#include "folidex/window/MainWindow.h"
#include "folidex/window/tests/ScreenGrab.h"
#include "folidex/window/tests/ToolRect.h"
#include "folidex/window/tests/XvfbDriverApp.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dir.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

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

// A phone that acknowledges slowly, so that the user can cancel: it notes the error packet the
// viewer sends then.
class SlowPhone
{
public:
    // Port 0 in the zeroed address lets the kernel pick a free loopback port, which getsockname
    // then reads back, so tests can run side by side without a fixed number. The thread starts
    // last because serve() uses m_listen at once.
    SlowPhone()
    {
        m_listen = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // The thread has to end before the socket it polls is closed. It sees m_stop within one 100 ms
    // poll or one 10 ms sleep, so the join is short even when no viewer ever wrote.
    ~SlowPhone()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    unsigned port() const { return m_port; }
    int blocks() const { return m_blocks; }
    // The text is written by the phone's thread. serve() fills it before it sets m_cancelled, so a
    // caller that sees the flag also sees the whole text; until then the answer is empty.
    std::string cancelText() const { return m_cancelled ? m_cancelText : std::string(); }

private:
    // Waits for one datagram and notes the sender in `from`. It polls in steps of 100 ms instead
    // of blocking, so the destructor can end it. False means stopped, a failed read or an empty
    // datagram, and serve() ends on each of them.
    bool receive(int fd, std::vector<uint8_t>& packet, sockaddr_in& from)
    {
        pollfd p{fd, POLLIN, 0};
        while (!m_stop)
            if (::poll(&p, 1, 100) > 0)
            {
                // More than a UDP datagram can carry, so no block is cut off.
                packet.resize(70000);
                socklen_t size = sizeof from;
                const ssize_t n = ::recvfrom(fd, packet.data(), packet.size(), 0,
                                             reinterpret_cast<sockaddr*>(&from), &size);
                packet.resize(n > 0 ? size_t(n) : 0);
                return n > 0;
            }
        return false;
    }
    // Plays the receiving side of one TFTP upload: takes the request, answers with the options it
    // accepts, then acknowledges block after block until an error packet comes or the phone is
    // stopped.
    void serve()
    {
        std::vector<uint8_t> packet;
        sockaddr_in client{};
        if (!receive(m_listen, packet, client))
            return;
        // The transfer goes on from a second socket, as TFTP has it: the first sendto gives it a
        // port of its own, and the client sends its blocks there and no longer to m_port.
        const int transfer = ::socket(AF_INET, SOCK_DGRAM, 0);
        // An option acknowledgement (opcode 6) that sets blksize to 10240, each string closed by a
        // zero byte. It takes the place of the acknowledgement of block 0 and lets the client
        // start with its data.
        const uint8_t oack[] = {0, 6, 'b', 'l', 'k', 's', 'i', 'z', 'e', 0, '1', '0', '2', '4', '0', 0};
        ::sendto(transfer, oack, sizeof oack, 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
        while (receive(transfer, packet, client))
        {
            if (packet.size() >= 4 && packet[1] == 5)
            {
                // Opcode 5 is TFTP's error packet: two bytes of opcode, two of error code, then
                // the message with a closing zero. The text therefore runs from byte 4 to just
                // before the last byte.
                m_cancelText.assign(packet.begin() + 4, packet.end() - 1);
                m_cancelled = true;
                break;
            }
            // Counts each packet that is not an error, so a block sent again for want of an answer
            // counts again.
            ++m_blocks;
            // 40 sleeps of 10 ms hold each acknowledgement back for about 400 ms. The short steps
            // let m_stop cut the wait.
            for (int i = 0; i < 40 && !m_stop; ++i)
                wxMilliSleep(10);
            // Opcode 4 with the block number copied from bytes 2 and 3 of the packet, which tells
            // the client to send the next block.
            const uint8_t ack[] = {0, 4, packet[2], packet[3]};
            ::sendto(transfer, ack, sizeof ack, 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
        }
        ::close(transfer);
    }

    int m_listen = -1;
    unsigned m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false}, m_cancelled{false};
    std::atomic<int> m_blocks{0};
    std::string m_cancelText;
};

// A phone that takes the upload's request and never answers.
class SilentPhone
{
public:
    SilentPhone()
    {
        // Non-blocking, so that received() can empty the queue and come back at once while the
        // window's event loop is running.
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
    }
    ~SilentPhone() { ::close(m_fd); }
    unsigned port() const { return m_port; }
    /// The datagrams that came so far.
    int received()
    {
        // Datagrams longer than the buffer are cut, which does not matter because they are counted
        // and not read. The count adds up over calls, and a request that the viewer repeats counts
        // again.
        uint8_t packet[2048];
        while (::recv(m_fd, packet, sizeof packet, 0) >= 0)
            ++m_received;
        return m_received;
    }

private:
    int m_fd = -1;
    unsigned m_port = 0;
    int m_received = 0;
};

// Whether every line of the text in the window's screen area starts at its left edge (as a
// left-aligned label draws it), with the lines' left ends in `lefts`.
bool LinesStartLeft(wxWindow* window, wxString& lefts)
{
    // Works on the pixels on the screen and not on the label's settings, so it sees what was
    // really drawn. The window must be shown and uncovered.
    const wxRect r = window->GetScreenRect();
    std::vector<uint8_t> rgb;
    if (!GrabScreen(r.x, r.y, r.width, r.height, rgb))
    {
        lefts = "no screen grab";
        return false;
    }
    int lines = 0, lineLeft = r.width;
    bool inLine = false, left = true;
    // Scans row by row; rows with ink that follow each other form one text line, and a row without
    // ink ends it. The loop goes one row past the bottom, where ink stays -1, so a line that
    // touches the lower edge is closed and counted too.
    for (int y = 0; y <= r.height; ++y)
    {
        int ink = -1;
        for (int x = 0; y < r.height && x < r.width && ink < 0; ++x)
        {
            const uint8_t* p = &rgb[3 * size_t(y * r.width + x)];
            // A pixel is ink when all three colours are below 110, that is dark text on a light
            // ground.
            if (p[0] < 110 && p[1] < 110 && p[2] < 110)
                ink = x;
        }
        if (ink >= 0)
        {
            inLine = true;
            // The line's left end is the smallest over its rows, since letters start at different
            // columns: rows with their first ink at 9, 3 and 5 give 3.
            lineLeft = std::min(lineLeft, ink);
        }
        else if (inLine)
        {
            ++lines;
            lefts += wxString::Format("%d ", lineLeft);
            // Up to 6 pixels count as the left edge. One line further in, say at 40, makes the
            // whole result false, though the scan goes on so that `lefts` names every line.
            left = left && lineLeft <= 6;
            inLine = false;
            lineLeft = r.width;
        }
    }
    // At least two lines must be found, so an empty or unwrapped label does not pass.
    return left && lines >= 2;
}

// The pixels of the window's screen area.
std::vector<uint8_t> Pixels(wxWindow* window)
{
    const wxRect r = window->GetScreenRect();
    std::vector<uint8_t> rgb;
    GrabScreen(r.x, r.y, r.width, r.height, rgb);
    return rgb;
}

// Drives the viewer from inside its own event loop. A step that opens a dialog first sets its
// callbacks with later() and then clicks, because the dialog's actions have to happen while it is
// open and run() goes on to its checks after it. The callbacks report through pointers to locals
// of the waiting method, which therefore must not return before they have run.
class Driver : public XvfbDriverApp
{
public:
    Driver() : XvfbDriverApp(400, 600) {}

    bool OnInit() override
    {
        // The count includes the program's name: four arguments are needed, up to argv[4].
        if (!hasArguments(5))
            return false;
        m_export = argv[1];
        m_port = argv[3];
        m_phone = argv[4];
        return startViewer();
    }

private:
    // The main window with room around it for the dialogs centred on it.
    wxRect around() const
    {
        // The 40 pixels of margin can reach over the screen's edge, so the rectangle is cut back
        // to the 1280 x 1024 screen.
        wxRect r = mainWindow()->GetScreenRect();
        r.Inflate(40);
        r.Intersect(wxRect(0, 0, 1280, 1024));
        return r;
    }
    // Clicks the list's row `n`, found by the list's own hit test.
    void clickRow(wxListBox* list, int n)
    {
        // Probes down the list in steps of 2 pixels. The first hit lies at the row's upper edge,
        // so the click goes 4 pixels lower, well inside it: a row that starts at y 24 is hit at 25
        // and clicked at 29.
        for (int y = 1; y < list->GetClientSize().GetHeight(); y += 2)
            if (list->HitTest(wxPoint(20, y)) == n)
            {
                click(list, wxPoint(20, y + 4));
                return;
            }
        fail(wxString::Format("no row %d in the list", n));
    }
    // Adds to the field's text and does not replace it: End puts the cursor behind what is there.
    // sendToPhone() counts on this to turn "abc" into "abcd", and typeTarget() has to empty the
    // port field itself.
    void typeInto(wxTextCtrl* field, const char* text)
    {
        click(field, wxPoint(10, field->GetSize().GetHeight() / 2));
        m_sim.Char(WXK_END);
        pump(100);
        m_sim.Text(text);
        pump(300);
    }
    // Watches the dialog's status while an upload runs and takes one screenshot of it.
    void watchProgress(const char* name)
    {
        // Looks at the dialog every 20 ms, as the progress text comes and goes while the upload
        // runs. The timer lives until stopWatching(), which has to be called before another watch
        // is started.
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
                            // Set before the screenshot, so that a tick that arrives while it is
                            // taken leaves at once.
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
        // Deleting the timer also stops it. The pointer is null when the upload dialog was not
        // found and no watch began; the delete then does nothing.
        delete m_progressTimer;
        m_progressTimer = nullptr;
    }
    MobileUploadDialog* dialog() { return shownWindow<MobileUploadDialog>(); }
    // Answers the message box that the dialog shows next with Enter, after a screenshot.
    void answerNextBox(int ms, const char* name, bool* seen, bool releaseShift = false)
    {
        // Does not search for the box: after `ms` it sends Enter to whatever has the focus. The
        // time must be long enough for the box to be up, and `seen` must still exist then.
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
        // The address alone is valid here, so the port is what decides: 0 must keep Upload off,
        // and the real port must turn it on.
        typeInto(d->addressField(), "127.0.0.1");
        typeInto(d->portField(), "0");
        check(!d->ready(), "port 0 keeps Upload disabled");
        // The field still holds "0" and typing adds to it, so it is emptied first; port 6969 would
        // otherwise read 06969.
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

    void run() override
    {
        pump(2500);
        MainWindow* window = mainWindow();
        check(window->mainToolBar()->GetToolEnabled(MainWindow::ID_MOBILE), "the Mobile tool is enabled");
        // Comes first, while m_port is still the test's own server. Its copy must have arrived
        // before the check below looks for it.
        discoveredPhones();
        // The arrived copy is renamed to make room, so that a "school.db" found there later comes
        // from the next upload and not from this one.
        const wxString sent = m_phone + "/school.db";
        check(wxFileExists(sent) && wxRenameFile(sent, m_phone + "/discovered.db"),
              "the copy sent to the discovered phone arrived");
        // Discovery has no daemon here: the dialog says so once it is shown, and manual entry works.
        bool infoSeen = false, passwordRefused = false, uploadedSeen = false, desktopSeen = false;
        // Timed against each other: the box about discovery is answered after 1500 ms, and
        // sendToPhone() starts typing at 2500 ms, when the dialog has the focus again.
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

        // Two picture files are missing for the desktop copy: the first is asked about, "Don't
        // ask again" skips the second without a question.
        wxArrayString pictures;
        wxDir::GetAllFiles(m_export + "/images", &pictures, wxEmptyString, wxDIR_FILES);
        // Sorted, because the order in which a folder gives its files is not fixed; the same two
        // pictures are then missing on every run.
        pictures.Sort();
        for (size_t i = 0; i < 2 && i < pictures.size(); ++i)
            wxRenameFile(pictures[i], pictures[i] + ".away");
        answerNextBox(1500, "6-no-discovery-again", &infoSeen);
        later(2500, [this, &desktopSeen] { saveToDesktop(&desktopSeen); });
        clickScreen(ToolRect(window->mainToolBar(), kMobileTool, false));
        pump(1000);
        // The pictures get their names back before the checks, so the export folder is complete
        // again for the steps that follow.
        for (size_t i = 0; i < 2 && i < pictures.size(); ++i)
            wxRenameFile(pictures[i] + ".away", pictures[i]);
        check(m_questions == 1, wxString::Format("one question for two missing pictures (%d)", m_questions));
        check(desktopSeen && !dialog(), "Shift+Upload saved to the desktop and closed the dialog");

        // Cancel while a slow phone receives the copy.
        {
            SlowPhone phone;
            // typeTarget() types m_port, so changing it is what sends the next upload to this
            // phone. The server's port is not put back: uploads that need it have to come earlier.
            m_port = wxString::Format("%u", phone.port());
            bool cancelled = false;
            answerNextBox(1500, "8-no-discovery-again", &infoSeen);
            later(2500, [this, &cancelled] { cancelUpload(&cancelled); });
            clickScreen(ToolRect(window->mainToolBar(), kMobileTool, false));
            // The phone may be in its 400 ms wait when the viewer cancels and reads the error
            // packet after that, so its text is asked for with time to spare.
            pump(1500);
            check(cancelled && !dialog(), "Cancel during the transfer closed the dialog");
            check(phone.cancelText() == "Transfer cancelled by user",
                  wxString::Format("the phone was told after %d blocks: ", phone.blocks()) +
                      phone.cancelText());
        }
        // A phone that never answers: the dialog goes on painting, Cancel ends the upload.
        {
            SilentPhone phone;
            m_port = wxString::Format("%u", phone.port());
            bool cancelled = false;
            answerNextBox(1500, "10-no-discovery-again", &infoSeen);
            later(2500, [this, &cancelled, &phone] { cancelWithSilentPhone(&cancelled, phone); });
            clickScreen(ToolRect(window->mainToolBar(), kMobileTool, false));
            pump(500);
            check(cancelled && !dialog(), "Cancel with the silent phone closed the dialog");
        }
        clickScreen(
            ToolRect(wxDynamicCast(window->FindWindow(MainWindow::ID_TOOLBAR_HELP), wxToolBar), 1, false));
    }

    // Shows that waiting for a silent phone does not block the window: first the time shown must
    // go on, then Cancel must work quickly.
    void cancelWithSilentPhone(bool* cancelled, SilentPhone& phone)
    {
        MobileUploadDialog* d = dialog();
        if (!found(d, "no upload dialog the fourth time"))
            return;
        typeTarget(d);
        clickCentre(d->FindWindow(wxID_OK));
        // The copy is made, then the request goes to the phone, which stays silent.
        for (int i = 0; i < 300 && phone.received() == 0; ++i)
            pump(50);
        // Up to 300 waits of 50 ms, 15 seconds in all, go by for the copy to be made. After them
        // this check tells a slow copy from a request that came.
        check(phone.received() > 0 && d->uploading(), "the request reached the silent phone");
        pump(300);
        const wxString before = d->statusLabel()->GetLabel();
        const std::vector<uint8_t> painted = Pixels(d->statusLabel());
        // Longer than a second, so that a time counted in whole seconds has to move on at least
        // once.
        pump(1300);
        // The label's text can change without reaching the screen, so the pixels are compared as
        // well.
        check(d->statusLabel()->GetLabel() != before && Pixels(d->statusLabel()) != painted,
              "the dialog paints the elapsed time while the phone is silent: " +
                  d->statusLabel()->GetLabel());
        shot("11-silent-phone", d->GetScreenRect());
        wxWindow* cancel = d->FindWindow(wxID_CANCEL);
        // Moves and clicks by hand so that the clock below starts right after the click.
        m_sim.MouseMove(cancel->ClientToScreen(centreOf(wxRect(cancel->GetSize()))));
        pump(100);
        m_sim.MouseClick();
        const wxStopWatch clock;
        // The events have to be pumped for the dialog to close at all. After 5 seconds the loop
        // gives up, and the check fails instead of the test hanging.
        while (dialog() && clock.Time() < 5000)
            pump(10);
        const long ms = clock.Time();
        *cancelled = !dialog();
        check(*cancelled && ms < 1000, wxString::Format("Cancel ended the upload in %ld ms", ms));
        std::printf("cancel with the silent phone: %ld ms after the click\n", ms);
    }

    void discoveredPhones()
    {
        // Loads the same file that services.dnssdLibrary names below. A library is loaded once per
        // process, so what is announced through these functions reaches the copy the dialog uses.
        void* fake = dlopen(PW_FAKE_DNSSD, RTLD_NOW);
        auto announce = reinterpret_cast<void (*)(const char*, const char*, uint16_t)>(
            dlsym(fake, "fake_dnssd_announce"));
        auto withdraw = reinterpret_cast<void (*)(const char*)>(dlsym(fake, "fake_dnssd_withdraw"));
        if (!announce || !withdraw)
        {
            fail("the DNS-SD library of the tests did not load");
            return;
        }
        DbInterface* db = &mainWindow()->db();
        // This dialog is built here and not opened with the Mobile tool, because its services have
        // to name the test's library and a short wait for addresses.
        MobileUploadServices services;
        services.applicationName = "Student Folidex";
        services.loadImage = [db](Db::SubjectImage& image, std::string& error)
        { return SubjectImageLoader(db).loadImageFileData(image, error); };
        services.dnssdLibrary = PW_FAKE_DNSSD;
        // The pump(1800) after "Lost iPhone" must stay longer than this wait, or the warning is
        // looked for too early.
        services.lookupWait = std::chrono::milliseconds(1000);
        MobileUploadDialog d(*db, services);
        d.Create(mainWindow(), "Folidex Mobile Upload",
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
        bool uploaded = false;
        const uint16_t port = uint16_t(std::atoi(m_port.utf8_str().data()));
        // Takes the locals by reference and runs inside ShowModal(), which keeps this method, and
        // so the dialog and `uploaded`, alive meanwhile.
        later(1500,
              [&]
              {
                  wxListBox* list = d.deviceList();
                  check(list->GetCount() == 1, "only the manual entry before a phone announces itself");
                  wxString lefts;
                  const bool left = LinesStartLeft(d.statusLabel(), lefts);
                  const wxRect area = d.statusLabel()->GetScreenRect();
                  std::printf("help text at %d,%d %dx%d, its lines start at %s\n", area.x, area.y, area.width,
                              area.height, lefts.utf8_str().data());
                  check(left, "the help text starts at the left edge of every line (" + lefts + ")");
                  click(list, wxPoint(20, 8));
                  // Typed before a phone is known, so that going back to row 0 later can show that
                  // these values were kept.
                  typeInto(d.addressField(), "10.0.0.9");
                  typeInto(d.portField(), "6969");
                  // Carries the real server's address and port, since this is the phone the copy
                  // is sent to at the end.
                  announce("Classroom iPhone", "127.0.0.1", port);
                  pump(600);
                  check(list->GetCount() == 2 && list->GetString(1) == "Classroom iPhone",
                        "the announced phone is listed: " + (list->GetCount() > 1 ? list->GetString(1) : ""));
                  check(list->GetSelection() == 0, "the phone is not chosen for the user");
                  clickRow(list, 1);
                  check(list->GetSelection() == 1 && d.addressField()->GetValue() == "127.0.0.1" &&
                            d.portField()->GetValue() == m_port && !d.addressField()->IsEnabled(),
                        "choosing the phone fills and disables the fields: " + d.addressField()->GetValue() +
                            " " + d.portField()->GetValue());
                  shot("0-discovered-phone", d.GetScreenRect());
                  clickRow(list, 0);
                  check(d.addressField()->GetValue() == "10.0.0.9" && d.portField()->GetValue() == "6969",
                        "the manual entry brings back the typed address and port");
                  // Protect is clicked four times in all: on, off, on, off. It ends off, so the
                  // upload below goes without a password.
                  clickCentre(d.protectBox());
                  typeInto(d.passwordField(), "wxyz");
                  typeInto(d.confirmField(), "wxyz");
                  clickCentre(d.protectBox());
                  check(d.passwordField()->GetValue().empty() && !d.passwordField()->IsEnabled(),
                        "clearing Protect empties and disables the password fields");
                  clickCentre(d.protectBox());
                  check(d.passwordField()->GetValue() == "wxyz" && d.confirmField()->GetValue() == "wxyz",
                        "checking Protect again brings the passwords back");
                  clickCentre(d.protectBox());
                  // An address other than the first phone's, so that the field shows which row was
                  // chosen.
                  announce("Gone iPhone", "127.0.0.2", 6969);
                  pump(600);
                  clickRow(list, 2);
                  check(list->GetCount() == 3 && list->GetSelection() == 2 &&
                            d.addressField()->GetValue() == "127.0.0.2",
                        wxString::Format("a second phone is listed and chosen (%u, %d) ", list->GetCount(),
                                         list->GetSelection()) +
                            d.addressField()->GetValue());
                  withdraw("Gone iPhone");
                  pump(600);
                  // Back to two rows, with no row chosen: the dialog must not move the user to
                  // another phone by itself, and Upload stays off.
                  check(list->GetCount() == 2 && list->GetSelection() == wxNOT_FOUND &&
                            d.addressField()->GetValue().empty() && !d.ready(),
                        wxString::Format("the phone that went away leaves the list and the fields (%u, %d) ",
                                         list->GetCount(), list->GetSelection()) +
                            d.addressField()->GetValue());
                  // What any device may announce: a name that would break the line and turn the
                  // text around, and a phone whose address is never told.
                  announce("Evil\n\xE2\x80\xAEphone", "127.0.0.1", 7001);
                  announce("Lost iPhone", "pw-lost-phone-test.local.", 6969);
                  pump(1800);
                  check(list->GetCount() == 3 && list->GetString(2) == "Evil\\n\\u202Ephone",
                        "the announced name is shown with visible escapes: " +
                            (list->GetCount() > 2 ? list->GetString(2) : ""));
                  check(d.warningLine()->IsShown() &&
                            d.warningLine()->GetLabel().Contains(
                                "\"Lost iPhone\" is not listed: the address of its host "
                                "pw-lost-phone-test.local. was not found"),
                        "the warning line names the phone without an address: " +
                            d.warningLine()->GetLabel());
                  shot("0-warning-line", d.GetScreenRect());
                  // The withdrawn phone left nothing chosen, so the target is picked again.
                  clickRow(list, 1);
                  answerNextBox(3000, "0-sent-to-discovered-phone", &uploaded);
                  clickCentre(d.FindWindow(wxID_OK));
              });
        d.ShowModal();
        check(uploaded, "the upload to the discovered phone ended with its message");
    }

    void sendToPhone(bool* passwordRefused, bool* uploadedSeen)
    {
        MobileUploadDialog* d = dialog();
        if (!found(d, "no upload dialog"))
            return;
        check(d->GetTitle() == "Folidex Mobile Upload", "caption: " + d->GetTitle());
        typeTarget(d);
        clickCentre(d->protectBox());
        check(d->passwordField()->IsEnabled(), "Protect enables the password fields");
        typeInto(d->passwordField(), "abc");
        typeInto(d->confirmField(), "abc");
        shot("2-typed", d->GetScreenRect());
        // Set before the click, as the refusal's box opens from it. The pump(1200) afterwards
        // outlasts the 800 ms.
        answerNextBox(800, "3-short-password", passwordRefused);
        clickCentre(d->FindWindow(wxID_OK));
        pump(1200);
        check(dialog() == d, "the dialog stays open after the refusal");
        // One more character in each field makes "abcd", the first length that is tried after the
        // refused three.
        typeInto(d->passwordField(), "d");
        typeInto(d->confirmField(), "d");
        watchProgress("4-uploading");
        answerNextBox(3000, "5-uploaded", uploadedSeen);
        clickCentre(d->FindWindow(wxID_OK));
    }

    void cancelUpload(bool* cancelled)
    {
        MobileUploadDialog* d = dialog();
        if (!found(d, "no upload dialog the third time"))
            return;
        typeTarget(d);
        // At about 400 ms a block, some 6 blocks are through by now, at most 61440 bytes of 10240
        // each. The copy has to be larger than that for the upload to be still running.
        later(2500,
              [this, d, cancelled]
              {
                  check(d->uploading(), "the upload is running");
                  shot("9-uploading", d->GetScreenRect());
                  *cancelled = true;
                  clickCentre(d->FindWindow(wxID_CANCEL));
              });
        clickCentre(d->FindWindow(wxID_OK));
    }

    // The question about a missing picture: "Don't ask again", then Skip; a second question
    // would be counted.
    void skipMissingPictures()
    {
        CopyImageErrorDialog* question = shownWindow<CopyImageErrorDialog>();
        if (!found(question, "no question about the missing picture"))
            return;
        ++m_questions;
        wxString texts;
        // The texts lie two levels down, in the panels or boxes inside the question, while the
        // check box below is a direct child of it.
        for (wxWindow* child : question->GetChildren())
            for (wxWindow* inner : child->GetChildren())
                if (auto* text = dynamic_cast<wxStaticText*>(inner))
                    texts += text->GetLabel() + " | ";
        check(texts.Contains("Unable to copy image for subject") && texts.Contains("Missing image file"),
              "the question names the student and the missing file: " + texts);
        shot("7-missing-picture", question->GetScreenRect());
        for (wxWindow* child : question->GetChildren())
            if (auto* box = dynamic_cast<wxCheckBox*>(child))
            {
                // The box stands to the right of its text.
                click(box, wxPoint(box->GetSize().GetWidth() - 9, box->GetSize().GetHeight() / 2));
                check(box->IsChecked(), "\"Don't ask again\" is checked");
            }
        // A second question is counted and answered, so that the upload goes on.
        later(1000,
              [this]
              {
                  // Hidden dialogs can still be in this list, so IsShown() keeps the first
                  // question from being counted twice. A real second one brings the count to 2,
                  // and run() fails its check for 1.
                  for (wxWindow* w : wxTopLevelWindows)
                      if (auto* q = dynamic_cast<CopyImageErrorDialog*>(w); q && q->IsShown())
                      {
                          ++m_questions;
                          clickCentre(q->FindWindow(wxID_OK));
                      }
              });
        clickCentre(question->FindWindow(wxID_OK));
    }

    void saveToDesktop(bool* seen)
    {
        MobileUploadDialog* d = dialog();
        if (!found(d, "no upload dialog the second time"))
            return;
        typeTarget(d);
        check(!d->protectBox()->IsChecked(), "the new dialog starts unprotected");
        // The times run from here: the question at 1500 ms, the look for a second one 1000 ms
        // after that is handled, and the closing message at 4000 ms. A longer step in between
        // needs a later last time.
        later(1500,
              [this]
              {
                  // Shift has done its work at the click on Upload; held any longer it would go
                  // along with the clicks and keys that answer the boxes.
                  m_sim.KeyUp(WXK_SHIFT);
                  skipMissingPictures();
              });
        answerNextBox(4000, "7-saved-to-desktop", seen);
        wxWindow* upload = d->FindWindow(wxID_OK);
        // The mouse is in place before Shift goes down, so the key is held for the click itself.
        m_sim.MouseMove(upload->ClientToScreen(centreOf(wxRect(upload->GetSize()))));
        pump(100);
        m_sim.KeyDown(WXK_SHIFT);
        pump(200);
        m_sim.MouseClick();
        pump(300);
    }

    // m_port changes during the run: the server's port first, then that of each phone made in
    // run().
    wxString m_export, m_port, m_phone, m_progressText;
    wxTimer* m_progressTimer = nullptr;
    bool m_progressShot = false;
    int m_progressTicks = 0;
    // Adds up over the whole run; run() expects exactly 1 after the desktop copy.
    int m_questions = 0;
};

wxIMPLEMENT_APP(Driver);
