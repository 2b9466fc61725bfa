// sql::Sqlite: the connection to a local SQLite file (the auxiliary blob store of a database
// job), with its prepared statements and results.
#pragma once

#include "plenwick/database/SqlServer.h"

#include <QString>

#include <memory>

struct sqlite3;

namespace sql
{

class Sqlite : public Server
{
public:
    /// "Sqlite Error (%i): %s" with the database's error code and text. The text is shown in a
    /// message box before the error is thrown.
    class Error : public DatabaseError
    {
    public:
        using DatabaseError::DatabaseError;
    };
    class PreparedStmt;

    /// Opens `path` for reading and writing, creating it when missing; null on failure.
    static std::unique_ptr<Sqlite> Create(const QString& path);
    /// Opens an existing file, read-only or for reading and writing; null on failure.
    static std::unique_ptr<Sqlite> Open(const QString& path, bool readOnly);

    ~Sqlite() override;
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    bool IsLocal(int unused = 0) const override;
    /// SQLite's own "BEGIN" (it has no "START TRANSACTION").
    void BeginTransaction() override;
    using Server::Execute;
    using Server::Prepare;
    std::unique_ptr<sql::Result> Execute(const QByteArray& sql) override;
    std::unique_ptr<sql::PreparedStmt> Prepare(const QByteArray& sql, int paramCount = -1) override;
    bool IsValid(const sql::PreparedStmt* statement) const override;
    /// -1: the count is on each result.
    int64_t AffectedRows() override;
    int64_t LastInsertId() override;

    sqlite3* Handle() const noexcept { return m_db; }

private:
    explicit Sqlite(sqlite3* db) : m_db(db) {}
    static std::unique_ptr<Sqlite> OpenWith(const QString& path, int flags);

    sqlite3* m_db;
};

/// Shows the connection's error, then throws it.
[[noreturn]] void ThrowSqliteError(sqlite3* db);

} // namespace sql
