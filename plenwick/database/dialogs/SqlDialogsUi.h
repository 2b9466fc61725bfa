// CSqlDialogsUi: the database back end's windows (SqlJobUi) as the dialogs of this library.
#pragma once

#include "plenwick/database/backend/SqlJobUi.h"

/// Shows the job chooser in its three forms and the two find dialogs (over the active window). A program that
/// needs more of the seam (the main window's title, the preview sizes) derives from this class and installs
/// its own object.
class CSqlDialogsUi : public SqlJobUi
{
public:
    bool ChooseJob(sql::Server& server, const SqlJobChoiceRequest& request, SqlJobChoice& answer) override;
    bool EditJobProperties(sql::Server& server, const SqlJobPropertiesRequest& request,
                           SqlJobChoice& answer) override;
    bool FindImage(sql::Server& server, QString& imageId) override;
    bool FindSubject(sql::Server& server, QString& subjectId) override;
};

/// Makes the database layer ask through this library: the connect dialog for
/// EnsureMySqlConnection and a CSqlDialogsUi of its own as the back end's SqlJobUi.
void InstallDatabaseDialogs();
