/*
 * Runs the window that sends the phone copy of the database to a phone or saves it on the desktop.
 * Discovery callbacks fill the device list, and the chosen entry or typed address decides whether
 * Upload is enabled. An upload builds the copy on the window's thread, dispatching events between
 * reports, then leaves the sending to a worker thread that a timer polls. While m_progress is set,
 * closing or cancelling asks the upload to stop instead of ending the dialog. The transfer refers
 * to the progress and reads the file, so teardown joins the thread first, then drops file,
 * progress and folder.
 */
#include "folidex/mobile/MobileUploadDialog.h"

#include "folidex/data/TempFile.h"
#include "folidex/mobile/CopyImageErrorDialog.h"
#include "folidex/mobile/MobileLogInternal.h"
#include "folidex/mobile/MobileText.h"
#include "folidex/mobile/Tftp.h"
#include "folidex/mobile/TftpCallback.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace
{
// Counted in characters, not bytes: four letters "é" are enough, though they make eight bytes of
// UTF-8.
constexpr unsigned kMinPassword = 4;
// Passed to Tftp::put as its block size; a file of 1 MiB (1048576 bytes) fills 102 such blocks and
// part of another.
constexpr unsigned kUploadBlockSize = 10240;
// How often the window looks at the transfer's thread: its reports, its end.
constexpr int kTickMs = 100;
// The discovery's warnings the dialog keeps on show, the newest last.
constexpr size_t kWarningLines = 3;

wxString W(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

wxString T(const char* text)
{
    return W(MobileTr(text));
}

// Gives the readiness of one of the discovery library's sockets to the discovery.
class SocketHandler : public wxEventLoopSourceHandler
{
public:
    // Both the discovery and the handler are used through plain pointers, so the event source has
    // to go before either of them.
    SocketHandler(PhoneDiscovery* discovery, int fd) : m_discovery(discovery), m_fd(fd) {}
    void OnReadWaiting() override { m_discovery->onSocketReady(m_fd); }
    void OnWriteWaiting() override {}
    // An error on the socket is passed on like readable data, so the discovery gets to look at it.
    void OnExceptionWaiting() override { m_discovery->onSocketReady(m_fd); }

private:
    PhoneDiscovery* m_discovery;
    int m_fd;
};
} // namespace

// Accepts a dotted address with all four parts. The count of dots comes first because inet_addr
// also takes shorter forms such as "10.1". INADDR_NONE is its error value and at the same time the
// all-ones broadcast address, so that one is refused too.
bool IsUploadAddress(const wxString& text)
{
    if (text.Freq('.') != 3)
        return false;
    const std::string ascii = text.utf8_string();
    return inet_addr(ascii.c_str()) != INADDR_NONE;
}

// Accepts 1 to 65535 in plain digits: "8080" passes, "0", "65536", "+80" and " 80" do not. The
// limit of five characters keeps the value at 99999 or less, so the conversion cannot overflow.
bool IsUploadPort(const wxString& text)
{
    if (text.empty() || text.length() > 5)
        return false;
    for (wxUniChar c : text)
        if (c < '0' || c > '9')
            return false;
    const long value = std::strtol(text.utf8_string().c_str(), nullptr, 10);
    return value >= 1 && value <= 65535;
}

// Puts the dialog into its busy state for as long as the object lives. The status text is saved
// here, before "Please wait..." replaces it, and the destructor puts it back.
MobileUploadDialog::ProgressThingy::ProgressThingy(MobileUploadDialog& dialog, int range)
    : m_dialog(dialog), m_start(::time(nullptr)), m_previousText(dialog.m_status->GetLabel())
{
    // From here on the dialog counts as busy: Upload stays off, and Cancel and the close box turn
    // into a request to stop.
    dialog.m_progress = this;
    dialog.alignStatus(wxALIGN_CENTRE_HORIZONTAL);
    dialog.m_status->SetLabel(T("Please wait..."));
    dialog.m_gauge->SetRange(range);
    dialog.m_gauge->SetValue(0);
    dialog.m_gauge->Enable();
    // With the spacer hidden, the gauge takes over its share of the button row.
    dialog.m_spacer->Show(false);
    dialog.m_upload->Disable();
    dialog.SetCursor(wxCursor(wxCURSOR_WAIT));
    dialog.Layout();
}

// Undoes the constructor's changes through the dialog's controls, so it has to run while those
// still exist; the dialog's destructor resets m_running for that reason.
MobileUploadDialog::ProgressThingy::~ProgressThingy()
{
    m_dialog.alignStatus(wxALIGN_LEFT);
    m_dialog.m_status->SetLabel(m_previousText);
    m_dialog.m_gauge->SetValue(0);
    m_dialog.m_gauge->Disable();
    m_dialog.m_progress = nullptr;
    m_dialog.m_spacer->Show(true);
    // The address may have become valid or invalid during the upload, so the button follows
    // m_ready and not its earlier state.
    m_dialog.m_upload->Enable(m_dialog.m_ready);
    m_dialog.SetCursor(wxNullCursor);
    m_dialog.Layout();
}

// An empty text means no news: the last text and percentage stay and the elapsed time alone moves
// on. The timer uses this while the phone is silent.
void MobileUploadDialog::ProgressThingy::show(const wxString& text, unsigned percent)
{
    if (!text.empty())
    {
        m_lastText = text;
        m_lastPercent = percent;
    }
    // Shown as hours, minutes and seconds: 3725 seconds give 3725 / 3600 = 1, 62 % 60 = 2 and 3725
    // % 60 = 5, so "1:02:05".
    const unsigned long seconds = static_cast<unsigned long>(::time(nullptr) - m_start);
    const wxString target = m_target.empty() ? wxString() : "\n" + T("To: ") + m_target;
    const wxString label =
        m_lastText + target + "\n" + T("Elapsed time : ") +
        wxString::Format("%lu:%02lu:%02lu", seconds / 3600, seconds / 60 % 60, seconds % 60);
    // Calls come several times a second while the text changes about once, so an unchanged label
    // is left alone to avoid needless repaints.
    if (label != m_dialog.m_status->GetLabel())
        m_dialog.m_status->SetLabel(label);
    m_dialog.m_gauge->SetValue(int(std::min(m_lastPercent, 100u)));
}

bool MobileUploadDialog::ProgressThingy::update(const wxString& text, unsigned percent)
{
    show(text, percent);
    // Every pending event, so that the dialog repaints and Cancel works; dispatched one by one,
    // as a yield refuses to run inside another one (a click handled inside one, say).
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        while (loop->Pending())
            loop->Dispatch();
    // Calls queued by CallAfter wait in the toolkit's own queue, not among the native events, and
    // need this extra step.
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
    // Read after the events have been handled, so a click on Cancel during this very call already
    // stops the copy.
    return !m_cancelled;
}

// The database copy reports here on the window's thread; its request to stop is the false returned
// by update().
bool MobileUploadDialog::ProgressThingy::progress(const std::string& text, unsigned percent)
{
    return update(W(text), percent);
}

// A folder of the user's own (mode 0700) for the phone copy on its way to the phone, removed
// with whatever is left in it.
class MobileUploadDialog::PrivateFolder
{
public:
    PrivateFolder()
    {
        // mkdtemp replaces the six X in place with a unique ending, so the string must be writable
        // and holds the real path afterwards.
        std::string pattern = wxFileName::GetTempDir().utf8_string() + "/folidex-upload-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error(MobileTr("Cannot create a temporary folder") + ": " +
                                     std::strerror(errno));
        m_path = pattern;
    }
    // Removes the contents as well, so the folder has to outlive the temporary file and any thread
    // reading it.
    ~PrivateFolder() { wxFileName::Rmdir(wxString::FromUTF8(m_path), wxPATH_RMDIR_RECURSIVE); }
    // A second object with the same path would remove the folder while the first still uses it.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A thread of the toolkit's, which keeps per-thread data of its own (the translated texts' for
// one) and frees it when the thread ends.
class WorkThread : public wxThread
{
public:
    // Joinable, so the owner can wait for the end and deletes the object itself; a detached thread
    // would delete itself.
    explicit WorkThread(std::function<void()> work) : wxThread(wxTHREAD_JOINABLE), m_work(std::move(work)) {}

private:
    // Runs on the new thread. The work has to catch its own exceptions, as nothing here passes
    // them on to the window's thread.
    ExitCode Entry() override
    {
        m_work();
        return nullptr;
    }
    std::function<void()> m_work;
};

// The transfer to the phone, on a thread of its own so that a phone that does not answer never
// stops the window: its reports wait here for the window's timer, which also sees its end.
struct MobileUploadDialog::Transfer : MobileDbFactory::Callback
{
    // Takes the progress by reference for its stop request alone; the thread leaves the drawing to
    // the timer.
    explicit Transfer(const ProgressThingy& running) : progressOf(running) {}
    // The thread holds a plain pointer to this object, so it must have ended before the members
    // go.
    ~Transfer() override { join(); }
    // Called on the worker thread, so it touches no window. A newer report overwrites one not yet
    // shown: if 40 and 41 percent arrive within one tick, the window shows 41.
    bool progress(const std::string& reportText, unsigned reportPercent) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        text = reportText;
        percent = reportPercent;
        fresh = true;
        return !progressOf.stopRequested();
    }
    bool stopRequested() const override { return progressOf.stopRequested(); }

    // Must stay valid until the thread has ended, which is why the transfer is reset before
    // m_running everywhere.
    const ProgressThingy& progressOf;
    std::unique_ptr<WorkThread> thread;
    // Can be called repeatedly: once the thread object is gone, further calls do nothing.
    void join()
    {
        if (thread)
            thread->Wait();
        thread.reset();
    }
    // Guards text, percent and fresh, which the worker writes and the timer reads.
    std::mutex mutex;
    std::string text;
    unsigned percent = 0;
    // Set by a report and cleared by the tick that shows it, so an old report is not taken for
    // news.
    bool fresh = false;
    // Atomic and written last by the worker: whoever sees it set also sees the final values of
    // sent and error.
    std::atomic<bool> done{false};
    // Read once done is set.
    bool sent = false;
    std::exception_ptr error;
};

