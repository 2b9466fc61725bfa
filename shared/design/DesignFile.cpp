// Template file storages: opening by location, blobs and resources, creating files, and the
// "@Header" record.
#include "shared/design/DesignFile.h"

#include "shared/design/Designs.h"

#include "platform/com/ComError.h"
#include "platform/storage/StorageApi.h"
#include "platform/win/ErrorText.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveStream.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

namespace
{
// Opens a template's root storage from a file, a database blob, a registered resource or bytes in
// memory, and reads and writes the header record inside it. File locations are opened directly;
// the other kinds are first loaded into a byte vector and opened read-only over memory. Failures
// pass through one place that decides between throwing and returning null, depending on the strict
// flag. The header's schema number tells the reader how many optional texts to expect, so writer
// and reader must agree on their order. Registered resources live in one table shared by the
// process and guarded by a lock.
constexpr const char* kSource = "DesignFile";
// Transacted mode holds changes back until the root storage is committed; a writer that only
// releases the storage loses them. The sharing flag keeps others out while the file is open.
constexpr DWORD kOpenWrite = STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr DWORD kOpenRead = STGM_SHARE_DENY_WRITE;

std::u16string Ole(const QString& text)
{
    return text.toStdU16String();
}

// Resolves links and relative parts so that two spellings of one file compare equal. The part of
// the path that does not exist is kept as text, and on an error the path comes back as given.
QString CanonicalPath(const QString& path)
{
    std::error_code ec;
    const std::filesystem::path p(path.toStdString());
    std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(p, ec), ec);
    return ec ? path : QString::fromStdString(canonical.string());
}

// Compares names and key values without regard to case.
bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct ResourceKey
{
    const void* module;
    QString type;
    QString name;
    bool operator<(const ResourceKey& o) const
    {
        return std::tie(module, type, name) < std::tie(o.module, o.type, o.name);
    }
};
std::map<ResourceKey, std::vector<uint8_t>>& Resources()
{
    static std::map<ResourceKey, std::vector<uint8_t>> resources;
    return resources;
}
std::mutex& ResourceLock()
{
    static std::mutex lock;
    return lock;
}

// The open failure of a storage, as the template's callers see it.
ComPtr<IStorage> OpenFailed(HRESULT hr, const DesignLocation& location, bool strict)
{
    // A missing file throws even when not strict, with the system's message text and the path put
    // in place of its insert.
    if (hr == STG_E_FILENOTFOUND)
    {
        std::u16string text;
        SystemMessageText(DWORD(hr), text);
        text = ExpandMessageInserts(text, {Ole(location.path)});
        throw CMyException(hr, QString::fromStdU16String(text).trimmed());
    }
    // These two codes mean that the file exists but is not a compound file. Only this case can
    // yield null, so a caller that scans files with strict off can pass over foreign ones; other
    // errors still throw below.
    if (hr == STG_E_FILEALREADYEXISTS || hr == STG_E_INVALIDHEADER)
    {
        if (strict)
            throw CMyException(E_FILE_INVALID, "E_FILE_INVALID", kSource, 695);
        return {};
    }
    throw CMyException(hr, "hr", kSource, 700);
}

// A short read of a fixed field or a text throws EndOfFile; the texts are archive strings.
QString ReadText(Archive& ar)
{
    QString text;
    ar.ReadString(text);
    return text;
}

void ReadGuid(Archive& ar, GUID& guid)
{
    ar.ReadValue(guid.Data1);
    ar.ReadValue(guid.Data2);
    ar.ReadValue(guid.Data3);
    // The last eight bytes travel as one 64-bit value and are copied back with memcpy. WriteGuid
    // does the mirror image, so the two have to change together.
    uint64_t data4 = 0;
    ar.ReadValue(data4);
    std::memcpy(guid.Data4, &data4, 8);
}

void WriteGuid(Archive& ar, const GUID& guid)
{
    ar.WriteValue(guid.Data1);
    ar.WriteValue(guid.Data2);
    ar.WriteValue(guid.Data3);
    uint64_t data4 = 0;
    std::memcpy(&data4, guid.Data4, 8);
    ar.WriteValue(data4);
}
} // namespace

DesignBlobConnection::~DesignBlobConnection() = default;

