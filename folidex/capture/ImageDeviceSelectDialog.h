// The choice of the capture device: the devices of every kind listed one by one while the
// dialog is idle, the chosen one remembered while the main window lives, and the error box of
// the capture code.
#pragma once

#include "folidex/capture/ImageDevice.h"

#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <vector>

class wxButton;
class wxIdleEvent;
class wxInitDialogEvent;
class wxListEvent;
class wxListView;

class ImageDeviceSelectDialog : public wxDialog
{
public:
    /// The enumerator is made when the dialog starts: by `makeEnumerator`, or over the capture
    /// sources of the program when that is null.
    explicit ImageDeviceSelectDialog(
        wxWindow* parent, std::function<std::unique_ptr<ImageDeviceEnumerator>()> makeEnumerator = nullptr);
    ~ImageDeviceSelectDialog() override;

    const ImageDevicePtr& chosen() const { return m_chosen; }
    wxListView* list() const { return m_list; }
    /// True once every kind has been asked.
    bool enumerated() const { return m_started && !m_enumerator; }
    const std::vector<ImageDevicePtr>& devices() const { return m_devices; }

private:
    void onInitDialog(wxInitDialogEvent& event);
    void onIdle(wxIdleEvent& event);
    void onSelected(wxListEvent& event);
    void onDeselected(wxListEvent& event);
    void onActivated(wxListEvent& event);
    void onSelect(wxCommandEvent& event);
    void onCancel(wxCommandEvent& event);
    void updateSelect();

    std::function<std::unique_ptr<ImageDeviceEnumerator>()> m_makeEnumerator;
    wxListView* m_list = nullptr;
    wxButton* m_select = nullptr;
    std::unique_ptr<ImageDeviceEnumerator> m_enumerator;
    std::vector<ImageDevicePtr> m_devices;
    ImageDevicePtr m_chosen;
    bool m_started = false;
};

/// The device chosen while the main window lives.
class ImageDeviceHolder
{
public:
    /// Runs the selection dialog; true when a device was chosen (it becomes the current one).
    bool SelectDevice(wxWindow* parent);
    /// The picture acquired with the current device (chosen first when there is none); null
    /// when nothing was acquired. A device that cannot be used is forgotten and the choice
    /// opens again.
    TempImageFilePtr Acquire(wxWindow* parent, const AcquireRequest& request);
    const ImageDevicePtr& current() const { return m_current; }

private:
    ImageDevicePtr m_current;
};

/// Tells the user of a failure: `intro`, then the error's text after a blank line. Never throws.
void ShowErrorBox(const std::string& intro, const std::exception& error);
/// The caption of the capture code's message boxes: the application's display name.
wxString CaptureCaption();
