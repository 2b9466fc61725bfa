// The one screen of the phone upload: the phones found on the network and a manual address,
// the password of the phone's copy, the progress of the copy and of the transfer, and the
// desktop save (Shift+Upload).
#pragma once

#include "folidex/mobile/MobileDbFactory.h"
#include "folidex/mobile/PhoneDiscovery.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DbInterface;
class TempFile;
class wxButton;
class wxCheckBox;
class wxEventLoopSource;
class wxEventLoopSourceHandler;
class wxGauge;
class wxListBox;
class wxSizerItem;
class wxStaticText;
class wxTextCtrl;

/// What the viewer gives the dialog.
struct MobileUploadServices
{
    /// The caption of the dialog's message boxes.
    wxString applicationName;
    /// Reads a picture file named by the database (the viewer's images folder rules).
    MobileDbFactory::ImageLoader loadImage;
    /// Shows an error box with an introductory text (empty for none).
    std::function<void(wxWindow* parent, const wxString& intro, const std::exception& error)> showError;
    /// Where Shift+Upload saves "school.db": the user's desktop when empty.
    std::string desktopFolder;
    /// The DNS-SD library of the discovery.
    std::string dnssdLibrary = PhoneDiscovery::kLibrary;
    /// How long a phone may take to tell its address before the warning line names it.
    std::chrono::milliseconds lookupWait{5000};
};

class MobileUploadDialog : public wxDialog, public PhoneDiscovery::Owner
{
public:
    enum Ids
    {
        ID_DEVICES = 1,
        ID_ADDRESS = 2,
        ID_PORT = 3,
        ID_PROTECT = 4,
        ID_PASSWORD = 5,
        ID_GAUGE = 6,
    };

    /// A discovered phone's list entry.
    struct ListBoxData
    {
        /// The service's full name with the address, by which the entry is found again.
        std::string key;
        sockaddr_in address{};
    };

    /// The running upload's progress: status text with the elapsed time, the gauge, Cancel.
    class ProgressThingy : public MobileDbFactory::Callback
    {
    public:
        ProgressThingy(MobileUploadDialog& dialog, int range);
        ~ProgressThingy() override;
        ProgressThingy(const ProgressThingy&) = delete;
        ProgressThingy& operator=(const ProgressThingy&) = delete;
        /// Shows the report and dispatches every pending event; false once the user pressed
        /// Cancel.
        bool update(const wxString& text, unsigned percent);
        bool progress(const std::string& text, unsigned percent) override;
        bool stopRequested() const override { return m_cancelled; }
        /// Shows the report with the elapsed time (the last report again when `text` is empty).
        void show(const wxString& text, unsigned percent);
        void cancel() { m_cancelled = true; }
        /// The phone the copy goes to, shown with every report from then on.
        void setTarget(const wxString& target) { m_target = target; }

    private:
        MobileUploadDialog& m_dialog;
        time_t m_start;
        wxString m_previousText;
        wxString m_target;
        wxString m_lastText;
        unsigned m_lastPercent = 0;
        // Set by the window's thread, read by the transfer's.
        std::atomic<bool> m_cancelled{false};
    };

    MobileUploadDialog(DbInterface& db, MobileUploadServices services);
    ~MobileUploadDialog() override;

    bool Create(wxWindow* parent, const wxString& caption, long style);

    /// Builds the phone copy (to the desktop as "school.db", else into a private temporary
    /// folder); false when cancelled.
    bool CopySchoolDb(bool toDesktop, const std::string& password, TempFile& tempFile,
                      ProgressThingy& progress);

    wxListBox* deviceList() const { return m_devices; }
    wxTextCtrl* addressField() const { return m_address; }
    wxTextCtrl* portField() const { return m_port; }
    wxCheckBox* protectBox() const { return m_protect; }
    wxTextCtrl* passwordField() const { return m_password; }
    wxTextCtrl* confirmField() const { return m_confirm; }
    wxStaticText* statusLabel() const { return m_status; }
    /// The discovery's warnings: phones not listed, errors of the DNS-SD service.
    wxStaticText* warningLine() const { return m_warnings; }
    wxGauge* gauge() const { return m_gauge; }
    bool ready() const { return m_ready; }
    bool uploading() const { return m_progress != nullptr; }

    /// The desktop folder Shift+Upload saves into.
    std::string desktopFolder() const;

private:
    class PrivateFolder;
    struct Transfer;

    void build();
    void onInitDialog(wxInitDialogEvent& event);
    void onSetCursor(wxSetCursorEvent& event);
    void onSelect(wxCommandEvent& event);
    void onAddressText(wxCommandEvent& event);
    void onPortText(wxCommandEvent& event);
    void onProtect(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onCancel(wxCommandEvent& event);
    void onUpload(wxCommandEvent& event);
    void showSelectedTarget();
    void validate();
    void upload(bool toDesktop);
    void startTransfer(const sockaddr_in& target);
    void onTick(wxTimerEvent& event);
    void finishTransfer();
    void endUpload();
    /// Re-creates the status label when its alignment changes (the toolkit aligns a label's
    /// text only when it is created).
    void alignStatus(long alignment);

    // The discovery's side.
    void watchSocket(int fd) override;
    void unwatchSocket(int fd) override;
    void phoneResolved(const std::string& fullName, const std::string& label,
                       const sockaddr_in& address) override;
    void phoneRemoved(const std::string& fullName) override;
    void warning(const std::string& text) override;

    DbInterface& m_db;
    MobileUploadServices m_services;
    ProgressThingy* m_progress = nullptr;
    wxListBox* m_devices = nullptr;
    wxTextCtrl* m_address = nullptr;
    wxTextCtrl* m_port = nullptr;
    wxCheckBox* m_protect = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxTextCtrl* m_confirm = nullptr;
    wxStaticText* m_status = nullptr;
    wxStaticText* m_warnings = nullptr;
    std::vector<std::string> m_warningTexts;
    wxGauge* m_gauge = nullptr;
    wxSizerItem* m_spacer = nullptr;
    wxButton* m_upload = nullptr;
    wxButton* m_cancel = nullptr;
    std::unique_ptr<PhoneDiscovery> m_discovery;
    std::map<int, wxEventLoopSource*> m_watched;
    std::map<int, std::unique_ptr<wxEventLoopSourceHandler>> m_handlers;
    std::vector<std::unique_ptr<ListBoxData>> m_listData;
    std::string m_workFolder;
    // The running upload: its progress, the copy's file and folder, the transfer's thread.
    std::unique_ptr<ProgressThingy> m_running;
    std::unique_ptr<PrivateFolder> m_work;
    std::unique_ptr<TempFile> m_tempFile;
    std::unique_ptr<Transfer> m_transfer;
    wxTimer m_tick;
    wxString m_manualAddress, m_manualPort;
    bool m_ready = false;
    wxString m_keptPassword, m_keptConfirm;
};

/// Whether the text is a dotted IPv4 address the upload accepts (three dots, not 255.255.255.255).
bool IsUploadAddress(const wxString& text);
/// Whether the text is a port from 1 to 65535 in decimal digits.
bool IsUploadPort(const wxString& text);
