// The school database over the SQLite file "school.db" that the main program's school export
// writes: the structure check at connect, every statement of the Db operations, the conversion
// of values and texts, and the copy of the open file for the phone.
#pragma once

#include "folidex/data/Db.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

/// Copies the open school database for the phone.
class ICopySqliteDbFile
{
public:
    /// Remaining and total pages; false cancels the copy.
    using Progress = std::function<bool(int remaining, int pageCount)>;
    virtual ~ICopySqliteDbFile() = default;
    /// Copies the database into `destination` (a new file, or one of the caller's to be
    /// replaced; mode 0600, never through a link) as one committed state: the bytes are read
    /// through SQLite's own handle of the file while the connection holds a read lock (a
    /// database in WAL mode goes through SQLite's backup instead), so a writer of another
    /// process waits for the copy, and a copy that meets a writer's lock fails at once with
    /// SQLite's "database is locked". The live file is never opened outside SQLite. `progress`
    /// is called once at the end. Failures throw Db errors.
    virtual void copyFile(const std::string& destination, const Progress& progress = Progress()) = 0;
};

class SqliteDb : public Db, public ICopySqliteDbFile
{
public:
    /// The schema with the Windows code page of the file's texts (65001 for UTF-8).
    struct Schema : Db::Schema
    {
        unsigned codePage = 0;
    };

    /// A table, column, declared type or stored value without the expected form; the reason
    /// number says which (1 a column's declared type or NOT NULL setting, 3 File missing or too
    /// narrow, 4 a File row's name, type, flag or code page, 5 an unknown value type, 6 and 7
    /// Folders missing or too narrow, 8 a Folders row, 9 and 10 Subjects missing or too narrow,
    /// 11 a Subjects row, 12 Images missing or too narrow, 13 Images without a unique key, 14
    /// triggers or views, which the text names).
    class BadDbStructureError : public Db::Error
    {
    public:
        BadDbStructureError(int reason, const std::string& detail);
        int reason() const noexcept { return m_reason; }

    private:
        int m_reason;
    };
    /// A failing SQLite call: SQLite's message, or "SQLite database error [#code]".
    class SqliteError : public Db::Error
    {
    public:
        SqliteError(sqlite3* db, int code);
        SqliteError(int code, const std::string& message);
        int code() const noexcept { return m_code; }

    private:
        int m_code;
    };

    /// The SQLite connection shared by the database, its queries and statements.
    struct Connection
    {
        explicit Connection(sqlite3* handle) : db(handle) {}
        ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        sqlite3* db;
        std::shared_ptr<Schema> schema;
        unsigned codePage() const { return schema ? schema->codePage : 0; }
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    /// One prepared statement on a connection; finalized when it goes.
    class Stmt
    {
    public:
        Stmt(ConnectionPtr connection, const std::string& sql);
        ~Stmt();
        Stmt(const Stmt&) = delete;
        Stmt& operator=(const Stmt&) = delete;

        /// True for a row, false at the end; other results throw.
        bool step();
        /// Runs the statement to its end once and returns the number of rows it changed.
        int exec();
        void reset();

        void bindInt(int index, int value);
        void bindInt64(int index, int64_t value);
        void bindDouble(int index, double value);
        void bindNull(int index);
        void bindBlob(int index, const void* bytes, size_t size);
        void bindZeroBlob(int index);
        /// UTF-8 text converted to the file's code page.
        void bindText(int index, const std::string& text);
        void bindValue(int index, const variant& value);

        int columnCount() const { return m_columns; }
        int columnType(int column) const;
        int64_t columnInt64(int column) const;
        double columnDouble(int column) const;
        const void* columnBlob(int column) const;
        size_t columnBytes(int column) const;
        /// The text converted from the file's code page to UTF-8.
        std::string columnText(int column) const;
        /// One result column as a value of the described type.
        variant readColumn(int column, variant_type described) const;

    private:
        void check(int rc) const;
        ConnectionPtr m_connection;
        sqlite3_stmt* m_stmt = nullptr;
        bool m_run = false;
        int m_columns = 0;
    };
    class SelectStmt : public Stmt
    {
    public:
        using Stmt::Stmt;
    };
    class UpdateStmt : public Stmt
    {
    public:
        using Stmt::Stmt;
    };

    /// "begin immediate" ... "commit" or "rollback" on one connection; rolled back when it ends
    /// still active.
    class Transaction
    {
    public:
        explicit Transaction(ConnectionPtr connection);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void begin();
        void commit();
        void rollback();
        bool active() const { return m_active; }

    private:
        ConnectionPtr m_connection;
        UpdateStmt m_begin, m_commit, m_rollback;
        bool m_active = false;
    };

    /// The format numbers of the school database.
    static constexpr int kCurrentVersion = 2456229;
    static constexpr int kOlderVersion = 2452850;

    SqliteDb() = default;
    ~SqliteDb() override;

    /// Opens and checks the file; throws the errors of Db and the two above, and
    /// std::logic_error "Database already connected" when connected.
    void connect(const std::string& path);
    const std::string& path() const { return m_path; }
    ConnectionPtr connection() const { return m_connection; }

    void close() override;
    SchemaPtr getSchema() const override;
    std::unique_ptr<FileValuesQuery> newFileValuesQuery() override;
    std::unique_ptr<FoldersQuery> newFoldersQuery() override;
    std::unique_ptr<SubjectsQuery> newSubjectsQuery() override;
    SubjectImage queryImage(const std::string& key) override;
    void updateFileValues(const VariantList& values) override;
    void insertSubject(std::string& newKey, const std::string* folder, const SubjectImage* image,
                       const VariantList* values) override;
    void updateSubject(const std::string& key, const std::string* folder, const SubjectImage* image,
                       const VariantList* values) override;
    bool deleteSubject(const std::string& key) override;
    bool imageFileNamedByOther(const std::string& fileName, const std::string& exceptKey) override;
    void updateImage(const std::string& key, const SubjectImage& image) override;
    void insertFolder(std::string& newKey, const std::string* parent, const std::string* name,
                      const VariantList* values) override;
    void updateFolder(const std::string& key, const std::string* parent, const std::string* name,
                      const VariantList* values) override;
    bool deleteFolder(const std::string& key) override;

    void copyFile(const std::string& destination, const Progress& progress = Progress()) override;
    /// Stores the phone copy's password digest as a hidden File row named by a blob.
    void setPasswordDigest(const std::vector<uint8_t>& digest);

private:
    const ConnectionPtr& connected() const;
    static void readSchema(const ConnectionPtr& connection);
    std::string insertStatement(const char* table, const std::vector<std::string>& columns) const;

    std::string m_path;
    ConnectionPtr m_connection;
};

/// A column name as an SQL identifier: in double quotes, inner double quotes doubled.
std::string QuotedIdentifier(const std::string& name);
