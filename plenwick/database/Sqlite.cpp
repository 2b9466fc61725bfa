/*
 * Runs SQL on one SQLite connection and turns result columns into Value objects. OpenWith makes
 * the connection, Prepare compiles a text into a statement handle, and the prepared statement's
 * Execute resets that handle, binds the stored parameters and passes it to a SqliteResult, whose
 * constructor takes the first step. Statement and result share the handle, so a result can outlive
 * the statement object, but executing the statement again rewinds the rows an earlier result was
 * reading. Failures while preparing, binding or stepping show a message box and throw, while a
 * file that does not open gives null.
 */
#include "plenwick/database/Sqlite.h"

#include "shared/foundation/LocaleFunctions.h"
#include "shared/foundation/TextFunctions.h"
#include "shared/foundation/UiServices.h"

#include <sqlite3.h>

#include <malloc.h>

#include <cstdio>

namespace sql
{

namespace
{

using StatementHandle = std::shared_ptr<sqlite3_stmt>;

// Takes the code as an argument because a failure can come before there is a connection to ask, as
// with sqlite3_initialize. Code 5 with the text "database is locked" gives "Sqlite Error (5):
// database is locked" in both the box and the exception.
[[noreturn]] void ThrowError(int code, const QByteArray& text)
{
    const QByteArray message = "Sqlite Error (" + QByteArray::number(code) + "): " + text;
    GetUiServices().MessageBox(QString::fromUtf8(message), ApplicationName(), MB_OK);
    throw Sqlite::Error(message, code);
}

class SqliteResult : public sql::Result
{
public:
    SqliteResult(StatementHandle statement, sqlite3* db) : m_statement(std::move(statement)), m_db(db)
    {
        // The first step runs here, so an INSERT takes effect without a call of Next. A row it
        // finds is kept for the first Next; a code other than ROW or DONE throws.
        const int code = sqlite3_step(m_statement.get());
        if (code == SQLITE_ROW)
            m_hasRow = true;
        else if (code == SQLITE_DONE)
        {
            m_affectedRows = sqlite3_changes(m_db);
            if (m_affectedRows > 0)
                m_insertId = sqlite3_last_insert_rowid(m_db);
        }
        else
            ThrowSqliteError(m_db);
    }

    // Tells whether the first step found a row, not whether the statement worked: it is false
    // after a successful INSERT and stays true once Next has passed the last row.
    bool IsValid() const override { return m_hasRow; }
    int32_t AffectedRows() const override { return m_affectedRows; }
    int ColumnCount() const override { return sqlite3_column_count(m_statement.get()); }

    bool Next() override
    {
        // The constructor already stands on row one, so stepping here would lose it. With two rows
        // the calls return true without a step, true after stepping to row two, then false on
        // SQLITE_DONE.
        if (m_firstRowPending)
        {
            m_firstRowPending = false;
            return m_hasRow;
        }
        const int code = sqlite3_step(m_statement.get());
        if (code == SQLITE_ROW)
            return true;
        if (code == SQLITE_DONE)
        {
            m_affectedRows = sqlite3_changes(m_db);
            return false;
        }
        ThrowSqliteError(m_db);
    }

    bool Get(int column, Value* out) override
    {
        sqlite3_stmt* statement = m_statement.get();
        // The type is read before the value, because SQLite leaves it undefined after a converting
        // read. Without `out` the call is a test for not NULL; with it, a NULL column also returns
        // true and leaves a default Value.
        const int type = sqlite3_column_type(statement, column);
        if (!out)
            return type != SQLITE_NULL;
        *out = Value();
        switch (type)
        {
        case SQLITE_INTEGER:
            *out = Value(static_cast<int32_t>(sqlite3_column_int(statement, column)));
            return true;
        case SQLITE_FLOAT:
            *out = Value(sqlite3_column_double(statement, column));
            return true;
        case SQLITE_TEXT:
            out->SetText(CP_UTF8, reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                         static_cast<int>(
                             qstrlen(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)))));
            return true;
        case SQLITE_BLOB:
        {
            // SQLite returns a null pointer for a blob of zero length, so the size is then given
            // as 0.
            const void* bytes = sqlite3_column_blob(statement, column);
            out->SetBytes(bytes, bytes ? sqlite3_column_bytes(statement, column) : 0);
            return true;
        }
        case SQLITE_NULL:
            return true;
        default:
            return false;
        }
    }

private:
    StatementHandle m_statement;
    sqlite3* m_db;
    int32_t m_affectedRows = 0;
    bool m_hasRow = false;
    bool m_firstRowPending = true;
};

