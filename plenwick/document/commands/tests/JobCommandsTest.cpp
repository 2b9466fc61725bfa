// The File menu commands driven with scripted answers, on real job files and on a database
// back end that stands in for a server.
#include "plenwick/document/commands/JobCommands.h"

#include "plenwick/document/TheDocument.h"
#include "plenwick/document/TheDocumentImplDefaults.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/jobfile/JobFileStrings.h"
#include "plenwick/jobfile/tests/JobFileTestSupport.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/MyException.h"

#include <fcntl.h>

#include <gtest/gtest.h>

namespace
{
namespace Id = JobCommandId;

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

/// Script answers and write every message into the log, so their order against the title
/// can be checked.
class LoggingUi : public ScriptedUi
{
public:
    // The entry keeps the first 40 characters of the text, which is why expected lines in the
    // tests stop in mid-word, as in "This program cannot write a ZQB backup f". The answer still
    // comes from the scripted queue of the base class.
    int MessageBox(const QString& text, const QString& caption, unsigned style) override
    {
        Log().push_back("message: " + text.left(40).toStdString());
        return ScriptedUi::MessageBox(text, caption, style);
    }
};

/// What the database stand-in does and answers.
/// What the stand-in's copy to a job file does.
enum class Copy
{
    Writes,        // writes the file and answers true
    Unsupported,   // answers false and writes nothing (the back end cannot copy its job)
    ClaimsSuccess, // answers true but leaves no file
    Throws,        // the write fails
};
// The defaults describe a back end on which everything succeeds. A test switches on the one
// failure it wants, and the fixture assigns a fresh value before the next test so that no failure
// leaks over.
struct DatabaseScript
{
    Copy copy = Copy::Writes;
    bool throwOnSave = false;
    bool throwOnProperties = false;
};
DatabaseScript& Script()
{
    static DatabaseScript script;
    return script;
}

// Keeps a path and an open flag in place of a server connection. Open, close, copy, properties and
// delete leave a line in the log; a save leaves none, so a successful save cannot be seen there.
class DatabaseJob : public CTheDocumentImplDefaults
{
public:
    using CTheDocumentImplDefaults::CTheDocumentImplDefaults;
    bool OpenFile(const QString& path, int) override
    {
        Log().push_back("database open " + path.toStdString());
        m_path = path;
        return m_open = true;
    }
    // Goes through OpenFile, so a new job is logged as "database open" too.
    bool NewFile(const QString& path, int, const PropertyMap&, bool) override { return OpenFile(path, 0); }
    bool Close() override
    {
        Log().push_back("database close");
        m_open = false;
        return true;
    }
    bool SaveModified() override { return true; }
    bool Save() override
    {
        if (Script().throwOnSave)
            throw CMyException(E_FAIL, QStringLiteral("The server went away."));
        return true;
    }
    bool IsOpen() const override { return m_open; }
    QString GetPathName() const override { return m_path; }
    // The whole path serves as the name, so a job opened as "SQL:5" gives the line "title SQL:5".
    // Once closed the name is empty, which gives the bare "title " that the delete test looks for.
    QString GetFileName() const override { return m_open ? m_path : QString(); }
    bool CopyFileTo(const QString& path) override
    {
        // Logs the file name without its folder, because the temporary folder has a different name
        // on each run and the expected lines are fixed.
        Log().push_back("database backup " + QFileInfo(path).fileName().toStdString());
        switch (Script().copy)
        {
        case Copy::Writes:
        {
            QFile file(path);
            // True only if the file opens and all six bytes of "backup" are accepted.
            return file.open(QIODevice::WriteOnly) && file.write("backup") == 6;
        }
        case Copy::Unsupported:
            return false;
        case Copy::ClaimsSuccess:
            return true;
        case Copy::Throws:
            throw CMyException(E_ACCESSDENIED, QStringLiteral("The backup folder is read-only."));
        }
        return false;
    }
    bool EditProperties(QWidget* parent) override
    {
        // Logged before the scripted failure is thrown, so a failing run still shows that the
        // editor was reached and whether it was given a parent window.
        Log().push_back(parent ? "database properties over the main window" : "database properties");
        if (Script().throwOnProperties)
            throw CMyException(E_FAIL, QStringLiteral("The job row is locked."));
        return true;
    }
    bool RemoveFile() override
    {
        Log().push_back("database delete");
        // Deleting also ends the job: there is no separate "database close" line after "database
        // delete".
        m_open = false;
        return true;
    }

private:
    QString m_path;
    bool m_open = false;
};

// Takes the place of open() and fails as the system call does, with -1 and errno set to EACCES,
// for any mode that can write. The access mode is a small field and not a set of separate bits, so
// it is masked out before the comparison: O_RDWR | O_CREAT leaves O_RDWR and is refused, O_RDONLY
// passes through. Unlike file permissions, this also works when the tests run as root.
int DenyWriting(const char* path, int flags, mode_t mode)
{
    if ((flags & O_ACCMODE) != O_RDONLY)
    {
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags, mode);
}

// Sets up process-wide state for one test: the two registered back ends, the connection check, the
// log, the script, the files path and the working directory. The destructor puts back or clears
// what would affect later tests, so anything global added here needs its counterpart there.
class JobCommandsTest : public ::testing::Test
{
protected:
    JobCommandsTest()
    {
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                      [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
        CTheDocument::RegisterBackEnd(BackEndDatabase, typeid(DatabaseJob),
                                      [](CTheDocument* d) { return std::make_shared<DatabaseJob>(d); });
        // Answers that the database is reachable, so the tests need no server.
        CTheDocument::SetDatabaseConnectionCheck([] { return true; });
        Log().clear();
        Script() = DatabaseScript();
        m_oldFilesPath = GetOptions().filesPath;
        // The temporary folder member is constructed before this body runs, so its path is already
        // valid here.
        GetOptions().filesPath = dir.path() + QStringLiteral("/");
        m_oldFolder = QDir::currentPath();
    }
    ~JobCommandsTest() override
    {
        // Leaves the temporary folder before it is removed. The members are destroyed after this
        // body, and commands that open or save a job make its folder the current one.
        QDir::setCurrent(m_oldFolder);
        GetOptions().filesPath = m_oldFilesPath;
        CTheDocument::SetDatabaseConnectionCheck({});
        CTheDocument::UnregisterBackEnds();
    }

    // The chooser callback reads sqlAnswers through this fixture, so the returned services must
    // not outlive it. The main window and the CD import are left unset; tests that need them add
    // them to their copy.
    JobCommandServices Services()
    {
        JobCommandServices services;
        services.setTitle = [](const QString& name) { Log().push_back("title " + name.toStdString()); };
        services.chooseSqlJob = [this](const QString& title, bool newJob, QString& job, PropertyMap&)
        {
            // Logged before the answer is looked up, so a cancelled chooser is visible too. An
            // empty queue stands for cancelling: the callback returns false and leaves the job
            // name as it was.
            Log().push_back((newJob ? "choose new sql: " : "choose sql: ") + title.toStdString());
            if (sqlAnswers.empty())
                return false;
            job = sqlAnswers.front();
            sqlAnswers.pop_front();
            return true;
        };
        return services;
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Writes an empty job file through the back end directly, with no document or commands, so no
    // title line is logged. A failing ASSERT here leaves this helper but not the calling test,
    // which carries on with the failure recorded.
    void MakeJob(const QString& path)
    {
        CTheDocumentZQB job(nullptr);
        ASSERT_TRUE(job.NewFile(path, 0, PropertyMap(), false));
        ASSERT_TRUE(job.Save());
        ASSERT_TRUE(job.Close());
    }

    QTemporaryDir dir;
    LoggingUi ui;
    std::deque<QString> sqlAnswers;
    QString m_oldFilesPath;
    QString m_oldFolder;
};

// Lets a test write its expected log in place, since EXPECT_EQ cannot take a bare braced list.
std::vector<std::string> Lines(std::initializer_list<const char*> lines)
{
    return std::vector<std::string>(lines.begin(), lines.end());
}
} // namespace

// Checks one row per command against four documents: no back end, a job file back end with nothing
// open, an open job file and an open database job. A new command needs a row with its four
// expected answers.
TEST_F(JobCommandsTest, UpdateRulesFollowTheBackEndAndTheOpenJob)
{
    struct Case
    {
        int id;
        bool noBackEnd, fileClosed, fileOpen, databaseOpen;
    };
    // The first two columns agree in each row: a back end without an open job enables no more than
    // having none. Save, Save As and Close and Compact need an open job file, while Delete needs
    // an open database job. The last id belongs to no command and must come out disabled.
    const Case cases[] = {
        {Id::FileNew, true, true, true, true},
        {Id::FileOpenZqbFile, true, true, true, true},
        {Id::FileClose, false, false, true, true},
        {Id::FileSave, false, false, true, false},
        {Id::FileSaveAs, false, false, true, false},
        {Id::FileCloseCompact, false, false, true, false},
        {Id::FileDelete, false, false, false, true},
        {Id::FileExportToZqb, false, false, false, false},
        {Id::FileNewFromZqb, false, false, false, false},
        {Id::FileImportZqb, false, false, false, false},
        {Id::FileNewFromPspaCd, false, false, false, false}, // no CD import installed
        {Id::FileProperties, false, false, true, true},
        {Id::FileMerge, false, false, true, true},
        {Id::EditFields, false, false, true, true},
        {Id::ImagesPurge, false, false, true, true},
        {Id::FileLookupSubject, false, false, false, false}, // neither back end here looks up
        {12345, false, false, false, false},
    };
    CTheDocument none(BackEndNone, 1);
    CTheDocument fileClosed(BackEndJobFile, 1);
    CTheDocument fileOpen(BackEndJobFile, 1);
    // An empty path makes an untitled job, which is enough to count as open.
    ASSERT_TRUE(fileOpen.NewFile(QString(), 0, PropertyMap(), false));
    CTheDocument databaseOpen(BackEndDatabase, 0);
    ASSERT_TRUE(databaseOpen.OpenFile(QStringLiteral("SQL:7"), 0));
    CJobCommands onNone(none, Services()), onClosed(fileClosed, Services()), onFile(fileOpen, Services()),
        onDatabase(databaseOpen, Services());
    for (const Case& c : cases)
    {
        EXPECT_EQ(onNone.IsEnabled(c.id), c.noBackEnd) << c.id;
        EXPECT_EQ(onClosed.IsEnabled(c.id), c.fileClosed) << c.id;
        EXPECT_EQ(onFile.IsEnabled(c.id), c.fileOpen) << c.id;
        EXPECT_EQ(onDatabase.IsEnabled(c.id), c.databaseOpen) << c.id;
    }
    // The same document without a back end as in the first column: adding the import callback is
    // the one change that turns the CD command on.
    JobCommandServices withCd = Services();
    withCd.importFromCd = [](const QString&) { return true; };
    EXPECT_TRUE(CJobCommands(none, withCd).IsEnabled(Id::FileNewFromPspaCd));
    EXPECT_FALSE(onFile.Execute(Id::Print));    // routed on to the frame that owns it
    EXPECT_TRUE(onFile.Execute(Id::FileMerge)); // enabled, does nothing
}

// Follows one job through its life: untitled, saved under a name, changed, saved, closed and
// reopened. The steps build on each other, so their order matters.
TEST_F(JobCommandsTest, NewOpenSaveSaveAsAndCloseOnJobFiles)
{
    const QString first = Path("first.zqb");
    CTheDocument doc(BackEndNone, 1);
    CJobCommands commands(doc, Services());

    ASSERT_TRUE(commands.Execute(Id::FileNew)); // preferred kind: job file
    ASSERT_TRUE(doc.IsOpen());
    EXPECT_TRUE(doc.IsUntitled());
    EXPECT_EQ(Log().back(), "title " + doc.GetFileName().toStdString());

    ui.files = {first};
    commands.Execute(Id::FileSaveAs);
    EXPECT_EQ(doc.GetPathName(), first);
    EXPECT_EQ(QDir::currentPath(), dir.path());
    EXPECT_EQ(Log().back(), "title first.zqb");

    // A new file key does two jobs: it marks the document as modified, and it gives a value to
    // look for after the reopen, which shows that Save wrote to disk and did not merely clear the
    // flag.
    const QString key = doc.RenewFileKey();
    ASSERT_TRUE(doc.IsModified());
    commands.Execute(Id::FileSave);
    EXPECT_FALSE(doc.IsModified());

    commands.Execute(Id::FileClose);
    EXPECT_FALSE(doc.IsOpen());
    EXPECT_EQ(Log().back(), "title ");

    ui.files = {first};
    commands.Execute(Id::FileOpen);
    EXPECT_TRUE(doc.IsOpen());
    EXPECT_EQ(doc.GetPathName(), first);
    EXPECT_EQ(doc.GetFileKey(), key); // the save reached the file
    EXPECT_EQ(ui.titles.back(), JobFileString(562));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(JobCommandsTest, OpeningTheJobAlreadyOpenChangesNothing)
{
    const QString path = Path("spring.zqb");
    MakeJob(path);
    CTheDocument doc(BackEndJobFile, 1);
    ASSERT_TRUE(doc.OpenFile(path, 0));
    doc.RenewFileKey();  // unsaved changes would be lost by a reopen
    ui.answers = {IDNO}; // keep them unsaved when asked
    // The same file spelled with an extra "/./", so a plain comparison of the two path texts would
    // take it for another job.
    ui.files = {dir.path() + QStringLiteral("/./spring.zqb")};
    Log().clear();
    CJobCommands(doc, Services()).Execute(Id::FileOpenZqbFile);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_TRUE(Log().size() == 1 && Log()[0].rfind("message: ", 0) == 0); // the save question only
}

TEST_F(JobCommandsTest, ReadOnlyJobIsReportedAfterTheFolderChangeAndBeforeTheTitle)
{
    const QString path = Path("locked.zqb");
    MakeJob(path);
    CTheDocument doc(BackEndNone, 1);
    // Swapped in after MakeJob, which has to write, and put back straight after the command
    // because the open function is global. The job can then be read but not opened for writing,
    // which is how it comes to be read-only.
    const StorageOpenFunction previous = SetStorageOpenFunction(&DenyWriting);
    ui.files = {path};
    ui.answers = {IDOK};
    std::string folderAtMessage;
    CJobCommands(doc, Services()).Execute(Id::FileOpenZqbFile);
    SetStorageOpenFunction(previous);
    ASSERT_TRUE(doc.IsOpen());
    EXPECT_TRUE(doc.IsReadOnly());
    EXPECT_EQ(QDir::currentPath(), dir.path());
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0], "message: " + JobFileString(564).left(40).toStdString());
    EXPECT_EQ(Log()[1], "title locked.zqb");
}

TEST_F(JobCommandsTest, CancellingTheSaveQuestionKeepsTheJobAndShowsNoChooser)
{
    // Each pass starts with a new modified job, so each of the four commands has to ask about
    // saving. No file is scripted, so going on to a chooser after Cancel would be noticed.
    for (int id : {Id::FileOpenZqbFile, Id::FileNewZqbFile, Id::FileClose, Id::FileCloseCompact})
    {
        CTheDocument doc(BackEndJobFile, 1);
        ASSERT_TRUE(doc.NewFile(Path("open.zqb"), 0, PropertyMap(), false));
        doc.RenewFileKey();
        ui.answers = {IDCANCEL};
        CJobCommands(doc, Services()).Execute(id); // a chooser would fail the test
        EXPECT_TRUE(doc.IsOpen()) << id;
        EXPECT_TRUE(doc.IsModified()) << id;
        // The scripted Cancel was used up, which shows that the question was really asked.
        EXPECT_TRUE(ui.answers.empty());
        doc.Close();
    }
}

TEST_F(JobCommandsTest, CloseAndCompactKeepsTheUndoStepsAndCloseDropsThem)
{
    int closeHookRuns = 0;
    // The hook counts into a local variable, so it has to be removed at the end of the test,
    // before that variable goes away.
    CTheDocument::SetCloseHook([&] { ++closeHookRuns; });
    const QString path = Path("compact.zqb");
    MakeJob(path);
    CTheDocument doc(BackEndJobFile, 1);
    CJobCommands commands(doc, Services());
    ASSERT_TRUE(doc.OpenFile(path, 0));
    commands.Execute(Id::FileCloseCompact);
    EXPECT_FALSE(doc.IsOpen());
    // Closing with compacting must not run the hook, while the plain close further down must run
    // it once, taking the total from 0 to 1. The ".cmp" file next to the job must be gone
    // afterwards as well.
    EXPECT_EQ(closeHookRuns, 0);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".cmp")));

    ASSERT_TRUE(doc.OpenFile(path, 0));
    commands.Execute(Id::FileClose);
    EXPECT_EQ(closeHookRuns, 1);
    CTheDocument::SetCloseHook({});
}

