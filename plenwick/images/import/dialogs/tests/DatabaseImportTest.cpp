// The 40-file folder imported through the real dialog into a database job on the test server
// (made through File > New SQL job), then read back over a new connection.
#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/SqlJobUi.h"
#include "plenwick/database/tests/DatabaseTestSupport.h"
#include "plenwick/document/commands/JobCommands.h"
#include "plenwick/images/import/dialogs/tests/ImportFolderFixture.h"
#include "shared/window/testing/WindowTest.h"

#include <optional>

namespace
{
class ChooserUi : public SqlJobUi
{
public:
    bool EnsureConnection() override { return true; }
    bool ChooseJob(sql::Server&, const SqlJobChoiceRequest&, SqlJobChoice& answer) override
    {
        if (!choice)
            return false;
        answer = *choice;
        return true;
    }
    std::optional<SqlJobChoice> choice;
};

class DatabaseImportTest : public WindowTest
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER(testServer);
        database = std::make_unique<ScratchDatabase>(testServer, true);
        jvxImage::RegisterEngineClasses();
        m_previous = GlobalMySqlConnection();
        GlobalMySqlConnection() = std::shared_ptr<sql::MySql>(database->Connect());
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                      [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
        CTheDocument::RegisterBackEnd(
            BackEndDatabase, typeid(CTheDocumentSQL),
            [](CTheDocument* d) { return std::make_shared<CTheDocumentSQL>(GlobalMySqlConnection(), d); });
        CTheDocument::SetDatabaseConnectionCheck([] { return GlobalMySqlConnection()->IsConnected(); });
        m_previousUi = SetSqlJobUi(&jobUi);
        m_ready = true;
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        if (!m_ready)
            return;
        SetSqlJobUi(m_previousUi);
        CTheDocument::SetDatabaseConnectionCheck({});
        CTheDocument::UnregisterBackEnds();
        GlobalMySqlConnection() = m_previous;
        database.reset();
    }
    void NewDatabaseJob(CTheDocument& doc, const QString& folder)
    {
        GlobalMySqlConnection()->Execute(
            "INSERT IGNORE INTO SubSamples (SubSampleID,Type,IsDefault) VALUES (1,-2,1)");
        GlobalMySqlConnection()->Execute(
            "INSERT IGNORE INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (1,16,80),(1,64,80)");
        auto paths = GlobalMySqlConnection()->Prepare("INSERT INTO Paths (Type,Path) VALUES (0,?)", 1);
        paths->SetParam(0, sql::Value(folder));
        paths->Execute();
        CJobCommands commands(doc, JobCommandServices());
        SqlJobChoice choice;
        choice.jobName = QStringLiteral("Camera import");
        choice.auxiliaryName = QStringLiteral("import");
        choice.auxiliaryPath = folder;
        jobUi.choice = choice;
        commands.Execute(JobCommandId::FileNewSqlJob);
        jobUi.choice.reset();
    }

    std::unique_ptr<ScratchDatabase> database;
    ChooserUi jobUi;

private:
    std::shared_ptr<sql::MySql> m_previous;
    SqlJobUi* m_previousUi = nullptr;
    bool m_ready = false;
};
} // namespace

TEST_F(DatabaseImportTest, AFolderOfFortyFilesEntersADatabaseJobAndReadsBackOverANewConnection)
{
    QTemporaryDir files;
    const QString folder = files.filePath(QStringLiteral("camera"));
    importfolder::Make(folder);
    QString path;
    {
        CTheDocument job(BackEndJobFile, 0);
        NewDatabaseJob(job, files.path());
        ASSERT_TRUE(job.IsOpen());
        ASSERT_EQ(job.GetBackEndType(), BackEndDatabase);
        DetailsFields fields = importjob::RosterFields();
        for (int i = 0; i < fields.GetCount(); ++i)
            const_cast<DetailsField&>(fields.GetAt(i)).key.clear();
        job.SetSubjectFields(fields);
        importfolder::AddRoster(job);
        {
            importfolder::SetSwitches(false); // before the dialog takes the switches into its controls
            CImagesFromDiskDlg dialog(job);
            importfolder::Import(dialog, folder);
        }
        importfolder::Check(job, "database job after the import");
        path = job.GetPathName();
        ASSERT_TRUE(job.Close());
    }
    GlobalMySqlConnection() = std::shared_ptr<sql::MySql>(database->Connect());
    CTheDocument reopened(BackEndDatabase, 0);
    ASSERT_TRUE(reopened.OpenFile(path, 9));
    importfolder::Check(reopened, "database job read back");
    reopened.Close();
}