QByteArray DateText(const DateTime& value)
{
    // The OLE date number with every digit it has, so the time of day survives.
    DATE date = 0;
    DateTimeToDate(value, date);
    char buffer[64];
    // Seventeen significant digits bring a double back unchanged, and %g drops trailing zeros: six
    // in the morning of day 45000 becomes "45000.25".
    const int n = std::snprintf(buffer, sizeof buffer, "%.*g", 17, date);
    return QByteArray(buffer, n);
}

QByteArray CurrencyText(const CY& value)
{
    // Invariant decimal text, the same on every locale.
    return ToAnsi(CurrencyAmountText(value));
}

int BindText(sqlite3_stmt* statement, int position, const QByteArray& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text at once. BindRecord passes temporaries that are
    // gone before the statement steps, so a kept pointer would dangle.
    return sqlite3_bind_text(statement, position, text.constData(), text.size(), SQLITE_TRANSIENT);
}

// `position` counts from 1. For a parameter held by value, `value` supplies text, date, currency
// and bytes through its getters; for a reference it is null, and `data` must point at an object of
// the kind `type` names.
int BindRecord(sqlite3_stmt* statement, int position, int32_t type, const void* data, const Value* value)
{
    // `data` points at the number of its own width for types 1 to 9.
    switch (type)
    {
    case Value::Int8:
        return sqlite3_bind_int(statement, position, *static_cast<const int8_t*>(data));
    case Value::UInt8:
    case Value::Bool:
        return sqlite3_bind_int(statement, position, *static_cast<const uint8_t*>(data));
    case Value::Int16:
        return sqlite3_bind_int(statement, position, *static_cast<const int16_t*>(data));
    case Value::UInt16:
        return sqlite3_bind_int(statement, position, *static_cast<const uint16_t*>(data));
    case Value::Int32:
    case Value::UInt32:
        return sqlite3_bind_int(statement, position, *static_cast<const int32_t*>(data));
    case Value::Float:
        return sqlite3_bind_double(statement, position, *static_cast<const float*>(data));
    case Value::Double:
        return sqlite3_bind_double(statement, position, *static_cast<const double*>(data));
    case Value::String:
        return BindText(statement, position,
                        (value ? value->GetText() : *static_cast<const Text*>(data)).ToCodePage(CP_UTF8));
    case Value::Date:
        return BindText(statement, position,
                        DateText(value ? value->GetDateTime() : *static_cast<const DateTime*>(data)));
    case Value::Currency:
        return BindText(statement, position,
                        CurrencyText(value ? value->GetCurrency() : *static_cast<const CY*>(data)));
    case Value::Binary:
    {
        const QByteArray& bytes = value ? value->GetBytes() : *static_cast<const QByteArray*>(data);
        // With SQLITE_STATIC SQLite keeps the pointer and makes no copy, so the buffer must stay
        // alive and unchanged until the statement has finished or is bound anew.
        return sqlite3_bind_blob(statement, position, bytes.constData(), bytes.size(), SQLITE_STATIC);
    }
    default:
        // Null and decimal leave the parameter NULL.
        return SQLITE_OK;
    }
}

} // namespace

class Sqlite::PreparedStmt : public ParamStmt
{
public:
    PreparedStmt(StatementHandle statement, sqlite3* db, int paramCount)
        : m_statement(std::move(statement)), m_db(db), m_paramCount(paramCount)
    {
    }

    std::unique_ptr<sql::Result> Execute() override
    {
        sqlite3_stmt* statement = m_statement.get();
        if (sqlite3_reset(statement) != SQLITE_OK)
            ThrowSqliteError(m_db);
        // A reset keeps the old bindings. Clearing them makes a parameter that gets nothing in
        // this run NULL instead of its previous value.
        sqlite3_clear_bindings(statement);
        for (const auto& [index, record] : m_params)
        {
            int code = SQLITE_OK;
            if (record.byReference)
            {
                // A reference without data binds nothing and so stays NULL. Indexes start at 0
                // here and at 1 in SQLite, hence the added 1.
                if (record.reference && record.reference->data)
                    code = BindRecord(statement, index + 1, record.reference->type, record.reference->data,
                                      nullptr);
            }
            else
                code = BindRecord(statement, index + 1, record.value.GetType(), record.value.ScalarData(),
                                  &record.value);
            if (code != SQLITE_OK)
                ThrowSqliteError(m_db);
        }
        return std::make_unique<SqliteResult>(m_statement, m_db);
    }

private:
    StatementHandle m_statement;
    sqlite3* m_db;
    int m_paramCount;
};