// Each row gives the answer to the question, the chooser result, the behaviour of the copy and the
// full log expected. "database delete" appears in the last row alone: a refusal, a cancelled
// chooser or any kind of failed backup must leave the job undeleted and open.
TEST_F(JobCommandsTest, DeleteWritesTheBackupBeforeTheJobIsDeleted)
{
    struct Case
    {
        int answer;
        bool chooseFile; // false: the chooser is cancelled
        Copy copy;
        std::vector<std::string> log;
    };
    const char* const question = "message: Are you sure you wish to delete this job";
    const Case cases[] = {
        {IDNO, false, Copy::Writes, Lines({question})},
        {IDYES, false, Copy::Writes, Lines({question})},
        // Nothing was tried: the message says the program cannot write such a backup.
        {IDYES, true, Copy::Unsupported,
         Lines(
             {question, "database backup backup.zqb", "message: This program cannot write a ZQB backup f"})},
        {IDYES, true, Copy::ClaimsSuccess,
         Lines(
             {question, "database backup backup.zqb", "message: The backup file could not be written, so"})},
        {IDYES, true, Copy::Throws,
         Lines({question, "database backup backup.zqb", "message: The backup folder is read-only."})},
        {IDYES, true, Copy::Writes,
         Lines({question, "database backup backup.zqb", "database delete", "title "})},
    };
    for (const Case& c : cases)
    {
        const QString backup = Path("backup.zqb");
        // Removes what another row may have written. A leftover file would make the row that
        // claims success without writing look like a real backup.
        QFile::remove(backup);
        CTheDocument doc(BackEndDatabase, 0);
        ASSERT_TRUE(doc.OpenFile(QStringLiteral("SQL:12"), 0));
        Log().clear();
        Script().copy = c.copy;
        ui.answers = {c.answer};
        // Three expected lines mean question, backup attempt and error message, and that message
        // needs an OK. The rows that stop at the question have one line and the successful delete
        // has four, so neither gets the extra answer.
        if (c.log.size() == 3)
            ui.answers.push_back(IDOK);
        // The file chooser comes up only after Yes. An empty name stands for cancelling it.
        if (c.answer == IDYES)
            ui.files = {c.chooseFile ? backup : QString()};
        CJobCommands(doc, Services()).Execute(Id::FileDelete);
        EXPECT_EQ(Log(), c.log);
        // The bare "title " ends the log only when the job was deleted, so in the other rows the
        // job must still be open.
        EXPECT_EQ(doc.IsOpen(), c.log.back() != "title ");
        EXPECT_TRUE(ui.answers.empty() && ui.files.empty());
    }
    EXPECT_EQ(ui.titles.back(), QStringLiteral("ZQB backup file"));
}