MobileUploadDialog::MobileUploadDialog(DbInterface& db, MobileUploadServices services)
    : m_db(db), m_services(std::move(services))
{
}

// The stop request has to come before the join, otherwise closing the window would wait for the
// whole transfer.
MobileUploadDialog::~MobileUploadDialog()
{
    // A transfer still running is cancelled and waited for (within a fifth of a second).
    if (m_running)
        m_running->cancel();
    if (m_transfer)
        m_transfer->join();
    // The same order as in endUpload(): nothing may read the file once it goes, and the folder
    // goes when it is no longer in use.
    m_transfer.reset();
    m_tempFile.reset();
    m_running.reset();
    m_work.reset();
    // Discovery ends with the window (the toolkit's destroy event would come after the members
    // are gone).
    if (m_discovery)
    {
        // Stopped while the dialog's members are still intact, since the discovery works with a
        // reference to this object.
        m_discovery->stop();
        m_discovery.reset();
    }
    // Sources still registered go now. The handlers they point to are members and last until after
    // this body.
    for (auto& [fd, source] : m_watched)
        delete source;
    m_watched.clear();
}

// Second step of construction: the constructor makes no window. On failure no controls exist and
// no events are bound, so the dialog must not be used.
bool MobileUploadDialog::Create(wxWindow* parent, const wxString& caption, long style)
{
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, 0, caption, wxDefaultPosition, wxDefaultSize, style | wxCLIP_CHILDREN))
        return false;
    build();
    return true;
}

