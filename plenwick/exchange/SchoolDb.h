// The school database "school.db" that the school export writes and the viewer reads: the
// abstract writer SchoolDb, its SQLite implementation and the SQLite error.
#pragma once

#include "platform/com/Variant.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

/// The format number the writer stores as `PRAGMA user_version`.
inline constexpr int kSchoolDbUserVersion = 2456229;

/// Role flags of the `_flag_` column of `File`.
enum SchoolColumnFlag : int32_t
{
    SchoolFlagNone = 0,
    SchoolFlagWholeName = 1,
    SchoolFlagFirstName = 2,
    SchoolFlagLastName = 4,
    SchoolFlagBirthDate = 5,
    SchoolFlagId = 6,
    SchoolFlagOrder = 7,
    SchoolFlagGraphic = 8,
};

/// One column of a data table as the caller hands it over.
struct SchoolColumn
{
    VARTYPE type = VT_BSTR;
    QString name;
    int32_t flag = SchoolFlagNone;
};
using SchoolColumns = std::vector<SchoolColumn>;

class SchoolDb
{
public:
    /// Base of the writer's own errors.
    class Error : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
        /// The text the error box shows.
        virtual QString GetErrorMessage() const = 0;
    };

    virtual ~SchoolDb();
    /// Creates the four tables of an opened database (definition rows of both column lists in
    /// `File`). A column whose type has no type word throws _com_error 0x8007070C.
    virtual void CreateTables(const SchoolColumns& folderColumns, const SchoolColumns& subjectColumns) = 0;
    /// One file value (a `File` row of type 3 with the next `_sort_`).
    virtual void AddFileValue(const QString& name, const VARIANT& value, int32_t flag) = 0;
    /// One folder row; `values` one per folder column, in column order (extra ones ignored).
    virtual void AddFolder(const QString& key, const QString& parentKey, const QString& name,
                           const std::vector<Variant>& values) = 0;
    /// One subject row and its `Images` row.
    virtual void AddSubject(const QString& key, const QString& folderKey, const QString& pictureName,
                            const std::vector<Variant>& values) = 0;
};

class SchoolSqliteDb : public SchoolDb
{
public:
    class Error : public SchoolDb::Error
    {
    public:
        using SchoolDb::Error::Error;
    };

    SchoolSqliteDb();
    ~SchoolSqliteDb() override;
    SchoolSqliteDb(const SchoolSqliteDb&) = delete;
    SchoolSqliteDb& operator=(const SchoolSqliteDb&) = delete;

    /// Deletes the file at `path` and creates a new database there.
    void Open(const QString& path);
    /// Commits the rows and closes the file; throws Sqlite3Exception when the commit fails or
    /// rows were lost on the way (a full disk rolls the rows back). Destruction without it
    /// commits what it can.
    void Close();
    /// True when a failure rolled back rows already added.
    bool LostRows() const { return m_lostRows; }

    void CreateTables(const SchoolColumns& folderColumns, const SchoolColumns& subjectColumns) override;
    void AddFileValue(const QString& name, const VARIANT& value, int32_t flag) override;
    void AddFolder(const QString& key, const QString& parentKey, const QString& name,
                   const std::vector<Variant>& values) override;
    void AddSubject(const QString& key, const QString& folderKey, const QString& pictureName,
                    const std::vector<Variant>& values) override;

    /// The fixed parts of the statements that create the tables (column definitions of the
    /// data columns are appended before the closing parenthesis of Folders and Subjects).
    static const char* const FileTableDdl;
    static const char* const FoldersTableHead;
    static const char* const SubjectsTableHead;
    static const char* const ImagesTableDdl;

private:
    void Exec(const QByteArray& sql);
    void InsertFileRow(int type, const QString& name, VARTYPE vt, const VARIANT* value, int32_t flag);
    // After a failed row: a rolled-back transaction has lost the rows written since it began.
    void NoteFailure();
    template <class F> void Row(F&& write);
    void WriteFolder(const QString& key, const QString& parentKey, const QString& name,
                     const std::vector<Variant>& values);
    void WriteSubject(const QString& key, const QString& folderKey, const QString& pictureName,
                      const std::vector<Variant>& values);

    // An insert prepared once and bound anew for every row; `columns` data columns.
    struct Prepared
    {
        sqlite3_stmt* stmt = nullptr;
        size_t columns = 0;
    };
    sqlite3_stmt* Insert(Prepared& prepared, size_t columns, const QByteArray& sql);
    void FinalizeInserts();

    sqlite3* m_db = nullptr;
    Prepared m_fileInsert, m_folderInsert, m_subjectInsert, m_imageInsert;
    int m_fileValueCount = 0;
    bool m_inTransaction = false;
    bool m_lostRows = false;
    SchoolColumns m_folderColumns;
    SchoolColumns m_subjectColumns;
};

/// An SQLite failure: its (extended) result code and SQLite's text.
class Sqlite3Exception : public SchoolSqliteDb::Error
{
public:
    Sqlite3Exception(int code, const QString& message);
    /// From a connection: its current extended code and text; without one "Out of memory" for
    /// code 7, else an empty text.
    static Sqlite3Exception FromConnection(int code, sqlite3* db);

    int Code() const { return m_code; }
    const QString& Message() const { return m_message; }
    /// "Database error:\n\n<message>", or "SQLite database error #<code>" without a message.
    QString GetErrorMessage() const override;

private:
    int m_code;
    QString m_message;
};

/// Tests: the largest number of database pages new school databases may use (0: no limit), so
/// that a full disk can be met in the middle of an export.
void SetSchoolDbPageLimit(int pages);

/// The stored `_v_type_` code of a VARTYPE, or -1 for a refused type.
int SchoolStoredType(VARTYPE vt);
/// The type word of a data column's VARTYPE, or null for a type a column cannot have.
const char* SchoolTypeWord(VARTYPE vt);
/// A field name as an SQL identifier: between double quotes, each inner double quote doubled.
/// A name holding NUL throws std::invalid_argument.
QByteArray SchoolQuotedIdentifier(const QString& name);
