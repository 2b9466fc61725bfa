// The database interface: a connection (sql::Server), its prepared statements
// (sql::PreparedStmt) and their results (sql::Result), with parameters by value and by
// reference and the error exception base of the two connections.
#pragma once

#include "plenwick/database/SqlValue.h"
#include "shared/foundation/ErrorReporting.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>

namespace sql
{

/// A parameter bound by reference: a type code of Value (1 to 14) and the caller's data of that
/// type (the number in its own width, one byte 0/1 for 9, Text, DateTime, DECIMAL, CY or
/// QByteArray). The data is read when the statement executes.
struct ParamRef
{
    int32_t type = Value::Null;
    const void* data = nullptr;
};

/// One recorded parameter: a copy of a value, or a reference (an empty reference binds NULL).
struct ParamRecord
{
    bool byReference = false;
    Value value;
    std::optional<ParamRef> reference;
};

/// A database failure: the message built by the connection and the failed call's error number.
/// The statement that failed, when the connection names it, is the message's cause: what()
/// ends with "; Cause: " and it, while an error box shows the message without it as its
/// headline and the cause as its details.
class DatabaseError : public std::exception, public ErrorDetails
{
public:
    DatabaseError(QByteArray message, int32_t error, QByteArray cause = QByteArray())
        : m_headline(std::move(message)), m_cause(std::move(cause)), m_error(error),
          m_message(m_cause.isEmpty() ? m_headline : m_headline + "; Cause: " + m_cause)
    {
    }
    const char* what() const noexcept override { return m_message.constData(); }
    int32_t ErrorNumber() const noexcept { return m_error; }
    QString Headline() const override { return QString::fromUtf8(m_headline); }
    QString Details() const override { return QString::fromUtf8(m_cause); }

private:
    QByteArray m_headline;
    QByteArray m_cause;
    int32_t m_error;
    QByteArray m_message;
};

class Result
{
public:
    virtual ~Result();
    /// Whether there are rows to offer (see each connection).
    virtual bool IsValid() const = 0;
    /// The rows changed, as counted when the statement ran.
    virtual int32_t AffectedRows() const = 0;
    virtual int ColumnCount() const = 0;
    /// Moves to the next row (the first call to the first row); false when there is none.
    virtual bool Next() = 0;
    /// Reads column `column` of the current row into `out` (set null first). With no output,
    /// answers whether the column holds a value.
    virtual bool Get(int column, Value* out) = 0;

    /// The first column of the first row; null without a row, and with `single` also when a
    /// second row follows.
    Value GetScalar(bool single = false);

    /// The id the statement's insert gave (or LAST_INSERT_ID(expr) set), read when it ran, so
    /// no later statement or reconnect can change it; 0 when it gave none.
    int64_t InsertId() const noexcept { return m_insertId; }

protected:
    int64_t m_insertId = 0;
};

class PreparedStmt
{
public:
    virtual ~PreparedStmt();
    /// Records parameter `index` (0-based) by reference; an empty reference binds NULL.
    virtual void SetParamTyped(int index, std::optional<ParamRef> reference = std::nullopt) = 0;
    /// Records a copy of `value` for parameter `index`; no value binds NULL.
    virtual void SetParam(int index, std::optional<Value> value = std::nullopt) = 0;
    virtual void ClearParams() = 0;
    /// Records an integer for `index`; execution does not use it.
    virtual void SetParamType(int index, int type) = 0;
    /// Binds every recorded parameter (unrecorded placeholders as NULL), runs the statement and
    /// returns its result. The records stay for the next execution.
    virtual std::unique_ptr<Result> Execute() = 0;
};

/// The parameter records that both connections keep until a statement executes.
class ParamStmt : public PreparedStmt
{
public:
    void SetParamTyped(int index, std::optional<ParamRef> reference = std::nullopt) override;
    void SetParam(int index, std::optional<Value> value = std::nullopt) override;
    void ClearParams() override;
    void SetParamType(int index, int type) override;

protected:
    std::map<int, ParamRecord> m_params;
    std::map<int, int> m_paramTypes;
};

class Server
{
public:
    virtual ~Server();
    /// False for a server connection, true for a local file; the argument is not read.
    virtual bool IsLocal(int unused = 0) const = 0;
    /// "START TRANSACTION", "COMMIT" and "ROLLBACK" through Execute; errors propagate.
    virtual void BeginTransaction();
    virtual void Commit();
    virtual void Rollback();
    /// Runs `sql` (UTF-8) and returns its result; failures throw the connection's error.
    virtual std::unique_ptr<Result> Execute(const QByteArray& sql) = 0;
    std::unique_ptr<Result> Execute(const char* sql) { return Execute(QByteArray(sql)); }
    /// Prepares `sql` with "?" placeholders; `paramCount` -1 when not known.
    virtual std::unique_ptr<PreparedStmt> Prepare(const QByteArray& sql, int paramCount = -1) = 0;
    std::unique_ptr<PreparedStmt> Prepare(const char* sql, int paramCount = -1)
    {
        return Prepare(QByteArray(sql), paramCount);
    }
    /// Whether `statement` can still run on this connection.
    virtual bool IsValid(const PreparedStmt* statement) const = 0;
    virtual int64_t AffectedRows() = 0;
    virtual int64_t LastInsertId() = 0;
    /// The name in UTF-8 between backticks, inner backticks doubled. A name no server can hold
    /// (empty, over 64 characters, ending in a blank, holding a zero character or one beyond
    /// U+FFFF) throws
    /// CMyException E_INVALIDARG naming the problem, so no statement is built from it.
    virtual QByteArray QuoteIdentifier(const QString& name) const;
};

} // namespace sql
