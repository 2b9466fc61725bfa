// The auxiliary store in a job's SQLite file: its schema, and opening or making the file.
#include "plenwick/database/Sqlite.h"
#include "plenwick/database/backend/Auxiliary.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"

#include <QFile>
#include <QFileInfo>

namespace
{
// The statements and results of a store keep its connection open, so a statement may outlive
// the store object that prepared it.
class KeptResult : public sql::Result
{
public:
    // The inner result must not be null, since the calls below go straight to it unchecked.
    KeptResult(std::unique_ptr<sql::Result> result, std::shared_ptr<sql::Sqlite> connection)
        : m_connection(std::move(connection)), m_result(std::move(result))
    {
    }
    bool IsValid() const override { return m_result->IsValid(); }
    int32_t AffectedRows() const override { return m_result->AffectedRows(); }
    int ColumnCount() const override { return m_result->ColumnCount(); }
    bool Next() override { return m_result->Next(); }
    bool Get(int column, sql::Value* out) override { return m_result->Get(column, out); }

private:
    // Members are destroyed in reverse order of declaration, so m_result is released while this
    // share still holds the connection open. Swapping the two lines could close the connection
    // under a live result.
    std::shared_ptr<sql::Sqlite> m_connection; // goes last
    std::unique_ptr<sql::Result> m_result;
};

// Wraps a prepared statement the way KeptResult wraps a result: parameters pass straight through,
// and only Execute adds something of its own.
class KeptStatement : public sql::PreparedStmt
{
public:
    KeptStatement(std::unique_ptr<sql::PreparedStmt> statement, std::shared_ptr<sql::Sqlite> connection)
        : m_connection(std::move(connection)), m_statement(std::move(statement))
    {
    }
    void SetParamTyped(int index, std::optional<sql::ParamRef> reference) override
    {
        m_statement->SetParamTyped(index, reference);
    }
    void SetParam(int index, std::optional<sql::Value> value) override
    {
        m_statement->SetParam(index, std::move(value));
    }
    void ClearParams() override { m_statement->ClearParams(); }
    void SetParamType(int index, int type) override { m_statement->SetParamType(index, type); }
    std::unique_ptr<sql::Result> Execute() override
    {
        // The result takes its own share of the connection, which therefore stays open when the
        // store and this statement are released while rows are still being read.
        return std::make_unique<KeptResult>(m_statement->Execute(), m_connection);
    }

private:
    std::shared_ptr<sql::Sqlite> m_connection; // goes last
    std::unique_ptr<sql::PreparedStmt> m_statement;
};
} // namespace

CTheDocumentSQL::Auxiliary::~Auxiliary() = default;

// The connection must not be null, because Prepare and Connection use it unchecked.
// OpenSqliteAuxiliary tests it before it makes a store.
SqliteAuxiliary::SqliteAuxiliary(std::shared_ptr<sql::Sqlite> connection)
    : m_connection(std::move(connection))
{
}

bool SqliteAuxiliary::IsLocal() const
{
    return true;
}

// Prepares anew at each call, with no cache in between; -1 leaves the parameter count unstated.
// The returned statement may outlive this store.
std::unique_ptr<sql::PreparedStmt> SqliteAuxiliary::Prepare(const QByteArray& sql)
{
    return std::make_unique<KeptStatement>(m_connection->Prepare(sql, -1), m_connection);
}

// The reference carries no share of the connection, so it must not be used after the store and its
// statements and results are gone.
sql::Server& SqliteAuxiliary::Connection()
{
    return *m_connection;
}

