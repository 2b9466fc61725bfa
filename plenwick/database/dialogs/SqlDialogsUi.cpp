#include "plenwick/database/dialogs/SqlDialogsUi.h"

#include "plenwick/database/dialogs/SqlConnectDlg.h"
#include "plenwick/database/dialogs/SqlJobSelectDlg.h"

bool CSqlDialogsUi::ChooseJob(sql::Server& server, const SqlJobChoiceRequest& request, SqlJobChoice& answer)
{
    CSqlJobSelectDlg dialog(request.parent, request.title, request.initialName, server,
                            request.newJob ? SqlJobSelectMode::NewJob : SqlJobSelectMode::OpenJob,
                            request.noOffer ? SqlJobSelectNoOffer : 0);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer = dialog.Choice();
    return true;
}

bool CSqlDialogsUi::EditJobProperties(sql::Server& server, const SqlJobPropertiesRequest& request,
                                      SqlJobChoice& answer)
{
    CSqlJobSelectDlg dialog(request.parent, request.title, request.jobName, server,
                            SqlJobSelectMode::Properties, request.noOffer ? SqlJobSelectNoOffer : 0,
                            uint32_t(request.jobId), request.seasonId, request.workspaceId, request.accountId,
                            request.offerId, request.auxiliaryName, request.auxiliaryPath);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer = dialog.Choice();
    return true;
}

void InstallDatabaseDialogs()
{
    InstallSqlConnectDialog();
    static CSqlDialogsUi ui;
    SetSqlJobUi(&ui);
}
