/*
 * Shows a modal dialog for one opened scanner and returns its picture as a temporary file.
 * TwainDevice::acquire opens the device and runs the dialog, which fills its choices from the
 * device's options. The Scan button writes the choices back and scans synchronously on the user
 * interface thread, with the progress callback keeping the gauge drawn. A finished scan ends the
 * dialog with OK, and acquire then takes the file from it.
 */
#include "folidex/capture/TwainScanDialog.h"

#include "folidex/capture/CaptureLogInternal.h"
#include "folidex/capture/ImageDeviceSelectDialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>

namespace
{
wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text);
}
} // namespace

TwainAquireWorker::TwainAquireWorker(wxWindow* parent, const std::string& title, TwainDS& source,
                                     const AcquireRequest& request)
    : wxDialog(parent, wxID_ANY, Wx(title), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxCLIP_CHILDREN),
      m_source(source), m_request(request)
{
    m_modes = source.modes();
    const int gap = ConvertDialogToPixels(wxSize(7, 7)).GetWidth();
    auto* grid = new wxFlexGridSizer(2, gap / 2, gap);
    grid->AddGrowableCol(1);
    // Without a mode option m_mode stays null, which onScan tests before using it. The entries
    // follow m_modes, so a selection is also an index into that vector.
    if (!m_modes.empty())
    {
        m_mode = new wxChoice(this, wxID_ANY);
        for (const std::string& mode : m_modes)
            m_mode->Append(Wx(mode));
        const auto at = std::find(m_modes.begin(), m_modes.end(), source.mode());
        // A current mode missing from the list falls back to the first entry.
        m_mode->SetSelection(at == m_modes.end() ? 0 : int(at - m_modes.begin()));
        grid->Add(new wxStaticText(this, wxID_ANY, Wx(CaptureText("Mode:"))), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_mode, 1, wxEXPAND);
    }
    const ScanResolutionChoice choice = ScanResolutions(source.resolutions(), source.resolution());
    // Kept in the order of the choice's entries, because onScan maps the selection back through
    // it.
    m_resolutions = choice.offered;
    if (!m_resolutions.empty())
    {
        m_resolution = new wxChoice(this, wxID_ANY);
        for (int dpi : m_resolutions)
            m_resolution->Append(wxString::Format("%d dpi", dpi));
        m_resolution->SetSelection(int(choice.start));
        grid->Add(new wxStaticText(this, wxID_ANY, Wx(CaptureText("Resolution:"))), 0,
                  wxALIGN_CENTER_VERTICAL);
        grid->Add(m_resolution, 1, wxEXPAND);
    }
    // The range of 100 matches the percentages that TwainDS::scan reports.
    m_gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(240, -1));
    m_scan = new wxButton(this, wxID_ANY, Wx(CaptureText("Scan")));
    // wxID_CANCEL lets wxDialog close itself without a handler here.
    auto* close = new wxButton(this, wxID_CANCEL, Wx(CaptureText("Close")));
    m_scan->SetDefault();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxEXPAND | wxALL, gap);
    column->Add(m_gauge, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_scan, 0, wxRIGHT, gap / 2);
    buttons->Add(close, 0);
    column->Add(buttons, 0, wxEXPAND | wxALL, gap);
    SetSizerAndFit(column);
    CentreOnParent();
    m_scan->Bind(wxEVT_BUTTON, &TwainAquireWorker::onScan, this);
}

void TwainAquireWorker::onScan(wxCommandEvent&)
{
    try
    {
        wxBusyCursor busy;
        // The settings are written at every scan, so that a retry after an error uses what is now
        // selected.
        if (m_mode && m_mode->GetSelection() >= 0)
            m_source.setMode(m_modes[size_t(m_mode->GetSelection())]);
        if (m_resolution && m_resolution->GetSelection() >= 0)
            m_source.setResolution(m_resolutions[size_t(m_resolution->GetSelection())]);
        m_gauge->SetValue(0);
        // The gauge is drawn while the scanner reads; the windows take no input meanwhile.
        m_result = ScanToFile(m_source, m_request,
                              [this](int percent)
                              {
                                  // Blocks that leave the percentage unchanged cause no redraw and
                                  // no yield.
                                  if (percent != m_gauge->GetValue())
                                  {
                                      m_gauge->SetValue(percent);
                                      // Yields with the windows disabled, so a second click on
                                      // Scan cannot start a scan inside this one.
                                      wxSafeYield(nullptr, true);
                                  }
                                  return true;
                              });
    }
    catch (const std::exception& error)
    {
        m_result = nullptr;
        m_gauge->SetValue(0);
        ShowErrorBox(CaptureText("Sorry, there was a problem saving the image."), error);
        return;
    }
    // Without a file the dialog stays open for another try.
    if (m_result)
        EndModal(wxID_OK);
}

void TwainDevice::acquire(AcquireResult& result, wxWindow* parent, const AcquireRequest& request)
{
    // Cleared first, so that the early returns below leave no earlier picture in the caller's
    // result.
    result = AcquireResult();
    TwainDSMPtr dsm = TwainDSM::Open(m_library);
    if (!dsm)
        return;
    // A scanner that cannot be opened (gone, busy, refused) is no source: nothing is acquired.
    std::unique_ptr<TwainDS> opened;
    try
    {
        opened = std::make_unique<TwainDS>(dsm, m_info.name);
    }
    catch (const TwainError& error)
    {
        pw::DebugLine(kCaptureLog, "scanner %s not opened: %s", m_info.name.c_str(), error.what());
        return;
    }
    TwainDS& source = *opened;
    // The dialog keeps a reference to the source; being declared after `opened`, it is destroyed
    // before the device is closed.
    TwainAquireWorker dialog(parent, name(), source, request);
    if (dialog.ShowModal() == wxID_OK && dialog.result())
    {
        result.status = AcquireResult::Acquired;
        result.file = dialog.result();
    }
}