TEST_F(JobCommandsTest, PropertiesRunTheBackEndsEditorOverTheMainWindowAndReportItsFailure)
{
    CTheDocument doc(BackEndDatabase, 0);
    ASSERT_TRUE(doc.OpenFile(QStringLiteral("SQL:12"), 0));
    QWidget* mainWindow = reinterpret_cast<QWidget*>(&doc); // only passed on, never used here
    JobCommandServices services = Services();
    services.mainWindow = mainWindow;
    Log().clear();
    CJobCommands(doc, services).Execute(Id::FileProperties);
    EXPECT_EQ(Log(), Lines({"database properties over the main window", "title SQL:12"}));

    Log().clear();
    // The same command a second time, now failing. The expected log has no title line, unlike the
    // successful run before it.
    Script().throwOnProperties = true;
    ui.answers = {IDOK};
    CJobCommands(doc, services).Execute(Id::FileProperties);
    // Reported; the job stays open and the title is left to the change events.
    EXPECT_EQ(Log(), Lines({"database properties over the main window", "message: The job row is locked."}));
    EXPECT_TRUE(doc.IsOpen());
}

TEST_F(JobCommandsTest, DatabaseJobsAreChosenThroughTheDatabaseChooser)
{
    CTheDocument doc(BackEndNone, 0); // preferred kind: database
    CJobCommands commands(doc, Services());
    sqlAnswers = {QStringLiteral("SQL:3")};
    commands.Execute(Id::FileOpen);
    EXPECT_EQ(Log(), Lines({"choose sql: Open job", "database open SQL:3", "title SQL:3"}));

    Log().clear();
    // Differs from the open job only in letter case. The chooser is shown, but no "database open"
    // line may follow.
    sqlAnswers = {QStringLiteral("sql:3")}; // the same job
    commands.Execute(Id::FileOpenSqlJob);
    EXPECT_EQ(Log(), Lines({"choose sql: Open job"}));

    Log().clear();
    // The two earlier answers have been taken from the queue, so the chooser now finds it empty
    // and reports a cancel. The job that was open stays open.
    commands.Execute(Id::FileNew); // chooser cancelled
    EXPECT_EQ(Log(), Lines({"choose new sql: New job"}));
    EXPECT_EQ(doc.GetPathName(), QStringLiteral("SQL:3"));
}

