// The MySQL connection of the program (sql::MySql over MariaDB's client library), the one
// main-thread connection (GlobalMySqlConnection, EnsureMySqlConnection), the host text parser
// and the schema check against the job database's Settings rows.
#pragma once

#include "plenwick/database/SqlServer.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

struct st_mysql;
class QObject;

namespace sql
{

class MySql : public Server
{
public:
    /// "MySQL Error (%i): %s" with the client's number and text, then "; Cause: " and the cause
    /// when one is given.
    class Error : public DatabaseError
    {
    public:
        using DatabaseError::DatabaseError;
    };
    class PreparedStmt;
    class PreparedStmtImpl;
    class Result;

    MySql();
    ~MySql() override;
    MySql(const MySql&) = delete;
    MySql& operator=(const MySql&) = delete;

    /// Connects to `database` on `host` (no port in it; "localhost" means the local socket) at
    /// `port` (0: the default). On failure shows "Database does not exist." (unknown database)
    /// or "Failed to connect to database: Error: ...", leaves the object unconnected and
    /// returns false. The connection reconnects by itself between transactions; its character
    /// set is utf8, or utf8mb4 when the database's own character set is utf8mb4.
    bool Connect(const QString& host, unsigned port, const QString& user, const QString& password,
                 const QString& database);

    /// How the next Connect protects the connection. The connection is encrypted (TLS)
    /// whenever the server offers it; with `require` a server that offers no TLS, or whose
    /// certificate does not verify (against `caFile` when given, else the system's authorities,
    /// and for the host connected to), is refused.
    void SetTls(bool require, const QString& caFile);
    /// The cipher of the connection's TLS; empty for a clear-text connection.
    QString TlsCipher() const;
    bool IsConnected() const noexcept { return m_mysql != nullptr; }
    /// Closes the server connection (statements prepared on it become invalid).
    void Close();
    /// The database of the last successful connect.
    const QString& DatabaseName() const noexcept { return m_databaseName; }
    /// The client's current session (thread) id; 0 while not connected.
    uint32_t SessionId() const;
    st_mysql* Handle() const noexcept { return m_mysql; }
    /// True between BeginTransaction and Commit or Rollback.
    bool InTransaction() const noexcept { return m_inTransaction; }

    bool IsLocal(int unused = 0) const override;
    /// Inside a transaction the client does not reconnect: a lost connection fails the next
    /// statement (the server has rolled the transaction back), so the caller's rollback path
    /// runs instead of the rest of the transaction going on in autocommit. Commit and Rollback
    /// turn reconnecting on again.
    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;
    using Server::Execute;
    using Server::Prepare;
    std::unique_ptr<sql::Result> Execute(const QByteArray& sql) override;
    std::unique_ptr<sql::PreparedStmt> Prepare(const QByteArray& sql, int paramCount = -1) override;
    /// True only for a statement of this connection prepared in its current session.
    bool IsValid(const sql::PreparedStmt* statement) const override;
    int64_t AffectedRows() override;
    int64_t LastInsertId() override;

    /// The connection's error with an optional cause.
    [[noreturn]] void ThrowError(const QByteArray& cause = QByteArray()) const;

private:
    void SetReconnect(bool on);

    st_mysql* m_mysql = nullptr;
    // The handle as the statements see it: emptied when the connection closes.
    std::shared_ptr<st_mysql*> m_live;
    QString m_databaseName;
    bool m_inTransaction = false;
    bool m_requireTls = false;
    QString m_tlsCaFile;
};

} // namespace sql

/// A host text with a bad port: "'<host>' is not a valid host:port name".
class invalid_host_exception : public std::exception
{
public:
    explicit invalid_host_exception(const QString& host);
    const char* what() const noexcept override { return m_message.constData(); }

private:
    QByteArray m_message;
};

/// The program's schema number as text ("2458933"), compared with the job database's Settings.
extern const char* const ProgramSchemaNumber;

/// Initialises the client library (once, on the main thread, before any connection).
void InitMySqlLibrary();
/// Closes the global connection and ends the client library.
void CloseMySqlConnection();
/// The process's connection: created unconnected on the main thread's first call; every other
/// thread gets a pointer of its own that is always empty.
std::shared_ptr<sql::MySql>& GlobalMySqlConnection();
/// True when the global connection is open and its schema fits. Otherwise shows the connect
/// dialog until a connect succeeds or the user cancels, then checks the schema (a mismatch
/// shows why, closes the connection and answers false).
bool EnsureMySqlConnection(QObject* parent);
/// The database of the connection EnsureMySqlConnection last made.
QString& MySqlDatabaseName();

/// Shows the connect dialog over `parent` and answers true for OK (the dialog stores what the
/// user typed in the options). Installed by the dialogs' library; without one
/// EnsureMySqlConnection cannot ask and answers false.
using ConnectDialogRunner = std::function<bool(QObject* parent)>;
void SetConnectDialogRunner(ConnectDialogRunner runner);

/// Cuts ":port" off `host` and returns the port (0 when there is none). A port that is empty,
/// not a number, outside 1-65535, or a text starting with ":" throws invalid_host_exception.
unsigned ParseHostPort(QString& host);

/// 0 compatible, 1 the program is newer than the database, 2 older, -1 unreadable.
int CheckDatabaseVersion(sql::Server& connection);

/// What the connected job database lacks of the tables and columns the program uses ("Images",
/// "Images.Rotate") and of its function ("RandomUserKey()"), in the schema script's order;
/// empty when nothing. Throws the connection's error when the catalogue cannot be read.
QStringList MissingSchemaParts(sql::Server& connection);
