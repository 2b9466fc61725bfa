// Helpers of the image tests of the database back end: a job of the test's own with image
// detail fields, a server that records every statement as it runs, rows made by SQL, and the
// aspect-ratio settings of the job given by the test.
#pragma once

#include "BackEndTestSupport.h"
#include "MatchesTestSupport.h"

#include "plenwick/document/TheDocument.h"

#include <QStringList>

/// Forwards to a real connection and records the text of every statement when it runs.
class RecordingServer : public sql::Server
{
public:
    explicit RecordingServer(std::shared_ptr<sql::Server> real) : m_real(std::move(real)) {}

    bool IsLocal(int unused = 0) const override { return m_real->IsLocal(unused); }
    void BeginTransaction() override
    {
        ran.push_back("START TRANSACTION");
        m_real->BeginTransaction();
    }
    void Commit() override
    {
        ran.push_back("COMMIT");
        m_real->Commit();
    }
    void Rollback() override
    {
        ran.push_back("ROLLBACK");
        m_real->Rollback();
    }
    std::unique_ptr<sql::Result> Execute(const QByteArray& sql) override
    {
        ran.push_back(sql);
        return m_real->Execute(sql);
    }
    std::unique_ptr<sql::PreparedStmt> Prepare(const QByteArray& sql, int paramCount = -1) override
    {
        prepared.push_back(sql);
        return std::make_unique<Statement>(*this, sql, m_real->Prepare(sql, paramCount));
    }
    bool IsValid(const sql::PreparedStmt* statement) const override
    {
        return m_real->IsValid(static_cast<const Statement*>(statement)->real.get());
    }
    int64_t AffectedRows() override { return m_real->AffectedRows(); }
    int64_t LastInsertId() override { return m_real->LastInsertId(); }

    /// The statements run since the last call whose text starts with one of the prefixes
    /// ("UPDATE", "INSERT" ...); all of them without prefixes.
    QStringList Take(const QStringList& prefixes = {})
    {
        QStringList taken;
        for (const QByteArray& text : ran)
        {
            const QString s = QString::fromUtf8(text);
            bool keep = prefixes.isEmpty();
            for (const QString& prefix : prefixes)
                keep = keep || s.startsWith(prefix);
            if (keep)
                taken << s;
        }
        ran.clear();
        return taken;
    }

    std::vector<QByteArray> ran;
    std::vector<QByteArray> prepared;

private:
    struct Statement : sql::PreparedStmt
    {
        Statement(RecordingServer& owner, QByteArray sql, std::unique_ptr<sql::PreparedStmt> statement)
            : server(owner), text(std::move(sql)), real(std::move(statement))
        {
        }
        void SetParamTyped(int index, std::optional<sql::ParamRef> reference) override
        {
            real->SetParamTyped(index, reference);
        }
        void SetParam(int index, std::optional<sql::Value> value) override { real->SetParam(index, value); }
        void ClearParams() override { real->ClearParams(); }
        void SetParamType(int index, int type) override { real->SetParamType(index, type); }
        std::unique_ptr<sql::Result> Execute() override
        {
            server.ran.push_back(text);
            return real->Execute();
        }
        RecordingServer& server;
        QByteArray text;
        std::unique_ptr<sql::PreparedStmt> real;
    };

    std::shared_ptr<sql::Server> m_real;
};

/// The back end with the job's aspect-ratio settings given by the test (those of the job
/// database while the test gives none).
class ImagesBackEnd : public TestDocumentSQL
{
public:
    using TestDocumentSQL::TestDocumentSQL;
    AspectRatios GetAspectRatios(int imageType) const override
    {
        if (ratios.empty())
            return TestDocumentSQL::GetAspectRatios(imageType);
        const auto at = ratios.find(imageType);
        return at == ratios.end() ? AspectRatios() : at->second;
    }
    std::map<int, AspectRatios> ratios;
};

/// A job of its own per test with its back end attached to a facade whose events are logged;
/// the image fields Photographer (text) and Taken (date) as columns, Note (text) and Count
/// (integer) as extras. The deferred writer's timer stands still.
class ImagesDatabaseTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    void Run(const QByteArray& sql) { connection->Execute(sql); }
    /// The first column of the first row as text (empty for NULL or none).
    QString Scalar(const QByteArray& sql) { return connection->Execute(sql)->GetScalar().ToString(); }
    int Count(const QByteArray& sql) { return Scalar(sql).toInt(); }
    QByteArray Job() const { return QByteArray::number(jobId); }
    /// An Images row of the job; `columns` and `values` add to Type and Number.
    ObjectID NewImage(int type, int number, const QByteArray& columns = {}, const QByteArray& values = {});
    /// Stores `thumbnail` as the image's thumbnail (ImageBitmaps row).
    void SetThumbnail(const ObjectID& image, const QByteArray& thumbnail);
    /// A new back end on the same connection and job, without cached state.
    std::unique_ptr<ImagesBackEnd> FreshBackEnd(bool withOwner = false);
    /// The events since the last call.
    QStringList TakeEvents()
    {
        QStringList taken = events.names;
        events.names.clear();
        return taken;
    }

    std::shared_ptr<sql::MySql> connection;
    std::shared_ptr<RecordingServer> recording;
    std::unique_ptr<CTheDocument> owner;
    testsupport::EventRecorder events;
    std::unique_ptr<ImagesBackEnd> document;
    std::unique_ptr<StillTimer> timer;
    int32_t jobId = 0;
};