TEST_F(JobCommandsTest, WithoutAPreferredKindNewAndOpenDoNothing)
{
    // The other tests use 1 for job files and 0 for the database. With 9 neither kind is chosen,
    // so no chooser and no message may appear.
    CTheDocument doc(BackEndNone, 9);
    CJobCommands commands(doc, Services());
    commands.Execute(Id::FileNew);
    commands.Execute(Id::FileOpen);
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(doc.IsOpen());
}

TEST_F(JobCommandsTest, AFailingCommandIsReportedAndTheTitleSet)
{
    CTheDocument doc(BackEndDatabase, 0);
    ASSERT_TRUE(doc.OpenFile(QStringLiteral("SQL:5"), 0));
    Log().clear();
    Script().throwOnSave = true;
    ui.answers = {IDOK};
    CJobCommands(doc, Services()).OnFileSave(); // Execute leaves Save alone on a database job
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_NE(Log()[0].find("The server went away."), std::string::npos);
    EXPECT_EQ(Log()[1], "title SQL:5");
}

// The form of the path selects the back end: a file path gives a job file, "SQL:9" a database job,
// and the one document changes over between them. The result is the document on success and null
// after a failed open, which has then been reported in a message.
TEST_F(JobCommandsTest, OpenByPathOpensJobFilesAndDatabaseJobs)
{
    const QString path = Path("recent.zqb");
    MakeJob(path);
    CTheDocument doc(BackEndNone, 1);
    CJobCommands commands(doc, Services());
    EXPECT_EQ(commands.OpenDocumentFile(path), &doc);
    EXPECT_EQ(doc.GetBackEndType(), BackEndJobFile);
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(QDir::currentPath(), dir.path());
    EXPECT_EQ(commands.OpenDocumentFile(path), &doc); // already open: unchanged

    EXPECT_EQ(commands.OpenDocumentFile(QStringLiteral("SQL:9")), &doc);
    EXPECT_EQ(doc.GetBackEndType(), BackEndDatabase);

    ui.answers = {IDOK}; // the open error is reported
    EXPECT_EQ(commands.OpenDocumentFile(Path("missing.zqb")), nullptr);
    EXPECT_EQ(ui.messages.size(), 1);
}

