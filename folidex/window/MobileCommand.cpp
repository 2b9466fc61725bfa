// The main window's Mobile command: the phone upload dialog over the open school database.
#include "folidex/mobile/MobileUploadDialog.h"
#include "folidex/window/MainWindow.h"
#include "folidex/window/MessageText.h"
#include "folidex/window/ViewerGlobals.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

void MainWindow::mobileUpload()
{
    // Pending edits of the shown student are offered for saving first.
    try
    {
        if (!m_editor->saveBeforeMobile())
            return;
    }
    catch (const std::exception& error)
    {
        showErrorBox(error);
        return;
    }
    if (!CanMakeMobileDb(*m_db))
    {
        // An Access-format school cannot be copied for the phone.
        wxMessageBox(Tr("Sorry, this database is not compatible with Folidex Mobile. You need to use a "
                        "database created with a more recent version of our Plenwick application."),
                     ApplicationTitle(), wxOK | wxICON_ERROR, this);
        return;
    }
    MobileUploadServices services;
    services.applicationName = ApplicationTitle();
    DbInterface* db = m_db.get();
    services.loadImage = [db](Db::SubjectImage& image, std::string& error)
    { return SubjectImageLoader(db).loadImageFileData(image, error); };
    services.showError = [](wxWindow* parent, const wxString& intro, const std::exception& error)
    {
        wxBell();
        const wxString text = FromUtf8(ErrorBoxText(error));
        wxMessageBox(intro.empty() ? text : intro + "\n\n" + text, ApplicationTitle(), wxOK | wxICON_WARNING,
                     parent);
    };
    MobileUploadDialog dialog(*m_db, std::move(services));
    if (dialog.Create(this, Tr("Folidex Mobile Upload"),
                      wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER))
        dialog.ShowModal();
}
