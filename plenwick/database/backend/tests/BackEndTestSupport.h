// Helpers of the database back end's tests: a job database of the suite's own on the test
// server, a server that counts what is sent through it, and a back end whose open job a test
// sets directly.
#pragma once

#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/tests/DatabaseTestSupport.h"

#include "shared/foundation/Event.h"
#include "shared/foundation/EventSink.h"
#include "shared/testsupport/EventRecorder.h"

#include <QRegularExpression>

#include <deque>
#include <memory>
#include <typeinfo>
#include <vector>

/// Forwards to a real connection and records every text run and every statement prepared.
class CountingServer : public sql::Server
{
public:
    explicit CountingServer(std::shared_ptr<sql::Server> real) : m_real(std::move(real)) {}

    bool IsLocal(int unused = 0) const override { return m_real->IsLocal(unused); }
    void BeginTransaction() override { m_real->BeginTransaction(); }
    void Commit() override { m_real->Commit(); }
    void Rollback() override { m_real->Rollback(); }
    std::unique_ptr<sql::Result> Execute(const QByteArray& sql) override
    {
        executed.push_back(sql);
        return m_real->Execute(sql);
    }
    std::unique_ptr<sql::PreparedStmt> Prepare(const QByteArray& sql, int paramCount = -1) override
    {
        prepared.push_back(sql);
        return m_real->Prepare(sql, paramCount);
    }
    bool IsValid(const sql::PreparedStmt* statement) const override { return m_real->IsValid(statement); }
    int64_t AffectedRows() override { return m_real->AffectedRows(); }
    int64_t LastInsertId() override { return m_real->LastInsertId(); }

    sql::Server& Real() { return *m_real; }

    std::vector<QByteArray> executed;
    std::vector<QByteArray> prepared;

private:
    std::shared_ptr<sql::Server> m_real;
};

/// A back end whose open job the test sets without the loader.
class TestDocumentSQL : public CTheDocumentSQL
{
public:
    using CTheDocumentSQL::CTheDocumentSQL;

    void SetJob(int32_t jobId, const QString& name, int32_t season = 0, int32_t workspace = 0,
                int32_t account = 0, int32_t offer = 0)
    {
        m_jobId = jobId;
        m_jobName = name;
        m_seasonId = season;
        m_workspaceId = workspace;
        m_accountId = account;
        m_offerId = offer;
        m_isOpen = true;
    }
    void SetClosed() { m_isOpen = false; }
    bool HasAuxiliary() const { return m_hasAuxiliary; }
    const QString& AuxiliaryName() const { return m_auxiliaryName; }
    const QString& AuxiliaryPath() const { return m_auxiliaryPath; }
    int32_t SeasonId() const { return m_seasonId; }
    int32_t OfferId() const { return m_offerId; }
    bool IsPrePaid() const { return m_isPrePaid; }

    // The job's details are not read from the database yet: the job has none.
    const DetailsSetup& GetDetailsSetup() const override { return m_setup; }
    /// The setup the back end answers, for tests that give the job detail fields.
    DetailsSetup& Setup() { return m_setup; }
    DetailsValues GetFileDetails() const override { return {}; }

private:
    DetailsSetup m_setup;
};

/// One job database per test suite, made from the schema script on first use.
class BackEndDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override;
    static void TearDownTestSuite() { s_database.reset(); }

    /// A new connection to the suite's database.
    std::shared_ptr<sql::MySql> Connect() const { return std::shared_ptr<sql::MySql>(s_database->Connect()); }
    /// A second connection, for killing the first.
    std::unique_ptr<sql::MySql> Killer() const { return s_database->Connect(); }

    /// Also makes MySqlDatabaseName() name it, so the server's auxiliary store is its "_aux".
    static std::unique_ptr<ScratchDatabase> s_database;
};

/// Inserts a Jobs row named `name` (a scope id of 0 stays NULL) on `connection`; its id.
inline int32_t InsertTestJob(sql::Server& connection, const QString& name, int32_t season = 0,
                             int32_t workspace = 0, int32_t account = 0, const QString& auxiliary = QString())
{
    auto insert = connection.Prepare("INSERT INTO Jobs (Name,SeasonID,WorkspaceID,AccountID,Auxiliary) "
                                     "VALUES (?,?,?,?,?)",
                                     5);
    insert->SetParam(0, sql::Value(name));
    const int32_t scope[] = {season, workspace, account};
    for (int i = 0; i < 3; ++i)
    {
        if (scope[i] != 0)
            insert->SetParam(i + 1, sql::Value(scope[i]));
        else
            insert->SetParam(i + 1);
    }
    insert->SetParam(4, sql::Value(auxiliary));
    insert->Execute();
    return static_cast<int32_t>(connection.LastInsertId());
}

/// Inserts a job row as InsertTestJob does and opens that job through OpenFile with its job
/// path, as the program does; the job id (the test fails when the open does). The default flags
/// open no auxiliary store and leave the colour spaces alone.
inline int32_t OpenNewTestJob(CTheDocumentSQL& document, sql::Server& connection, const QString& name,
                              int flags = CTheDocumentSQL::OpenNoAuxiliary |
                                          CTheDocumentSQL::OpenNoColorSpace,
                              int32_t season = 0, int32_t workspace = 0, int32_t account = 0)
{
    const int32_t jobId = InsertTestJob(connection, name, season, workspace, account);
    const bool opened = document.OpenFile(QStringLiteral("SQL:%1:%2").arg(name).arg(jobId), flags);
    EXPECT_TRUE(opened) << "job " << jobId << " did not open";
    return jobId;
}

/// A test on a new job of its own in `document` over `connection`, with no folder paths set; the
/// queries of its checks on that connection.
class BackEndJobTest : public BackEndDatabaseTest
{
protected:
    explicit BackEndJobTest(QString jobName) : m_jobName(std::move(jobName)) {}
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        connection = Connect();
        connection->Execute("DELETE FROM Paths");
        document = std::make_unique<TestDocumentSQL>(connection, nullptr);
        job = OpenNewTestJob(*document, *connection, m_jobName);
    }
    void TearDown() override
    {
        if (document && document->IsOpen())
            document->Close();
        document.reset();
    }
    int64_t Scalar(const QByteArray& sql) { return connection->Execute(sql)->GetScalar().ToInt(); }
    QString Text(const QByteArray& sql) { return connection->Execute(sql)->GetScalar().ToString(); }
    QByteArray Job() const { return QByteArray::number(job); }
    /// The job's folders of one path type (2 graphics, 4 backgrounds): Paths rows in this order.
    void SetPathFolders(int type, const QStringList& folders)
    {
        connection->Execute("DELETE FROM Paths");
        int sequence = 0;
        for (const QString& folder : folders)
        {
            auto insert = connection->Prepare("INSERT INTO Paths (Type,Sequence,Path) VALUES (?,?,?)", 3);
            insert->SetParam(0, sql::Value(type));
            insert->SetParam(1, sql::Value(++sequence));
            insert->SetParam(2, sql::Value(folder));
            insert->Execute();
        }
        document->LoadJobPaths(false);
    }

    std::shared_ptr<sql::MySql> connection;
    std::unique_ptr<TestDocumentSQL> document;
    int32_t job = 0;

private:
    QString m_jobName;
};

/// Records every message box like RecordedMessages and answers from a script (IDOK once the
/// script is used up).
class ScriptedMessages : public RecordedMessages
{
public:
    int MessageBox(const QString& text, const QString& caption, unsigned style) override
    {
        RecordedMessages::MessageBox(text, caption, style);
        if (answers.empty())
            return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<int> answers;
};
