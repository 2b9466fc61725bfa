// The File menu of the job document: which handler each command id runs, the steps of the file
// commands for both kinds of job, and the update rules that enable the job-related commands of
// every menu.
#pragma once

#include "plenwick/document/DocumentTypes.h"

#include <QString>

#include <functional>
#include <vector>

class CJobCommands;
class CTheDocument;
class QWidget;

/// Command ids of the job-related menu commands.
namespace JobCommandId
{
constexpr int FileNew = 57600;
constexpr int FileOpen = 57601;
constexpr int FileClose = 57602;
constexpr int FileSave = 57603;
constexpr int FileSaveAs = 57604;
constexpr int FileCloseCompact = 32821;
constexpr int FileDelete = 32845;
constexpr int FileNewZqbFile = 32837;
constexpr int FileOpenZqbFile = 32838;
constexpr int FileNewSqlJob = 32839;
constexpr int FileOpenSqlJob = 32840;
constexpr int FileNewFromPspaCd = 32833;
constexpr int FileNewFromZqb = 32834;
constexpr int FileExportToZqb = 32836;
constexpr int FileImportZqb = 32844;
constexpr int FileProperties = 32825;
constexpr int FileMerge = 32828;
constexpr int FileMergeZqb = 32842;
constexpr int FileMergeSql = 32843;
constexpr int EditFields = 32812;
constexpr int ImagesPurge = 35292;
constexpr int ImportSubjects = 34002;
constexpr int ExportSubjects = 34004;
constexpr int AspectRatioGuides = 32808;
constexpr int Print = 32822;
constexpr int DigitalUpload = 32846;
constexpr int ExportImages = 33002;
constexpr int FileLookupSubject = 35400;
} // namespace JobCommandId

/// When a command is enabled.
enum class JobCommandRule
{
    Always,
    JobOpen,         // a back end exists and has a job open
    JobFileOpen,     // the job-file back end with a job open
    DatabaseJobOpen, // the database back end with a job open
    LookupSubject,   // the back end can look subjects up (whether or not a job is open)
    Unavailable,     // the program cannot carry the command out: always disabled
};

/// What the main frame and the database layer give the commands.
struct JobCommandServices
{
    /// The main window: owner of the properties sheet.
    QWidget* mainWindow = nullptr;
    /// Shows the job's name in the main window's title.
    std::function<void(const QString& fileName)> setTitle;
    /// The database job chooser: `title`, new (true) or open mode; sets the "SQL:" job reference
    /// and, for a new job, its properties. False when the user cancels. Without one the database
    /// back end's chooser (ChooseSqlJob) is shown over the main window.
    std::function<bool(const QString& title, bool newJob, QString& job, PropertyMap& properties)>
        chooseSqlJob;
    /// Creates a job from a school-association CD in `folder`; true when a job was made. Without
    /// one the command is disabled.
    std::function<bool(const QString& folder)> importFromCd;
};

/// One row of the command map.
struct JobCommandEntry
{
    int id;
    const char* text; // the menu text, or the prompt of a command without one
    JobCommandRule rule;
    void (CJobCommands::*handler)(); // null: handled elsewhere, or no handler at all
};

/// The File menu commands of one document. Every handler runs inside one exception guard: a
/// caught exception is reported through the central reporters, and the handlers that say so
/// set the title afterwards.
class CJobCommands
{
public:
    CJobCommands(CTheDocument& document, JobCommandServices services);

    /// The command map in menu order.
    static const std::vector<JobCommandEntry>& Commands();
    /// The row of `id`, or null when the id is not a job command.
    static const JobCommandEntry* FindCommand(int id);

    /// The update handler: whether the command `id` is enabled now (false for an unknown id).
    bool IsEnabled(int id) const;
    /// Runs the handler of `id` when IsEnabled(id); false when this map has none for it (the id
    /// is routed on). A command without a handler (the Merge commands) is enabled but does
    /// nothing. A handler that needs a back end where there is none reports a CMyException
    /// (E_HANDLE) through the central reporters.
    bool Execute(int id);

    void OnFileNew();
    void OnFileOpen();
    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileCloseCompact();
    void OnFileDelete();
    void OnFileNewZqbFile();
    void OnFileOpenZqbFile();
    void OnFileNewSqlJob();
    void OnFileOpenSqlJob();
    void OnFileNewFromPspaCd();
    void OnFileProperties();
    /// File > Lookup > Subject: the back end's subject search; the title follows the job it
    /// went to.
    void OnFileLookupSubject();
    /// The document's own handlers of the details and images menus.
    void OnEditFields();
    void OnImagesPurge();

    /// The open-by-path entry of the program (the command line and the recent-files list):
    /// opens a job file or a database job ("SQL:" reference). Returns the document when the job
    /// is open afterwards, else null.
    CTheDocument* OpenDocumentFile(const QString& path);

private:
    bool HasBackEnd() const;
    bool IsJobOpen() const;
    void SetTitle();
    void EnterJobFolder();
    void ShowReadOnlyMessage();
    bool IsOpenJob(const QString& path) const;
    template <typename Steps> void Guarded(Steps steps, bool setTitleAfterError);

    CTheDocument& m_document;
    JobCommandServices m_services;
};

/// True when `a` and `b` name the same job: database references equal ignoring case, job-file
/// paths the same text or the same existing file (Linux file names are case-sensitive, so two
/// paths differing in case are two files).
bool IsSameJobPath(const QString& a, const QString& b);
