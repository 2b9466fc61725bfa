// The File menu's database-job commands on the real database back end over the test server:
// Open SQL job through the back end's chooser, Delete that refuses without a backup, Lookup
// subject switching jobs, Properties. The windows the back end shows are scripted (SqlJobUi).
#include "plenwick/document/commands/JobCommands.h"

#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/SqlJobUi.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/commands/tests/DatabaseJobFixture.h"
#include "plenwick/jobfile/tests/JobFileTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace
{
namespace Id = JobCommandId;

/// The back end's windows, answered from a script and recorded.
class ScriptedJobUi : public SqlJobUi
{
public:
    bool EnsureConnection() override { return true; }
    bool ChooseJob(sql::Server&, const SqlJobChoiceRequest& request, SqlJobChoice& answer) override
    {
        // Recorded before the answer is decided, so a cancelled chooser appears in the calls as
        // well.
        calls << (request.newJob ? "choose new: " : "choose: ") + request.title;
        // Each queued choice answers one request; an empty queue is a cancel.
        if (choices.empty())
            return false;
        answer = choices.front();
        choices.pop_front();
        return true;
    }
    bool FindSubject(sql::Server&, QString& subjectId) override
    {
        calls << QStringLiteral("find subject");
        subjectId = subject;
        // An empty subject plays the user closing the search without a result.
        return !subject.isEmpty();
    }
    bool EditJobProperties(sql::Server&, const SqlJobPropertiesRequest& request,
                           SqlJobChoice& answer) override
    {
        calls << QStringLiteral("properties: %1 %2 season %3")
                     .arg(request.title, request.jobName)
                     .arg(request.seasonId);
        if (!properties)
            return false;
        // Unlike the queued choices, this answer stays set and is given again on a later request.
        answer = *properties;
        return true;
    }
    void SetMainFrameTitle(const QString& title) override { calls << "frame title " + title; }

    std::deque<SqlJobChoice> choices;
    std::optional<SqlJobChoice> properties;
    QString subject;
    QStringList calls;
};

// The tests share one scratch database but each gets its own connection, back ends and scripted
// windows. Rows written by one test stay for the next, so a test that changes a job uses one of
// its own, such as job 30, and leaves the seeded jobs 1 and 2 as they are.
class JobCommandsDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER(testServer);
        // The first test to get here creates and seeds the database; later ones find the pointer
        // set and skip this, which also keeps the fixed ids from being inserted twice.
        if (!s_database)
        {
            s_database = std::make_unique<ScratchDatabase>(testServer, true);
            auto setup = s_database->Connect();
            setup->Execute("INSERT INTO Jobs (JobID,Name) VALUES (1,'Smith Elementary'),(2,'Jones Academy')");
            // Subject 7 belongs to job 2, so that a lookup started from job 1 has to switch jobs.
            setup->Execute("INSERT INTO Subjects (SubjectID,JobID,SubjectKey) VALUES (7,2,'KJONES07')");
        }
        MySqlDatabaseName() = s_database->Name(); // as a connect names it
        backEnds.emplace(jobUi, std::shared_ptr<sql::MySql>(s_database->Connect()));
    }
    // Runs while the scripted windows still exist, so the guard can put the earlier windows and
    // connection back before the fixture's members go.
    void TearDown() override { backEnds.reset(); }
    // Runs after the last test of the suite, when no test's back ends are registered any more.
    static void TearDownTestSuite() { s_database.reset(); }

    JobCommandServices Services()
    {
        JobCommandServices services; // no chooser given: the back end's own is used
        // Captures the fixture, so commands made with these services must not outlive it; the
        // tests keep them as locals.
        services.setTitle = [this](const QString& name) { titles << name; };
        return services;
    }
    static SqlJobChoice Job(int32_t id, const char* name)
    {
        SqlJobChoice choice;
        choice.jobId = id;
        choice.jobName = QString::fromUtf8(name);
        return choice;
    }
    int32_t Count(const QByteArray& select)
    {
        // Asks the server over the global connection, so a count shows the stored rows and not
        // what the document holds in memory.
        return GlobalMySqlConnection()->Execute(select)->GetScalar().ToInt();
    }
    /// The document with the job `id` opened through File > Open SQL job.
    void OpenThroughTheMenu(CTheDocument& doc, CJobCommands& commands, int32_t id, const char* name)
    {
        // Assigning replaces the whole queue, so a choice left from an earlier step cannot answer
        // this one.
        jobUi.choices = {Job(id, name)};
        ui.answers = {IDYES, IDYES}; // go on without an auxiliary store, if asked
        commands.Execute(Id::FileOpenSqlJob);
        // The questions may not come up, and an answer left over would be taken by the next
        // command's first question.
        ui.answers.clear();
        // A fatal assertion returns from the function it stands in, which is why this helper
        // returns void.
        ASSERT_TRUE(doc.IsOpen());
        ASSERT_EQ(doc.GetBackEndType(), BackEndDatabase);
    }

    ScriptedUi ui;
    ScriptedJobUi jobUi;
    QStringList titles;
    QTemporaryDir dir;
    static std::unique_ptr<ScratchDatabase> s_database;
    std::optional<DatabaseBackEnds> backEnds;
};

