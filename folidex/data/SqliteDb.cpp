/*
 * Reads and changes a school database kept in one SQLite file. connect opens the file and has
 * readSchema check its layout and build the Schema; the connection is kept for the other calls
 * only when that succeeds. Those calls run their SQL through Stmt, which binds and reads texts in
 * the file's code page and turns SQLite's failures into SqliteError. Queries and statements share
 * the connection by shared_ptr, and a VariantList holds its values in the order of the schema's
 * columns. Changes to a subject run inside a savepoint, and copyFile writes one committed state of
 * the whole file elsewhere.
 */
#include "folidex/data/SqliteDb.h"

#include "folidex/data/CodePage.h"
#include "folidex/data/DataLogInternal.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Error = SqliteDb::BadDbStructureError;

bool SameType(const std::string& declared, const char* wanted)
{
    // SQLite keeps a declared type as it was written; the export writes "int" and "text", other
    // writers "INT" or "Text": the case does not matter.
    return strcasecmp(declared.c_str(), wanted) == 0;
}

// The caller must test known before it uses the result: vt_empty comes back both for the stored
// number 0, which is accepted, and for a number outside the list.
variant_type TypeOfStored(int64_t stored, bool& known)
{
    known = true;
    switch (stored)
    {
    case 0:
        return vt_empty;
    case 1:
        return vt_null;
    case 5:
        return vt_double;
    case 6:
        return vt_cy;
    case 7:
        return vt_date;
    case 8:
        return vt_str;
    case 11:
        return vt_bool;
    case 22:
        return vt_int;
    default:
        known = false;
        return vt_empty;
    }
}

struct TableColumn
{
    std::string name;
    std::string type;
    bool notNull = false;
};

std::vector<TableColumn> TableInfo(const SqliteDb::ConnectionPtr& connection, const char* table)
{
    SqliteDb::SelectStmt stmt(connection, std::string("PRAGMA table_info(") + table + ")");
    std::vector<TableColumn> columns;
    if (stmt.columnCount() < 4)
        return columns;
    while (stmt.step())
        columns.push_back({stmt.columnText(1), stmt.columnText(2), stmt.columnInt64(3) != 0});
    return columns;
}

// A null type accepts any declared type. Nullability must match in both directions: a NOT NULL
// column is refused where a nullable one is wanted, since inserts leave such columns out and
// updates write NULL to them.
void RequireColumn(const TableColumn& column, const char* table, const char* type, bool notNull)
{
    if ((type && !SameType(column.type, type)) || column.notNull != notNull)
        throw Error(1, std::string("the column \"") + column.name + "\" of " + table + " is not declared " +
                           (type ? type : "of any type") + (notNull ? " not null" : " nullable"));
}

// Gives 1252 both when the row is absent and when it holds 0. Other integers up to 65535 are
// returned as they are, and a value that is not an integer or lies outside that range is a
// structure error of reason 4.
int ReadCodePage(const SqliteDb::ConnectionPtr& connection)
{
    SqliteDb::SelectStmt stmt(connection, "select _v_value_ from File where _type_=? and _name_=?");
    stmt.bindInt(1, 0);
    stmt.bindText(2, "codepage");
    if (!stmt.step())
        return 1252;
    if (stmt.columnType(0) != SQLITE_INTEGER)
        throw Error(4, "the File value \"codepage\" is not an integer");
    const int64_t page = stmt.columnInt64(0);
    if (page < 0 || page > 65535)
        throw Error(4, "the File value \"codepage\" is not a code page");
    return page == 0 ? 1252 : int(page);
}

// Besides checking the five leading columns, lists the rows of kind 3 as the file values. The
// order in which they are read here fixes the positions that query and updateFileValues use; their
// types stay vt_empty until ReadColumnTypes fills them in.
void CheckFileTable(const SqliteDb::ConnectionPtr& connection, Db::Schema& schema)
{
    const std::vector<TableColumn> columns = TableInfo(connection, "File");
    if (columns.size() < 5)
        throw Error(3, columns.empty() ? "the table File is missing"
                                       : "the table File has fewer than five columns");
    RequireColumn(columns[0], "File", "int", true);
    RequireColumn(columns[1], "File", "text", true);
    RequireColumn(columns[2], "File", "int", true);
    RequireColumn(columns[3], "File", nullptr, false);
    RequireColumn(columns[4], "File", "int", true);
    SqliteDb::SelectStmt stmt(connection, "select _name_,_v_type_ from File where _type_=?");
    stmt.bindInt(1, 3);
    while (stmt.step())
        schema.fileValues.push_back({0, vt_empty, stmt.columnText(0)});
}

// The first `fixed` columns are the program's own, and those after them are the school's fields,
// appended to out in table order. With fixed 3, a Folders table of five columns gives two fields.
// The two reason numbers let one function report for both tables.
void CheckDataTable(const SqliteDb::ConnectionPtr& connection, const char* table, size_t fixed,
                    int missingReason, int narrowReason, Db::Columns& out)
{
    const std::vector<TableColumn> columns = TableInfo(connection, table);
    if (columns.empty())
        throw Error(missingReason, std::string("the table ") + table + " is missing");
    if (columns.size() < fixed)
        throw Error(narrowReason, std::string("the table ") + table + " has too few columns");
    RequireColumn(columns[0], table, "text", true);
    RequireColumn(columns[1], table, "text", false);
    // Only Folders has a third fixed column, its name; in Subjects the fields begin at this
    // position.
    if (fixed == 3)
        RequireColumn(columns[2], table, "text", true);
    for (size_t i = fixed; i < columns.size(); ++i)
    {
        RequireColumn(columns[i], table, nullptr, false);
        out.push_back({0, vt_empty, columns[i].name});
    }
}

