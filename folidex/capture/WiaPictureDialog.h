// The choice of one picture on a still camera: its pictures listed by folder and name.
#pragma once

#include "folidex/capture/WiaDevice.h"

#include <wx/dialog.h>

class wxListBox;

class WiaPictureDialog : public wxDialog
{
public:
    WiaPictureDialog(wxWindow* parent, const std::string& title, std::vector<CameraPicture> pictures);
    /// The picture chosen; null when none is.
    const CameraPicture* chosen() const;
    wxListBox* list() const { return m_list; }

private:
    std::vector<CameraPicture> m_pictures;
    wxListBox* m_list = nullptr;
};
