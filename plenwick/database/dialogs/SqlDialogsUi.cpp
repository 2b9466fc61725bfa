/*
 * Runs the job and find dialogs modally on behalf of the database back end. Each method builds a
 * dialog on the stack from the request, runs it, and copies the result out only when it was
 * accepted; on Cancel it returns false and the caller's output argument keeps its old value.
 * InstallDatabaseDialogs connects both this object and the connect dialog to the database layer.
 */
#include "plenwick/database/dialogs/SqlDialogsUi.h"

#include "plenwick/database/dialogs/SqlConnectDlg.h"
#include "plenwick/database/dialogs/SqlFindImageDlg.h"
#include "plenwick/database/dialogs/SqlFindItemDlg.h"
#include "plenwick/database/dialogs/SqlJobSelectDlg.h"

#include <QApplication>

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

namespace
{
// Works for a dialog type that is built from a parent and a server and offers GetSelectedId.
// Without an active window the parent is null.
template <class Dialog> bool RunFind(sql::Server& server, QString& id)
{
    Dialog dialog(QApplication::activeWindow(), server);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    id = dialog.GetSelectedId();
    return true;
}
} // namespace

bool CSqlDialogsUi::FindImage(sql::Server& server, QString& imageId)
{
    return RunFind<CSqlFindImageDlg>(server, imageId);
}

bool CSqlDialogsUi::FindSubject(sql::Server& server, QString& subjectId)
{
    return RunFind<CSqlFindItemDlg>(server, subjectId);
}

void InstallDatabaseDialogs()
{
    InstallSqlConnectDialog();
    // Static because SetSqlJobUi receives its address, which has to stay valid after this function
    // returns.
    static CSqlDialogsUi ui;
    SetSqlJobUi(&ui);
}
