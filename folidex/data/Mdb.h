// The school database over the Access-format file "school.mdb" of older exports, read through
// mdbtools' libmdb: the layout check at connect, the file values, folders, subjects and picture
// names in the order of the file's indexes, and the refusal of every change (the file is only
// ever read).
#pragma once

#include "folidex/data/Db.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Mdb : public Db
{
public:
    /// The format number of the file layout (the File row of kind 0 named "version").
    static constexpr int kVersion = 2452850;

    /// HRESULTs of the database engine's errors (facility 10, the engine's error number below).
    static constexpr uint32_t DaoCode(uint32_t number) { return 0x800A0000u | number; }
    /// "Cannot update. Database or object is read-only.": every change of this back end.
    static constexpr uint32_t kReadOnly = 0x800A0BD3u;
    /// "Unrecognized database format": a file that is not an Access database.
    static constexpr uint32_t kUnrecognizedFormat = 0x800A0D0Fu;
    /// A file whose pages or rows cannot all be read (truncated or damaged).
    static constexpr uint32_t kCorrupt = 0x800A0BE9u;
    static constexpr uint32_t kInvalidArgument = 0x80070057u;
    static constexpr uint32_t kTypeMismatch = 0x80020005u;
    /// The Win32 error ERROR_INVALID_DATATYPE, given as it is.
    static constexpr uint32_t kInvalidDatatype = 1804;

    /// A failure of the database engine: the description of its last error when it gave one,
    /// else the system's message for the code, else "DAO error %08X" (always that for codes of
    /// the interface and control facilities outside 0x80040000-0x800401FF).
    class DaoError : public Db::Error
    {
    public:
        explicit DaoError(uint32_t hresult, std::vector<std::string> engineErrors = {});
        uint32_t hresult() const noexcept { return m_hresult; }
        /// The engine's error descriptions at the time of the failure, oldest first.
        const std::vector<std::string>& engineErrors() const noexcept { return m_engineErrors; }

    private:
        uint32_t m_hresult;
        std::vector<std::string> m_engineErrors;
    };
    /// "Database structure is invalid", with the number of the failed check (1 a field's type,
    /// Required or AllowZeroLength; 2 an index missing; 3 a key lookup refused; 4 and 5 File
    /// missing or not of 9 fields; 6-10 a File row; 11-14 Folders; 15-18 Subjects).
    class BadDbStructureError : public Db::Error
    {
    public:
        explicit BadDbStructureError(int number);
        int number() const noexcept { return m_number; }

    private:
        int m_number;
    };
    /// "Microsoft Jet database engine not registered"; kept for the callers that name it, never
    /// thrown here, as the reader is linked into the program.
    class JetNotRegisteredError : public Db::Error
    {
    public:
        JetNotRegisteredError() : Error("Microsoft Jet database engine not registered") {}
    };

    /// What a connection read from the file: the tables with their fields, indexes and rows.
    struct Connection;
    using ConnectionPtr = std::shared_ptr<Connection>;

    Mdb() = default;
    ~Mdb() override;

    /// Opens the file and checks its layout; throws the errors above, those of Db and
    /// std::logic_error "Database already connected". The file is only read, whatever
    /// `readOnly` says: every change fails with the read-only DaoError.
    void connect(const char* path, bool readOnly);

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
    void updateImage(const std::string& key, const SubjectImage& image) override;
    void insertFolder(std::string& newKey, const std::string* parent, const std::string* name,
                      const VariantList* values) override;
    void updateFolder(const std::string& key, const std::string* parent, const std::string* name,
                      const VariantList* values) override;
    bool deleteFolder(const std::string& key) override;

private:
    const ConnectionPtr& connected() const;
    ConnectionPtr m_connection;
};

/// The viewer's opener of an export's "school.mdb": a new `Mdb` connected read-only to `path`
/// (the start-up installs it with `SetAccessDbOpener`, so that "school.mdb" wins over
/// "school.db"). Throws the errors of `Mdb::connect`.
std::shared_ptr<Db> OpenAccessSchoolDatabase(const std::string& path);
