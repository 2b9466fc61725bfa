// The internal-error report: a dialog for the user and an entry in a file on the desktop.
#pragma once

#include <QString>

#include <functional>

/// Shows the report to the user (caption, user text, detail line) and returns its result.
/// The program installs its bug dialog; tests install a recorder. Without one the report is
/// shown through the program's message-box seam.
using InternalErrorPresenter =
    std::function<int(const QString& caption, const QString& userText, const QString& detail)>;
void SetInternalErrorPresenter(InternalErrorPresenter presenter);

/// Overrides the folder the report file is written into (empty: the desktop, else home).
void SetInternalErrorFolder(const QString& folder);

/// Builds the report texts for a failure found at `sourceFile`(`line`) and shows them.
int ReportInternalError(const char* sourceFile, unsigned line, const QString& message);

/// Appends "--- time --- Internal Error ---" and the detail line to `fileName` in the report
/// folder, then shows the report. The file is opened without following a link and created
/// readable by the user only; any file error is swallowed and the report still shown.
int ShowInternalError(const QString& caption, const QString& userText, const QString& detail,
                      const QString& fileName);

/// The folder the report file goes to: the override, else the desktop, else home.
QString InternalErrorFolder();
