/*
 * Writes a school's file values, folders, subjects and picture names into a new SQLite file. Open
 * replaces the file, CreateTables builds the tables and begins one transaction, the Add methods
 * write rows into it and Close commits. CreateTables must run after Open and before the first row,
 * as it keeps the column lists from which the folder and subject inserts are built. Those inserts
 * stay prepared between rows, and BindValue turns VARIANTs into SQLite values. When a failure has
 * cost rows, NoteFailure sets m_lostRows, and later rows and Close throw.
 */
#include "plenwick/exchange/SchoolDb.h"

#include "platform/com/ComError.h"

#include <sqlite3.h>

#include <QFile>

namespace
{
int g_pageLimit = 0;
// Thrown for a VARTYPE that the type switches below have no case for.
constexpr HRESULT kInvalidDataType = HRESULT(0x8007070C);

// A value converted to the type it is bound as; failures throw the conversion's _com_error.
Variant Converted(const VARIANT& value, VARTYPE vt)
{
    Variant converted(value);
    converted.ChangeType(vt);
    return converted;
}

// Binds one value by its own VARTYPE (empty and null values as SQL null).
void BindValue(sqlite3* db, sqlite3_stmt* stmt, int index, const VARIANT& value)
{
    int rc = SQLITE_OK;
    switch (value.vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        rc = sqlite3_bind_null(stmt, index);
        break;
    case VT_I2:
    case VT_I4:
    case VT_INT:
        rc = sqlite3_bind_int(stmt, index, Converted(value, VT_I4).lVal);
        break;
    case VT_R4:
    case VT_R8:
        rc = sqlite3_bind_double(stmt, index, Converted(value, VT_R8).dblVal);
        break;
    case VT_CY:
        // The count of ten-thousandths as a 64-bit integer, which the viewer reads.
        rc = sqlite3_bind_int64(stmt, index, Converted(value, VT_CY).cyVal.int64);
        break;
    case VT_DATE:
        // An OLE date is a count of days with the time as its fraction, so noon on 1 January 1900
        // is stored as 2.5.
        rc = sqlite3_bind_double(stmt, index, Converted(value, VT_DATE).date);
        break;
    case VT_BSTR:
    {
        QString text;
        if (value.bstrVal)
        {
            const auto* chars = reinterpret_cast<const char16_t*>(value.bstrVal);
            qsizetype length = 0;
            const qsizetype limit = qsizetype(SysStringLen(value.bstrVal));
            // The text ends at the first NUL even if the BSTR is longer: five characters "ab",
            // NUL, "cd" are stored as "ab".
            while (length < limit && chars[length] != 0)
                ++length;
            text = QString::fromUtf16(chars, length);
        }
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes now; utf8 is gone by the time the statement
        // runs.
        rc = sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    case VT_BOOL:
        // VARIANT_TRUE is -1, but the file holds 1.
        rc = sqlite3_bind_int(stmt, index, value.boolVal ? 1 : 0);
        break;
    default:
        throw _com_error(kInvalidDataType);
    }
    if (rc != SQLITE_OK)
        throw Sqlite3Exception::FromConnection(rc, db);
}

void BindText(sqlite3* db, sqlite3_stmt* stmt, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const int rc = sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throw Sqlite3Exception::FromConnection(rc, db);
}

// Used for the parent and folder keys. Their columns have a check that the length is above 0,
// which an empty text fails and a null passes, so a row without a parent must bind null.
void BindTextOrNull(sqlite3* db, sqlite3_stmt* stmt, int index, const QString& text)
{
    if (text.isEmpty())
    {
        const int rc = sqlite3_bind_null(stmt, index);
        if (rc != SQLITE_OK)
            throw Sqlite3Exception::FromConnection(rc, db);
    }
    else
        BindText(db, stmt, index, text);
}

void BindInt(sqlite3* db, sqlite3_stmt* stmt, int index, int value)
{
    const int rc = sqlite3_bind_int(stmt, index, value);
    if (rc != SQLITE_OK)
        throw Sqlite3Exception::FromConnection(rc, db);
}

// Runs a prepared insert once and makes it ready for the next row, also after a failure.
void StepAndReset(sqlite3* db, sqlite3_stmt* stmt)
{
    // The result is kept across the reset and tested afterwards; resetting after a failed step
    // leaves that error on the connection for FromConnection to read. A reset does not clear the
    // bindings, so a writer must bind every parameter for each row, nulls included, or the
    // previous row's value is written again.
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        throw Sqlite3Exception::FromConnection(rc, db);
}

// Starts with a comma because it is appended to a table head that already has columns: a text
// field Grade gives ,"Grade" text.
QByteArray ColumnDefinition(const SchoolColumn& column)
{
    const char* word = SchoolTypeWord(column.type);
    if (!word)
        throw _com_error(kInvalidDataType);
    return "," + SchoolQuotedIdentifier(column.name) + " " + word;
}
} // namespace

// The column _v_value_ has no declared type, so SQLite keeps each value as it was bound, whether
// integer, real or text.
const char* const SchoolSqliteDb::FileTableDdl =
    "create table File (_type_ int not null,_name_ text not null check(length(_name_)>0),_v_type_ int not "
    "null,_v_value_,_flag_ int not null,_sort_ int)";
// Left without its closing bracket, as is the Subjects head: CreateTables appends the school's own
// columns and then closes it.
const char* const SchoolSqliteDb::FoldersTableHead =
    "create table Folders (_key_ text not null check(length(_key_)>0),_parent_ text "
    "check(length(_parent_)>0) "
    "constraint _parent_ references _key_ on update cascade on delete cascade,_name_ text not null "
    "check(length(_name_)>0)";
const char* const SchoolSqliteDb::SubjectsTableHead =
    "create table Subjects (_key_ text not null check(length(_key_)>0),_folder_ text "
    "check(length(_folder_)>0) constraint _folder_ references Folders(_key_) on update cascade on delete "
    "cascade";
const char* const SchoolSqliteDb::ImagesTableDdl =
    "create table Images (_key_ text not null check(length(_key_)>0),_filename_ text null,_image_ blob)";

SchoolDb::~SchoolDb() = default;

// The number stored in _v_type_. Types that BindValue binds alike share one number, so the
// original integer or float width is not kept. InsertFileRow throws on -1 before it binds
// anything.
int SchoolStoredType(VARTYPE vt)
{
    switch (vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        return 1;
    case VT_I2:
    case VT_I4:
    case VT_INT:
        return 22;
    case VT_R4:
    case VT_R8:
        return 5;
    case VT_CY:
        return 6;
    case VT_DATE:
        return 7;
    case VT_BSTR:
        return 8;
    case VT_BOOL:
        return 11;
    default:
        return -1;
    }
}

// The words must agree with how BindValue binds: currency and booleans go in as integers, dates as
// reals. Otherwise the column's affinity could convert the values. Empty and null types get no
// word, as a column needs a type, and ColumnDefinition then throws.
const char* SchoolTypeWord(VARTYPE vt)
{
    switch (vt)
    {
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_CY:
    case VT_BOOL:
        return "int";
    case VT_R4:
    case VT_R8:
    case VT_DATE:
        return "real";
    case VT_BSTR:
        return "text";
    default:
        return nullptr;
    }
}

// Doubling the quotes keeps the name a single identifier: a"b becomes "a""b". A NUL is refused
// because SQLite reads the statement only up to it.
QByteArray SchoolQuotedIdentifier(const QString& name)
{
    if (name.contains(QChar(0)))
        throw std::invalid_argument("A field name holds a NUL character");
    QByteArray quoted = name.toUtf8();
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

// The message is put together twice, here for the base class and in GetErrorMessage as a QString,
// so a change of wording belongs in both.
Sqlite3Exception::Sqlite3Exception(int code, const QString& message)
    : SchoolSqliteDb::Error(message.isEmpty() ? ("SQLite database error #" + std::to_string(code))
                                              : ("Database error:\n\n" + message.toStdString())),
      m_code(code), m_message(message)
{
}

// Call it before any other SQLite call on the connection, since it reads the code and message of
// the latest one. The code passed in counts only without a connection, as when opening ran out of
// memory.
Sqlite3Exception Sqlite3Exception::FromConnection(int code, sqlite3* db)
{
    if (db)
        return Sqlite3Exception(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
    return Sqlite3Exception(code, code == SQLITE_NOMEM ? QStringLiteral("Out of memory") : QString());
}

QString Sqlite3Exception::GetErrorMessage() const
{
    if (!m_message.isEmpty())
        return QStringLiteral("Database error:\n\n") + m_message;
    return QStringLiteral("SQLite database error #%1").arg(m_code);
}

void SetSchoolDbPageLimit(int pages)
{
    g_pageLimit = pages;
}

SchoolSqliteDb::SchoolSqliteDb() = default;

// Commits what is pending but ignores a failure, as a destructor must not throw. A caller that has
// to know whether the rows reached the file must call Close. After a successful Close there is
// nothing left to do here.
SchoolSqliteDb::~SchoolSqliteDb()
{
    FinalizeInserts();
    if (m_db)
    {
        if (m_inTransaction)
            sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }
}

void SchoolSqliteDb::Close()
{
    if (!m_db)
        return;
    if (m_inTransaction)
    {
        // Cleared before the commit, so that the destructor does not try a failed commit again.
        m_inTransaction = false;
        Exec("commit");
    }
    FinalizeInserts();
    // NoteFailure has already ended the transaction here, so nothing was committed above; the
    // exception keeps an incomplete file from passing as finished.
    if (m_lostRows)
        throw Sqlite3Exception(SQLITE_ABORT, QStringLiteral("A failure rolled back rows already written."));
    const int rc = sqlite3_close_v2(m_db);
    m_db = nullptr;
    if (rc != SQLITE_OK)
        throw Sqlite3Exception(rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

void SchoolSqliteDb::NoteFailure()
{
    // A full disk or an I/O error leaves the file unusable for the rest of the export; a
    // transaction that SQLite rolled back has lost the rows written in it.
    const int primary = sqlite3_extended_errcode(m_db) & 0xFF;
    // The low byte of an extended code is the primary one: 778, a failed write, gives 10,
    // SQLITE_IOERR. Autocommit being on while m_inTransaction is set means that SQLite ended the
    // transaction itself. Other errors, such as a duplicate key, undo only their own statement,
    // and the export may go on.
    if (primary == SQLITE_FULL || primary == SQLITE_IOERR ||
        (m_inTransaction && sqlite3_get_autocommit(m_db)))
    {
        // Sent only while a transaction is open, since a rollback without one is itself an error.
        if (m_inTransaction && !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
        m_inTransaction = false;
        m_lostRows = true;
    }
}

// Only SQLite failures are noted. An unsupported value type raises _com_error, which passes
// through without touching the transaction, so the rows written before it remain.
template <class F> void SchoolSqliteDb::Row(F&& write)
{
    if (m_lostRows)
        throw Sqlite3Exception(SQLITE_ABORT, QStringLiteral("A failure rolled back rows already written."));
    try
    {
        write();
    }
    catch (const Sqlite3Exception&)
    {
        NoteFailure();
        throw;
    }
}

void SchoolSqliteDb::Open(const QString& path)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
    {
        // A failed open can still hand back a connection: the error is read from it first, then it
        // has to be closed.
        Sqlite3Exception error = Sqlite3Exception::FromConnection(rc, db);
        sqlite3_close_v2(db);
        throw error;
    }
    sqlite3_extended_result_codes(db, 1);
    if (g_pageLimit > 0)
        sqlite3_exec(db, ("pragma max_page_count=" + std::to_string(g_pageLimit)).c_str(), nullptr, nullptr,
                     nullptr);
    // Prepared statements belong to the connection they were made on, so they go before the old
    // one is closed.
    FinalizeInserts();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = db;
}

sqlite3_stmt* SchoolSqliteDb::Insert(Prepared& prepared, size_t columns, const QByteArray& sql)
{
    // With a matching statement the sql argument is not read. WriteFolder and WriteSubject rely on
    // this and pass an empty text after making the same test, so the tests must stay alike.
    if (prepared.stmt && prepared.columns == columns)
        return prepared.stmt;
    sqlite3_finalize(prepared.stmt);
    prepared = Prepared();
    const int rc = sqlite3_prepare_v2(m_db, sql.constData(), -1, &prepared.stmt, nullptr);
    if (rc != SQLITE_OK)
    {
        prepared = Prepared();
        throw Sqlite3Exception::FromConnection(rc, m_db);
    }
    prepared.columns = columns;
    return prepared.stmt;
}

void SchoolSqliteDb::FinalizeInserts()
{
    // A new prepared insert must be added to this list, or its statement keeps the closed
    // connection alive.
    for (Prepared* prepared : {&m_fileInsert, &m_folderInsert, &m_subjectInsert, &m_imageInsert})
    {
        sqlite3_finalize(prepared->stmt);
        *prepared = Prepared();
    }
}

void SchoolSqliteDb::Exec(const QByteArray& sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK)
    {
        const QString text = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        throw Sqlite3Exception(rc, text);
    }
}

// The row type is 1 for a subject column, 2 for a folder column and 3 for a file value. The unique
// index on type and name lets a folder and a subject column share a name, but not two columns of
// one table.
void SchoolSqliteDb::InsertFileRow(int type, const QString& name, VARTYPE vt, const VARIANT* value,
                                   int32_t flag)
{
    const int stored = SchoolStoredType(vt);
    if (stored < 0)
        throw _com_error(kInvalidDataType);
    sqlite3_stmt* stmt =
        Insert(m_fileInsert, 0,
               "insert into File(_type_,_name_,_v_type_,_v_value_,_flag_,_sort_) values(?,?,?,?,?,?)");
    BindInt(m_db, stmt, 1, type);
    BindText(m_db, stmt, 2, name);
    BindInt(m_db, stmt, 3, stored);
    if (value)
        BindValue(m_db, stmt, 4, *value);
    else
        sqlite3_bind_null(stmt, 4);
    BindInt(m_db, stmt, 5, flag);
    // Only file values are numbered, from 1 in the order they are added; CreateTables sets the
    // count back.
    if (type == 3)
        BindInt(m_db, stmt, 6, ++m_fileValueCount);
    else
        sqlite3_bind_null(stmt, 6);
    StepAndReset(m_db, stmt);
}

void SchoolSqliteDb::CreateTables(const SchoolColumns& folderColumns, const SchoolColumns& subjectColumns)
{
    m_fileValueCount = 0;
    FinalizeInserts();
    m_folderColumns = folderColumns;
    m_subjectColumns = subjectColumns;

    Exec("pragma legacy_file_format=off");
    Exec(FileTableDdl);
    Exec("create unique index File_type_name on File(_type_,_name_)");
    Exec("pragma user_version=" + QByteArray::number(kSchoolDbUserVersion));

    QByteArray folders = FoldersTableHead;
    for (const SchoolColumn& column : m_folderColumns)
    {
        // Built before the row is inserted, so an unsupported type or a bad name throws before the
        // column is listed in File.
        const QByteArray definition = ColumnDefinition(column);
        InsertFileRow(2, column.name, column.type, nullptr, column.flag);
        folders += definition;
    }
    Exec(folders + ")");
    // A foreign key needs a unique parent column, which this index provides for _parent_ and
    // _folder_; it also makes a repeated folder key fail.
    Exec("create unique index Folders_key on Folders(_key_)");

    QByteArray subjects = SubjectsTableHead;
    for (const SchoolColumn& column : m_subjectColumns)
    {
        const QByteArray definition = ColumnDefinition(column);
        InsertFileRow(1, column.name, column.type, nullptr, column.flag);
        subjects += definition;
    }
    Exec(subjects + ")");
    Exec("create unique index Subjects_key on Subjects(_key_)");
    Exec("create index Subjects_folder on Subjects(_folder_)");

    Exec(ImagesTableDdl);
    Exec("create unique index Images_key on Images(_key_)");
    // The rows go into one transaction, committed by Close (or when the writer is destroyed).
    Exec("begin");
    // Set only once the transaction has begun, as Close, the destructor and NoteFailure decide by
    // it whether to commit or roll back.
    m_inTransaction = true;
}

void SchoolSqliteDb::AddFileValue(const QString& name, const VARIANT& value, int32_t flag)
{
    Row([&] { InsertFileRow(3, name, value.vt, &value, flag); });
}

void SchoolSqliteDb::AddFolder(const QString& key, const QString& parentKey, const QString& name,
                               const std::vector<Variant>& values)
{
    Row([&] { WriteFolder(key, parentKey, name, values); });
}

void SchoolSqliteDb::WriteFolder(const QString& key, const QString& parentKey, const QString& name,
                                 const std::vector<Variant>& values)
{
    // Values match the columns by position. With five columns and three values, the insert names
    // the first three and the rest stay null; surplus values are dropped. A change of n between
    // rows prepares the statement anew.
    const size_t n = std::min(m_folderColumns.size(), values.size());
    QByteArray sql;
    if (!m_folderInsert.stmt || m_folderInsert.columns != n)
    {
        sql = "insert into Folders(_key_,_parent_,_name_";
        for (size_t i = 0; i < n; ++i)
            sql += "," + SchoolQuotedIdentifier(m_folderColumns[i].name);
        sql += ") values (?,?,?";
        for (size_t i = 0; i < n; ++i)
            sql += ",?";
        sql += ")";
    }
    sqlite3_stmt* stmt = Insert(m_folderInsert, n, sql);
    BindText(m_db, stmt, 1, key);
    BindTextOrNull(m_db, stmt, 2, parentKey);
    BindText(m_db, stmt, 3, name);
    // SQLite counts parameters from 1 and the first three are key, parent and name, so values[0]
    // is parameter 4.
    for (size_t i = 0; i < n; ++i)
        BindValue(m_db, stmt, int(4 + i), values[i]);
    StepAndReset(m_db, stmt);
}

void SchoolSqliteDb::AddSubject(const QString& key, const QString& folderKey, const QString& pictureName,
                                const std::vector<Variant>& values)
{
    Row([&] { WriteSubject(key, folderKey, pictureName, values); });
}

void SchoolSqliteDb::WriteSubject(const QString& key, const QString& folderKey, const QString& pictureName,
                                  const std::vector<Variant>& values)
{
    const size_t n = std::min(m_subjectColumns.size(), values.size());
    QByteArray sql;
    if (!m_subjectInsert.stmt || m_subjectInsert.columns != n)
    {
        sql = "insert into Subjects(_key_,_folder_";
        for (size_t i = 0; i < n; ++i)
            sql += "," + SchoolQuotedIdentifier(m_subjectColumns[i].name);
        sql += ") values (?,?";
        for (size_t i = 0; i < n; ++i)
            sql += ",?";
        sql += ")";
    }
    sqlite3_stmt* stmt = Insert(m_subjectInsert, n, sql);
    BindText(m_db, stmt, 1, key);
    BindTextOrNull(m_db, stmt, 2, folderKey);
    // Only key and folder come first here, so values[0] is parameter 3.
    for (size_t i = 0; i < n; ++i)
        BindValue(m_db, stmt, int(3 + i), values[i]);
    StepAndReset(m_db, stmt);
    // Each subject also gets a row in Images under its own key, even without a picture name;
    // _image_ is not named in the insert and stays null.
    sqlite3_stmt* images = Insert(m_imageInsert, 0, "insert into Images(_key_,_filename_) values (?,?)");
    BindText(m_db, images, 1, key);
    // An empty name is stored as an empty text, not null.
    const QByteArray utf8 = pictureName.toUtf8();
    // A null pointer would be bound as SQL null, hence the empty literal for a null array.
    const int rc = sqlite3_bind_text(images, 2, utf8.isNull() ? "" : utf8.constData(), int(utf8.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throw Sqlite3Exception::FromConnection(rc, m_db);
    StepAndReset(m_db, images);
}
