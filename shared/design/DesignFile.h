// The template file: its header record and schema history, where a template's root storage comes
// from (a file, a database blob, a resource or bytes in memory), and the low-level operations
// that open, create and read such storages and read and write "@Header".
//
// A template file is a compound file holding:
//   "@Header"     stream   the header record (below)
//   "@Attributes" stream   the schema 0x0100 and nothing else (required by Open)
//   "@CutMarks"   stream   the cut-mark record (CutMarks.h), when the marks were ever saved
//   "@Images"     storage  the engine's image store with the version layouts (DesignImages.h)
//
// "@Header", little-endian, no padding:
//   0  "@qvk@" (5)   5  schema (2): 0x0100-0x0140   7  kind (4)
//  11  flags (4): bit 0 the Default version has orientation variants, bit 1 refused by the
//      open of a template and left out of the catalogue, bit 4 component
//  15  GUID (16, Data1-3 little-endian, then Data4)   31  revision (4)
//  35  description, key, price code (0x0110), size code (0x0120), item tags (0x0130), default
//      item (0x0140): archive strings. A reader reads a text only when the schema is at least
//      the one that introduced it; the writer writes all six and stamps the lowest schema that
//      covers the last non-empty one.
#pragma once

#include "platform/com/Guid.h"
#include "platform/storage/Interfaces.h"
#include "shared/foundation/MyException.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

inline constexpr char kDesignHeaderMarker[5] = {'@', 'q', 'v', 'k', '@'};
inline constexpr WORD kDesignSchemaBase = 0x0100;
inline constexpr WORD kDesignSchemaPriceCode = 0x0110;
inline constexpr WORD kDesignSchemaSizeCode = 0x0120;
inline constexpr WORD kDesignSchemaItemTags = 0x0130;
inline constexpr WORD kDesignSchemaDefaultItem = 0x0140;
inline constexpr DWORD kDesignFlagOrientation = 1u << 0;
inline constexpr DWORD kDesignFlagRefused = 1u << 1;
inline constexpr DWORD kDesignFlagComponent = 1u << 4;

/// The header in memory; the empty header has kind -1.
struct DesignHeader
{
    int32_t kind = -1;
    DWORD flags = 0;
    GUID guid{};
    int32_t revision = 0;
    QString description;
    QString key;
    QString priceCode;
    QString sizeCode;
    QString itemTags;
    QString defaultItem;
    /// Two bytes the file does not hold, copied with the record.
    uint8_t extra[2] = {0, 0};
};

/// The schema the writer stamps for these texts.
WORD DesignHeaderSchema(const DesignHeader& header);

/// The database side of a template kept as a blob: the program's connection supplies the
/// quoting of identifiers and runs one statement with bound parameters.
class DesignBlobConnection
{
public:
    virtual ~DesignBlobConnection();
    virtual QByteArray QuoteIdentifier(const QString& name) const = 0;
    /// Runs `statement` with `parameters` bound to its "?" in order; true with column 0 of the
    /// first row in `bytes` when there is a row, false when there is none. Database failures
    /// throw.
    virtual bool SelectBlob(const QByteArray& statement, const std::vector<QVariant>& parameters,
                            std::vector<uint8_t>& bytes) = 0;
};

/// Where a template's storage comes from.
struct DesignLocation
{
    enum Kind : int32_t
    {
        kNone = 0,
        kFile = 1,
        kBlob = 2,
        kResource = 3,
        kBytes = 4,
    };

    DesignLocation() = default;
    explicit DesignLocation(const QString& filePath) : kind(kFile), path(filePath) {}

    int32_t kind = kNone;
    QString path;
    /// Kind 2: the connection (kept alive by the location), the table and blob column, and the
    /// key columns with their values: the row is found by "key = ?" for each, bound, never by
    /// a condition text. Table, column and key columns must come from the fixed list of
    /// DesignBlobTables.
    std::shared_ptr<DesignBlobConnection> connection;
    QString table;
    QString column;
    std::vector<std::pair<QString, QVariant>> keys;
    /// Kind 3: the module (any address that names it), resource type and name.
    const void* module = nullptr;
    QString resourceType;
    QString resourceName;
    /// Kind 4.
    std::vector<uint8_t> bytes;

    /// Kinds equal, then: 0 always; 1 the canonical absolute paths, case-sensitively; 2 the
    /// connection, then table, column and keys without regard to case; 3 module, then name and
    /// type with regard to case; 4 the bytes.
    friend bool operator==(const DesignLocation& a, const DesignLocation& b);
};

/// A table whose blob column may hold templates, with the columns that find its row.
struct DesignBlobTable
{
    const char* table;
    const char* column;
    std::vector<const char*> keyColumns;
};
/// The fixed list ReadDesignBlob accepts.
const std::vector<DesignBlobTable>& DesignBlobTables();

/// Makes a module's resource available to locations of kind 3 (the resources a program links).
void RegisterDesignResource(const void* module, const QString& type, const QString& name,
                            std::vector<uint8_t> bytes);

/// The root storage of the location (a new reference), or null when not strict and the file is
/// not a template file. A file opened for writing whose write access is refused opens read-only.
/// Failures throw CMyException (E_FILE_INVALID for a file that is not a compound file when
/// strict; STG_E_FILENOTFOUND with the path; the code with "hr" otherwise). Writable file
/// storages are transacted: changes reach the file only when the root is committed.
ComPtr<IStorage> OpenDesignStorage(const DesignLocation& location, bool forWriting, bool strict);

/// Kind 2: the blob of the location's row; false when there is no such row. A table, column or
/// key column outside the fixed list throws CMyException (E_INVALIDARG); nothing is run then.
bool ReadDesignBlob(const DesignLocation& location, std::vector<uint8_t>& bytes);
/// Kind 3: the registered resource's bytes; false when there is none or it is empty.
bool ReadDesignResource(const DesignLocation& location, std::vector<uint8_t>& bytes);

/// A new, empty template file (replacing one at the path), transacted: nothing is in the file
/// until the root is committed. Failure throws CMyException (code, "hr").
ComPtr<IStorage> CreateDesignFile(const QString& path);

/// Reads "@Header". An invalid header (missing marker, short stream, schema whose high byte is
/// not 1) throws CMyException (E_FILE_INVALID) when strict and gives the empty header
/// otherwise; a short text throws Archive::EndOfFile. A null storage throws _com_error
/// (E_POINTER).
DesignHeader ReadDesignHeader(IStorage* storage, bool strict);
/// Writes the header from the start of "@Header" (created when missing); an existing longer
/// stream keeps its tail, which no reader looks at.
void WriteDesignHeader(IStorage* storage, const DesignHeader& header);
/// The header of the file for the catalogue: the empty header for anything that is not a
/// template file; other open errors throw as OpenDesignStorage.
DesignHeader ReadDesignFileHeader(const QString& path);
