// The statement and result classes of the MySQL connection, shared by its source files.
#pragma once

#include "plenwick/database/MySql.h"

#include <mysql.h>

#include <QByteArray>

#include <memory>
#include <vector>

namespace sql
{

/// What a result keeps of a column's description (the description itself belongs to metadata
/// that is freed).
struct MySqlColumn
{
    enum_field_types type = MYSQL_TYPE_NULL;
    unsigned charsetnr = 0;
    unsigned long maxLength = 0;
};

/// Throws the statement's error (no cause).
[[noreturn]] void ThrowStatementError(MYSQL_STMT* statement);

/// A prepared statement handle; closed when the statement object and its last result are gone.
class MySql::PreparedStmtImpl
{
public:
    PreparedStmtImpl(MYSQL_STMT* handle, uint32_t sessionId, int paramCount, QByteArray sql,
                     std::shared_ptr<MYSQL*> connection)
        : m_sessionId(sessionId), m_handle(handle), m_paramCount(paramCount), m_sql(std::move(sql)),
          m_connection(std::move(connection))
    {
    }
    ~PreparedStmtImpl() { mysql_stmt_close(m_handle); }
    PreparedStmtImpl(const PreparedStmtImpl&) = delete;
    PreparedStmtImpl& operator=(const PreparedStmtImpl&) = delete;

    /// After an execution that failed with `error` because the client reconnected during it
    /// (the new session does not know the statement, so nothing ran): prepares it again on the
    /// new session. True when it did; false leaves it as it was.
    bool PrepareAgainAfterReconnect(unsigned error);
    /// Whether the connection talks utf8mb4.
    bool IsUtf8mb4() const;

    uint32_t m_sessionId;
    MYSQL_STMT* m_handle;
    int m_paramCount;
    QByteArray m_sql;
    std::shared_ptr<MYSQL*> m_connection; // null once the connection is closed
};

class MySql::PreparedStmt : public ParamStmt
{
public:
    explicit PreparedStmt(std::shared_ptr<PreparedStmtImpl> impl) : m_impl(std::move(impl)) {}
    std::unique_ptr<sql::Result> Execute() override;
    const PreparedStmtImpl& Impl() const noexcept { return *m_impl; }

private:
    std::unique_ptr<sql::Result> ExecuteOnce();

public:
private:
    std::shared_ptr<PreparedStmtImpl> m_impl;
};

/// The result of a text query.
class MySql::Result : public sql::Result
{
public:
    Result(MYSQL_RES* result, int32_t affectedRows);
    ~Result() override;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    bool IsValid() const override { return m_result != nullptr; }
    int32_t AffectedRows() const override { return m_affectedRows; }
    void SetInsertId(int64_t id) noexcept { m_insertId = id; }
    int ColumnCount() const override { return m_columnCount; }
    bool Next() override;
    bool Get(int column, Value* out) override;

private:
    MYSQL_RES* m_result;
    int32_t m_affectedRows;
    int m_columnCount = 0;
    MYSQL_FIELD* m_fields = nullptr;
    MYSQL_ROW m_row = nullptr;
    unsigned long* m_lengths = nullptr;
};

/// The result of a prepared statement, with one bound buffer per column.
class MySqlStmtResult : public sql::Result
{
public:
    MySqlStmtResult(std::shared_ptr<MySql::PreparedStmtImpl> impl, int32_t affectedRows, int64_t insertId);
    ~MySqlStmtResult() override;
    MySqlStmtResult(const MySqlStmtResult&) = delete;
    MySqlStmtResult& operator=(const MySqlStmtResult&) = delete;

    /// Reads the metadata and binds the result buffers; throws the statement's error.
    void BindColumns();

    bool IsValid() const override { return true; }
    int32_t AffectedRows() const override { return m_affectedRows; }
    int ColumnCount() const override { return static_cast<int>(m_columns.size()); }
    bool Next() override;
    bool Get(int column, Value* out) override;

private:
    struct Buffer
    {
        union
        {
            int8_t i1;
            int16_t i2;
            int32_t i4;
            float r4;
            double r8;
        } number{};
        MYSQL_TIME time{};
        std::vector<char> bytes;
        unsigned long length = 0;
        my_bool isNull = 0;
        my_bool error = 0;
    };

    std::shared_ptr<MySql::PreparedStmtImpl> m_impl;
    int32_t m_affectedRows;
    std::vector<MySqlColumn> m_columns;
    std::vector<MYSQL_BIND> m_binds;
    std::vector<Buffer> m_buffers;
};

/// The values of a column read from a buffer or a text, shared by both result kinds.
bool ReadMySqlText(const MySqlColumn& column, const char* data, unsigned long length, Value* out);

} // namespace sql
