/*
 * Shows a form with an optional name field above a grid of typed values. The caller sets `name`
 * and the values first; OK runs Validate and then TransferDataFromWindow, so the trimmed name kept
 * by the first is what the second hands out. The values have no such copy: they stay in the grid's
 * own model, where callers read them while the dialog object still lives.
 */
#include "folidex/window/EditFolderDlg.h"

#include "folidex/window/DetailsGrid.h"
#include "folidex/window/ViewerGlobals.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <vector>

EditFolderDlg::EditFolderDlg(wxWindow* parent, wxWindowID id, const wxString& caption,
                             const wxSize& dialogUnits, bool editName, GridFields fields)
{
    Create(parent, id, caption, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER,
           "dialog");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Without editName m_nameCtrl stays null, and that is how the later methods know there is no
    // name to fill, check or return.
    if (editName)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(this, wxID_ANY, Tr("Name:") + " "), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 ConvertDialogToPixels(wxSize(5, 0)).GetWidth());
        m_nameCtrl = new wxTextCtrl(this, 1, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "text");
        row->Add(m_nameCtrl, 1, wxALIGN_CENTER_VERTICAL | wxALL,
                 ConvertDialogToPixels(wxSize(5, 0)).GetWidth());
        sizer->Add(row, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT,
                   ConvertDialogToPixels(wxSize(6, 0)).GetWidth());
    }
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Values"));
    m_grid = new DetailsGrid(this, wxID_ANY, std::move(fields), nullptr);
    box->Add(m_grid, 1, wxEXPAND | wxALL, ConvertDialogToPixels(wxSize(5, 0)).GetWidth());
    sizer->Add(box, 1, wxEXPAND | wxALL, ConvertDialogToPixels(wxSize(5, 0)).GetWidth());
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, Tr("OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, ConvertDialogToPixels(wxSize(4, 0)).GetWidth());
    buttons->Add(new wxButton(this, wxID_CANCEL, Tr("Cancel")));
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM,
               ConvertDialogToPixels(wxSize(6, 0)).GetWidth());
    SetSizer(sizer);
    // The size is in dialog units, which follow the font, and it is set before centring, which
    // works from the current size.
    SetSize(ConvertDialogToPixels(dialogUnits));
    CentreOnParent(wxBOTH);
}

void EditFolderDlg::setValues(const VariantList& values)
{
    // Rows the grid does not have are ignored: five values for three fields fill rows 0 to 2. A
    // shorter list leaves the remaining rows as they were.
    for (size_t i = 0; i < values.size(); ++i)
        m_grid->table().values().setValue(int(i), values[i]);
    m_grid->ForceRefresh();
}

const VariantList& EditFolderDlg::values() const
{
    return m_grid->table().values().values();
}

bool EditFolderDlg::TransferDataToWindow()
{
    if (m_nameCtrl)
    {
        m_nameCtrl->SetValue(FromUtf8(name));
        m_nameCtrl->SelectAll();
    }
    return Dialog::TransferDataToWindow();
}

bool EditFolderDlg::Validate()
{
    // An edit still open in a cell is ended before the checks, as they look at the model and not
    // at the cell editor.
    m_grid->endEditing();
    if (m_nameCtrl)
    {
        const wxString trimmed = m_nameCtrl->GetValue().Strip(wxString::both);
        // A name of blanks counts as none, while " 5B " passes as "5B". The focus moves first, so
        // the user is back in the field when the box closes.
        if (trimmed.IsEmpty())
        {
            m_nameCtrl->SetFocus();
            wxMessageBox(Tr("You haven't entered a name."), ApplicationTitle(),
                         wxOK | wxCENTRE | wxICON_WARNING, this);
            return false;
        }
        m_trimmed = ToUtf8(trimmed);
    }
    // This also converts the typed texts, so after a pass the values have their fields' types.
    const int bad = m_grid->table().values().validate();
    if (bad >= 0)
    {
        std::vector<char> text(2048);
        std::snprintf(text.data(), text.size(),
                      ToUtf8(Tr("The value for %s you entered is not correct.")).c_str(),
                      m_grid->table().values().fields()[size_t(bad)].name.c_str());
        wxMessageBox(FromUtf8(text.data()), ApplicationTitle(), wxOK | wxICON_WARNING, this);
        return false;
    }
    return Dialog::Validate();
}

bool EditFolderDlg::TransferDataFromWindow()
{
    // The public name changes only here, so Cancel or a failed check leaves the caller's name
    // alone.
    if (m_nameCtrl)
        name = m_trimmed;
    return Dialog::TransferDataFromWindow();
}