void MobileUploadDialog::build()
{
    const wxSize s = ConvertDialogToPixels(wxSize(4, 4)), L = ConvertDialogToPixels(wxSize(7, 7));
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* main = new wxBoxSizer(wxHORIZONTAL);
    auto* devices = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxBoxSizer(wxHORIZONTAL);
    heading->Add(new wxStaticText(this, wxID_ANY, T("iPhone / iPod touch ")), 0, wxALIGN_CENTER_VERTICAL);
    heading->Add(new wxStaticLine(this), 1, wxALIGN_CENTER_VERTICAL);
    devices->Add(heading, 0, wxEXPAND | wxBOTTOM, s.GetHeight());
    // Entry 0 is the manual address and has no client data; phones follow from 1 with a
    // ListBoxData each. The selection code relies on this order.
    m_devices = new wxListBox(this, ID_DEVICES, wxDefaultPosition, wxSize(-1, 5 * GetCharHeight()));
    devices->Add(m_devices, 1, wxEXPAND);
    auto* addressRow = new wxBoxSizer(wxHORIZONTAL);
    auto* addressColumn = new wxBoxSizer(wxVERTICAL);
    auto* portColumn = new wxBoxSizer(wxVERTICAL);
    addressColumn->Add(new wxStaticText(this, wxID_ANY, T("IP Address:")), 0, wxTOP, s.GetHeight());
    m_address = new wxTextCtrl(this, ID_ADDRESS);
    addressColumn->Add(m_address, 0, wxEXPAND);
    portColumn->Add(new wxStaticText(this, wxID_ANY, T("Port:")), 0, wxTOP, s.GetHeight());
    m_port = new wxTextCtrl(this, ID_PORT);
    portColumn->Add(m_port, 0, wxEXPAND);
    addressRow->Add(addressColumn, 2, wxEXPAND);
    addressRow->Add(portColumn, 1, wxEXPAND | wxLEFT, s.GetWidth());
    devices->Add(addressRow, 0, wxEXPAND);
    main->Add(devices, 1, wxEXPAND | wxLEFT, L.GetWidth());
    main->AddSpacer(2 * s.GetWidth());
    main->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0,
              wxEXPAND | wxTOP, 2 * s.GetHeight());
    main->AddSpacer(s.GetWidth());
    auto* protection = new wxBoxSizer(wxVERTICAL);
    auto* protectRow = new wxBoxSizer(wxHORIZONTAL);
    m_protect = new wxCheckBox(this, ID_PROTECT, T("Protect mobile database"));
    protectRow->Add(m_protect, 0, wxALIGN_CENTER_VERTICAL);
    protectRow->Add(new wxStaticLine(this), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, s.GetWidth());
    protection->Add(protectRow, 0, wxEXPAND);
    auto* grid = new wxFlexGridSizer(2, 2, s.GetHeight(), s.GetWidth());
    grid->AddGrowableCol(1);
    m_password =
        new wxTextCtrl(this, ID_PASSWORD, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    m_confirm =
        new wxTextCtrl(this, ID_PASSWORD, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    grid->Add(new wxStaticText(this, wxID_ANY, T("Password:")), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxLEFT, L.GetWidth());
    grid->Add(m_password, 1, wxEXPAND | wxRIGHT, L.GetWidth());
    grid->Add(new wxStaticText(this, wxID_ANY, T("Confirm:")), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxLEFT, L.GetWidth());
    grid->Add(m_confirm, 1, wxEXPAND | wxRIGHT, L.GetWidth());
    protection->Add(grid, 0, wxEXPAND | wxTOP, s.GetHeight());
    main->Add(protection, 1, wxEXPAND);
    column->Add(main, 1, wxEXPAND | wxTOP, L.GetHeight());
    // The discovery's warning line, under the device list, shown once there is a warning.
    m_warnings = new wxStaticText(this, wxID_ANY, wxString());
    m_warnings->SetForegroundColour(wxColour(160, 0, 0));
    m_warnings->Hide();
    column->Add(m_warnings, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, L.GetWidth());

    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, s.GetWidth());
    column->AddSpacer(L.GetHeight());
    m_status = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxALIGN_LEFT | wxST_NO_AUTORESIZE);
    // Room for the three lines that a running upload shows: the report, the target and the elapsed
    // time. Without it the layout would have to change when an upload starts.
    m_status->SetMinSize(wxSize(-1, 3 * m_status->GetCharHeight() + 4));
    column->Add(m_status, 0, wxEXPAND | wxLEFT | wxRIGHT, L.GetWidth());
    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP | wxBOTTOM, s.GetWidth());

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_gauge = new wxGauge(this, ID_GAUGE, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    // Stands beside the idle gauge and gives up its space during an upload; the item is kept so
    // ProgressThingy can hide and show it.
    m_spacer = buttons->AddStretchSpacer(1);
    m_spacer->SetMinSize(m_gauge->GetBestSize());
    buttons->Add(m_gauge, 1, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, L.GetWidth());
    m_upload = new wxButton(this, wxID_OK, T("Upload"));
    m_upload->SetDefault();
    m_cancel = new wxButton(this, wxID_CANCEL, T("Cancel"));
    buttons->Add(m_upload, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, s.GetWidth());
    buttons->Add(m_cancel, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, L.GetWidth());
    column->Add(buttons, 0, wxEXPAND | wxTOP | wxBOTTOM, s.GetHeight());
    m_gauge->Disable();

    SetSizer(column);
    column->SetMinSize(ConvertDialogToPixels(wxSize(320, 0)));
    Fit();
    Centre(wxBOTH);

    Bind(wxEVT_INIT_DIALOG, &MobileUploadDialog::onInitDialog, this);
    Bind(wxEVT_SET_CURSOR, &MobileUploadDialog::onSetCursor, this);
    Bind(wxEVT_LISTBOX, &MobileUploadDialog::onSelect, this, ID_DEVICES);
    Bind(wxEVT_TEXT, &MobileUploadDialog::onAddressText, this, ID_ADDRESS);
    Bind(wxEVT_TEXT, &MobileUploadDialog::onPortText, this, ID_PORT);
    Bind(wxEVT_CHECKBOX, &MobileUploadDialog::onProtect, this, ID_PROTECT);
    Bind(wxEVT_CLOSE_WINDOW, &MobileUploadDialog::onClose, this);
    // Cancel and Upload are handled here without Skip(), so the toolkit's own handling, which
    // would close the dialog at once, does not run.
    Bind(wxEVT_BUTTON, &MobileUploadDialog::onCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &MobileUploadDialog::onUpload, this, wxID_OK);
    m_tick.SetOwner(this);
    Bind(wxEVT_TIMER, &MobileUploadDialog::onTick, this);
}

