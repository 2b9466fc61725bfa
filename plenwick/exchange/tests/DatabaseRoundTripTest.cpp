// The subject list of a job file imported into a database job on the test server (made through
// File > New SQL job), read back over a new connection.
#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/backend/SqlJobUi.h"
#include "plenwick/database/tests/DatabaseTestSupport.h"
#include "plenwick/document/commands/JobCommands.h"
#include "plenwick/exchange/SubjectsExport.h"
#include "plenwick/exchange/SubjectsImport.h"
#include "plenwick/exchange/tests/RoundTripSupport.h"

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

class DatabaseRoundTripTest : public ::testing::Test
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
        if (!m_ready)
            return;
        SetSqlJobUi(m_previousUi);
        CTheDocument::SetDatabaseConnectionCheck({});
        CTheDocument::UnregisterBackEnds();
        GlobalMySqlConnection() = m_previous;
        database.reset();
    }
    void NewDatabaseJob(CTheDocument& doc, const QString& name, const QString& folder)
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
        choice.jobName = name;
        choice.auxiliaryName = QStringLiteral("roundtrip");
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

DetailsFields RosterFields(bool withKeys)
{
    DetailsFields fields;
    for (DetailsField field : {JobTest::Field("Last", DetailFieldText, DetailSpecialLastName),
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
    const std::vector<SourceSubject> written = FillRoundTripJob(source);
    const QString file = files.filePath(QStringLiteral("roster.txt"));
    const SubjectsExportResult exported = ExportSubjectsFile(source, file, RoundTripExport('\t', true, 4));
    ASSERT_TRUE(exported.ok) << exported.error.toStdString();

    QString path;
    {
        CTheDocument target(BackEndJobFile, 0);
        NewDatabaseJob(target, QStringLiteral("Roster import"), files.path());
        ASSERT_TRUE(target.IsOpen());
        ASSERT_EQ(target.GetBackEndType(), BackEndDatabase);
        target.SetSubjectFields(RosterFields(false));
        JobTest::AddImagesTo(target, kRoundTripSubjects);
        const SubjectsImportResult imported = ImportSubjectsFile(target, file, RoundTripImport('\t'));
        ASSERT_TRUE(imported.ok) << imported.error.toStdString();
        path = target.GetPathName();
        ASSERT_TRUE(target.Close());
    }
    GlobalMySqlConnection() = std::shared_ptr<sql::MySql>(database->Connect());
    CTheDocument reopened(BackEndDatabase, 0);
    ASSERT_TRUE(reopened.OpenFile(path, 9));
    CompareRoundTrip(reopened, written, "database job");
    reopened.Close();
}
} // namespace
