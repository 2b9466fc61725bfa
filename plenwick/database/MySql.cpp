/*
 * Runs the sql layer's calls on MariaDB's client library: it opens a session, sends statements as
 * plain text or prepares them, and turns text results into typed values. Connect comes first;
 * Execute and Prepare on an unconnected object throw Error. A failed statement raises the client's
 * number and text with the statement as the cause, while a failed connect shows a message and
 * answers false. Prepared statements share a small cell holding the connection's handle, which
 * Close empties, so one that outlives the connection can tell that it is gone.
 */
#include "plenwick/database/MySql.h"

#include "platform/com/VarConversions.h"
#include "plenwick/database/MySqlInternal.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/NumberFunctions.h"
#include "shared/foundation/TextFunctions.h"
#include "shared/foundation/UiServices.h"

#include <errmsg.h>

#include <cstdlib>

bool MySqlLibraryReady();

namespace sql
{

namespace
{

// The error's headline; the cause (the statement) goes beside it into the error.
QByteArray ErrorMessage(unsigned number, const char* text)
{
    return "MySQL Error (" + QByteArray::number(number) + "): " + QByteArray(text ? text : "");
}

QByteArray StatementCause(const QByteArray& sql)
{
    return "Statement \"" + sql + "\" ";
}

void ShowMessage(const QString& text)
{
    GetUiServices().MessageBox(text, ApplicationName(), MB_OK);
}

// The first `count` numbers of a text: each is the leading run of digits (an empty run reads
// as 0), then everything up to the next digit is dropped.
void FirstNumbers(const char* text, unsigned long length, int count, int32_t* numbers)
{
    // "2024-03-05 12:30:07" with a count of 6 gives 2024, 3, 5, 12, 30, 7. When the text runs out
    // early the remaining numbers are 0, and digits after the last wanted number, such as
    // fractions of a second, are ignored.
    unsigned long i = 0;
    for (int n = 0; n < count; ++n)
    {
        int64_t value = 0;
        while (i < length && text[i] >= '0' && text[i] <= '9')
        {
            // Further digits are skipped once the value has nine, so it is at most 999999999 and
            // fits 32 bits.
            if (value < 100000000)
                value = value * 10 + (text[i] - '0');
            ++i;
        }
        numbers[n] = static_cast<int32_t>(value);
        while (i < length && !(text[i] >= '0' && text[i] <= '9'))
            ++i;
    }
}

int32_t AtoiCut(const char* text, unsigned long length)
{
    // atoi of a value wider than 32 bits: the low 32 bits, as a prepared statement reads it.
    return static_cast<int32_t>(std::strtoll(std::string(text, length).c_str(), nullptr, 10));
}

} // namespace

// The error is kept in the statement's handle, not the connection's, so this must run before the
// statement is closed.
void ThrowStatementError(MYSQL_STMT* statement)
{
    throw MySql::Error(ErrorMessage(mysql_stmt_errno(statement), mysql_stmt_error(statement)),
                       static_cast<int32_t>(mysql_stmt_errno(statement)));
}

// Converts one non-null value by its column type. `out` must not be null, and a type without a
// case answers false and leaves it as it was.
bool ReadMySqlText(const MySqlColumn& column, const char* data, unsigned long length, Value* out)
{
    switch (column.type)
    {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    {
        DECIMAL decimal{};
        VarDecFromR8(ParseDoubleA(QByteArray(data, static_cast<int>(length))), &decimal);
        *out = Value(decimal);
        return true;
    }
    // 16 bits hold both the signed and the unsigned range of a TINYINT, so 255 stays 255.
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
        *out = Value(static_cast<int16_t>(AtoiCut(data, length)));
        return true;
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        *out = Value(AtoiCut(data, length));
        return true;
    case MYSQL_TYPE_FLOAT:
        *out = Value(static_cast<float>(ParseDoubleA(QByteArray(data, static_cast<int>(length)))));
        return true;
    case MYSQL_TYPE_DOUBLE:
        *out = Value(ParseDoubleA(QByteArray(data, static_cast<int>(length))));
        return true;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATETIME:
    {
        int32_t n[6];
        FirstNumbers(data, length, 6, n);
        *out = Value(n[0], n[1], n[2], n[3], n[4], n[5]);
        return true;
    }
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    {
        int32_t n[3];
        FirstNumbers(data, length, 3, n);
        *out = Value(n[0], n[1], n[2], 0, 0, 0);
        return true;
    }
    // The three date parts are 0: "12:30:05" becomes Value(0, 0, 0, 12, 30, 5).
    case MYSQL_TYPE_TIME:
    {
        int32_t n[3];
        FirstNumbers(data, length, 3, n);
        *out = Value(0, 0, 0, n[0], n[1], n[2]);
        return true;
    }
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
        // Character set 63 is MySQL's binary one, which tells a BLOB from a TEXT although both
        // arrive under the same type. Other text is UTF-8, since the connection uses utf8 or
        // utf8mb4.
        if (column.charsetnr == 63)
            out->SetBytes(data, static_cast<int>(length));
        else
            out->SetText(CP_UTF8, data, static_cast<int>(length));
        return true;
    default:
        return false;
    }
}

MySql::MySql() = default;

MySql::~MySql()
{
    Close();
}

bool MySql::Connect(const QString& host, unsigned port, const QString& user, const QString& password,
                    const QString& database)
{
    // The old session ends even if the new connect fails, so a failure leaves the object
    // unconnected rather than on the former database.
    Close();
    MYSQL* mysql = MySqlLibraryReady() ? mysql_init(nullptr) : nullptr;
    if (!mysql)
    {
        ShowMessage(QStringLiteral("Unable to create a MySQL Session"));
        return false;
    }
    my_bool reconnect = 1;
    mysql_optionsv(mysql, MYSQL_OPT_RECONNECT, &reconnect);
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8");
    // Init commands run again after an automatic reconnect, so a new session gets the same
    // settings. 2147483 seconds are just under 25 days.
    mysql_optionsv(mysql, MYSQL_INIT_COMMAND, "set @@session.wait_timeout=2147483");
    mysql_optionsv(mysql, MYSQL_INIT_COMMAND,
                   "set @@session.sql_mode='STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION'");
    // Pictures and profiles can pass 16 MiB; the server's own limit still applies.
    unsigned long maxPacket = 1024ul * 1024ul * 1024ul;
    mysql_optionsv(mysql, MYSQL_OPT_MAX_ALLOWED_PACKET, &maxPacket);
    // TLS whenever the server offers it; required and verified when the settings say so.
    mysql_ssl_set(mysql, nullptr, nullptr, nullptr, nullptr, nullptr);
    const QByteArray caFile = m_tlsCaFile.toLocal8Bit();
    if (m_requireTls)
    {
        my_bool on = 1;
        mysql_optionsv(mysql, MYSQL_OPT_SSL_ENFORCE, &on);
        mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
        if (!caFile.isEmpty())
            mysql_optionsv(mysql, MYSQL_OPT_SSL_CA, caFile.constData());
    }

    // The encoded texts are named variables because the pointers taken from them must stay valid
    // through the connect call.
    const QByteArray hostText = ToUtf8(host), userText = ToUtf8(user), passwordText = ToUtf8(password),
                     databaseText = ToUtf8(database);
    // An empty database name connects without a default database. CLIENT_INTERACTIVE makes the
    // session start with the server's interactive timeout, which the init command above then
    // replaces.
    if (!mysql_real_connect(mysql, hostText.constData(), userText.constData(), passwordText.constData(),
                            databaseText.isEmpty() ? nullptr : databaseText.constData(), port, nullptr,
                            CLIENT_INTERACTIVE | CLIENT_REMEMBER_OPTIONS))
    {
        // The message is put together before mysql_close frees the handle that holds the error
        // text. 1049 is the server's number for an unknown database.
        const QString message = mysql_errno(mysql) == 1049
                                    ? QStringLiteral("Database does not exist.")
                                    : QStringLiteral("Failed to connect to database: Error: %1\n")
                                          .arg(QString::fromUtf8(mysql_error(mysql)));
        mysql_close(mysql);
        ShowMessage(message);
        return false;
    }
    m_mysql = mysql;
    // A new cell for each connection: statements of an earlier one keep their own, emptied cell
    // and cannot pick up this handle.
    m_live = std::make_shared<st_mysql*>(mysql);
    m_databaseName = database;
    m_inTransaction = false;

    // A schema kept in utf8mb4 gets a utf8mb4 connection, so every character of a name passes;
    // older schemas keep utf8. The choice holds across reconnects.
    if (mysql_query(m_mysql, "SELECT @@character_set_database") == 0)
    {
        if (MYSQL_RES* result = mysql_store_result(m_mysql))
        {
            MYSQL_ROW row = mysql_fetch_row(result);
            const bool wide = row && row[0] && QByteArray(row[0]).startsWith("utf8mb4");
            // `row` points into the result, so `wide` is worked out before the free. If the query
            // fails or gives no row, the connection stays on utf8.
            mysql_free_result(result);
            if (wide)
                mysql_set_character_set(m_mysql, "utf8mb4");
        }
    }
    return true;
}

void MySql::SetTls(bool require, const QString& caFile)
{
    m_requireTls = require;
    m_tlsCaFile = caFile;
}

QString MySql::TlsCipher() const
{
    const char* cipher = m_mysql ? mysql_get_ssl_cipher(m_mysql) : nullptr;
    return cipher ? QString::fromLatin1(cipher) : QString();
}

void MySql::Close()
{
    // The shared cell is emptied before the handle is closed, so no statement can find a freed
    // handle in it.
    if (m_live)
    {
        *m_live = nullptr;
        m_live.reset();
    }
    if (m_mysql)
    {
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
    m_inTransaction = false;
}

// The id changes when the client reconnects, which is how IsValid notices statements of a former
// session.
uint32_t MySql::SessionId() const
{
    return m_mysql ? static_cast<uint32_t>(mysql_thread_id(m_mysql)) : 0;
}

bool MySql::IsLocal(int) const
{
    return false;
}

void MySql::SetReconnect(bool on)
{
    if (!m_mysql)
        return;
    my_bool value = on ? 1 : 0;
    mysql_optionsv(m_mysql, MYSQL_OPT_RECONNECT, &value);
}

void MySql::BeginTransaction()
{
    // The start itself may reconnect: the new session is then the transaction's.
    Server::BeginTransaction();
    // Reached only when the start succeeded. If it throws, reconnecting stays as it was and no
    // transaction is recorded.
    SetReconnect(false);
    m_inTransaction = true;
}

void MySql::Commit()
{
    // The flag is kept aside because it is cleared before the commit runs. Reconnecting returns
    // only afterwards, on success and failure alike: allowed earlier, a lost connection could let
    // COMMIT succeed on a new session that holds none of the work.
    const bool wasInTransaction = m_inTransaction;
    m_inTransaction = false;
    try
    {
        Server::Commit();
    }
    catch (...)
    {
        if (wasInTransaction)
            SetReconnect(true);
        throw;
    }
    if (wasInTransaction)
        SetReconnect(true);
}

void MySql::Rollback()
{
    // After a lost connection the server has already rolled the transaction back. The client
    // refuses the first command after such a loss (it knew a transaction was open); the second
    // try reconnects and runs on a new session, so the caller's own error is the one reported.
    m_inTransaction = false;
    SetReconnect(true);
    try
    {
        Server::Rollback();
    }
    catch (const Error& e)
    {
        // Other errors go to the caller at once, and so does a failure of the second try.
        if (e.ErrorNumber() != CR_SERVER_GONE_ERROR && e.ErrorNumber() != CR_SERVER_LOST)
            throw;
        Server::Rollback();
    }
}

void MySql::ThrowError(const QByteArray& cause) const
{
    // Without a handle there is no client error to read, so the number of a lost connection stands
    // in and callers can treat both cases alike.
    if (!m_mysql)
        throw Error(ErrorMessage(CR_SERVER_GONE_ERROR, "Not connected to a MySQL server"),
                    CR_SERVER_GONE_ERROR, cause);
    throw Error(ErrorMessage(mysql_errno(m_mysql), mysql_error(m_mysql)),
                static_cast<int32_t>(mysql_errno(m_mysql)), cause);
}

std::unique_ptr<sql::Result> MySql::Execute(const QByteArray& sql)
{
    if (!m_mysql || mysql_real_query(m_mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        ThrowError(StatementCause(sql));
    // Both numbers are read before the rows are stored. For a SELECT the affected count is
    // therefore -1, not the number of rows.
    const auto affected = static_cast<int32_t>(mysql_affected_rows(m_mysql));
    const auto insertId = static_cast<int64_t>(mysql_insert_id(m_mysql));
    MYSQL_RES* result = mysql_store_result(m_mysql);
    // No result is normal for an UPDATE, which has no columns. With columns announced, it means
    // that fetching the rows failed.
    if (!result && mysql_field_count(m_mysql) != 0)
        ThrowError(StatementCause(sql));
    auto answer = std::make_unique<Result>(result, affected);
    // Kept with the answer, so a later statement on the connection does not change it.
    answer->SetInsertId(insertId);
    return answer;
}

std::unique_ptr<sql::PreparedStmt> MySql::Prepare(const QByteArray& sql, int paramCount)
{
    if (!m_mysql)
        ThrowError(StatementCause(sql));
    MYSQL_STMT* statement = mysql_stmt_init(m_mysql);
    if (!statement)
        ThrowError(StatementCause(sql));
    if (mysql_stmt_prepare(statement, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
    {
        // Number and text are copied first, because closing the statement frees them.
        const QByteArray message = ErrorMessage(mysql_stmt_errno(statement), mysql_stmt_error(statement));
        const auto number = static_cast<int32_t>(mysql_stmt_errno(statement));
        mysql_stmt_close(statement);
        throw Error(message, number, StatementCause(sql));
    }
    // The statement remembers the session it was prepared in, for IsValid to compare.
    auto impl = std::make_shared<PreparedStmtImpl>(statement, SessionId(), paramCount, sql, m_live);
    return std::make_unique<PreparedStmt>(std::move(impl));
}

bool MySql::IsValid(const sql::PreparedStmt* statement) const
{
    const auto* mine = dynamic_cast<const PreparedStmt*>(statement);
    // A null pointer or a statement of another back end fails the cast and is invalid. One
    // prepared in session 41 is invalid once a reconnect has made it 42.
    return mine && m_mysql && mine->Impl().m_sessionId == SessionId();
}

int64_t MySql::AffectedRows()
{
    return m_mysql ? static_cast<int64_t>(mysql_affected_rows(m_mysql)) : 0;
}

int64_t MySql::LastInsertId()
{
    return m_mysql ? static_cast<int64_t>(mysql_insert_id(m_mysql)) : 0;
}

// `result` may be null, for a statement that returns no rows; Next then answers false. Otherwise
// this object owns it and frees it.
MySql::Result::Result(MYSQL_RES* result, int32_t affectedRows)
    : m_result(result), m_affectedRows(affectedRows)
{
    if (m_result)
    {
        m_columnCount = static_cast<int>(mysql_num_fields(m_result));
        m_fields = mysql_fetch_fields(m_result);
    }
}

MySql::Result::~Result()
{
    if (m_result)
        mysql_free_result(m_result);
}

bool MySql::Result::Next()
{
    if (!m_result)
        return false;
    m_row = mysql_fetch_row(m_result);
    // The lengths belong to the row just fetched and must be read again for each row. They let
    // values with zero bytes inside come through whole.
    m_lengths = m_row ? mysql_fetch_lengths(m_result) : nullptr;
    return m_row != nullptr;
}

// False means SQL NULL, no current row or a type that cannot be converted; `out` is empty in the
// first two cases. A column out of range throws instead.
bool MySql::Result::Get(int column, Value* out)
{
    if (column < 0 || column >= m_columnCount)
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", "MySql", 304);
    if (out)
        *out = Value();
    if (!m_row || !m_row[column])
        return false;
    // A null `out` only asks whether the column holds a value, so nothing is converted.
    if (!out)
        return true;
    const MySqlColumn description{m_fields[column].type, m_fields[column].charsetnr,
                                  m_fields[column].max_length};
    return ReadMySqlText(description, m_row[column], m_lengths[column], out);
}

} // namespace sql