// Changes the alignment by putting a new label in place of the old one. m_status points to a
// different control afterwards, so no pointer to it may be kept across this call.
void MobileUploadDialog::alignStatus(long alignment)
{
    // Only the centring bit is compared, since left alignment has no bit of its own that could be
    // tested.
    if ((m_status->GetWindowStyleFlag() & wxALIGN_CENTRE_HORIZONTAL) ==
        (alignment & wxALIGN_CENTRE_HORIZONTAL))
        return;
    auto* label = new wxStaticText(this, wxID_ANY, m_status->GetLabel(), m_status->GetPosition(),
                                   m_status->GetSize(), alignment | wxST_NO_AUTORESIZE);
    label->SetMinSize(m_status->GetMinSize());
    // Searches nested sizers as well. The old label leaves the sizer but still exists, so it is
    // destroyed separately.
    GetSizer()->Replace(m_status, label, true);
    m_status->Destroy();
    m_status = label;
    Layout();
}

// Brings the dialog to its idle state and then starts the discovery. A failure there leaves the
// window open, so an address can still be typed by hand.
void MobileUploadDialog::onInitDialog(wxInitDialogEvent&)
{
    try
    {
        // Added before the discovery starts, which keeps it at index 0 and the phones behind it.
        m_devices->Append(wxString(wxUniChar(0xAB)) + T("Enter Manual Address") + wxString(wxUniChar(0xBB)));
        m_address->Disable();
        m_port->Disable();
        m_protect->SetValue(false);
        m_password->Disable();
        m_confirm->Disable();
        // Nothing is selected yet, so there is no target; validate() enables the button later.
        m_upload->Disable();
        m_ready = false;
        alignStatus(wxALIGN_LEFT);
        m_status->SetLabel(
            T("Start Folidex on your iPhone or iPod touch, press the sync button in the toolbar, "
              "and turn on `Listen for connection'. Select your device from the list above and "
              "press Upload to send the database."));
        // The label does not resize itself, so the text is broken to the width that the layout has
        // given it.
        m_status->Wrap(m_status->GetSize().GetWidth());
        m_discovery = std::make_unique<PhoneDiscovery>(*this, m_services.dnssdLibrary);
        m_discovery->setLookupWait(m_services.lookupWait);
        if (!m_discovery->start())
        {
            // Without a running discovery the list keeps just its manual entry.
            m_discovery.reset();
            // Shown once the dialog is on the screen.
            CallAfter(
                [this]
                {
                    wxMessageBox(W(PhoneDiscovery::notInstalledText()), m_services.applicationName,
                                 wxOK | wxICON_INFORMATION, this);
                });
        }
    }
    catch (const std::exception& error)
    {
        if (m_services.showError)
            m_services.showError(this, wxString(), error);
    }
}