TEST_F(JobCommandsTest, ACommandItsRuleDisablesDoesNotRun)
{
    CTheDocument doc(BackEndDatabase, 0);
    ASSERT_TRUE(doc.OpenFile(QStringLiteral("SQL:5"), 0));
    CJobCommands commands(doc, Services());
    Log().clear();
    // Works as a tripwire: if a disabled command did reach the back end's Save, the exception
    // would show up as a message and the checks at the end would fail.
    Script().throwOnSave = true;
    for (const int id : {Id::FileSave, Id::FileSaveAs, Id::FileCloseCompact})
    {
        EXPECT_FALSE(commands.IsEnabled(id)) << id;
        EXPECT_TRUE(commands.Execute(id)) << id; // handled here: nothing is routed on
    }
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(doc.IsOpen());
    EXPECT_TRUE(ui.messages.isEmpty());
}

// Covers both ways in. Execute applies the enable rule first and silently does nothing, whereas a
// handler called directly has no such protection and must report the missing back end itself.
TEST_F(JobCommandsTest, WithoutABackEndTheJobCommandsReportAClearError)
{
    CTheDocument doc(BackEndNone, 1);
    CJobCommands commands(doc, Services());
    for (const JobCommandEntry& entry : CJobCommands::Commands())
    {
        if (!entry.handler || commands.IsEnabled(entry.id))
            continue;
        // Disabled: Execute runs nothing.
        Log().clear();
        EXPECT_TRUE(commands.Execute(entry.id)) << entry.id;
        EXPECT_TRUE(Log().empty()) << entry.id;
    }
    // Run directly, the handlers that need a job report that there is no back end.
    const int needJob[] = {Id::FileClose,        Id::FileSave,       Id::FileSaveAs,
                           Id::FileCloseCompact, Id::FileProperties, Id::EditFields};
    // Calls the handler through the pointer in the command table, which skips the enable rule that
    // Execute applies. Messages are cleared on each pass so that exactly one can be expected per
    // handler.
    for (const int id : needJob)
    {
        ui.messages.clear();
        ui.answers = {IDOK};
        (commands.*CJobCommands::FindCommand(id)->handler)();
        ASSERT_EQ(ui.messages.size(), 1) << id;
        EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("No job back end: ")))
            << ui.messages[0].toStdString();
    }
    EXPECT_FALSE(doc.IsOpen());
}

TEST_F(JobCommandsTest, AnSqlPathWithoutADatabaseBackEndKeepsTheOpenJob)
{
    const QString path = Path("kept.zqb");
    MakeJob(path);
    // The fixture registered both kinds, so they are dropped and the job file kind alone is put
    // back. Opening an SQL path then has to throw before the open job is given up.
    CTheDocument::UnregisterBackEnds();
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    CTheDocument doc(BackEndJobFile, 1);
    ASSERT_TRUE(doc.OpenFile(path, 9));
    EXPECT_THROW(doc.OpenFile(QStringLiteral("SQL:3"), 9), CMyException);
    EXPECT_TRUE(doc.IsOpen());
    EXPECT_EQ(doc.GetBackEndType(), BackEndJobFile);
    EXPECT_EQ(doc.GetPathName(), path);
}