// Splitting at each semicolon gives eight statements: five tables and three indexes. No statement
// may therefore contain a semicolon of its own, and the last one ends without one so that no empty
// statement follows. The list is built once, at the first call.
const QStringList& AuxiliarySchemaScript()
{
    // One script, run a statement at a time; the texts are the ones sqlite_master keeps.
    static const QStringList script =
        QStringLiteral(
            "CREATE TABLE ImageSizes (ImageSizeID INTEGER PRIMARY KEY ON CONFLICT FAIL AUTOINCREMENT,"
            "Type INTEGER NOT NULL,Size INTEGER UNSIGNED NOT NULL,Quality INTEGER UNSIGNED NOT NULL);"
            "CREATE UNIQUE INDEX ImageSizes_TypeSize ON ImageSizes (Type,Size);"
            "CREATE TABLE Images (ImageID INTEGER PRIMARY KEY ON CONFLICT FAIL AUTOINCREMENT,"
            "ExtImageID INTEGER UNSIGNED NOT NULL,Filename CHAR(255) COLLATE NOCASE NOT NULL,"
            "Size INTEGER UNSIGNED NOT NULL,Quality INTEGER UNSIGNED NOT NULL,Image BLOB NOT NULL);"
            "CREATE UNIQUE INDEX Images_ExtImageID_Size ON Images (ExtImageID,Size);"
            "CREATE INDEX Images_Size ON Images (Size);"
            "CREATE TABLE Backgrounds (BackgroundID INTEGER PRIMARY KEY ON CONFLICT FAIL AUTOINCREMENT,"
            "ExtBackgroundID INTEGER UNSIGNED NOT NULL,Filename CHAR(255) COLLATE NOCASE NOT NULL,"
            "Image BLOB NOT NULL);"
            "CREATE TABLE Masks (MaskID INTEGER PRIMARY KEY ON CONFLICT FAIL AUTOINCREMENT,"
            "ExtMaskID INTEGER UNSIGNED NOT NULL,Filename CHAR(255) COLLATE NOCASE NOT NULL,"
            "Image BLOB NOT NULL);"
            "CREATE TABLE Graphics (GraphicID INTEGER PRIMARY KEY ON CONFLICT FAIL AUTOINCREMENT,"
            "ExtGraphicID INTEGER UNSIGNED NOT NULL,Filename CHAR(255) COLLATE NOCASE NOT NULL,"
            "Bitmap BLOB DEFAULT NULL,Vector BLOB DEFAULT NULL,Mask BLOB DEFAULT NULL)")
            .split(QLatin1Char(';'));
    return script;
}

// Returns null when no store can be had. `create` counts only together with `writable`: a
// read-only request for an absent file does not make one.
std::unique_ptr<SqliteAuxiliary> OpenSqliteAuxiliary(const QString& path, bool writable, bool create)
{
    if (!writable)
    {
        std::shared_ptr<sql::Sqlite> connection = sql::Sqlite::Open(path, true);
        return connection ? std::make_unique<SqliteAuxiliary>(std::move(connection)) : nullptr;
    }
    // An existing file is tried first, and its schema is taken as it is: the script runs only on a
    // file made below.
    if (std::shared_ptr<sql::Sqlite> connection = sql::Sqlite::Open(path, false))
        return std::make_unique<SqliteAuxiliary>(std::move(connection));
    // A file that is there but does not open for writing is never replaced.
    if (QFileInfo::exists(path) || !create)
        return nullptr;

    // Reached only when nothing exists at the path, which is why the failure branch below may
    // delete the file.
    std::shared_ptr<sql::Sqlite> connection = sql::Sqlite::Create(path);
    if (!connection)
        return nullptr;
    try
    {
        for (const QString& statement : AuxiliarySchemaScript())
            connection->Execute(statement.toUtf8());
    }
    catch (const std::exception&)
    {
        LogSwallowedException(DatabaseBackEndLog(), "the auxiliary store was not made");
        // A half-made store is no store.
        connection.reset();
        // The connection is released first because Windows can refuse to delete an open file. If
        // the file stayed, the next writable call could open it and return a store without some of
        // its tables.
        QFile::remove(path);
        return nullptr;
    }
    return std::make_unique<SqliteAuxiliary>(std::move(connection));
}

QString AuxiliaryFileExtension()
{
    return QStringLiteral(".auxiliary");
}

// Type -1 gives 524288; all other types, -2 included, give 65536.
int DefaultDraftSize(int imageType)
{
    return imageType == -1 ? 0x80000 : 0x10000;
}

// Type -2 gets two entries and type -1 one. Other types get an empty list, which the caller has to
// expect.
std::vector<AuxiliaryImageSize> DefaultPreviewSizes(int imageType)
{
    if (imageType == -2)
        return {{100, 90}, {512, 90}};
    if (imageType == -1)
        return {{512, 90}};
    return {};
}