// During an upload the busy cursor replaces the one each control would choose; otherwise the event
// goes on to the normal handling.
void MobileUploadDialog::onSetCursor(wxSetCursorEvent& event)
{
    if (!m_progress)
    {
        event.Skip();
        return;
    }
    const wxPoint mouse = ScreenToClient(wxGetMousePosition());
    // Over Cancel the arrow stays visible, as that button still works during an upload.
    event.SetCursor(wxCursor(m_cancel->GetRect().Contains(mouse) ? wxCURSOR_ARROWWAIT : wxCURSOR_WAIT));
}

void MobileUploadDialog::onSelect(wxCommandEvent&)
{
    showSelectedTarget();
}

// Fills the address fields from the selection: typed texts for entry 0, the phone's data for later
// entries, nothing without a selection. The fields can be edited for entry 0 alone.
void MobileUploadDialog::showSelectedTarget()
{
    const int selected = m_devices->GetSelection();
    m_address->Enable(selected == 0);
    m_port->Enable(selected == 0);
    if (selected == 0)
    {
        // Keep the typed texts: setting the fields raises text events that would store them.
        const wxString address = m_manualAddress, port = m_manualPort;
        m_address->SetValue(address);
        m_port->SetValue(port);
    }
    else if (selected > 0)
    {
        const auto* data = static_cast<const ListBoxData*>(m_devices->GetClientData(unsigned(selected)));
        char text[INET_ADDRSTRLEN] = {};
        // The address is stored in network byte order, which inet_ntop expects; the port needs
        // ntohs before it can be shown.
        inet_ntop(AF_INET, &data->address.sin_addr, text, sizeof text);
        m_address->SetValue(text);
        const unsigned port = ntohs(data->address.sin_port);
        // Port 0 is shown as an empty field, which IsUploadPort refuses, so Upload stays disabled
        // for such a phone.
        m_port->SetValue(port ? wxString::Format("%u", port) : wxString());
    }
    else
    {
        m_address->Clear();
        m_port->Clear();
    }
    validate();
}

// Runs for changes made by the program too. The check for entry 0 keeps a phone's address from
// overwriting what the user typed by hand.
void MobileUploadDialog::onAddressText(wxCommandEvent&)
{
    if (m_devices->GetSelection() == 0)
        m_manualAddress = m_address->GetValue();
    validate();
}

void MobileUploadDialog::onPortText(wxCommandEvent&)
{
    if (m_devices->GetSelection() == 0)
        m_manualPort = m_port->GetValue();
    validate();
}

// m_ready describes the fields alone; whether an upload is running is tested separately, so that
// ProgressThingy can restore the button from m_ready afterwards.
void MobileUploadDialog::validate()
{
    m_ready = IsUploadAddress(m_address->GetValue()) && IsUploadPort(m_port->GetValue());
    m_upload->Enable(m_ready && !m_progress);
}

// The fields are empty while protection is off, but both texts are kept and return when the box is
// checked again.
void MobileUploadDialog::onProtect(wxCommandEvent&)
{
    if (m_protect->IsChecked())
    {
        m_password->SetValue(m_keptPassword);
        m_confirm->SetValue(m_keptConfirm);
        m_password->Enable();
        m_confirm->Enable();
    }
    else
    {
        // Read before Clear(), which would otherwise leave nothing to keep.
        m_keptPassword = m_password->GetValue();
        m_keptConfirm = m_confirm->GetValue();
        m_password->Clear();
        m_confirm->Clear();
        m_password->Disable();
        m_confirm->Disable();
    }
}

// A running upload is asked to stop and the window stays; the code that runs the upload ends the
// dialog once it has wound down.
void MobileUploadDialog::onClose(wxCloseEvent&)
{
    if (m_progress)
        m_progress->cancel();
    else
        EndModal(wxID_CANCEL);
}