std::unique_ptr<ScratchDatabase> JobCommandsDatabaseTest::s_database;

TEST_F(JobCommandsDatabaseTest, OpenSqlJobOpensTheChosenJobAndTheSameJobAgainChangesNothing)
{
    CTheDocument doc(BackEndJobFile, 0); // a job file open, database jobs preferred
    CJobCommands commands(doc, Services());
    OpenThroughTheMenu(doc, commands, 1, "Smith Elementary");
    EXPECT_EQ(jobUi.calls, QStringList{"choose: Open job"});
    EXPECT_EQ(doc.GetPathName(), QStringLiteral("SQL:Smith Elementary:1"));
    // Comparing the whole list also proves that the title was set exactly once.
    EXPECT_EQ(titles, QStringList{doc.GetFileName()});
    EXPECT_TRUE(commands.IsEnabled(Id::FileDelete));
    EXPECT_FALSE(commands.IsEnabled(Id::FileSave));

    // The same id with the name in another case must still count as the open job; a second entry
    // in the titles would show that it was opened again.
    jobUi.choices = {Job(1, "smith elementary")};
    commands.Execute(Id::FileOpenSqlJob);
    EXPECT_EQ(titles.size(), 1);
    // Cancelling the chooser keeps the job.
    commands.Execute(Id::FileOpen);
    EXPECT_EQ(doc.GetPathName(), QStringLiteral("SQL:Smith Elementary:1"));
    EXPECT_TRUE(doc.IsOpen());
}

TEST_F(JobCommandsDatabaseTest, NewSqlJobCreatesTheChosenJobAndOpensIt)
{
    CTheDocument doc(BackEndJobFile, 0);
    CJobCommands commands(doc, Services());
    // Id 0 because the job has no row yet; the name is what the new row is made from.
    SqlJobChoice choice = Job(0, "Lakeside Primary");
    jobUi.choices = {choice};
    ui.answers = {IDYES, IDYES};
    commands.Execute(Id::FileNewSqlJob);
    ui.answers.clear();
    EXPECT_EQ(jobUi.calls, QStringList{"choose new: New job"});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Jobs WHERE Name='Lakeside Primary'"), 1);
    ASSERT_TRUE(doc.IsOpen());
    EXPECT_EQ(doc.GetBackEndType(), BackEndDatabase);
    // Only the start is compared, since the id at the end of the path is given to the job when it
    // is created.
    EXPECT_TRUE(doc.GetPathName().startsWith(QStringLiteral("SQL:Lakeside Primary")));
    EXPECT_EQ(titles, QStringList{doc.GetFileName()});

    // A cancelled chooser creates nothing.
    commands.Execute(Id::FileNew);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Jobs WHERE Name='Lakeside Primary'"), 1);
}

TEST_F(JobCommandsDatabaseTest, DeleteRefusesWhileNoBackupCanBeWrittenAndDeletesNothing)
{
    CTheDocument doc(BackEndDatabase, 0);
    CJobCommands commands(doc, Services());
    OpenThroughTheMenu(doc, commands, 2, "Jones Academy");
    const QString backup = dir.filePath(QStringLiteral("jones.zqb"));
    // Yes answers the question whether to delete, OK closes the refusal that follows.
    ui.answers = {IDYES, IDOK};
    ui.files = {backup};
    commands.Execute(Id::FileDelete);
    // Fatal, because the next lines index both messages.
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Are you sure you wish to delete this job?")));
    EXPECT_TRUE(ui.messages[1].startsWith(QStringLiteral("This program cannot write a ZQB backup file")));
    // Tells a refusal made beforehand apart from a backup that was tried and failed.
    EXPECT_FALSE(ui.messages[1].contains(QStringLiteral("could not be written")));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Jobs WHERE JobID=2"), 1);
    // The subject is counted as well as the job, so a delete that stopped halfway would show.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Subjects WHERE JobID=2"), 1);
    EXPECT_TRUE(doc.IsOpen());
    EXPECT_FALSE(QFileInfo::exists(backup));

    // No at the question, or no file chosen: nothing happens either.
    ui.answers = {IDNO};
    commands.Execute(Id::FileDelete);
    ui.answers = {IDYES};
    // An empty name stands for a file dialog closed without a choice.
    ui.files = {QString()};
    commands.Execute(Id::FileDelete);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Jobs WHERE JobID=2"), 1);
    // Empty scripts prove that the questions and the file dialog really came up, so the job was
    // not kept merely because the command did nothing.
    EXPECT_TRUE(ui.answers.empty() && ui.files.empty());
}