// Picks the schema from the last text that is filled, testing from the end backwards. With only
// defaultItem set the result is kDesignSchemaDefaultItem although the texts before it are empty,
// because the reader must step over those to reach it. Testing in the other order would hide later
// texts from the reader.
WORD DesignHeaderSchema(const DesignHeader& header)
{
    if (!header.defaultItem.isEmpty())
        return kDesignSchemaDefaultItem;
    if (!header.itemTags.isEmpty())
        return kDesignSchemaItemTags;
    if (!header.sizeCode.isEmpty())
        return kDesignSchemaSizeCode;
    if (!header.priceCode.isEmpty())
        return kDesignSchemaPriceCode;
    return kDesignSchemaBase;
}

bool operator==(const DesignLocation& a, const DesignLocation& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind)
    {
    case DesignLocation::kNone:
        return true;
    case DesignLocation::kFile:
        // On Linux two names that differ in case are two files, and one file reached through
        // a link is one file.
        return a.path == b.path || CanonicalPath(a.path) == CanonicalPath(b.path);
    case DesignLocation::kBlob:
    {
        // Keys are compared in order, so JobID then FieldID does not equal FieldID then JobID.
        // Values are compared as text, which makes the number 5 equal to the string "5".
        if (a.connection != b.connection || !SameText(a.table, b.table) || !SameText(a.column, b.column) ||
            a.keys.size() != b.keys.size())
            return false;
        for (size_t i = 0; i < a.keys.size(); ++i)
        {
            if (!SameText(a.keys[i].first, b.keys[i].first) ||
                !SameText(a.keys[i].second.toString(), b.keys[i].second.toString()))
                return false;
        }
        return true;
    }
    case DesignLocation::kResource:
        return a.module == b.module && a.resourceName == b.resourceName && a.resourceType == b.resourceType;
    case DesignLocation::kBytes:
        return a.bytes == b.bytes;
    default:
        return false;
    }
}

const std::vector<DesignBlobTable>& DesignBlobTables()
{
    // The blob columns of the job database that may hold a template, with the columns that
    // find their rows.
    static const std::vector<DesignBlobTable> tables{
        {"JobExtras", "BlobValue", {"JobID", "FieldID"}},
        {"FolderExtras", "BlobValue", {"FolderID", "FieldID"}},
        {"FamilyExtras", "BlobValue", {"FamilyID", "FieldID"}},
        {"SubjectExtras", "BlobValue", {"SubjectID", "FieldID"}},
    };
    return tables;
}

void RegisterDesignResource(const void* module, const QString& type, const QString& name,
                            std::vector<uint8_t> bytes)
{
    const std::lock_guard<std::mutex> lock(ResourceLock());
    // Registering the same module, type and name again replaces the earlier bytes.
    Resources()[ResourceKey{module, type, name}] = std::move(bytes);
}

bool ReadDesignBlob(const DesignLocation& location, std::vector<uint8_t>& bytes)
{
    // Identifiers come only from the fixed list and are quoted as identifiers; the row is
    // found by bound values, so no text of a location can change what the statement does.
    const DesignBlobTable* found = nullptr;
    for (const DesignBlobTable& t : DesignBlobTables())
    {
        // The match is exact, including case, unlike the comparison of two locations above.
        if (location.table == QLatin1String(t.table) && location.column == QLatin1String(t.column))
            found = &t;
    }
    // At least one key is required; without it the statement would end in a bare WHERE.
    if (!found || !location.connection || location.keys.empty())
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", kSource, __LINE__);
    for (const auto& key : location.keys)
    {
        bool known = false;
        // The key has to be one of the found table's own columns: FolderID is accepted for
        // FolderExtras but refused for JobExtras.
        for (const char* column : found->keyColumns)
            known = known || key.first == QLatin1String(column);
        if (!known)
            throw CMyException(E_INVALIDARG, "E_INVALIDARG", kSource, __LINE__);
    }
    DesignBlobConnection& db = *location.connection;
    QByteArray statement = "SELECT " + db.QuoteIdentifier(location.column) + " FROM " +
                           db.QuoteIdentifier(location.table) + " WHERE ";
    std::vector<QVariant> parameters;
    // Keys JobID and FieldID give WHERE JobID = ? AND FieldID = ?, with the names quoted.
    // Parameters are pushed in the same pass, so their order matches the question marks.
    for (size_t i = 0; i < location.keys.size(); ++i)
    {
        if (i)
            statement += " AND ";
        statement += db.QuoteIdentifier(location.keys[i].first) + " = ?";
        parameters.push_back(location.keys[i].second);
    }
    // Read into a local first, so the caller's bytes stay unchanged when the select reports false.
    std::vector<uint8_t> read;
    if (!db.SelectBlob(statement, parameters, read))
        return false;
    bytes = std::move(read);
    return true;
}

