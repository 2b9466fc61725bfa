// The question asked when a student's picture cannot be put into the phone copy: skip it (and
// optionally every later one) or cancel the copy.
#pragma once

#include <wx/dialog.h>

class wxCheckBox;
class wxStaticText;

class CopyImageErrorDialog : public wxDialog
{
public:
    explicit CopyImageErrorDialog(const wxString& caption);
    /// True: skip this picture and go on; false: cancel. Once "Don't ask again" is checked it
    /// answers true without asking.
    bool ask(const wxString& subjectName, const wxString& errorText);

private:
    wxString m_caption;
    wxStaticText* m_message = nullptr;
    wxStaticText* m_detail = nullptr;
    wxCheckBox* m_dontAsk = nullptr;
};
