// The job-file chooser shared by the back end and the File menu commands.
#pragma once

#include <QString>

/// The filter of the job-file dialogs: "Corvane Tolvex Job Files  (*.zqb)|*.zqb|All Files (*.*)|*.*||".
const QString& GetJobFileFilter();

/// Lets the user choose a job file to open (`save` false) or to save, starting in the folder of
/// the last one chosen (the files path of the options), which the choice then updates. False
/// when the user cancels; `path` is only set on success.
bool RunJobFileDialog(const QString& title, bool save, QString& path);