bool ReadDesignResource(const DesignLocation& location, std::vector<uint8_t>& bytes)
{
    const std::lock_guard<std::mutex> lock(ResourceLock());
    const auto it =
        Resources().find(ResourceKey{location.module, location.resourceType, location.resourceName});
    // An entry registered with no bytes counts as not found.
    if (it == Resources().end() || it->second.empty())
        return false;
    // Copied while the lock is held, since a new registration could replace the stored vector.
    bytes = it->second;
    return true;
}

ComPtr<IStorage> OpenDesignStorage(const DesignLocation& location, bool forWriting, bool strict)
{
    ComPtr<IStorage> storage;
    HRESULT hr = S_OK;
    if (location.kind == DesignLocation::kFile)
    {
        const std::u16string path = Ole(location.path);
        if (forWriting)
        {
            hr = StgOpenStorage(path.c_str(), nullptr, kOpenWrite, nullptr, 0,
                                storage.ReleaseAndGetAddressOf());
            // A file that may not be written is opened for reading instead. Success with
            // forWriting set therefore does not prove that the storage can be written.
            if (hr == STG_E_ACCESSDENIED)
                hr = StgOpenStorage(path.c_str(), nullptr, kOpenRead, nullptr, 0,
                                    storage.ReleaseAndGetAddressOf());
        }
        else
        {
            hr = StgOpenStorage(path.c_str(), nullptr, kOpenRead, nullptr, 0,
                                storage.ReleaseAndGetAddressOf());
        }
    }
    else
    {
        std::vector<uint8_t> bytes;
        switch (location.kind)
        {
        case DesignLocation::kBlob:
            if (!ReadDesignBlob(location, bytes))
                throw CMyException(STG_E_FILENOTFOUND, "STG_E_FILENOTFOUND", kSource, 656);
            break;
        case DesignLocation::kResource:
            if (!ReadDesignResource(location, bytes))
                throw CMyException(STG_E_FILENOTFOUND, "STG_E_FILENOTFOUND", kSource, 669);
            break;
        case DesignLocation::kBytes:
            bytes = location.bytes;
            break;
        default:
            // A location of kind kNone ends here and throws whether strict or not.
            throw CMyException(E_UNEXPECTED, "hr", kSource, 700);
        }
        ComPtr<ILockBytes> lockBytes;
        ComCheck(CreateILockBytesOnMemory(bytes.data(), bytes.size(), lockBytes.ReleaseAndGetAddressOf()));
        // Always the read mode: forWriting has no effect on blobs, resources and bytes.
        hr = StgOpenStorageOnILockBytes(lockBytes.Get(), nullptr, kOpenRead, nullptr, 0,
                                        storage.ReleaseAndGetAddressOf());
    }
    if (FAILED(hr))
        return OpenFailed(hr, location, strict);
    return storage;
}