TEST_F(JobCommandsDatabaseTest, PropertiesWriteTheChangedChoicesToTheJobRow)
{
    GlobalMySqlConnection()->Execute(
        "INSERT INTO Seasons (SeasonID,Code,Description) VALUES (4,'A26','Autumn 2026')");
    GlobalMySqlConnection()->Execute("INSERT INTO Jobs (JobID,Name) VALUES (30,'Westfield')");
    CTheDocument doc(BackEndDatabase, 0);
    CJobCommands commands(doc, Services());
    OpenThroughTheMenu(doc, commands, 30, "Westfield");
    ASSERT_TRUE(commands.IsEnabled(Id::FileProperties));

    // Cancelled: nothing is written.
    commands.Execute(Id::FileProperties);
    EXPECT_TRUE(jobUi.calls.contains(QStringLiteral("properties: File Properties Westfield season 0")));
    // The request reports season 0 for a job whose SeasonID is NULL; a cancel must leave the NULL
    // and not write that 0 back.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Jobs WHERE JobID=30 AND Name='Westfield' AND SeasonID IS NULL"), 1);

    SqlJobChoice changed = Job(30, "Westfield Primary");
    changed.seasonId = 4;
    changed.workspaceId = -1; // not chosen: left as it is
    changed.accountId = 0;
    changed.offerId = 0;
    changed.subSampleId = -1;
    jobUi.properties = changed;
    commands.Execute(Id::FileProperties);
    // Name and season are matched in one row, so the count is 1 only if both changes were written
    // to job 30.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Jobs WHERE JobID=30 AND Name='Westfield Primary' AND SeasonID=4"),
              1);
    // The open document and the window title must follow the new name without the job being opened
    // again.
    EXPECT_EQ(doc.GetFileName(), QStringLiteral("Westfield Primary"));
    EXPECT_EQ(titles.back(), QStringLiteral("Westfield Primary"));
}

TEST_F(JobCommandsDatabaseTest, LookupSubjectGoesToTheSubjectsJob)
{
    CTheDocument doc(BackEndDatabase, 0);
    CJobCommands commands(doc, Services());
    EXPECT_TRUE(commands.IsEnabled(Id::FileLookupSubject)); // also before a job is open
    OpenThroughTheMenu(doc, commands, 1, "Smith Elementary");
    jobUi.subject = QStringLiteral("7");
    // This switch does not go through the helper, so the questions that opening job 2 may raise
    // need their answers here.
    ui.answers = {IDYES, IDYES};
    commands.Execute(Id::FileLookupSubject);
    EXPECT_TRUE(jobUi.calls.contains(QStringLiteral("find subject")));
    // Subject 7 leads to job 2, so the document leaves job 1 for Jones Academy.
    EXPECT_EQ(doc.GetPathName(), QStringLiteral("SQL:Jones Academy:2"));
    EXPECT_EQ(titles.back(), doc.GetFileName());

    // A cancelled search changes nothing.
    jobUi.subject.clear();
    const int titlesBefore = int(titles.size());
    commands.Execute(Id::FileLookupSubject);
    EXPECT_EQ(doc.GetPathName(), QStringLiteral("SQL:Jones Academy:2"));
    EXPECT_EQ(titles.size(), titlesBefore);

    // A job file cannot look subjects up.
    CTheDocument file(BackEndJobFile, 1);
    // The command depends on the document's back end: the database document above had it enabled
    // even with no job open.
    EXPECT_FALSE(CJobCommands(file, Services()).IsEnabled(Id::FileLookupSubject));
}

} // namespace
