// The subject list of a job file imported into a database job on the test server (made through
// File > New SQL job), read back over a new connection.
#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/SqlJobUi.h"
#include "plenwick/document/commands/tests/DatabaseJobFixture.h"
#include "plenwick/exchange/PspaCdImport.h"
#include "plenwick/exchange/SubjectsExport.h"
#include "plenwick/exchange/SubjectsImport.h"
#include "plenwick/exchange/tests/RoundTripSupport.h"

namespace
{
// Both tests end the same way: the job is closed, a new connection is installed as the global one
// and the job is opened again by its path, so the checks see what the server holds and not what a
// document still has in memory. The first test takes a roster through a text file from a job file
// into a database job. The second builds a small school CD in a temporary folder and imports it.
// The fixture object is made anew for each test and has to exist before a database job can be
// created.
class DatabaseRoundTripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER(testServer);
        fixture = std::make_unique<DatabaseJobFixture>(testServer);
    }
    // Resetting an empty pointer does nothing, so this also works when SetUp ended before the
    // fixture was made.
    void TearDown() override { fixture.reset(); }
    void NewDatabaseJob(CTheDocument& doc, const QString& name, const QString& folder)
    {
        fixture->NewJob(doc, name, QStringLiteral("roundtrip"), folder);
    }

    std::unique_ptr<DatabaseJobFixture> fixture;
};

// The source and the target get the same fields in the same order. With withKeys false the keys
// are blank, so the target takes over none from the source and the import cannot lean on shared
// keys.
DetailsFields RosterFields(bool withKeys)
{
    DetailsFields fields;
    for (DetailsField field :
         {JobTest::Field("Last", DetailFieldText, DetailSpecialLastName),
          JobTest::Field("First", DetailFieldText, DetailSpecialFirstName),
          JobTest::Field("ID", DetailFieldText), JobTest::Field("Grade", DetailFieldInteger),
          JobTest::Field("Sex", DetailFieldText)})
    {
        if (!withKeys)
            field.key.clear();
        fields.Add(field);
    }
    return fields;
}

TEST_F(DatabaseRoundTripTest, TheImportIntoADatabaseJobReadsBackOverANewConnection)
{
    QTemporaryDir files;
    CTheDocument source(BackEndJobFile, 0);
    ASSERT_TRUE(source.NewFile(files.filePath(QStringLiteral("source.zqb")), 0, PropertyMap(), false));
    source.SetSubjectFields(RosterFields(true));
    // Keeps what was put into the source, as the yardstick for the comparison at the end.
    const std::vector<SourceSubject> written = FillRoundTripJob(source);
    const QString file = files.filePath(QStringLiteral("roster.txt"));
    // The tab given here must be the same delimiter that RoundTripImport gets below, or the lines
    // would be split wrongly.
    const SubjectsExportResult exported = ExportSubjectsFile(source, file, RoundTripExport('\t', true, 4));
    ASSERT_TRUE(exported.ok) << exported.error.toStdString();

    // Declared outside the block because only the path may outlive the target document.
    QString path;
    {
        // Constructed for a job file; creating the job switches the document to the database,
        // which the back-end check below confirms.
        CTheDocument target(BackEndJobFile, 0);
        NewDatabaseJob(target, QStringLiteral("Roster import"), files.path());
        ASSERT_TRUE(target.IsOpen());
        ASSERT_EQ(target.GetBackEndType(), BackEndDatabase);
        target.SetSubjectFields(RosterFields(false));
        // The pictures are added before the import, one for each roster subject.
        JobTest::AddImagesTo(target, kRoundTripSubjects);
        const SubjectsImportResult imported = ImportSubjectsFile(target, file, RoundTripImport('\t'));
        ASSERT_TRUE(imported.ok) << imported.error.toStdString();
        path = target.GetPathName();
        ASSERT_TRUE(target.Close());
    }
    GlobalMySqlConnection() = std::shared_ptr<sql::MySql>(fixture->database.Connect());
    CTheDocument reopened(BackEndDatabase, 0);
    ASSERT_TRUE(reopened.OpenFile(path, 9));
    CompareRoundTrip(reopened, written, "database job");
    reopened.Close();
}

