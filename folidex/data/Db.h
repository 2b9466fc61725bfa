// The viewer's abstract school database: the classes (folders), the students (subjects) with
// their values, the values of the whole database (file values) and one picture per subject.
// Texts are UTF-8; a back end converts them as its file needs.
#pragma once

#include "folidex/data/Variant.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using VariantList = std::vector<variant>;

/// Operations that take a text or a list that may be absent take a pointer: null is absent,
/// which differs from an empty text where the operation says so.
class Db : public std::enable_shared_from_this<Db>
{
public:
    struct Column
    {
        /// Role of a subject column: 6 ID, 2 first name, 4 last name, 1 whole name, 8 picture
        /// field; anything else is plain.
        int flag = 0;
        variant_type type = vt_empty;
        std::string name;
    };
    using Columns = std::vector<Column>;

    struct Schema
    {
        virtual ~Schema() = default;
        int version = 0;
        Columns fileValues;
        Columns folderColumns;
        std::string idColumn, firstNameColumn, lastNameColumn, nameColumn;
        Columns subjectColumns;
    };
    using SchemaPtr = std::shared_ptr<const Schema>;

    /// A subject's picture record; copies share the bytes.
    struct SubjectImage
    {
        SubjectImage() = default;
        explicit SubjectImage(std::string name);
        SubjectImage(std::string name, size_t bytes, std::shared_ptr<const std::vector<uint8_t>> buffer);
        /// 0 none, 1 file name only, 2 bytes held in the database.
        int kind = 0;
        std::string fileName;
        size_t size = 0;
        std::shared_ptr<const std::vector<uint8_t>> data;
    };

    class FoldersQuery_Callback
    {
    public:
        virtual ~FoldersQuery_Callback() = default;
        virtual void onFolder(const std::string& key, std::string& parent, std::string& name,
                              VariantList& values) = 0;
    };
    class SubjectsQuery_Callback
    {
    public:
        virtual ~SubjectsQuery_Callback() = default;
        virtual void onSubject(const std::string& key, std::string& folder, VariantList& values) = 0;
    };

    class FileValuesQuery
    {
    public:
        virtual ~FileValuesQuery() = default;
        virtual std::unique_ptr<VariantList> query() = 0;
    };
    class FoldersQuery
    {
    public:
        virtual ~FoldersQuery() = default;
        virtual void query(FoldersQuery_Callback& callback) = 0;
    };
    class SubjectsQuery
    {
    public:
        virtual ~SubjectsQuery() = default;
        /// Folder absent: all subjects; empty: those in no folder; else those of that folder.
        virtual void query(const std::string* folder, SubjectsQuery_Callback& callback) = 0;
    };

    // The errors; every one but BadFieldValueCount is a Db::Error, whose text is the message.
    class Error : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };
    class BadFieldValueCount : public std::logic_error
    {
    public:
        BadFieldValueCount() : std::logic_error("Bad field value count") {}
    };
    class DatabaseInUseError : public Error
    {
    public:
        DatabaseInUseError() : Error("Database is locked") {}
    };
    class DatabaseNotFoundError : public Error
    {
    public:
        DatabaseNotFoundError() : Error("Database file not found") {}
    };
    class Errno : public Error
    {
    public:
        explicit Errno(int number);
        int number() const noexcept { return m_number; }

    private:
        int m_number;
    };
    class FileValueNotFoundError : public Error
    {
    public:
        FileValueNotFoundError() : Error("File value(s) not found in database") {}
    };
    class FolderAlreadyExistsError : public Error
    {
    public:
        FolderAlreadyExistsError() : Error("Folder already exists in database") {}
    };
    class FolderNotEmptyError : public Error
    {
    public:
        FolderNotEmptyError() : Error("Folder not empty") {}
    };
    class FolderNotFoundError : public Error
    {
    public:
        FolderNotFoundError() : Error("Folder not found in database") {}
    };
    class NotVeltraneDatabaseError : public Error
    {
    public:
        NotVeltraneDatabaseError() : Error("Database structure not recognized") {}
    };
    class SubjectNotFoundError : public Error
    {
    public:
        SubjectNotFoundError() : Error("Subject not found in database") {}
    };

    Db() = default;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    virtual ~Db() = default;

    virtual void close() = 0;
    virtual SchemaPtr getSchema() const = 0;
    virtual std::unique_ptr<FileValuesQuery> newFileValuesQuery() = 0;
    virtual std::unique_ptr<FoldersQuery> newFoldersQuery() = 0;
    virtual std::unique_ptr<SubjectsQuery> newSubjectsQuery() = 0;
    virtual SubjectImage queryImage(const std::string& key) = 0;
    virtual void updateFileValues(const VariantList& values) = 0;
    virtual void insertSubject(std::string& newKey, const std::string* folder, const SubjectImage* image,
                               const VariantList* values) = 0;
    virtual void updateSubject(const std::string& key, const std::string* folder, const SubjectImage* image,
                               const VariantList* values) = 0;
    virtual bool deleteSubject(const std::string& key) = 0;
    virtual void updateImage(const std::string& key, const SubjectImage& image) = 0;
    /// Whether a subject other than `exceptKey` names the picture file `fileName` (in any
    /// spelling): such a file must outlive the subject being deleted. This walks every subject;
    /// a back end with its own lookup overrides it.
    virtual bool imageFileNamedByOther(const std::string& fileName, const std::string& exceptKey);
    virtual void insertFolder(std::string& newKey, const std::string* parent, const std::string* name,
                              const VariantList* values) = 0;
    virtual void updateFolder(const std::string& key, const std::string* parent, const std::string* name,
                              const VariantList* values) = 0;
    virtual bool deleteFolder(const std::string& key) = 0;
};

/// An optional second interface of a query object: false when its table has not changed since
/// it last ran. The back ends of this program do not implement it.
class IDbTableRefreshNeeded
{
public:
    virtual ~IDbTableRefreshNeeded() = default;
    virtual bool isRefreshNeeded() = 0;
};

/// A new record key: 25 characters, each a digit or a capital letter, made from a fresh random
/// 128-bit identifier written in base 36, least significant digit first.
std::string NewRecordKey();
/// The key of one 128-bit number given as its high and low 64 bits.
std::string RecordKeyOf(uint64_t high, uint64_t low);
