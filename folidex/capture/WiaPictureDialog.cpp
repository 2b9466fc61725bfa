/*
 * Shows a camera's pictures in a modal list and turns the one picked into an acquired temporary
 * file. `WiaDevice::acquire` opens the camera, lists its pictures, hands that list to the dialog
 * and copies the chosen one while both camera and dialog are still alive. An empty camera, a
 * cancelled dialog or no selection leaves the result as it was reset at the start.
 */
#include "folidex/capture/WiaPictureDialog.h"

#include "folidex/capture/CapturedBitmap.h"
#include "folidex/capture/ImageDeviceSelectDialog.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

namespace
{
wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text);
}
} // namespace

WiaPictureDialog::WiaPictureDialog(wxWindow* parent, const std::string& title,
                                   std::vector<CameraPicture> pictures)
    : wxDialog(parent, wxID_ANY, Wx(title), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_pictures(std::move(pictures))
{
    const int gap = ConvertDialogToPixels(wxSize(7, 7)).GetWidth();
    m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(320, 240));
    // Rows go in unsorted, so a row's index is the picture's index in `m_pictures`, which `chosen`
    // relies on. The root folder is left out: "a.jpg" in "/" shows as "a.jpg", not "//a.jpg".
    for (const CameraPicture& picture : m_pictures)
        m_list->Append(Wx(picture.folder == "/" ? picture.name : picture.folder + "/" + picture.name));
    if (!m_pictures.empty())
        m_list->SetSelection(int(m_pictures.size()) - 1);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_list, 1, wxEXPAND | wxALL, gap);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* take = new wxButton(this, wxID_OK, Wx(CaptureText("Get Picture")));
    take->SetDefault();
    buttons->Add(take, 0, wxRIGHT, gap / 2);
    buttons->Add(new wxButton(this, wxID_CANCEL, Wx(CaptureText("Cancel"))), 0);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizerAndFit(column);
    CentreOnParent();
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { EndModal(wxID_OK); });
}

const CameraPicture* WiaPictureDialog::chosen() const
{
    const int selection = m_list->GetSelection();
    // No selection is wxNOT_FOUND, -1, and gives null. The pointer is into `m_pictures`, so it
    // ends with the dialog.
    return selection >= 0 && size_t(selection) < m_pictures.size() ? &m_pictures[size_t(selection)] : nullptr;
}

void WiaDevice::acquire(AcquireResult& result, wxWindow* parent, const AcquireRequest& request)
{
    result = AcquireResult();
    WiaCamera camera(m_model, m_port);
    std::vector<CameraPicture> pictures = camera.pictures();
    if (pictures.empty())
    {
        wxMessageBox(Wx(CaptureText("The camera holds no pictures.")), CaptureCaption(),
                     wxOK | wxICON_EXCLAMATION, parent);
        return;
    }
    WiaPictureDialog dialog(parent, name(), std::move(pictures));
    if (dialog.ShowModal() != wxID_OK || !dialog.chosen())
        return;
    // The status is set only after the copy: when that throws, the result does not claim a
    // picture.
    result.file = CameraPictureToFile(camera, *dialog.chosen(), request);
    result.status = AcquireResult::Acquired;
}
