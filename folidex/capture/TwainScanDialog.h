// The scan dialog that stands in for a scanner's own window: the device's scan mode and
// resolution, "Scan" and "Close"; a scan that fails is reported and the dialog stays open.
#pragma once

#include "folidex/capture/TwainDevice.h"

#include <wx/dialog.h>

class wxButton;
class wxChoice;
class wxGauge;

class TwainAquireWorker : public wxDialog
{
public:
    TwainAquireWorker(wxWindow* parent, const std::string& title, TwainDS& source,
                      const AcquireRequest& request);

    /// The picture of the scan that ended the dialog with OK; null otherwise.
    const TempImageFilePtr& result() const { return m_result; }
    wxButton* scanButton() const { return m_scan; }
    wxChoice* modeChoice() const { return m_mode; }

private:
    void onScan(wxCommandEvent& event);

    TwainDS& m_source;
    AcquireRequest m_request;
    wxChoice* m_mode = nullptr;
    wxChoice* m_resolution = nullptr;
    wxGauge* m_gauge = nullptr;
    wxButton* m_scan = nullptr;
    std::vector<std::string> m_modes;
    std::vector<int> m_resolutions;
    TempImageFilePtr m_result;
};
