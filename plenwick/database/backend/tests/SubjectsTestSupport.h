// Helpers of the subject, mask and match tests of the database back end: a job of the test's
// own with column- and row-stored subject fields, and SQL shortcuts.
#pragma once

#include "BackEndTestSupport.h"

#include "plenwick/document/TheDocument.h"

#include <QStringList>

/// A job of its own per test, its back end attached to a facade whose events are logged, and
/// the subject fields: three column-stored (First name, Last name, Born), three row-stored
/// (Nickname, Shoe size, ID).
class SubjectsDatabaseTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Runs a statement on the test's own connection (not through the back end).
    void Run(const QByteArray& sql) { connection->Execute(sql); }
    /// The first column of the first row, as text (empty for NULL or none).
    QString Scalar(const QByteArray& sql) { return connection->Execute(sql)->GetScalar().ToString(); }
    int Count(const QByteArray& sql) { return Scalar(sql).toInt(); }
    /// The server's count of executed prepared statements of this connection.
    int StatementsExecuted()
    {
        auto result = connection->Execute("SHOW SESSION STATUS LIKE 'Com_stmt_execute'");
        result->Next();
        sql::Value value;
        result->Get(1, &value);
        return value.ToString().toInt();
    }
    QByteArray Job() const { return QByteArray::number(jobId); }
    /// A new back end on the same connection and job, without cached state.
    std::unique_ptr<TestDocumentSQL> FreshBackEnd(bool withOwner = false);
    void GiveFields(TestDocumentSQL& document);

    std::shared_ptr<sql::MySql> connection;
    std::shared_ptr<CountingServer> counting;
    std::unique_ptr<CTheDocument> owner;
    testsupport::EventRecorder events;
    std::unique_ptr<TestDocumentSQL> document;
    int32_t jobId = 0;
};
