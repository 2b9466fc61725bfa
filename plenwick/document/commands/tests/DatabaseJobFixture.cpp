/*
 * Puts test objects into the program's global state for database jobs and takes them out again.
 * The back-end guard saves the global connection, registers the document's back ends and installs
 * the job windows, and its destructor reverses this. The fixture creates the scratch database
 * first and then the guard over a connection to it, so its own inserts and the commands of a
 * document share one global connection.
 */
#include "plenwick/document/commands/tests/DatabaseJobFixture.h"

#include "platform/engine/Engine.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"

bool PreparedJobUi::ChooseJob(sql::Server&, const SqlJobChoiceRequest&, SqlJobChoice& answer)
{
    // An unset choice counts as a cancel and leaves the answer as it was.
    if (!choice)
        return false;
    answer = *choice;
    return true;
}

DatabaseBackEnds::DatabaseBackEnds(SqlJobUi& jobUi, std::shared_ptr<sql::MySql> connection)
    : m_previous(GlobalMySqlConnection())
{
    // The initialiser list has already copied the old connection, so the destructor's restore is
    // right whether or not a new one is given.
    if (connection)
        GlobalMySqlConnection() = std::move(connection);
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    // The lambda reads the global connection when a document creates its back end, not at
    // registration.
    CTheDocument::RegisterBackEnd(BackEndDatabase, typeid(CTheDocumentSQL),
                                  [](CTheDocument* d)
                                  { return std::make_shared<CTheDocumentSQL>(GlobalMySqlConnection(), d); });
    CTheDocument::SetDatabaseConnectionCheck([] { return GlobalMySqlConnection()->IsConnected(); });
    m_previousUi = SetSqlJobUi(&jobUi);
}

DatabaseBackEnds::~DatabaseBackEnds()
{
    SetSqlJobUi(m_previousUi);
    CTheDocument::SetDatabaseConnectionCheck({});
    CTheDocument::UnregisterBackEnds();
    GlobalMySqlConnection() = m_previous;
}

DatabaseJobFixture::DatabaseJobFixture(const TestServer& server) : database(server, true)
{
    jvxImage::RegisterEngineClasses();
    m_backEnds.emplace(jobUi, std::shared_ptr<sql::MySql>(database.Connect()));
}

DatabaseJobFixture::~DatabaseJobFixture()
{
    m_backEnds.reset();
}

void DatabaseJobFixture::PrepareNewJobs(const QString& folder)
{
    GlobalMySqlConnection()->Execute(
        "INSERT IGNORE INTO SubSamples (SubSampleID,Type,IsDefault) VALUES (1,-2,1)");
    GlobalMySqlConnection()->Execute(
        "INSERT IGNORE INTO SubSampleSizes (SubSampleID,Size,Quality) VALUES (1,16,80),(1,64,80)");
    auto paths = GlobalMySqlConnection()->Prepare("INSERT INTO Paths (Type,Path) VALUES (0,?)", 1);
    paths->SetParam(0, sql::Value(folder));
    paths->Execute();
}

void DatabaseJobFixture::NewJob(CTheDocument& doc, const QString& name, const QString& auxiliaryName,
                                const QString& folder, JobCommandServices services)
{
    PrepareNewJobs(folder);
    CJobCommands commands(doc, std::move(services));
    SqlJobChoice choice;
    choice.jobName = name;
    choice.auxiliaryName = auxiliaryName;
    choice.auxiliaryPath = folder;
    jobUi.choice = choice;
    // The chooser is asked during this call, so the choice must be set before it; clearing it
    // afterwards makes a later chooser cancel.
    commands.Execute(JobCommandId::FileNewSqlJob);
    jobUi.choice.reset();
}