TEST_F(DatabaseRoundTripTest, ASchoolCdBecomesADatabaseJob)
{
    QTemporaryDir cd;
    QDir().mkpath(cd.filePath(QStringLiteral("PICS")));
    WriteFile(cd.filePath(QStringLiteral("PICS/001.bmp")), testsupport::BmpFile(6, 4, 10));
    // The definition names column 11 of the index. In the first line of INDEX.TXT, L7 is the
    // eleventh value after four empty ones; the second line stops after six and has no locker.
    WriteFile(cd.filePath(QStringLiteral("README.TXT")),
              "[School Name] = Lincoln High\r\n[Field Definition #11] = Locker\r\n");
    WriteFile(cd.filePath(QStringLiteral("INDEX.TXT")), "DISC1\tPICS\t001.bmp\t5A\tSmith\tAnn\t\t\t\t\tL7\r\n"
                                                        "DISC1\tPICS\t002.bmp\t5B\tJones\tBob\r\n");
    fixture->PrepareNewJobs(cd.path());

    MessageScript ui;
    ui.answers = {IDIGNORE}; // 002.bmp is not on the CD
    CTheDocument doc(BackEndDatabase, 0);
    ASSERT_EQ(doc.GetBackEndType(), BackEndDatabase);
    QString proposed;
    PspaCdOptions options;
    // Stands in for the user at the job dialog. It records the proposed name, then answers with a
    // different one, so the two cannot be confused. The choice is set just before the dialog call
    // and cleared right after it, so no later dialog can pick it up.
    options.chooseSqlJob = [&](const QString& name, QString& job, PropertyMap& properties)
    {
        proposed = name;
        SqlJobChoice choice;
        choice.jobName = QStringLiteral("CD job");
        choice.auxiliaryName = QStringLiteral("cd");
        choice.auxiliaryPath = cd.path();
        fixture->jobUi.choice = choice;
        const bool chosen = ChooseSqlJob(nullptr, QStringLiteral("New job"), true, job, &properties);
        fixture->jobUi.choice.reset();
        return chosen;
    };
    const PspaCdResult result = ImportPspaCd(doc, cd.path(), options);
    ASSERT_TRUE(result.created);
    EXPECT_EQ(proposed, QStringLiteral("Lincoln High"));
    EXPECT_EQ(result.subjects, 2);
    EXPECT_EQ(result.pictures, 1);
    const QString path = doc.GetPathName();
    ASSERT_TRUE(doc.Close());

    GlobalMySqlConnection() = std::shared_ptr<sql::MySql>(fixture->database.Connect());
    CTheDocument reopened(BackEndDatabase, 0);
    ASSERT_TRUE(reopened.OpenFile(path, 9));
    ASSERT_EQ(reopened.GetSubjects().size(), 2);
    const QString locker = JobTest::KeyOf(reopened, "Locker");
    ASSERT_FALSE(locker.isEmpty());
    int withPicture = 0;
    // The subjects are told apart by last name, so their order does not matter. The home folder
    // comes from the fourth index column.
    for (const ObjectID& subject : reopened.GetSubjects())
    {
        const bool smith = JobTest::ValueOf(reopened, subject, "Lastname") == QStringLiteral("Smith");
        EXPECT_EQ(reopened.GetFolderName(reopened.GetSubjectHomeFolder(subject)),
                  smith ? QStringLiteral("5A") : QStringLiteral("5B"));
        if (smith)
        {
            EXPECT_EQ(JobTest::ValueOf(reopened, subject, "Locker"), QStringLiteral("L7"));
        }
        // Adds up over both subjects: the two index lines give one picture in total, since 002.bmp
        // was ignored.
        withPicture += reopened.GetSubjectImages(subject).size();
    }
    EXPECT_EQ(withPicture, 1);
    reopened.Close();
}
} // namespace
