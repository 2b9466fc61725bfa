// The 40-file folder imported through the real dialog into a database job on the test server
// (made through File > New SQL job), then read back over a new connection.
#include "plenwick/database/MySql.h"
#include "plenwick/document/commands/tests/DatabaseJobFixture.h"
#include "plenwick/images/import/dialogs/tests/ImportFolderFixture.h"
#include "shared/window/testing/WindowTest.h"

namespace
{
// Checks the same imported folder twice: on the job that received it, and on a second document
// opened from that job's path. SetUp connects the fixture to the test server, NewDatabaseJob uses
// it to make the job, and TearDown drops it after the base class has finished. Between the checks
// the first job is closed and the global connection replaced, so the second check rests on what
// the database holds.
class DatabaseImportTest : public WindowTest
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER(testServer);
        fixture = std::make_unique<DatabaseJobFixture>(testServer);
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        fixture.reset();
    }
    void NewDatabaseJob(CTheDocument& doc, const QString& folder)
    {
        fixture->NewJob(doc, QStringLiteral("Camera import"), QStringLiteral("import"), folder);
    }

    std::unique_ptr<DatabaseJobFixture> fixture;
};
} // namespace

TEST_F(DatabaseImportTest, AFolderOfFortyFilesEntersADatabaseJobAndReadsBackOverANewConnection)
{
    QTemporaryDir files;
    const QString folder = files.filePath(QStringLiteral("camera"));
    importfolder::Make(folder);
    QString path;
    {
        // The document starts as a job file; NewDatabaseJob turns it into a database job, which
        // the back-end assertion confirms before anything is imported.
        CTheDocument job(BackEndJobFile, 0);
        NewDatabaseJob(job, files.path());
        ASSERT_TRUE(job.IsOpen());
        ASSERT_EQ(job.GetBackEndType(), BackEndDatabase);
        DetailsFields fields = importjob::RosterFields();
        // The keys are emptied in this local copy before the job receives the fields. GetAt hands
        // out a const reference, hence the cast.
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
        // The path is read while the job is still open, because the second document needs it after
        // Close.
        path = job.GetPathName();
        ASSERT_TRUE(job.Close());
    }
    GlobalMySqlConnection() = std::shared_ptr<sql::MySql>(fixture->database.Connect());
    CTheDocument reopened(BackEndDatabase, 0);
    ASSERT_TRUE(reopened.OpenFile(path, 9));
    importfolder::Check(reopened, "database job read back");
    reopened.Close();
}