void MobileUploadDialog::onCancel(wxCommandEvent&)
{
    if (m_progress)
        m_progress->cancel();
    else
        EndModal(wxID_CANCEL);
}

void MobileUploadDialog::onUpload(wxCommandEvent&)
{
    // Shift held during the click saves the copy on the desktop instead of sending it. The key is
    // read first, close to the click.
    const bool toDesktop = wxGetKeyState(WXK_SHIFT);
    if (!m_ready || m_progress)
        return;
    upload(toDesktop);
}

// A folder given by the services takes precedence over the user's own desktop.
std::string MobileUploadDialog::desktopFolder() const
{
    if (!m_services.desktopFolder.empty())
        return m_services.desktopFolder;
    return wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Desktop).utf8_string();
}

// Builds the copy in tempFile and, for the desktop, moves it to its final name. False means
// cancelled or a database that cannot be copied; file errors throw. For the phone, m_workFolder
// must have been set before.
bool MobileUploadDialog::CopySchoolDb(bool toDesktop, const std::string& password, TempFile& tempFile,
                                      ProgressThingy& progress)
{
    std::string folder;
    if (toDesktop)
    {
        folder = desktopFolder();
        // A folder that already exists is fine; other failures end the upload.
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error(MobileTr("Cannot create the desktop folder") + " " + folder + ": " +
                                     std::strerror(errno));
    }
    else
        folder = m_workFolder;
    // Made in the target folder itself, so that the later rename stays on one file system;
    // rename() cannot cross to another.
    tempFile.create(folder, std::string());
    // Created for the first picture that cannot be read and then shared by the rest, so "Don't ask
    // again" holds for the whole copy.
    std::unique_ptr<CopyImageErrorDialog> question;
    MobileDbFactory factory(m_db, m_services.loadImage,
                            [&](const std::string& name, const std::string& error)
                            {
                                if (!question)
                                    question =
                                        std::make_unique<CopyImageErrorDialog>(m_services.applicationName);
                                return question->ask(W(name), W(error));
                            });
    // Runs on the window's thread; the progress object dispatches events at each report, which
    // keeps Cancel working.
    const bool made = factory.create(tempFile.path(), password, progress);
    if (question)
        question->Destroy();
    // Destroy() has taken over deleting the window, so the pointer must let go of it or it would
    // be deleted twice. If the copy throws instead, the pointer deletes it.
    question.release();
    if (!made)
        return false;
    if (toDesktop)
    {
        // Renamed over the old copy in one step: a failure leaves the old one as it was.
        const std::string target = folder + "/school.db";
        tempFile.close();
        if (::rename(tempFile.path().c_str(), target.c_str()) != 0)
            throw std::runtime_error(MobileTr("Cannot save") + " " + target + ": " + std::strerror(errno));
        // The temporary name no longer exists after the rename, so the object gives up the file.
        tempFile.release();
    }
    return true;
}

// Checks the password, builds the copy, then either finishes on the desktop or starts the transfer
// and returns with it still running. In that last case finishTransfer() does the rest.
void MobileUploadDialog::upload(bool toDesktop)
{
    std::string password;
    // Checked before anything is created, so a refused password leaves the dialog as it was, with
    // nothing to undo.
    if (m_protect->IsChecked())
    {
        const wxString first = m_password->GetValue(), second = m_confirm->GetValue();
        if (first.length() < kMinPassword || second.length() < kMinPassword)
        {
            wxMessageBox(
                wxString::Format(T("You must enter a password at least %u characters long."), kMinPassword),
                m_services.applicationName, wxOK | wxICON_EXCLAMATION, this);
            return;
        }
        if (first != second)
        {
            wxMessageBox(T("The passwords you have entered don't match. Please re-type your password."),
                         m_services.applicationName, wxOK | wxICON_EXCLAMATION, this);
            return;
        }
        password = first.utf8_string();
    }
    try
    {
        if (!toDesktop)
        {
            // Made before the copy, which takes its folder from m_workFolder. The desktop case
            // needs none.
            m_work = std::make_unique<PrivateFolder>();
            m_workFolder = m_work->path();
        }
        // Kept in a member, like the file, because both have to outlast this function while the
        // transfer runs.
        m_running = std::make_unique<ProgressThingy>(*this, 100);
        m_tempFile = std::make_unique<TempFile>();
        // The user cancelled or the database cannot be copied: the dialog closes as cancelled,
        // without a message.
        if (!CopySchoolDb(toDesktop, password, *m_tempFile, *m_running))
        {
            endUpload();
            EndModal(wxID_CANCEL);
            return;
        }
        if (toDesktop)
        {
            wxMessageBox(T("The mobile database has been saved to the desktop."), m_services.applicationName,
                         wxOK | wxICON_INFORMATION, this);
            endUpload();
            EndModal(wxID_OK);
            return;
        }
        // The fields have passed validate(), so both conversions succeed; address and port are
        // stored in network byte order.
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = inet_addr(m_address->GetValue().utf8_string().c_str());
        target.sin_port =
            htons(uint16_t(std::strtoul(m_port->GetValue().utf8_string().c_str(), nullptr, 10)));
        // The phone is not authenticated: say where the copy goes before anything is sent.
        const int selected = m_devices->GetSelection();
        // Entry 0 is the manual address and has no name: the target is then "address:port",
        // otherwise "name (address:port)".
        const wxString name = selected > 0 ? m_devices->GetString(unsigned(selected)) : wxString();
        const wxString where = m_address->GetValue() + ":" + m_port->GetValue();
        m_running->setTarget(name.empty() ? where : name + " (" + where + ")");
        pw::DebugLine(kMobileLog, "upload to %s", where.utf8_string().c_str());
        // Building is over; from here the worker opens the file by its path.
        m_tempFile->close();
        startTransfer(target);
    }
    catch (const std::exception& error)
    {
        // Comes before the message, so the dialog behind it is usable again and the user can retry
        // after closing it.
        endUpload();
        pw::DebugLine(kMobileLog, "upload failed: %s", error.what());
        if (m_services.showError)
            m_services.showError(this, T("Sorry, the database upload failed!"), error);
        else
            wxMessageBox(T("Sorry, the database upload failed!") + "\n\n" + W(error.what()),
                         m_services.applicationName, wxOK | wxICON_ERROR, this);
    }
}

