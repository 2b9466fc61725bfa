// The File menu commands of the job document and the update rules of the job-related commands.
#include "plenwick/document/commands/JobCommands.h"

#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/document/JobFileDialog.h"
#include "plenwick/document/JobFileStrings.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/UiServices.h"

#include <QDir>
#include <QFileInfo>

namespace
{
constexpr int kOpenFlags = 9;

const QString kDeleteQuestion = QStringLiteral(
    "Are you sure you wish to delete this job?\n\nIf you continue you will be prompted to save to a "
    "backup ZQB file. You must save to a ZQB file before the job can be deleted from the SQL database.");
const QString kBackupTitle = QStringLiteral("ZQB backup file");
const QString kBackupFailed =
    QStringLiteral("The backup file could not be written, so the job has not been deleted.");
const QString kBackupUnavailable =
    QStringLiteral("This program cannot write a ZQB backup file of a database job, so the job has not been "
                   "deleted.\n\nNo file was written and nothing was removed from the SQL database.");
const QString kCdTitle = QStringLiteral("New file from PSPA CD");
} // namespace

// Tells whether two paths name the same job. As soon as one of them is a database path, the texts
// are compared without regard to case and the file system is not consulted.
bool IsSameJobPath(const QString& a, const QString& b)
{
    if (IsDatabaseJobPath(a) || IsDatabaseJobPath(b))
        return a.compare(b, Qt::CaseInsensitive) == 0;
    if (a == b)
        return true;
    // The canonical form resolves links and relative parts, so two spellings of one file match. It
    // is empty for a file that does not exist, and without the check for that two different
    // missing files would count as the same job.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// The single table behind FindCommand, IsEnabled and Execute. It is built on the first call and
// not changed afterwards, so pointers to its entries stay valid. An entry with a null handler
// still has an update rule, but Execute runs nothing for it.
const std::vector<JobCommandEntry>& CJobCommands::Commands()
{
    using R = JobCommandRule;
    using C = CJobCommands;
    namespace Id = JobCommandId;
    static const std::vector<JobCommandEntry> commands = {
        {Id::FileNew, "&New\tCtrl+N", R::Always, &C::OnFileNew},
        {Id::FileOpen, "&Open ...\tCtrl+O", R::Always, &C::OnFileOpen},
        {Id::FileClose, "Close", R::JobOpen, &C::OnFileClose},
        {Id::FileSave, "&Save\tCtrl+S", R::JobFileOpen, &C::OnFileSave},
        {Id::FileSaveAs, "Save &as ...", R::JobFileOpen, &C::OnFileSaveAs},
        {Id::FileCloseCompact, "Close && Compact", R::JobFileOpen, &C::OnFileCloseCompact},
        {Id::FileDelete, "&Delete ...", R::DatabaseJobOpen, &C::OnFileDelete},
        {Id::FileNewZqbFile, "&New ZQB file", R::Always, &C::OnFileNewZqbFile},
        {Id::FileOpenZqbFile, "&Open ZQB file ...", R::Always, &C::OnFileOpenZqbFile},
        {Id::FileNewSqlJob, "&New SQL job", R::Always, &C::OnFileNewSqlJob},
        {Id::FileOpenSqlJob, "&Open SQL job ...", R::Always, &C::OnFileOpenSqlJob},
        {Id::FileNewFromPspaCd, "&PSPA CD ...", R::Always, &C::OnFileNewFromPspaCd},
        // Turning a job file into a database job, exporting a database job to a job file and
        // importing a job file into a job are not carried out by this program: the commands
        // stay disabled rather than show a chooser (and close the job) for nothing.
        {Id::FileNewFromZqb, "Create a new job from a ZQB file", R::Unavailable, nullptr},
        {Id::FileExportToZqb, "Export to ZQB file", R::Unavailable, nullptr},
        {Id::FileImportZqb, "Import &ZQB file ...", R::Unavailable, nullptr},
        {Id::FileProperties, "P&roperties ...", R::JobOpen, &C::OnFileProperties},
        {Id::FileMerge, "&Merge ...", R::JobOpen, nullptr},
        {Id::FileMergeZqb, "&ZQB file ...", R::JobOpen, nullptr},
        {Id::FileMergeSql, "&SQL job ...", R::JobOpen, nullptr},
        {Id::EditFields, "Fields ...", R::JobOpen, &C::OnEditFields},
        {Id::ImagesPurge, "&Purge ...", R::JobOpen, &C::OnImagesPurge},
        // Enabled here, carried out by the frames and the import and export.
        {Id::ImportSubjects, "Import subjects", R::JobOpen, nullptr},
        {Id::ExportSubjects, "Export subjects", R::JobOpen, nullptr},
        {Id::AspectRatioGuides, "Aspect ratio and head guides", R::JobOpen, nullptr},
        {Id::Print, "Print", R::JobOpen, nullptr},
        {Id::DigitalUpload, "Digital upload", R::JobOpen, nullptr},
        {Id::ExportImages, "Export images", R::JobOpen, nullptr},
        {Id::FileLookupSubject, "&Subject ...\tAlt+Shift+S", R::LookupSubject, &C::OnFileLookupSubject},
    };
    return commands;
}

const JobCommandEntry* CJobCommands::FindCommand(int id)
{
    for (const JobCommandEntry& entry : Commands())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

CJobCommands::CJobCommands(CTheDocument& document, JobCommandServices services)
    : m_document(document), m_services(std::move(services))
{
    // A caller that supplies no chooser gets the standard dialog. The window is captured by value,
    // so the function does not depend on this object. Properties are passed on only for a new job;
    // when opening one, the map stays as the caller made it.
    if (!m_services.chooseSqlJob)
        m_services.chooseSqlJob = [owner = m_services.mainWindow](const QString& title, bool newJob,
                                                                  QString& job, PropertyMap& properties)
        { return ChooseSqlJob(owner, title, newJob, job, newJob ? &properties : nullptr); };
}

bool CJobCommands::HasBackEnd() const
{
    return m_document.GetBackEnd() != nullptr;
}

bool CJobCommands::IsJobOpen() const
{
    // The back end is checked first, so the document is not asked about an open job when there is
    // no back end.
    return HasBackEnd() && m_document.IsOpen();
}

bool CJobCommands::IsEnabled(int id) const
{
    const JobCommandEntry* entry = FindCommand(id);
    if (!entry)
        return false;
    // The CD import has the rule "Always" but also needs a service to do the work; without one the
    // command is disabled.
    if (id == JobCommandId::FileNewFromPspaCd && !m_services.importFromCd)
        return false;
    switch (entry->rule)
    {
    case JobCommandRule::Always:
        return true;
    case JobCommandRule::JobOpen:
        return IsJobOpen();
    case JobCommandRule::JobFileOpen:
        // An open job is not enough for these commands: saving and compacting apply to job files,
        // deleting to database jobs.
        return IsJobOpen() && m_document.GetBackEndType() == BackEndJobFile;
    case JobCommandRule::DatabaseJobOpen:
        return IsJobOpen() && m_document.GetBackEndType() == BackEndDatabase;
    case JobCommandRule::LookupSubject:
        // The lookup needs a back end but not an open job; the document itself decides whether it
        // is possible.
        return HasBackEnd() && m_document.CanLookupSubject();
    case JobCommandRule::Unavailable:
        return false;
    }
    return false;
}

// The answer tells whether the command is dealt with here, not whether it ran: a disabled command
// with a handler also gives true. False means an unknown id or one left to others.
bool CJobCommands::Execute(int id)
{
    const JobCommandEntry* entry = FindCommand(id);
    if (!entry)
        return false;
    // Among the entries without a handler only the three merge commands answer true; Print, for
    // example, answers false.
    if (!entry->handler)
        return entry->id == JobCommandId::FileMerge || entry->id == JobCommandId::FileMergeZqb ||
               entry->id == JobCommandId::FileMergeSql;
    // A command its update rule disables does nothing, as a disabled menu item would.
    if (IsEnabled(id))
        (this->*entry->handler)();
    return true;
}

// Runs the steps of a command and reports whatever they throw, so no exception from them reaches
// the menu code. A `return` inside the steps leaves only the lambda, which is how a cancelled
// command ends quietly. `setTitleAfterError` is for commands that may fail halfway: if the old job
// was closed and opening the next one threw, the title must no longer show the old name.
template <typename Steps> void CJobCommands::Guarded(Steps steps, bool setTitleAfterError)
{
    try
    {
        steps();
    }
    catch (...)
    {
        ReportCurrentException();
        if (setTitleAfterError)
            SetTitle();
    }
}

void CJobCommands::SetTitle()
{
    if (m_services.setTitle)
        m_services.setTitle(HasBackEnd() ? m_document.GetFileName() : QString());
}

// Makes the job's folder the current directory. A job without a path, or one in the database, has
// no folder, and the current directory then stays as it is.
void CJobCommands::EnterJobFolder()
{
    const QString path = m_document.GetPathName();
    if (!path.isEmpty() && !IsDatabaseJobPath(path))
        QDir::setCurrent(FolderOf(path));
}

void CJobCommands::ShowReadOnlyMessage()
{
    if (m_document.IsReadOnly())
        GetUiServices().MessageBox(JobFileString(564), ApplicationName(), MB_OK);
}

bool CJobCommands::IsOpenJob(const QString& path) const
{
    // The open check comes first, so a path left over in the document after closing cannot match.
    return IsJobOpen() && IsSameJobPath(path, m_document.GetPathName());
}

void CJobCommands::OnFileNew()
{
    // Any other preferred type does nothing. The chosen handler brings its own guard, so none is
    // needed here.
    if (m_document.GetPreferredBackEndType() == BackEndDatabase)
        OnFileNewSqlJob();
    else if (m_document.GetPreferredBackEndType() == BackEndJobFile)
        OnFileNewZqbFile();
}

void CJobCommands::OnFileOpen()
{
    if (m_document.GetPreferredBackEndType() == BackEndDatabase)
        OnFileOpenSqlJob();
    else if (m_document.GetPreferredBackEndType() == BackEndJobFile)
        OnFileOpenZqbFile();
}

void CJobCommands::OnFileNewZqbFile()
{
    Guarded(
        [this]
        {
            // Saving comes before closing: when SaveModified answers false the command ends with
            // the job still open and nothing changed.
            if (HasBackEnd() && !m_document.SaveModified())
                return;
            // A job that cannot be closed (its queued changes could not be written) stays open.
            if (IsJobOpen() && !m_document.Close())
                return;
            // The back end is selected only after the old job is closed, and it must be in place
            // before NewFile creates the job in it.
            if (!m_document.SetBackEndType(BackEndJobFile))
                return;
            if (!m_document.NewFile(QString(), 0, PropertyMap(), true))
                return;
            EnterJobFolder();
            SetTitle();
        },
        true);
}

void CJobCommands::OnFileNewSqlJob()
{
    Guarded(
        [this]
        {
            if (HasBackEnd() && !m_document.SaveModified())
                return;
            QString job;
            PropertyMap properties;
            // The chooser runs while the old job is still open, so cancelling it loses nothing;
            // the job is closed only once there is a new one to create.
            if (!m_services.chooseSqlJob ||
                !m_services.chooseSqlJob(JobFileString(561), true, job, properties))
                return;
            if (IsJobOpen() && !m_document.Close())
                return;
            // From here on the old job is gone. A step that throws leads to the guard, which
            // refreshes the title.
            if (!m_document.SetBackEndType(BackEndDatabase))
                return;
            if (!m_document.NewFile(job, 0, properties, true))
                return;
            EnterJobFolder();
            SetTitle();
        },
        true);
}

void CJobCommands::OnFileOpenZqbFile()
{
    Guarded(
        [this]
        {
            if (HasBackEnd() && !m_document.SaveModified())
                return;
            QString path;
            if (!RunJobFileDialog(JobFileString(562), false, path))
                return;
            // Picking the job that is already open leaves it as it is instead of closing and
            // reopening it. The type is compared too, so the path is matched only against another
            // job file.
            if (m_document.GetBackEndType() == BackEndJobFile && IsOpenJob(path))
                return;
            if (HasBackEnd() && !m_document.Close())
                return;
            // The order matters: the back end is switched first, and the file is opened only if
            // that succeeded.
            if (!m_document.SetBackEndType(BackEndJobFile) || !m_document.OpenFile(path, kOpenFlags))
                return;
            QDir::setCurrent(FolderOf(path));
            // The message waits until the file is open, because only then is it known whether the
            // job is read-only.
            ShowReadOnlyMessage();
            SetTitle();
        },
        true);
}

void CJobCommands::OnFileOpenSqlJob()
{
    Guarded(
        [this]
        {
            if (HasBackEnd() && !m_document.SaveModified())
                return;
            QString job;
            PropertyMap properties;
            // The same chooser serves new and existing jobs; false asks for an existing one, and
            // `properties` is not used afterwards.
            if (!m_services.chooseSqlJob ||
                !m_services.chooseSqlJob(JobFileString(562), false, job, properties))
                return;
            // As with job files, choosing the open job again changes nothing. The names are
            // compared without regard to case.
            if (m_document.GetBackEndType() == BackEndDatabase && IsOpenJob(job))
                return;
            if (HasBackEnd() && !m_document.Close())
                return;
            // No folder is entered afterwards, as a database job does not lie in one.
            if (!m_document.SetBackEndType(BackEndDatabase) || !m_document.OpenFile(job, kOpenFlags))
                return;
            SetTitle();
        },
        true);
}

void CJobCommands::OnFileClose()
{
    Guarded(
        [this]
        {
            // Close runs only if SaveModified agrees; a refusal by either one keeps the title as
            // it was.
            if (!m_document.SaveModified() || !m_document.Close())
                return;
            SetTitle();
        },
        true);
}

void CJobCommands::OnFileCloseCompact()
{
    Guarded(
        [this]
        {
            // Follows the same path as closing, with compacting as part of the close. The update
            // rule limits it to job files.
            if (!m_document.SaveModified() || !m_document.CloseAndCompact())
                return;
            SetTitle();
        },
        true);
}

void CJobCommands::OnFileSave()
{
    Guarded(
        [this]
        {
            // A busy document is not saved at all, and the command then ends without a message.
            if (m_document.IsBusy() || !m_document.Save())
                return;
            SetTitle();
        },
        true);
}

void CJobCommands::OnFileSaveAs()
{
    Guarded(
        [this]
        {
            if (m_document.IsBusy() || !m_document.SaveAs())
                return;
            // The job may now have another path, so both the current directory and the title
            // follow it.
            EnterJobFolder();
            SetTitle();
        },
        true);
}

// Deletes a database job in steps that each must succeed before the next: the user agrees, names a
// backup file, the job is copied to it, the file is checked, and only then is the job removed.
// Leaving at an earlier step keeps the job.
void CJobCommands::OnFileDelete()
{
    Guarded(
        [this]
        {
            if (GetUiServices().MessageBox(kDeleteQuestion, ApplicationName(), MB_YESNO | MB_ICONQUESTION) !=
                IDYES)
                return;
            QString backup;
            if (!RunJobFileDialog(kBackupTitle, true, backup))
                return;
            // The job is deleted only once the backup the user was promised exists. A back end
            // that cannot copy its job answers false without writing anything; a copy that
            // fails throws, and the guard reports it.
            if (!m_document.CopyFileTo(backup))
            {
                GetUiServices().MessageBox(kBackupUnavailable, ApplicationName(), MB_OK | MB_ICONWARNING);
                return;
            }
            // A true answer from the copy is not enough on its own: the file must exist and hold
            // at least one byte before the job is removed.
            const QFileInfo written(ToSystemPath(backup));
            if (!written.isFile() || written.size() == 0)
            {
                GetUiServices().MessageBox(kBackupFailed, ApplicationName(), MB_OK | MB_ICONWARNING);
                return;
            }
            // The title changes only if the removal succeeded. The guard leaves it alone after an
            // error, unlike in the commands that open a job.
            if (m_document.RemoveFile())
                SetTitle();
        },
        false);
}

void CJobCommands::OnFileNewFromPspaCd()
{
    Guarded(
        [this]
        {
            // IsEnabled tests this as well, but calling an empty std::function would throw, so the
            // handler does not rely on having been reached through Execute.
            if (!m_services.importFromCd)
                return;
            if (HasBackEnd() && !m_document.SaveModified())
                return;
            Options& options = GetOptions();
            QString folder;
            // An accepted dialog with an empty folder is treated like a cancelled one.
            if (!GetUiServices().BrowseForFolder(kCdTitle, options.paths.cd, folder) || folder.isEmpty())
                return;
            // The folder is remembered before the job is closed, so the next browse starts there
            // even if the close or the import fails.
            options.paths.cd = folder;
            // The open job is closed only after a folder has been chosen, so cancelling the browse
            // leaves it open.
            if (IsJobOpen() && !m_document.Close())
                return;
            if (m_services.importFromCd(folder))
                SetTitle();
        },
        false);
}

void CJobCommands::OnEditFields()
{
    Guarded([this] { m_document.OnEditFields(m_services.mainWindow); }, false);
}

void CJobCommands::OnImagesPurge()
{
    Guarded([this] { m_document.OnImagesPurge(); }, false);
}

void CJobCommands::OnFileProperties()
{
    Guarded(
        [this]
        {
            // A renamed job shows its new name in the title.
            if (m_document.EditProperties(m_services.mainWindow))
                SetTitle();
        },
        false);
}

void CJobCommands::OnFileLookupSubject()
{
    Guarded(
        [this]
        {
            // The title is set only when the lookup answers true; after an error the guard
            // refreshes it as well.
            if (m_document.LookupSubject(m_services.mainWindow))
                SetTitle();
        },
        true);
}

// Opens a job by its path and returns the document, or null if the job was not opened. It has a
// try block of its own instead of Guarded, because it must return a value after an exception too.
// Unlike the menu commands it does not select a back end type; it hands the path straight to the
// document's OpenFile.
CTheDocument* CJobCommands::OpenDocumentFile(const QString& path)
{
    bool opened = false;
    try
    {
        if (HasBackEnd() && !m_document.SaveModified())
            return nullptr;
        // The requested job is already open, which counts as success; it has been offered for
        // saving but is not reopened.
        if (IsOpenJob(path))
            return &m_document;
        if (IsJobOpen() && !m_document.Close())
            return nullptr;
        if (!m_document.OpenFile(path, kOpenFlags))
            return nullptr;
        // Marks the point after which an error no longer means that the opening failed.
        opened = true;
        // Only a job file has a folder to enter; a database path skips this.
        if (IsJobFilePath(path))
            QDir::setCurrent(FolderOf(path));
        ShowReadOnlyMessage();
        SetTitle();
        return &m_document;
    }
    catch (...)
    {
        ReportCurrentException();
        SetTitle();
        // If OpenFile succeeded and, say, the read-only message then threw, the job is open and
        // the document is returned; if OpenFile itself threw, the answer is null.
        return opened ? &m_document : nullptr;
    }
}