void CheckImagesTable(const SqliteDb::ConnectionPtr& connection)
{
    const std::vector<TableColumn> columns = TableInfo(connection, "Images");
    if (columns.size() < 3)
        throw Error(12, columns.empty() ? "the table Images is missing"
                                        : "the table Images has fewer than three columns");
    // The key as text, NOT NULL or not: older files declare it the primary key, which SQLite
    // leaves nullable.
    if (!SameType(columns[0].type, "text"))
        throw Error(1, "the column \"" + columns[0].name + "\" of Images is not declared text");
    RequireColumn(columns[1], "Images", "text", false);
    RequireColumn(columns[2], "Images", nullptr, false);
    // A picture is stored by a replace on the key: without a unique key it would add a row.
    SqliteDb::SelectStmt indexes(connection, "select name from pragma_index_list('Images') where \"unique\"");
    while (indexes.step())
    {
        SqliteDb::SelectStmt keys(connection, "select name from pragma_index_info(?)");
        keys.bindText(1, indexes.columnText(0));
        std::vector<std::string> names;
        while (keys.step())
            names.push_back(keys.columnText(0));
        // The index must cover the key alone: a unique index over key and file name together would
        // still let two rows have the same key.
        if (names.size() == 1 && names[0] == columns[0].name)
            return;
    }
    throw Error(13, "the key of the table Images is not unique");
}

/// Code of the file's own that an edit would run: a school database holds none.
void RefuseTriggersAndViews(const SqliteDb::ConnectionPtr& connection)
{
    SqliteDb::SelectStmt stmt(connection, "select type,name from sqlite_master where type in "
                                          "('trigger','view') order by type,name");
    std::string found;
    while (stmt.step())
        found += (found.empty() ? "" : ", ") + stmt.columnText(0) + " \"" + stmt.columnText(1) + "\"";
    if (!found.empty())
        throw Error(14, "the file holds code that edits would run: " + found);
}

// Completes the columns found by the structure check with the type and flag from the File rows of
// one kind: 1 for subjects, 2 for folders, 3 for file values. A column without a row stays
// vt_empty, a row without a column is passed over once its type is known to be valid, and of two
// rows with the same name the later one counts.
void ReadColumnTypes(const SqliteDb::ConnectionPtr& connection, int kind, Db::Columns& columns)
{
    SqliteDb::SelectStmt stmt(connection, "select _name_,_v_type_,_flag_ from File where _type_=?");
    stmt.bindInt(1, kind);
    while (stmt.step())
    {
        // SQLite lets a column declared int hold text or a blob, so the declarations checked
        // earlier say nothing certain about a single row.
        if (stmt.columnType(0) != SQLITE_TEXT || stmt.columnType(1) != SQLITE_INTEGER ||
            stmt.columnType(2) != SQLITE_INTEGER)
            throw Error(4, "a File row has a name that is not text or a type or flag that is not an integer");
        bool known = false;
        const int64_t stored = stmt.columnInt64(1);
        const variant_type type = TypeOfStored(stored, known);
        const std::string name = stmt.columnText(0);
        if (!known)
            throw Error(5,
                        "the File row \"" + name + "\" has the unknown value type " + std::to_string(stored));
        for (Db::Column& column : columns)
            if (column.name == name)
            {
                column.type = type;
                column.flag = int(stmt.columnInt64(2));
                break;
            }
    }
}

bool IsText(int type)
{
    return type == SQLITE_TEXT;
}
} // namespace