ComPtr<IStorage> CreateDesignFile(const QString& path)
{
    ComPtr<IStorage> storage;
    const std::u16string ole = Ole(path);
    const HRESULT hr =
        StgCreateDocfile(ole.c_str(), STGM_CREATE | kOpenWrite, 0, storage.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        throw CMyException(hr, "hr", kSource, 718);
    return storage;
}

DesignHeader ReadDesignHeader(IStorage* storage, bool strict)
{
    if (!storage)
        _com_issue_error(E_POINTER);
    // Used wherever the content is not a template header: strict callers get an exception, others
    // a default header.
    auto invalid = [strict]() -> DesignHeader
    {
        if (strict)
            throw CMyException(E_FILE_INVALID, "E_FILE_INVALID", kSource, 820);
        return DesignHeader{};
    };
    ComPtr<IStream> stream;
    HRESULT hr = storage->OpenStream(u"@Header", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                     stream.ReleaseAndGetAddressOf());
    if (hr == STG_E_FILEALREADYEXISTS || hr == STG_E_INVALIDHEADER)
        return invalid();
    // A compound file without a header stream: the catalogue passes over it, an open says the
    // header is not found.
    if (hr == STG_E_FILENOTFOUND && !strict)
        return DesignHeader{};
    // With strict set, a missing header stream also arrives here and throws its own code, not
    // E_FILE_INVALID.
    if (FAILED(hr))
        throw CMyException(hr, "hr", kSource, 822);
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart <= 6)
        return invalid();

    ArchiveStream ar(stream.Get(), ArchiveStream::Buffering::Whole);
    char marker[5];
    for (char& c : marker)
        ar.ReadValue(c);
    if (std::memcmp(marker, kDesignHeaderMarker, 5) != 0)
        return invalid();
    const WORD schema = ar.ReadSchema();
    // The high byte is the format generation and must be 1: 0x0103 >> 8 is 1 and passes, 0x0200 >>
    // 8 is 2 and is refused. The whole number then selects the optional texts.
    if ((schema >> 8) != 1)
        return invalid();
    DesignHeader header;
    ar.ReadValue(header.kind);
    ar.ReadValue(header.flags);
    ReadGuid(ar, header.guid);
    ar.ReadValue(header.revision);
    header.description = ReadText(ar);
    header.key = ReadText(ar);
    // Each threshold adds one text, in the order the writer stores them. The tests build on each
    // other, so a schema that includes itemTags also reads priceCode and sizeCode, even if they
    // are empty.
    if (schema >= kDesignSchemaPriceCode)
        header.priceCode = ReadText(ar);
    if (schema >= kDesignSchemaSizeCode)
        header.sizeCode = ReadText(ar);
    if (schema >= kDesignSchemaItemTags)
        header.itemTags = ReadText(ar);
    if (schema >= kDesignSchemaDefaultItem)
        header.defaultItem = ReadText(ar);
    return header;
}

void WriteDesignHeader(IStorage* storage, const DesignHeader& header)
{
    if (!storage)
        _com_issue_error(E_POINTER);
    ComPtr<IStream> stream;
    HRESULT hr = storage->OpenStream(u"@Header", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                     stream.ReleaseAndGetAddressOf());
    // Only a missing stream is created; another open error goes on to the throw below.
    if (hr == STG_E_FILENOTFOUND)
        hr = storage->CreateStream(u"@Header", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                   stream.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        throw CMyException(hr, "hr", kSource, 746);
    ArchiveStream ar(stream.Get());
    for (const char c : kDesignHeaderMarker)
        ar.WriteValue(c);
    ar.WriteSchema(DesignHeaderSchema(header));
    ar.WriteValue(header.kind);
    ar.WriteValue(header.flags);
    WriteGuid(ar, header.guid);
    ar.WriteValue(header.revision);
    // Six texts are written whatever the schema. If itemTags is the last one filled, the empty
    // defaultItem still follows it, but the schema makes the reader stop before it. A new text
    // belongs at the end, with its own schema constant, test and read.
    for (const QString* text : {&header.description, &header.key, &header.priceCode, &header.sizeCode,
                                &header.itemTags, &header.defaultItem})
        ar.WriteString(*text);
    // Sends buffered bytes to the stream before it is released. The storage is not committed here;
    // that is left to the caller.
    ar.Flush();
}

DesignHeader ReadDesignFileHeader(const QString& path)
{
    // Not strict, so a file that is no template gives a default header. A missing file, or a
    // header text cut short, still throws.
    const ComPtr<IStorage> storage = OpenDesignStorage(DesignLocation(path), false, false);
    if (!storage)
        return DesignHeader{};
    DesignHeader header = ReadDesignHeader(storage.Get(), false);
    return header.kind == -1 ? DesignHeader{} : header;
}

// Passes on a subset only: the GUID, revision, price code, size code and item tags are dropped.
DesignFileHeader ReadTemplateFileHeader(const QString& path)
{
    const DesignHeader header = ReadDesignFileHeader(path);
    DesignFileHeader out;
    out.kind = header.kind;
    out.flags = static_cast<int>(header.flags);
    out.description = header.description;
    out.key = header.key;
    out.defaultItem = header.defaultItem;
    return out;
}