// Call this directly after the failed call, since a later call on the connection may replace the
// code and text.
void ThrowSqliteError(sqlite3* db)
{
    ThrowError(sqlite3_errcode(db), QByteArray(sqlite3_errmsg(db)));
}

std::unique_ptr<Sqlite> Sqlite::OpenWith(const QString& path, int flags)
{
    static bool initialised = false;
    if (!initialised)
    {
        const int code = sqlite3_initialize();
        if (code != SQLITE_OK)
            ThrowError(code, "sqlite3_initialize failed");
        // Set only after success, so a failed start is tried again by the next open.
        initialised = true;
        // The store's pictures are read into new buffers of a megabyte and more, over and over:
        // with the allocator's defaults each is mapped and each free gives it back to the system,
        // so every read pays for fresh pages. Buffers of up to 32 MiB stay in the heap instead.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        // The heap must also keep what is freed: a 20 MiB buffer released at its top is far above
        // glibc's default trim limit of 128 KiB and would go back to the system.
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    }
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(ToUtf8(path).constData(), &db, flags, nullptr);
    if (code == SQLITE_OK)
    {
        code = sqlite3_exec(db, "PRAGMA LEGACY_FILE_FORMAT=OFF", nullptr, nullptr, nullptr);
        if (code == SQLITE_OK)
            code = sqlite3_exec(db, "PRAGMA JOURNAL_MODE=MEMORY", nullptr, nullptr, nullptr);
    }
    if (code != SQLITE_OK)
    {
        // SQLite usually hands out a connection even when opening fails, and it must be closed
        // too.
        if (db)
            sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<Sqlite>(new Sqlite(db));
}

std::unique_ptr<Sqlite> Sqlite::Create(const QString& path)
{
    return OpenWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

std::unique_ptr<Sqlite> Sqlite::Open(const QString& path, bool readOnly)
{
    // Without SQLITE_OPEN_CREATE a missing file is an error, so the caller gets null and no new
    // file.
    return OpenWith(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
}

Sqlite::~Sqlite()
{
    // Statements and results still alive keep the connection until they are finalised.
    sqlite3_close_v2(m_db);
}

bool Sqlite::IsLocal(int) const
{
    return true;
}

void Sqlite::BeginTransaction()
{
    Execute("BEGIN");
}

std::unique_ptr<sql::Result> Sqlite::Execute(const QByteArray& sql)
{
    // The prepared statement dies at the end of this line; the result's share of the handle keeps
    // the rows readable.
    return Prepare(sql, 0)->Execute();
}

std::unique_ptr<sql::PreparedStmt> Sqlite::Prepare(const QByteArray& sql, int paramCount)
{
    sqlite3_stmt* raw = nullptr;
    // Only the first statement in the text is compiled, because the pointer to the remaining text
    // is not requested.
    if (sqlite3_prepare_v2(m_db, sql.constData(), sql.size(), &raw, nullptr) != SQLITE_OK)
        ThrowSqliteError(m_db);
    StatementHandle statement;
    try
    {
        statement = StatementHandle(raw, sqlite3_finalize);
    }
    catch (...)
    {
        sqlite3_finalize(raw);
        throw;
    }
    return std::make_unique<PreparedStmt>(std::move(statement), m_db, paramCount);
}

bool Sqlite::IsValid(const sql::PreparedStmt* statement) const
{
    // Null and statements of another back end give false; the connection a statement came from is
    // not compared.
    return dynamic_cast<const PreparedStmt*>(statement) != nullptr;
}

int64_t Sqlite::AffectedRows()
{
    return -1;
}

int64_t Sqlite::LastInsertId()
{
    return sqlite3_last_insert_rowid(m_db);
}

} // namespace sql