// Starts the worker and the timer that follows it, then returns. m_running and m_tempFile must
// exist and stay until the thread has been joined.
void MobileUploadDialog::startTransfer(const sockaddr_in& target)
{
    m_transfer = std::make_unique<Transfer>(*m_running);
    Transfer* transfer = m_transfer.get();
    const std::string path = m_tempFile->path();
    // Path and target are captured as copies because this function returns long before the thread
    // ends. The plain pointer stays valid, as ~Transfer waits for the thread.
    transfer->thread = std::make_unique<WorkThread>(
        [transfer, path, target]
        {
            try
            {
                TftpCallback source(*transfer, path);
                Tftp::Options options;
                options.blockSize = kUploadBlockSize;
                transfer->sent = Tftp::put(target, "school.db", source, options);
            }
            catch (...)
            {
                transfer->error = std::current_exception();
            }
            // Set after success and failure alike; without it the timer would wait for ever.
            transfer->done = true;
        });
    if (transfer->thread->Run() != wxTHREAD_NO_ERROR)
    {
        // The thread never ran, so it is dropped before anything can wait for it. The exception is
        // caught in upload(), which clears the rest.
        transfer->thread.reset();
        throw std::runtime_error(MobileTr("Cannot start the transfer"));
    }
    m_tick.Start(kTickMs);
}

// Takes the newest report from the worker and shows it, then ends the upload if the worker is
// done.
void MobileUploadDialog::onTick(wxTimerEvent&)
{
    // A tick already queued may arrive after the upload has been cleared away.
    if (!m_transfer || !m_running)
        return;
    wxString text;
    unsigned percent = 0;
    {
        // Held just for the copying: it must be released before finishTransfer() destroys the
        // mutex, and the worker should not wait for drawing.
        const std::lock_guard<std::mutex> lock(m_transfer->mutex);
        if (m_transfer->fresh)
        {
            text = W(m_transfer->text);
            percent = m_transfer->percent;
            m_transfer->fresh = false;
        }
    }
    // The elapsed time goes on while the phone is silent.
    m_running->show(text, percent);
    if (m_transfer->done)
        finishTransfer();
}

// Runs on the window's thread once done is set. An error leaves the dialog open for another try;
// success and cancelling close it.
void MobileUploadDialog::finishTransfer()
{
    // Stopped first, since a message box below runs its own event loop in which ticks would go on
    // arriving.
    m_tick.Stop();
    m_transfer->join();
    // Result and error are copied out because the transfer is destroyed before they are used.
    const bool sent = m_transfer->sent;
    const std::exception_ptr error = m_transfer->error;
    m_transfer.reset();
    if (error)
    {
        // Restores the dialog before the error is shown.
        endUpload();
        try
        {
            std::rethrow_exception(error);
        }
        catch (const std::exception& failure)
        {
            pw::DebugLine(kMobileLog, "upload failed: %s", failure.what());
            if (m_services.showError)
                m_services.showError(this, T("Sorry, the database upload failed!"), failure);
            else
                wxMessageBox(T("Sorry, the database upload failed!") + "\n\n" + W(failure.what()),
                             m_services.applicationName, wxOK | wxICON_ERROR, this);
        }
        return;
    }
    // Neither sent nor failed means the transfer was stopped: no message, and the dialog ends as
    // cancelled.
    if (sent)
        wxMessageBox(T("The database has been successfully uploaded to your mobile device."),
                     m_services.applicationName, wxOK | wxICON_INFORMATION, this);
    endUpload();
    EndModal(sent ? wxID_OK : wxID_CANCEL);
}

