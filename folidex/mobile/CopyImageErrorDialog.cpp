/*
 * Builds its window on the first question and reuses it for later ones, changing the two texts
 * each time. Keeping the window also keeps the state of the "Don't ask again" box, which ask()
 * reads before it shows anything. The caller therefore has to hold on to one object for a whole
 * copy, or the user's choice is lost between pictures.
 */
#include "folidex/mobile/CopyImageErrorDialog.h"

#include "folidex/mobile/MobileText.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

// The window itself does not exist yet; the caption is kept until the first ask() creates it.
CopyImageErrorDialog::CopyImageErrorDialog(const wxString& caption) : m_caption(caption) {}

bool CopyImageErrorDialog::ask(const wxString& subjectName, const wxString& errorText)
{
    // The box is null until the first question has been built, so that one is shown in any case.
    if (m_dontAsk && m_dontAsk->IsChecked())
        return true;
    if (!GetHandle())
    {
        Create(nullptr, wxID_ANY, m_caption, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU);
        const wxSize a = ConvertDialogToPixels(wxSize(4, 4)), b = ConvertDialogToPixels(wxSize(7, 7)),
                     c = ConvertDialogToPixels(wxSize(14, 14));
        auto* white = new wxPanel(this);
        white->SetBackgroundColour(*wxWHITE);
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* whiteColumn = new wxBoxSizer(wxVERTICAL);
        auto* top = new wxBoxSizer(wxHORIZONTAL);
        auto* icon =
            new wxStaticBitmap(white, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX));
        m_message = new wxStaticText(white, wxID_ANY, wxString());
        m_detail = new wxStaticText(white, wxID_ANY, wxString());
        top->Add(icon, 0, wxLEFT, c.GetWidth());
        top->AddSpacer(a.GetWidth());
        top->Add(m_message, 1, wxRIGHT | wxALIGN_CENTER_VERTICAL, c.GetWidth());
        whiteColumn->Add(top, 0, wxEXPAND | wxTOP, c.GetHeight());
        whiteColumn->AddSpacer(b.GetHeight());
        whiteColumn->Add(m_detail, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, c.GetWidth());
        white->SetSizer(whiteColumn);
        column->Add(white, 1, wxEXPAND);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        m_dontAsk = new wxCheckBox(this, wxID_ANY, wxString::FromUTF8(MobileTr("Don't ask again")),
                                   wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
        buttons->AddStretchSpacer();
        buttons->Add(m_dontAsk, 0, wxALIGN_CENTER_VERTICAL);
        buttons->Add(new wxButton(this, wxID_OK, wxString::FromUTF8(MobileTr("&Skip"))), 0,
                     wxLEFT | wxALIGN_CENTER_VERTICAL, b.GetWidth());
        buttons->AddSpacer(a.GetWidth());
        buttons->Add(new wxButton(this, wxID_CANCEL, wxString::FromUTF8(MobileTr("&Cancel"))), 0,
                     wxRIGHT | wxALIGN_CENTER_VERTICAL, b.GetWidth());
        column->Add(buttons, 0, wxEXPAND | wxTOP | wxBOTTOM, b.GetHeight());
        SetSizer(column);
    }
    // Wrapping is in pixels and at least 600 wide: 400 dialog units that come to 700 pixels give
    // 700, while 500 pixels would be raised to 600.
    const int wrap = std::max(600, ConvertDialogToPixels(wxSize(400, 0)).GetWidth());
    m_message->SetLabel(
        wxString::Format(wxString::FromUTF8(MobileTr("Unable to copy image for subject %s.")), subjectName));
    m_message->Wrap(wrap);
    m_detail->SetLabel(errorText);
    // The detail starts at the left edge below the icon, not beside it, so it gets a wider line
    // than the message.
    m_detail->Wrap(wrap + 32 + ConvertDialogToPixels(wxSize(4, 0)).GetWidth());
    Layout();
    Fit();
    Centre(wxBOTH);
    // Every result other than Cancel counts as a skip.
    return ShowModal() != wxID_CANCEL;
}
