// The import, export and school-CD commands: choosers, the busy state of the program and the
// messages around the engines of plenwick/exchange.
#include "plenwick/exchange/dialogs/ExchangeCommands.h"

#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/commands/ImportTextFunctions.h"
#include "plenwick/exchange/PspaCdImport.h"
#include "plenwick/exchange/SubjectsExport.h"
#include "plenwick/exchange/SubjectsImport.h"
#include "plenwick/exchange/dialogs/ExportSetupDialog.h"
#include "plenwick/exchange/dialogs/ImportSetupDialog.h"
#include "plenwick/exchange/dialogs/TextFileChoosers.h"
#include "shared/controls/BusyIndicator.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"
#include "shared/window/Commands.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>

#include <optional>

namespace
{
const QString kBusyText = QStringLiteral("Importing file ... please wait.");

/// The main window disabled, the wait cursor and, with a text, the busy indicator, for one
/// scope.
class BusyScope
{
public:
    // A null window skips the disabling, and an empty text leaves out the indicator; the export
    // uses it that way.
    explicit BusyScope(QWidget* mainWindow, const QString& busyText = kBusyText) : m_window(mainWindow)
    {
        if (m_window)
        {
            // repaint() draws at once, so the part the chooser covered is whole again before long
            // work holds up the event loop.
            m_window->repaint();
            // The state found is kept, so a window that was already disabled before the scope
            // stays disabled after it.
            m_wasEnabled = m_window->isEnabled();
            m_window->setEnabled(false);
        }
        if (QGuiApplication::instance())
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        if (!busyText.isEmpty())
            m_busy.emplace(busyText, 1);
    }
    // Runs on a plain return and on an exception alike, so the callers need no clean-up of their
    // own.
    ~BusyScope()
    {
        m_busy.reset();
        // Qt stacks override cursors: the one set in the constructor needs exactly one restore,
        // made under the same test.
        if (QGuiApplication::instance())
            QGuiApplication::restoreOverrideCursor();
        if (m_window && m_wasEnabled)
            m_window->setEnabled(true);
    }
    /// Closes the indicator (before a question); it stays closed.
    void CloseIndicator() { m_busy.reset(); }

private:
    QWidget* m_window;
    bool m_wasEnabled = true;
    std::optional<CBusyIndicator> m_busy;
};

// The chooser becomes the parent of the setup dialog, which therefore opens over it; exec()
// returns once that dialog is closed. The document is held by reference and must outlive the
// chooser.
class CDetailsItemsImportOpenDlg : public CFileImportOpenDlg
{
public:
    CDetailsItemsImportOpenDlg(CTheDocument& document, const QString& folder, QWidget* parent)
        : CFileImportOpenDlg(QStringLiteral("Text file to import details"), folder, parent),
          m_document(document)
    {
    }

protected:
    void OnSetup(QWidget* chooser) override { CItemsDetailsImportSetupDlg(m_document, chooser).exec(); }

private:
    CTheDocument& m_document;
};

// The result of exec() is not needed, because the setup dialog stores its settings itself on OK
// and changes nothing on Cancel.
class CDetailsItemsExportOpenDlg : public CFileExportOpenDlg
{
public:
    CDetailsItemsExportOpenDlg(CTheDocument& document, const QString& folder, QWidget* parent)
        : CFileExportOpenDlg(QStringLiteral("Text file to export details"), folder, parent),
          m_document(document)
    {
    }

protected:
    void OnSetup(QWidget* chooser) override { CItemsDetailsExportSetupDlg(m_document, chooser).exec(); }

private:
    CTheDocument& m_document;
};

// The folder with exactly one closing slash: "C:/lists/a.txt" gives "C:/lists/", and a file in a
// root keeps "C:/", whose slash is already there.
QString FolderOf(const QString& path)
{
    QString folder = QFileInfo(path).absolutePath();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void ShowProblem(const QString& text)
{
    GetUiServices().MessageBox(text, ApplicationName(), MB_OK | MB_ICONEXCLAMATION);
}

// Asks for the present state of the keys, not the state at the last input event, which may be out
// of date once a message box has closed.
bool ShiftHeld()
{
    return QGuiApplication::instance() &&
           (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}
} // namespace

// The parameters come in the reverse order of the placeholders: %1 takes `rows`, %2 takes
// `openQuoteRows`. With (2, 30) the text begins "30 row(s) were imported; 2 of them".
QString OpenQuotesMessage(int openQuoteRows, int rows)
{
    return QStringLiteral("%1 row(s) were imported; %2 of them hold a quotation mark that is not closed. "
                          "Each was read as one row, its quoted field ending at the end of its line: check "
                          "those rows' values.")
        .arg(rows)
        .arg(openQuoteRows);
}

void OnDetailsItemsImport(CTheDocument& document, QWidget* mainWindow)
{
    // The busy scope lives inside the try block, so after an exception the window and the cursor
    // are restored before the error is reported.
    try
    {
        DetailsImportSettings& settings = GetDetailsImportSettings();
        CDetailsItemsImportOpenDlg chooser(document, settings.path, mainWindow);
        if (!chooser.DoModal())
            return;
        const QString path = chooser.GetPathName();
        // Stored before the import runs, so the folder is kept even when the import fails; a
        // cancelled chooser leaves it alone.
        settings.path = FolderOf(path);
        BusyScope busy(mainWindow);
        SubjectsImportOptions options;
        // Refers to `busy`, which must therefore outlive `options`; it is declared first for that.
        options.askLoadFailure = [&busy](const QString& text, bool& ignoreAll)
        {
            busy.CloseIndicator();
            const int answer =
                GetUiServices().MessageBox(text, ApplicationName(), MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION);
            // Shift counts only together with Ignore; with another answer ignoreAll becomes false.
            // The key is read straight after the box closes, while it may still be held.
            ignoreAll = answer == IDIGNORE && ShiftHeld();
            return answer;
        };
        // Messages are handled between rows; the disabled main window keeps the user from starting
        // another command there meanwhile.
        options.afterRow = [] { PumpWaitingMessages(); };
        const SubjectsImportResult result = ImportSubjectsFile(document, path, settings, options);
        if (!result.ok)
        {
            busy.CloseIndicator();
            ShowProblem(result.error);
        }
        else if (result.openQuoteRows > 0)
        {
            busy.CloseIndicator();
            ShowProblem(OpenQuotesMessage(result.openQuoteRows, result.rows));
        }
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

void OnDetailsItemsExport(CTheDocument& document, QWidget* mainWindow)
{
    try
    {
        DetailsExportSettings& settings = GetDetailsExportSettings();
        CDetailsItemsExportOpenDlg chooser(document, settings.path, mainWindow);
        if (!chooser.DoModal())
            return;
        const QString path = chooser.GetPathName();
        settings.path = FolderOf(path);
        // Declared outside the inner block so that the result survives it. The end of the block
        // enables the main window and restores the cursor before a message is shown.
        std::optional<SubjectsExportResult> result;
        {
            // The wait cursor and the disabled main window; no busy window.
            BusyScope busy(mainWindow, QString());
            result = ExportSubjectsFile(document, path, settings);
        }
        if (!result->ok)
            ShowProblem(result->error);
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

bool NewJobFromPspaCd(CTheDocument& document, QWidget* mainWindow, const QString& folder)
{
    // Optional, because the importer switches the busy state on and off through setBusy; a scope
    // still held ends with this function. Declared before `options`, whose callback refers to it.
    std::optional<BusyScope> busy;
    PspaCdOptions options;
    options.chooseSqlJob = [mainWindow](const QString& schoolName, QString& job, PropertyMap& properties)
    {
        job = schoolName; // the chooser proposes the name it is given
        return ChooseSqlJob(mainWindow, QStringLiteral("New job"), true, job, &properties);
    };
    options.setBusy = [&busy, mainWindow](bool on)
    {
        // emplace() destroys a scope already held before it builds the new one, so two calls with
        // true do not stack up cursors.
        if (on)
            busy.emplace(mainWindow);
        else
            busy.reset();
    };
    options.pump = [] { PumpWaitingMessages(); };
    const PspaCdResult result = ImportPspaCd(document, folder, options);
    // Refused pictures do not change the return value. The path is put in last, so a percent
    // sequence within it is not taken for a placeholder.
    if (!result.refused.isEmpty())
        ShowProblem(QStringLiteral("%1 picture path(s) of INDEX.TXT lead outside the CD folder and were not "
                                   "read, the first: %2")
                        .arg(result.refused.size())
                        .arg(result.refused.front()));
    return result.created;
}

bool ExchangeCommand(CTheDocument& document, QWidget* mainWindow, UINT id, CCmdUI* update)
{
    if (id != ExchangeCommandId::ImportSubjects && id != ExchangeCommandId::ExportSubjects)
        return false;
    // Tested for running as well as for the menu state, so a command that arrives while the
    // document is busy does nothing.
    const bool enabled = document.IsOpen() && !document.IsBusy();
    if (update)
        update->Enable(enabled);
    else if (enabled && id == ExchangeCommandId::ImportSubjects)
        OnDetailsItemsImport(document, mainWindow);
    else if (enabled)
        OnDetailsItemsExport(document, mainWindow);
    // True even when the command was disabled and nothing ran: the id has been dealt with here.
    return true;
}