// Makes a name usable inside statement text, whatever characters it has: a quote in it is doubled,
// so that a"b becomes "a""b".
std::string QuotedIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name)
    {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// ---- errors

SqliteDb::BadDbStructureError::BadDbStructureError(int reason, const std::string& detail)
    : Db::Error("Database structure is invalid (" + detail + ")"), m_reason(reason)
{
}

namespace
{
// Prefers the handle's own message and falls back to the bare number when there is no handle or no
// text.
std::string SqliteMessage(sqlite3* db, int code)
{
    const char* message = db ? sqlite3_errmsg(db) : nullptr;
    std::string text =
        message && *message ? std::string(message) : "SQLite database error [#" + std::to_string(code) + "]";
    // A file that is no database, or one whose pages do not fit together, is named as damaged:
    // SQLite's own words alone do not tell a school's secretary which file it is.
    const int primary = code & 0xff;
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    // The low byte of an extended code is its primary code, so the variants of SQLITE_CORRUPT are
    // caught too. A database without a file name keeps the plain text.
    if ((primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) && file && *file)
        return "The school database \"" + std::string(file) + "\" is damaged (" + text + ").";
    return text;
}
} // namespace

// Must be built before another call on the same handle, because SQLite's message describes the
// most recent call.
SqliteDb::SqliteError::SqliteError(sqlite3* db, int code) : Db::Error(SqliteMessage(db, code)), m_code(code)
{
}

// For failures whose text is not to be taken from a handle; an empty message gives the text with
// the number.
SqliteDb::SqliteError::SqliteError(int code, const std::string& message)
    : Db::Error(message.empty() ? SqliteMessage(nullptr, code) : message), m_code(code)
{
}

// ---- connection and statements

SqliteDb::Connection::~Connection()
{
    // sqlite3_close_v2 accepts a null handle, and puts off the real closing while statements on it
    // are still unfinalized.
    sqlite3_close_v2(db);
}

// When preparing fails, SQLite leaves m_stmt null, so the throw leaves nothing to finalize even
// though the destructor does not run for an object that was not fully built.
SqliteDb::Stmt::Stmt(ConnectionPtr connection, const std::string& sql) : m_connection(std::move(connection))
{
    const int rc = sqlite3_prepare_v2(m_connection->db, sql.c_str(), int(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        throw SqliteError(m_connection->db, rc);
    m_columns = sqlite3_column_count(m_stmt);
}

SqliteDb::Stmt::~Stmt()
{
    // The shared connection is a member and is released after this body, so the handle is still
    // open here.
    sqlite3_finalize(m_stmt);
}

void SqliteDb::Stmt::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw SqliteError(m_connection->db, rc);
}

// True means a row is ready to be read, false that the statement has finished. Anything else, a
// lock held by another process included, is thrown.
bool SqliteDb::Stmt::step()
{
    // Set before the step, so that a step that fails also counts as a run and the statement is
    // rewound before its next use.
    m_run = true;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw SqliteError(m_connection->db, rc);
}

// Runs a statement that returns no rows and leaves it rewound, ready for new bindings. The result
// has a meaning for insert, update and delete only: after "begin" or "savepoint", sqlite3_changes
// still gives the count of an earlier change.
int SqliteDb::Stmt::exec()
{
    if (m_run)
    {
        // Cleared before the check because sqlite3_reset returns the error of a step that failed.
        // The statement is rewound even when that makes check throw.
        m_run = false;
        check(sqlite3_reset(m_stmt));
    }
    if (step())
        throw SqliteError(SQLITE_MISUSE, "A statement that changes rows returned a row");
    const int changed = sqlite3_changes(m_connection->db);
    m_run = false;
    check(sqlite3_reset(m_stmt));
    return changed;
}

// Rewinds a statement that was stepped and sets its parameters back to NULL. After a successful
// exec it does nothing, as exec has rewound the statement itself; the old bindings then remain, so
// a caller in a loop has to bind each parameter again.
void SqliteDb::Stmt::reset()
{
    if (!m_run)
        return;
    m_run = false;
    check(sqlite3_reset(m_stmt));
    check(sqlite3_clear_bindings(m_stmt));
}

// Parameters are numbered from 1, while the column readers further down number from 0.
void SqliteDb::Stmt::bindInt(int index, int value)
{
    check(sqlite3_bind_int(m_stmt, index, value));
}

void SqliteDb::Stmt::bindInt64(int index, int64_t value)
{
    check(sqlite3_bind_int64(m_stmt, index, value));
}

void SqliteDb::Stmt::bindDouble(int index, double value)
{
    check(sqlite3_bind_double(m_stmt, index, value));
}

void SqliteDb::Stmt::bindNull(int index)
{
    check(sqlite3_bind_null(m_stmt, index));
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's buffer may go before the
// statement runs. A null pointer would be bound as NULL, not as an empty blob; bindZeroBlob is
// there for the latter.
void SqliteDb::Stmt::bindBlob(int index, const void* bytes, size_t size)
{
    check(sqlite3_bind_blob64(m_stmt, index, bytes, size, SQLITE_TRANSIENT));
}

void SqliteDb::Stmt::bindZeroBlob(int index)
{
    check(sqlite3_bind_zeroblob(m_stmt, index, 0));
}

// An empty text is bound as empty text and not as NULL; callers that want NULL choose bindNull
// themselves.
void SqliteDb::Stmt::bindText(int index, const std::string& text)
{
    const unsigned page = m_connection->codePage();
    if (page == 0 || page == kAnsiCodePage)
        check(sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    else
    {
        // The converted bytes are still handed over as SQLITE_UTF8, since SQLite stores them
        // without checking them; columnText reverses the conversion. The local string ends with
        // this block, so SQLite has to copy it.
        const std::string converted = ToDbCodePage(text, page);
        check(sqlite3_bind_text64(m_stmt, index, converted.data(), converted.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
    }
}

// The stored form follows the variant's own type, not the type the schema gives the column. Empty,
// null and unlisted types are all written as NULL.
void SqliteDb::Stmt::bindValue(int index, const variant& value)
{
    switch (value.type())
    {
    case vt_bool:
        bindInt(index, value.boolValue() ? 1 : 0);
        break;
    case vt_int:
        bindInt(index, value.intValue());
        break;
    case vt_cy:
        bindInt64(index, value.cyValue());
        break;
    case vt_float:
    case vt_double:
        bindDouble(index, value.doubleValue());
        break;
    case vt_date:
        // The file counts its days from another start than the variant does: the offset taken off
        // here is added again in readColumn, so both places must change together.
        bindDouble(index, value.dateValue() - kOleToViewerDays);
        break;
    case vt_str:
        bindText(index, value.str());
        break;
    default:
        bindNull(index);
        break;
    }
}

int SqliteDb::Stmt::columnType(int column) const
{
    return sqlite3_column_type(m_stmt, column);
}

int64_t SqliteDb::Stmt::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteDb::Stmt::columnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

// The pointer belongs to SQLite and ends with the next step, reset or finalize, or with a
// conversion of the same column; copy the bytes before any of these.
const void* SqliteDb::Stmt::columnBlob(int column) const
{
    return sqlite3_column_blob(m_stmt, column);
}

// Ask for the bytes or the text of the column first: that call may convert the value, and the size
// is that of the converted form.
size_t SqliteDb::Stmt::columnBytes(int column) const
{
    return size_t(sqlite3_column_bytes(m_stmt, column));
}

// NULL becomes an empty string and a number is turned into its text. As that conversion can change
// what columnType reports, code that cares about the stored type must ask for it before it calls
// this.
std::string SqliteDb::Stmt::columnText(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return std::string();
    const std::string_view bytes(text, size_t(sqlite3_column_bytes(m_stmt, column)));
    const unsigned page = m_connection->codePage();
    if (page == 0 || page == kAnsiCodePage)
        return std::string(bytes);
    return FromDbCodePage(bytes, page);
}

// The type that SQLite stored decides first, and the described type only refines integers and
// floating-point numbers. A text in a column described as a date therefore stays a text.
variant SqliteDb::Stmt::readColumn(int column, variant_type described) const
{
    switch (columnType(column))
    {
    case SQLITE_INTEGER:
    {
        const int64_t n = columnInt64(column);
        switch (described)
        {
        case vt_cy:
            return variant::CyInt(n);
        case vt_date:
            return variant::Date(double(n) + kOleToViewerDays);
        case vt_bool:
            return variant::Bool(n != 0);
        default:
            // Keeps the low 32 bits: -1 stays -1, while 4294967297 becomes 1.
            return variant::Int(int32_t(uint32_t(uint64_t(n))));
        }
    }
    // Only a date is told apart here; a fraction in a column described as a bool or currency is
    // returned as a double.
    case SQLITE_FLOAT:
        if (described == vt_date)
            return variant::Date(columnDouble(column) + kOleToViewerDays);
        return variant::Double(columnDouble(column));
    case SQLITE_TEXT:
    {
        const unsigned page = m_connection->codePage();
        if (page != 0 && page != kAnsiCodePage)
            return variant::Str(columnText(column));
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return variant::Str(
            std::string_view(text ? text : "", text ? size_t(sqlite3_column_bytes(m_stmt, column)) : 0));
    }
    // NULL and a blob both come back as an empty variant.
    default:
        return variant();
    }
}

// ---- transaction

SqliteDb::Transaction::Transaction(ConnectionPtr connection)
    : m_connection(connection), m_begin(connection, "begin immediate"), m_commit(connection, "commit"),
      m_rollback(connection, "rollback")
{
}

// Undoes whatever was not committed. An exception must not leave a destructor, so a failed
// rollback is only logged.
SqliteDb::Transaction::~Transaction()
{
    try
    {
        rollback();
    }
    catch (const std::exception& e)
    {
        pw::DebugLine(kDataLog, "rollback of a transaction failed: %s", e.what());
    }
}

// An immediate transaction takes the write lock at once, so a competing writer makes this call
// fail instead of a later change halfway through the work.
void SqliteDb::Transaction::begin()
{
    m_begin.exec();
    m_active = true;
}

// When the commit throws, m_active stays true, and the destructor still rolls the transaction
// back.
void SqliteDb::Transaction::commit()
{
    m_commit.exec();
    m_active = false;
}

// SQLite ends a transaction by itself on some errors, such as a full disk, and another rollback
// would then fail. The autocommit state shows this: it is nonzero when no transaction is open.
void SqliteDb::Transaction::rollback()
{
    if (!m_active || sqlite3_get_autocommit(m_connection->db))
    {
        m_active = false;
        return;
    }
    try
    {
        m_rollback.exec();
        m_active = false;
    }
    catch (const std::exception&)
    {
        // The error matters only if the transaction is still open; otherwise the rollback has
        // reached its aim by another way.
        if (!sqlite3_get_autocommit(m_connection->db))
            throw;
        m_active = false;
    }
}

// ---- connect and the structure check

SqliteDb::~SqliteDb() = default;

// A failed connect leaves the object unconnected, so it can be called again; a second call after a
// success is refused until close.
void SqliteDb::connect(const std::string& path)
{
    if (m_connection)
        throw std::logic_error("Database already connected");
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
    {
        // A path that leads through something that is not a folder counts as a missing database
        // too.
        if (errno == ENOENT || errno == ENOTDIR)
            throw DatabaseNotFoundError();
        throw Errno(errno);
    }
    sqlite3* handle = nullptr;
    // Without SQLITE_OPEN_CREATE a file that vanished after the stat is an error and not a new
    // empty database.
    const int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
    {
        // SQLite usually gives a handle even when opening fails, and it must be closed. The error
        // is built first, because its message is read from that handle.
        SqliteError error(handle, rc);
        sqlite3_close_v2(handle);
        throw error;
    }
    // Results now carry detail above the low byte, which is why SqliteMessage masks the code
    // before it compares.
    sqlite3_extended_result_codes(handle, 1);
    // The file comes from outside: nothing its schema holds runs with the viewer's rights (no
    // trigger, no view, no function of the schema), and it cannot change its own schema.
    for (const int option :
         {SQLITE_DBCONFIG_TRUSTED_SCHEMA, SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_VIEW})
        sqlite3_db_config(handle, option, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // The handle belongs to the connection from here on: if readSchema throws, it is closed on the
    // way out and m_connection stays empty.
    auto connection = std::make_shared<Connection>(handle);
    readSchema(connection);
    m_connection = std::move(connection);
    m_path = path;
}

// The order matters: the version decides where the code page comes from, the code page must be
// known before columnText reads names from the file, and the checks build the column lists that
// ReadColumnTypes then completes.
void SqliteDb::readSchema(const ConnectionPtr& connection)
{
    auto schema = std::make_shared<Schema>();
    connection->schema = schema;
    {
        SelectStmt stmt(connection, "PRAGMA user_version");
        schema->version = stmt.step() ? int(stmt.columnInt64(0)) : 0;
    }
    // The older version names its code page in the File table, which is read here before that
    // table has been checked. The current version is UTF-8 throughout, and other version numbers
    // are refused.
    if (schema->version == kOlderVersion)
        schema->codePage = unsigned(ReadCodePage(connection));
    else if (schema->version == kCurrentVersion)
        schema->codePage = 65001;
    else
        throw NotVeltraneDatabaseError();
    CheckFileTable(connection, *schema);
    CheckDataTable(connection, "Folders", 3, 6, 7, schema->folderColumns);
    CheckDataTable(connection, "Subjects", 2, 9, 10, schema->subjectColumns);
    CheckImagesTable(connection);
    RefuseTriggersAndViews(connection);
    ReadColumnTypes(connection, 1, schema->subjectColumns);
    ReadColumnTypes(connection, 2, schema->folderColumns);
    ReadColumnTypes(connection, 3, schema->fileValues);
    // Picks out the subject columns with a special role by their flag. If two columns carry the
    // same flag the later one counts, and a role without a column keeps its initial value.
    for (const Column& column : schema->subjectColumns)
        switch (column.flag)
        {
        case 1:
            schema->nameColumn = column.name;
            break;
        case 2:
            schema->firstNameColumn = column.name;
            break;
        case 4:
            schema->lastNameColumn = column.name;
            break;
        case 6:
            schema->idColumn = column.name;
            break;
        default:
            break;
        }
}

const SqliteDb::ConnectionPtr& SqliteDb::connected() const
{
    if (!m_connection)
        throw std::logic_error("Database not connected");
    return m_connection;
}

// ---- Db operations

void SqliteDb::close()
{
    // Drops this object's share only: a query that is still held keeps the connection, and with it
    // the file, open.
    m_connection.reset();
}

// Unlike the operations below, this does not throw when there is no connection but gives a null
// pointer.
Db::SchemaPtr SqliteDb::getSchema() const
{
    if (!m_connection)
        return nullptr;
    return m_connection->schema;
}

namespace
{
// Fills one slot for each file value known since connect, matched by name. A row that has gone
// since then leaves its slot empty, a row that is new is ignored, and the value is read by the
// type noted at connect rather than by that in the row.
class SqliteFileValuesQuery : public Db::FileValuesQuery
{
public:
    explicit SqliteFileValuesQuery(SqliteDb::ConnectionPtr connection) : m_connection(std::move(connection))
    {
    }
    std::unique_ptr<VariantList> query() override
    {
        const Db::Columns& columns = m_connection->schema->fileValues;
        auto values = std::make_unique<VariantList>(columns.size());
        SqliteDb::SelectStmt stmt(m_connection, "select _name_,_v_type_,_v_value_ from File where _type_=?");
        stmt.bindInt(1, 3);
        while (stmt.step())
        {
            if (!IsText(stmt.columnType(0)) || stmt.columnType(1) != SQLITE_INTEGER)
                throw Error(4, "a file value has a name that is not text or a type that is not an integer");
            const std::string name = stmt.columnText(0);
            for (size_t i = 0; i < columns.size(); ++i)
                if (columns[i].name == name)
                {
                    (*values)[i] = stmt.readColumn(2, columns[i].type);
                    break;
                }
        }
        return values;
    }

private:
    SqliteDb::ConnectionPtr m_connection;
};

// Passes the folders to the callback as SQLite yields them. No order is asked for, so a child may
// arrive before its parent. A folder at the top level has a NULL parent, which reaches the
// callback as an empty text.
class SqliteFoldersQuery : public Db::FoldersQuery
{
public:
    explicit SqliteFoldersQuery(SqliteDb::ConnectionPtr connection) : m_connection(std::move(connection)) {}
    void query(Db::FoldersQuery_Callback& callback) override
    {
        const Db::Columns& columns = m_connection->schema->folderColumns;
        SqliteDb::SelectStmt stmt(m_connection, "select * from Folders");
        if (stmt.columnCount() < 3)
            throw Error(7, "the table Folders has fewer than three columns");
        // The table can have changed since connect. Columns added since are not read, and values
        // for columns that are gone stay empty.
        const size_t read = std::min(columns.size(), size_t(stmt.columnCount() - 3));
        while (stmt.step())
        {
            const int parentType = stmt.columnType(1);
            if (!IsText(stmt.columnType(0)) || !IsText(stmt.columnType(2)) ||
                !(parentType == SQLITE_NULL || IsText(parentType)))
                throw Error(8, "a folder's key, parent or name is not text");
            const std::string key = stmt.columnText(0);
            std::string parent = stmt.columnText(1);
            std::string name = stmt.columnText(2);
            VariantList values(columns.size());
            for (size_t i = 0; i < read; ++i)
                values[i] = stmt.readColumn(int(3 + i), columns[i].type);
            callback.onFolder(key, parent, name, values);
        }
    }

private:
    SqliteDb::ConnectionPtr m_connection;
};

// A null folder asks for all subjects, an empty text for those without a folder, and another text
// for the subjects of that folder. The single parameter ?1 serves all the conditions; when it is
// NULL, the comparisons with it are not true and the first condition alone selects the rows.
class SqliteSubjectsQuery : public Db::SubjectsQuery
{
public:
    explicit SqliteSubjectsQuery(SqliteDb::ConnectionPtr connection) : m_connection(std::move(connection)) {}
    void query(const std::string* folder, Db::SubjectsQuery_Callback& callback) override
    {
        const Db::Columns& columns = m_connection->schema->subjectColumns;
        SqliteDb::SelectStmt stmt(m_connection,
                                  "select * from Subjects where (?1 is null) or (?1='' and _folder_ is "
                                  "null) or (?1!='' and _folder_=?1)");
        if (folder)
            stmt.bindText(1, *folder);
        else
            stmt.bindNull(1);
        if (stmt.columnCount() < 3)
            throw Error(10, "the table Subjects has no subject column");
        const size_t read = std::min(columns.size(), size_t(stmt.columnCount() - 2));
        while (stmt.step())
        {
            const int folderType = stmt.columnType(1);
            if (!IsText(stmt.columnType(0)) || !(folderType == SQLITE_NULL || IsText(folderType)))
                throw Error(11, "a subject's key or folder is not text");
            const std::string key = stmt.columnText(0);
            std::string home = stmt.columnText(1);
            VariantList values(columns.size());
            for (size_t i = 0; i < read; ++i)
                values[i] = stmt.readColumn(int(2 + i), columns[i].type);
            callback.onSubject(key, home, values);
        }
    }

private:
    SqliteDb::ConnectionPtr m_connection;
};

/// One change of a student, written whole or not at all: a savepoint, which is a transaction
/// of its own, or a part of the caller's when one is open (the phone copy's).
class Change
{
public:
    explicit Change(SqliteDb::ConnectionPtr connection) : m_connection(std::move(connection))
    {
        SqliteDb::UpdateStmt(m_connection, "savepoint change").exec();
    }
    // Runs after a commit too, where m_done makes it do nothing. A failure is only logged, as an
    // exception must not leave a destructor.
    ~Change()
    {
        if (m_done)
            return;
        // "rollback to" undoes the work but leaves the savepoint open; the release after it closes
        // it, and ends the transaction if the savepoint had started one.
        if (sqlite3_exec(m_connection->db, "rollback to change; release change", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            pw::DebugLine(kDataLog, "rollback of a change failed: %s", sqlite3_errmsg(m_connection->db));
    }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    void commit()
    {
        SqliteDb::UpdateStmt(m_connection, "release change").exec();
        // Set after the release has succeeded, so that a failed release is still rolled back by
        // the destructor.
        m_done = true;
    }

private:
    SqliteDb::ConnectionPtr m_connection;
    bool m_done = false;
};

// Needed for names inside statement text only: a name that is bound as a value is converted by
// bindText.
std::string Named(const SqliteDb::ConnectionPtr& connection, const std::string& name)
{
    // Statement texts are given to SQLite as they are; the names of an older file are in its
    // code page.
    const unsigned page = connection->codePage();
    return QuotedIdentifier(page == 0 || page == kAnsiCodePage ? name : ToDbCodePage(name, page));
}
} // namespace

std::unique_ptr<Db::FileValuesQuery> SqliteDb::newFileValuesQuery()
{
    return std::make_unique<SqliteFileValuesQuery>(connected());
}

std::unique_ptr<Db::FoldersQuery> SqliteDb::newFoldersQuery()
{
    return std::make_unique<SqliteFoldersQuery>(connected());
}

std::unique_ptr<Db::SubjectsQuery> SqliteDb::newSubjectsQuery()
{
    return std::make_unique<SqliteSubjectsQuery>(connected());
}

// Tells three cases apart: no row gives a default SubjectImage, a row with a NULL picture gives
// the file name alone, and a stored picture gives the name with a copy of its bytes.
Db::SubjectImage SqliteDb::queryImage(const std::string& key)
{
    SelectStmt stmt(connected(), "select _filename_,_image_ from Images where _key_=?");
    stmt.bindText(1, key);
    if (!stmt.step())
        return SubjectImage();
    std::string name = stmt.columnText(0);
    if (stmt.columnType(1) == SQLITE_NULL)
        return SubjectImage(std::move(name));
    const auto* bytes = static_cast<const uint8_t*>(stmt.columnBlob(1));
    const size_t size = stmt.columnBytes(1);
    // The copy is needed because SQLite's bytes end with stmt. For a blob of length 0 the pointer
    // is null and the size 0, which makes an empty buffer.
    auto buffer = std::make_shared<std::vector<uint8_t>>(bytes, bytes + size);
    return SubjectImage(std::move(name), size, std::move(buffer));
}

// The replace removes an existing row of the key, so all three columns are written anew: an image
// that carries only a file name also clears the bytes stored before. Whether a subject with this
// key exists is not checked.
void SqliteDb::updateImage(const std::string& key, const SubjectImage& image)
{
    UpdateStmt stmt(connected(), "replace into Images(_key_,_filename_,_image_) values(?,?,?)");
    stmt.bindText(1, key);
    if (image.fileName.empty())
        stmt.bindNull(2);
    else
        stmt.bindText(2, image.fileName);
    // The smaller of the two sizes is written, so a size of 10 over a buffer of 4 bytes stores 4.
    // Kind 2 without bytes becomes an empty blob, which queryImage can tell from the NULL of the
    // other kinds.
    if (image.kind == 2 && image.data && image.size > 0)
        stmt.bindBlob(3, image.data->data(), std::min(image.size, image.data->size()));
    else if (image.kind == 2)
        stmt.bindZeroBlob(3);
    else
        stmt.bindNull(3);
    stmt.exec();
}

// Values are matched to the file values by position, hence the check of the count before anything
// is written.
void SqliteDb::updateFileValues(const VariantList& values)
{
    const ConnectionPtr& connection = connected();
    const Columns& columns = connection->schema->fileValues;
    if (values.size() != columns.size())
        throw BadFieldValueCount();
    int missing = 0;
    UpdateStmt stmt(connection, "update File set _v_value_=? where _type_=? and _name_=?");
    for (size_t i = 0; i < columns.size(); ++i)
    {
        stmt.reset();
        stmt.bindValue(1, values[i]);
        stmt.bindInt(2, 3);
        stmt.bindText(3, columns[i].name);
        if (stmt.exec() == 0)
            ++missing;
    }
    // Thrown after the loop: a row that is missing does not keep the values after it from being
    // written.
    if (missing > 0)
        throw FileValueNotFoundError();
}

// For Folders with _key_ and _parent_ this gives "insert into Folders(_key_,_parent_)
// values(?,?)". The names go in as they are, so names from the file must have passed through
// Named.
std::string SqliteDb::insertStatement(const char* table, const std::vector<std::string>& columns) const
{
    std::string sql = std::string("insert into ") + table + "(";
    std::string parameters;
    for (size_t i = 0; i < columns.size(); ++i)
    {
        sql += (i ? "," : "") + columns[i];
        parameters += i ? ",?" : "?";
    }
    return sql + ") values(" + parameters + ")";
}

// Arguments that are null leave their column out of the statement, and the table's default
// applies. newKey is set after the insert has succeeded, so a failure leaves the caller's string
// alone.
void SqliteDb::insertFolder(std::string& newKey, const std::string* parent, const std::string* name,
                            const VariantList* values)
{
    const ConnectionPtr& connection = connected();
    const Columns& columns = connection->schema->folderColumns;
    if (values && values->size() != columns.size())
        throw BadFieldValueCount();
    // An empty parent means the top level, which the table holds as NULL; leaving the column out
    // has that effect.
    if (parent && parent->empty())
        parent = nullptr;
    std::vector<std::string> names{"_key_"};
    if (parent)
        names.push_back("_parent_");
    if (name)
        names.push_back("_name_");
    if (values)
        for (const Column& column : columns)
            names.push_back(Named(connection, column.name));
    UpdateStmt stmt(connection, insertStatement("Folders", names));
    const std::string key = NewRecordKey();
    // The values must be bound in the order in which the names were collected above, with the same
    // conditions, or they land in the wrong columns.
    int index = 1;
    stmt.bindText(index++, key);
    if (parent)
        stmt.bindText(index++, *parent);
    if (name)
        stmt.bindText(index++, *name);
    if (values)
        for (const variant& value : *values)
            stmt.bindValue(index++, value);
    stmt.exec();
    newKey = key;
}

void SqliteDb::insertSubject(std::string& newKey, const std::string* folder, const SubjectImage* image,
                             const VariantList* values)
{
    const ConnectionPtr& connection = connected();
    const Columns& columns = connection->schema->subjectColumns;
    if (values && values->size() != columns.size())
        throw BadFieldValueCount();
    if (folder && folder->empty())
        folder = nullptr;
    std::vector<std::string> names{"_key_"};
    if (folder)
        names.push_back("_folder_");
    if (values)
        for (const Column& column : columns)
            names.push_back(Named(connection, column.name));
    const std::string key = NewRecordKey();
    // Declared before the statement, so that on an exception the statement is finalized first and
    // the savepoint rolled back after it.
    Change change(connection);
    {
        UpdateStmt stmt(connection, insertStatement("Subjects", names));
        int index = 1;
        stmt.bindText(index++, key);
        if (folder)
            stmt.bindText(index++, *folder);
        if (values)
            for (const variant& value : *values)
                stmt.bindValue(index++, value);
        stmt.exec();
    }
    // Uses the same connection and so falls inside the savepoint: if the picture cannot be stored,
    // the new subject goes as well.
    if (image)
        updateImage(key, *image);
    change.commit();
    newKey = key;
}

// A null argument leaves its column as it is, while an empty text writes NULL. The count of values
// is checked before any SQL runs.
void SqliteDb::updateFolder(const std::string& key, const std::string* parent, const std::string* name,
                            const VariantList* values)
{
    const ConnectionPtr& connection = connected();
    const Columns& columns = connection->schema->folderColumns;
    if (values && values->size() != columns.size())
        throw BadFieldValueCount();
    std::string sets;
    auto add = [&sets](const std::string& column) { sets += (sets.empty() ? "" : ",") + column + "=?"; };
    if (parent)
        add("_parent_");
    if (name)
        add("_name_");
    if (values)
        for (const Column& column : columns)
            add(Named(connection, column.name));
    // An update without assignments is not valid SQL, so with nothing to set only the existence of
    // the folder is checked, which keeps the error for an unknown key the same.
    if (sets.empty())
    {
        SelectStmt exists(connection, "select 1 from Folders where _key_=?");
        exists.bindText(1, key);
        if (!exists.step())
            throw FolderNotFoundError();
        return;
    }
    UpdateStmt stmt(connection, "update Folders set " + sets + " where _key_=?");
    int index = 1;
    // Follows the order of the add calls. With a parent, a name and two fields, the parameters are
    // 1 and 2 for the texts, 3 and 4 for the fields, and 5 for the key.
    for (const std::string* text : {parent, name})
        if (text)
        {
            if (text->empty())
                stmt.bindNull(index++);
            else
                stmt.bindText(index++, *text);
        }
    if (values)
        for (const variant& value : *values)
            stmt.bindValue(index++, value);
    stmt.bindText(index, key);
    // SQLite counts the rows that matched, even if their values stay the same, so 0 means that no
    // folder has this key.
    if (stmt.exec() == 0)
        throw FolderNotFoundError();
}

void SqliteDb::updateSubject(const std::string& key, const std::string* folder, const SubjectImage* image,
                             const VariantList* values)
{
    const ConnectionPtr& connection = connected();
    const Columns& columns = connection->schema->subjectColumns;
    if (values && values->size() != columns.size())
        throw BadFieldValueCount();
    // The student's row and its picture row go in one commit.
    Change change(connection);
    // With only an image to store, the subject's row is neither changed nor looked up.
    if (folder || values)
    {
        std::string sets;
        auto add = [&sets](const std::string& column) { sets += (sets.empty() ? "" : ",") + column + "=?"; };
        if (folder)
            add("_folder_");
        if (values)
            for (const Column& column : columns)
                add(Named(connection, column.name));
        UpdateStmt stmt(connection, "update Subjects set " + sets + " where _key_=?");
        int index = 1;
        if (folder)
        {
            if (folder->empty())
                stmt.bindNull(index++);
            else
                stmt.bindText(index++, *folder);
        }
        if (values)
            for (const variant& value : *values)
                stmt.bindValue(index++, value);
        stmt.bindText(index, key);
        // The throw leaves change uncommitted, and its destructor undoes the savepoint.
        if (stmt.exec() == 0)
            throw SubjectNotFoundError();
    }
    if (image)
        updateImage(key, *image);
    change.commit();
}

// The picture row is deleted even when no subject has the key, which clears a row left behind
// earlier; the result speaks of the subject alone.
bool SqliteDb::deleteSubject(const std::string& key)
{
    const ConnectionPtr& connection = connected();
    // The student and its picture row go together.
    Change change(connection);
    UpdateStmt stmt(connection, "delete from Subjects where _key_=?");
    stmt.bindText(1, key);
    const bool deleted = stmt.exec() > 0;
    UpdateStmt picture(connection, "delete from Images where _key_=?");
    picture.bindText(1, key);
    picture.exec();
    change.commit();
    return deleted;
}

// True when a subject other than exceptKey has a picture row with this file name. The nocase
// comparison folds ASCII letters only: "A.JPG" equals "a.jpg", but accented letters must agree
// exactly.
bool SqliteDb::imageFileNamedByOther(const std::string& fileName, const std::string& exceptKey)
{
    // Only the picture rows of subjects that still exist count: files of older viewers keep the
    // rows of deleted subjects in Images.
    SelectStmt stmt(connected(), "select 1 from Images i join Subjects s on s._key_=i._key_ where "
                                 "i._filename_=? collate nocase and i._key_<>? limit 1");
    stmt.bindText(1, fileName);
    stmt.bindText(2, exceptKey);
    return stmt.step();
}

// The test for emptiness and the deletion are one statement, so no other process can add a
// subfolder or subject between them. If nothing was deleted, a second query finds out why: an
// existing folder is not empty and throws, an unknown key gives false.
bool SqliteDb::deleteFolder(const std::string& key)
{
    const ConnectionPtr& connection = connected();
    {
        UpdateStmt stmt(connection,
                        "delete from Folders where _key_=?1 and not exists (select _parent_ from Folders  "
                        "where _parent_=?1) and not exists (select _folder_ from Subjects where "
                        "_folder_=?1)");
        stmt.bindText(1, key);
        if (stmt.exec() > 0)
            return true;
    }
    SelectStmt exists(connection, "select 1 from Folders where _key_=?");
    exists.bindText(1, key);
    if (exists.step())
        throw FolderNotEmptyError();
    return false;
}

// Removes the old row before inserting the new one, so it works whether or not a digest was
// stored. The row is of kind 0, which the reading of columns and file values does not select.
void SqliteDb::setPasswordDigest(const std::vector<uint8_t>& digest)
{
    static const uint8_t kName[3] = {0x00, 0x0A, 0x00};
    const ConnectionPtr& connection = connected();
    UpdateStmt remove(connection, "delete from File where _type_=? and _name_=?");
    remove.bindInt(1, 0);
    // The name is bound as a blob in both statements: SQLite never finds a blob equal to a text,
    // so the delete would miss the row if the two differed.
    remove.bindBlob(2, kName, sizeof kName);
    remove.exec();
    UpdateStmt insert(connection,
                      "insert into File(_type_,_name_,_v_type_,_v_value_,_flag_) values(?,?,?,?,0)");
    insert.bindInt(1, 0);
    insert.bindBlob(2, kName, sizeof kName);
    insert.bindInt(3, 0);
    insert.bindBlob(4, digest.data(), digest.size());
    insert.exec();
}

namespace
{
// The database's bytes through SQLite's own handle of the file, under a read lock of the
// connection: no writer of another process can change the file before the lock goes, and
// nothing opens the live file outside SQLite (which would drop the locks of this process).
// False when the file is not a plain rollback-journal database, which the backup copies.
bool CopyThroughOwnHandle(sqlite3* db, const std::string& destination)
{
    {
        sqlite3_stmt* mode = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr) != SQLITE_OK)
            return false;
        // In WAL mode the latest commits may still be in a separate file, so the bytes of the main
        // file alone would not be the whole database.
        const bool plain =
            sqlite3_step(mode) == SQLITE_ROW &&
            strcasecmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") != 0;
        sqlite3_finalize(mode);
        // With a transaction already open, "begin" would fail and the file might lack its changes;
        // the backup is used then.
        if (!plain || !sqlite3_get_autocommit(db))
            return false;
    }
    // A plain "begin" takes no lock yet; the select makes SQLite take the read lock that holds for
    // the whole copy.
    int rc = sqlite3_exec(db, "begin; select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    struct End
    {
        sqlite3* db;
        // Ends the read transaction on every way out. It is set up before rc is tested, because
        // the "begin" may have succeeded although the select failed.
        ~End()
        {
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
        }
    } end{db};
    if (rc != SQLITE_OK)
        throw SqliteDb::SqliteError(db, rc);
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    sqlite3_int64 size = 0;
    // The file methods return their code directly and leave no message on the connection, so the
    // text comes from the code.
    if ((rc = file->pMethods->xFileSize(file, &size)) != SQLITE_OK)
        throw SqliteDb::SqliteError(rc, sqlite3_errstr(rc));
    // An existing file is emptied, a symbolic link as the last part of the path is refused, and a
    // new file is open to its owner alone.
    const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        throw Db::Errno(errno);
    struct Close
    {
        int fd;
        ~Close() { ::close(fd); }
    } close{out};
    std::vector<char> buffer(1 << 20);
    // Copies in pieces of 1 MiB: a file of 2500000 bytes goes as 1048576, 1048576 and 402848.
    for (sqlite3_int64 at = 0; at < size;)
    {
        const int n = int(std::min<sqlite3_int64>(sqlite3_int64(buffer.size()), size - at));
        // SQLite reports a read that ends early as an error, so a file cut short does not pass for
        // a complete copy.
        if ((rc = file->pMethods->xRead(file, buffer.data(), n, at)) != SQLITE_OK)
            throw SqliteDb::SqliteError(rc, sqlite3_errstr(rc));
        // write may take fewer bytes than asked or be interrupted by a signal; the loop goes on
        // from where it stopped.
        for (int written = 0; written < n;)
        {
            const ssize_t w = ::write(out, buffer.data() + written, size_t(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                throw Db::Errno(errno);
            written += int(w);
        }
        at += n;
    }
    return true;
}
} // namespace

// Tries the direct copy of the bytes first and takes SQLite's backup when that does not apply.
void SqliteDb::copyFile(const std::string& destination, const Progress& progress)
{
    const ConnectionPtr& connection = connected();
    if (CopyThroughOwnHandle(connection->db, destination))
    {
        if (progress)
            progress(0, 0);
        return;
    }
    sqlite3* target = nullptr;
    int rc = sqlite3_open_v2(destination.c_str(), &target,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    // Takes over the handle before rc is looked at, so that it is closed after a failed open as
    // well.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(target, sqlite3_close_v2);
    if (rc != SQLITE_OK)
        throw SqliteError(target, rc);
    // The copy is a scratch file that the caller checks and sends: no journal of its own.
    sqlite3_exec(target, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", connection->db, "main");
    // SQLite leaves the error of a failed sqlite3_backup_init on the target's handle, not on the
    // source's.
    if (!backup)
        throw SqliteError(target, sqlite3_errcode(target));
    // One step copies every page under one read lock of the source, so the copy is one
    // committed state of it; no busy handler is set, so a writer's lock fails the copy at once.
    rc = sqlite3_backup_step(backup, -1);
    // Both counts must be read before sqlite3_backup_finish, which frees the backup object.
    const int remaining = sqlite3_backup_remaining(backup);
    const int pages = sqlite3_backup_pagecount(backup);
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
    {
        const int code = rc == SQLITE_OK ? finished : rc;
        throw SqliteError(code, sqlite3_errstr(code));
    }
    if (finished != SQLITE_OK)
        throw SqliteError(target, finished);
    // Called once, at the end, when no pages remain.
    if (progress)
        progress(remaining, pages);
}
