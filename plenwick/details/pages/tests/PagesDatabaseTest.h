// The fixture of the pages' tests over a database job on the test server: a scratch job
// database for each suite, the program's connection on it with the database back end, a new job
// open in `doc`, and a back end on a connection of its own that reads back what reached the
// server.
#pragma once

#include "PagesTestSupport.h"

#include "plenwick/database/MySql.h"
#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/tests/DatabaseTestSupport.h"

class PagesDatabaseTest : public PagesTest
{
protected:
    /// Connects to the suite's scratch database on `server` (made the first time), registers the
    /// database back end over the program's connection and opens a new job `name` in `doc`.
    void OpenDatabaseJob(const TestServer& server, const QString& name)
    {
        if (!s_database)
            s_database = std::make_unique<ScratchDatabase>(server, true);
        m_previous = GlobalMySqlConnection();
        GlobalMySqlConnection() = std::shared_ptr<sql::MySql>(s_database->Connect());
        MySqlDatabaseName() = s_database->Name();
        CTheDocument::RegisterBackEnd(
            BackEndDatabase, typeid(CTheDocumentSQL),
            [](CTheDocument* d) { return std::make_shared<CTheDocumentSQL>(GlobalMySqlConnection(), d); });
        CTheDocument::SetDatabaseConnectionCheck([] { return GlobalMySqlConnection()->IsConnected(); });
        m_ready = true;
        auto& connection = *GlobalMySqlConnection();
        auto insert = connection.Prepare("INSERT INTO Jobs (Name) VALUES (?)", 1);
        insert->SetParam(0, sql::Value(name));
        insert->Execute();
        jobId = int32_t(connection.LastInsertId());
        doc = std::make_unique<CTheDocument>(BackEndDatabase, 0);
        ASSERT_TRUE(doc->OpenFile(QStringLiteral("SQL:%1:%2").arg(name, QString::number(jobId)),
                                  CTheDocumentSQL::OpenNoAuxiliary | CTheDocumentSQL::OpenNoColorSpace));
    }
    /// Closes the job and gives the program its connection back; nothing when no job was opened.
    void CloseDatabaseJob()
    {
        if (!m_ready)
            return;
        if (doc && doc->IsOpen())
            doc->Close();
        doc.reset();
        CTheDocument::SetDatabaseConnectionCheck({});
        GlobalMySqlConnection() = m_previous;
    }
    static void TearDownTestSuite() { s_database.reset(); }

    /// What `read` answers from the job opened by a back end on a connection of its own.
    template <class Read> auto ReadElsewhere(Read read)
    {
        CTheDocumentSQL fresh(std::shared_ptr<sql::MySql>(s_database->Connect()), nullptr);
        EXPECT_TRUE(
            fresh.OpenJob(jobId, CTheDocumentSQL::OpenNoAuxiliary | CTheDocumentSQL::OpenNoColorSpace));
        auto answer = read(fresh);
        fresh.Close();
        return answer;
    }
    /// What the database holds for a subject's field, read elsewhere: its text, or "(empty)".
    QString StoredElsewhere(const ObjectID& subject, const QString& key)
    {
        return ReadElsewhere(
            [&](CTheDocumentSQL& fresh)
            {
                const Variant value(fresh.GetSubjectDetail(subject, key));
                return value.vt == VT_EMPTY ? QStringLiteral("(empty)")
                                            : QString::fromStdU16String(value.ToText());
            });
    }

    int32_t jobId = 0;
    inline static std::unique_ptr<ScratchDatabase> s_database;

private:
    std::shared_ptr<sql::MySql> m_previous;
    bool m_ready = false;
};
