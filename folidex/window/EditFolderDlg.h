// The small dialog that edits a class's name and values, or the file values, in a details grid.
#pragma once

#include "folidex/window/Dialog.h"
#include "folidex/window/GridValues.h"

#include <string>

class DetailsGrid;
class wxTextCtrl;

class EditFolderDlg : public Dialog
{
public:
    EditFolderDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxSize& dialogUnits,
                  bool editName, GridFields fields);

    std::string name;
    void setValues(const VariantList& values);
    const VariantList& values() const;
    DetailsGrid* grid() const { return m_grid; }
    wxTextCtrl* nameControl() const { return m_nameCtrl; }

    bool TransferDataToWindow() override;
    bool Validate() override;
    bool TransferDataFromWindow() override;

private:
    wxTextCtrl* m_nameCtrl = nullptr;
    DetailsGrid* m_grid;
    std::string m_trimmed;
};