// The copy's file, the progress (which restores the dialog) and the private folder go, in this
// order, on every way out of an upload.
void MobileUploadDialog::endUpload()
{
    // Each step also works when its object is already gone, so this can be called from any stage
    // of an upload.
    m_tick.Stop();
    m_transfer.reset();
    m_tempFile.reset();
    m_running.reset();
    m_work.reset();
    m_workFolder.clear();
}

// Registers a socket of the discovery with the event loop. A socket already watched is left as it
// is, so a repeated call does no harm.
void MobileUploadDialog::watchSocket(int fd)
{
    if (m_watched.count(fd))
        return;
    // Stored in a member because the event source keeps a plain pointer to it.
    m_handlers[fd] = std::make_unique<SocketHandler>(m_discovery.get(), fd);
    // Watched in every event loop, the modal ones and the progress's event dispatch included.
    wxEventLoopSource* source = wxEventLoopBase::AddSourceForFD(
        fd, m_handlers[fd].get(), wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION);
    if (source)
        m_watched[fd] = source;
}

// Ends the watching of one socket; an unknown one is ignored.
void MobileUploadDialog::unwatchSocket(int fd)
{
    const auto found = m_watched.find(fd);
    if (found == m_watched.end())
        return;
    // The source goes before its handler, so no further event can reach a handler about to be
    // deleted.
    delete found->second;
    m_watched.erase(found);
    // The handler may be the one running now: it goes once its call has returned.
    auto handler = m_handlers.find(fd);
    if (handler != m_handlers.end())
    {
        // CallAfter needs a function that can be copied, which a unique_ptr capture would prevent;
        // the last copy deletes the handler.
        std::shared_ptr<wxEventLoopSourceHandler> keep(std::move(handler->second));
        m_handlers.erase(handler);
        CallAfter([keep] {});
    }
}

// Adds a phone or updates the entry with the same key, so a phone that comes back with a new
// address does not appear twice.
void MobileUploadDialog::phoneResolved(const std::string& key, const std::string& label,
                                       const sockaddr_in& address)
{
    // Starts at 1, past the manual entry.
    for (unsigned i = 1; i < m_devices->GetCount(); ++i)
    {
        auto* data = static_cast<ListBoxData*>(m_devices->GetClientData(i));
        if (data && data->key == key)
        {
            m_devices->SetString(i, W(label));
            data->address = address;
            // If the changed phone is the selected one, its new address has to reach the fields
            // that the upload reads.
            showSelectedTarget();
            return;
        }
    }
    // The list holds plain pointers to these objects. Each lives in its own allocation, so they
    // stay valid when the vector grows.
    m_listData.push_back(std::make_unique<ListBoxData>(ListBoxData{key, address}));
    // Appended only: a phone is never chosen for the user.
    m_devices->Append(W(label), m_listData.back().get());
}

void MobileUploadDialog::phoneRemoved(const std::string& key)
{
    // Counts down so that deleting an entry does not shift those still to be checked, and stops
    // before the manual entry: with three entries it visits 2 and 1.
    for (unsigned i = m_devices->GetCount(); i-- > 1;)
    {
        auto* data = static_cast<ListBoxData*>(m_devices->GetClientData(i));
        if (data && data->key == key)
        {
            // Read before the deletion, after which the index would belong to another entry.
            const bool selected = m_devices->GetSelection() == int(i);
            m_devices->Delete(i);
            // The toolkit may move the selection to a neighbour: a phone is never chosen for
            // the user.
            if (selected)
                m_devices->SetSelection(wxNOT_FOUND);
        }
    }
    // If the selected phone has gone, this empties the fields and disables Upload.
    showSelectedTarget();
}

// A repeated text moves to the end instead of appearing twice: A, B, C followed by A gives B, C,
// A, and a new D then leaves C, A, D.
void MobileUploadDialog::warning(const std::string& text)
{
    pw::DebugLine(kMobileLog, "discovery: %s", text.c_str());
    // Shown in the dialog's warning line, not in a message box over it: the newest few, each once.
    m_warningTexts.erase(std::remove(m_warningTexts.begin(), m_warningTexts.end(), text),
                         m_warningTexts.end());
    m_warningTexts.push_back(text);
    if (m_warningTexts.size() > kWarningLines)
        m_warningTexts.erase(m_warningTexts.begin());
    wxString lines;
    for (const std::string& line : m_warningTexts)
        lines += (lines.empty() ? "" : "\n") + W(line);
    // Set anew from the stored texts, as Wrap() writes its line breaks into the label and they
    // would otherwise pile up.
    m_warnings->SetLabel(lines);
    // The window's width less the margins on both sides, with 100 pixels as the least.
    m_warnings->Wrap(
        std::max(GetClientSize().GetWidth() - 2 * ConvertDialogToPixels(wxSize(7, 7)).GetWidth(), 100));
    m_warnings->Show();
    // The dialog grows when the lines need more room than it has.
    const wxSize needed = GetSizer()->GetMinSize();
    // Grows in height only and does not shrink again, so a size chosen by the user is not reduced.
    if (needed.GetHeight() > GetClientSize().GetHeight())
        SetClientSize(GetClientSize().GetWidth(), needed.GetHeight());
    Layout();
}
