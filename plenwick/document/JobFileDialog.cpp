// The job-file chooser: the job-file filter, the "zqb" extension and the remembered folder.
#include "plenwick/document/JobFileDialog.h"

#include "plenwick/document/JobFileStrings.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/UiServices.h"

// Runs the open and save dialogs for job files, with a filter text built once on the first call
// and a start folder kept in the options between calls.
const QString& GetJobFileFilter()
{
    static const QString filter = JobFileString(560) + QStringLiteral("  (*.zqb)|*.zqb|") +
                                  JobFileString(576) + QStringLiteral(" (*.*)|*.*||");
    return filter;
}

bool RunJobFileDialog(const QString& title, bool save, QString& path)
{
    QString chosen = AddTrailingSeparator(GetOptions().filesPath);
    if (!GetUiServices().ChooseFile(save, title, GetJobFileFilter(), QStringLiteral("zqb"), chosen))
        return false;
    // Reached only after a choice, so cancelling leaves the remembered folder as it was.
    GetOptions().filesPath = AddTrailingSeparator(FolderOf(chosen));
    path = chosen;
    return true;
}
