// Helpers of the database back end's tests: a job database of the suite's own on the test
// server, a server that counts what is sent through it, and a back end whose open job a test
// sets directly.
#pragma once

#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/tests/DatabaseTestSupport.h"

#include <memory>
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

    // The job's details are not read from the database yet: the job has none.
    const DetailsSetup& GetDetailsSetup() const override { return m_setup; }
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

    static std::unique_ptr<ScratchDatabase> s_database;
};
