// Helpers of the tests of detail fields, detail values, folders and families of a database job:
// a job of the test's own opened through the back end as the program opens it, its events
// logged, and SQL shortcuts on the test's own connection.
#pragma once

#include "BackEndTestSupport.h"

#include "plenwick/document/TheDocument.h"

#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class DetailsDatabaseTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Opens a new job of the given scope through OpenFile (into `document`); its id.
    int32_t OpenJob(int32_t season = 0, int32_t workspace = 0, int32_t account = 0);
    /// A new back end on the same connection opened on the same job, without cached state.
    std::unique_ptr<CTheDocumentSQL> Reopened(bool withOwner = false);

    /// Runs a statement on the test's own connection (not through the back end).
    void Run(const QByteArray& sql) { connection->Execute(sql); }
    /// The first column of the first row, as text (empty for NULL or none).
    QString Scalar(const QByteArray& sql) { return connection->Execute(sql)->GetScalar().ToString(); }
    int Count(const QByteArray& sql) { return Scalar(sql).toInt(); }
    /// The rows of a query, each as its columns joined by "|" (NULL as "-").
    QStringList Rows(const QByteArray& sql);
    /// The server's count of executed prepared statements of this connection.
    int StatementsExecuted();
    QByteArray Job() const { return QByteArray::number(jobId); }
    /// A Fields row; `scope` is the text of the four scope columns, as "NULL,NULL,NULL,7". Its id.
    QString InsertField(const QByteArray& scope, int fieldSet, int sequence, const QString& name,
                        int type = 0, int special = 0);
    /// Adds a nullable column to a details table unless it is there.
    void AddColumn(const char* table, const QString& name, const char* type = "VARCHAR(254)");
    /// The events logged since the last call, then forgets them.
    QStringList TakeEvents();

    std::shared_ptr<sql::MySql> connection;
    std::shared_ptr<CountingServer> counting;
    std::unique_ptr<CTheDocument> owner;
    testsupport::EventRecorder events;
    std::unique_ptr<CTheDocumentSQL> document;
    int32_t jobId = 0;
};

/// A field definition as a list holds it.
DetailsField MakeField(int32_t scope, const QString& key, const QString& name, int32_t type = DetailFieldText,
                       int32_t special = 0);
