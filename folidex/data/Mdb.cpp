/*
 * Opens a Jet or ACE school database read-only and answers the viewer's queries from memory.
 * Connecting checks the file header, loads the bytes, lets libmdb walk the catalog and the tables
 * it names, sorts the row numbers for the indexes, and then checks the layout while building the
 * schema. The resulting Connection is stored last, and the queries read its tables through
 * ReadRows, which hands rows to a callback until that returns false. The changing methods check
 * their arguments and, where they name an existing row, look for it, before they throw the
 * read-only error.
 */
#include "folidex/data/Mdb.h"

#include "folidex/data/CodePage.h"

#include <mdbtools.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

// The file is read once at connect: libmdb walks each table's data pages and the rows are kept
// with the values as the engine types them. libmdb offers no key lookup, so every index the
// file defines becomes a list of row numbers in the index's key order (text compared without
// regard to case, as the engine's sort order does), and a lookup is a binary search in it.

namespace
{
// One stored value with the engine's type: what a VARIANT of the engine would hold.
struct Cell
{
    // Empty is a cell that was given no value, Null a stored absence. Rank treats the two as
    // equal, while ToVariant keeps them apart. Other marks a value that could not be read or has a
    // type not handled here.
    enum Kind
    {
        Empty,
        Null,
        I2,
        I4,
        R4,
        R8,
        Cy,
        Date,
        Str,
        Bool,
        Other,
    };
    Kind kind = Empty;
    // The kind decides which member counts: `i` for I2, I4, Bool (0 or 1) and Cy
    // (ten-thousandths), `d` for R4, R8 and Date, `s` for Str.
    int64_t i = 0;
    double d = 0;
    std::string s;

    // Like Text and NullCell, builds one part of a search key for ReadRows.
    static Cell Int2(int64_t value)
    {
        Cell c;
        c.kind = I2;
        c.i = value;
        return c;
    }
    static Cell Text(std::string value)
    {
        Cell c;
        c.kind = Str;
        c.s = std::move(value);
        return c;
    }
    static Cell NullCell()
    {
        Cell c;
        c.kind = Null;
        return c;
    }
    // Bool and Cy keep their values in `i` too but do not count as integers, so such cells fail
    // the integer tests of the schema reading.
    bool isInteger() const { return kind == I2 || kind == I4; }
};
using CellRow = std::vector<Cell>;

// One column as CheckField compares it with the expected layout. The two flags come from the
// catalog's property block and stay false when the block has no entry for the column.
struct Field
{
    int type = 0;
    bool required = false;
    bool allowZeroLength = false;
    std::string name;
};

// `columns` and `descending` run in parallel, one entry per key part. `order` is filled by
// ReadTable once the rows are in; it holds positions in TableData::rows, so rows must not be moved
// or removed afterwards.
struct IndexDef
{
    std::string name;
    std::vector<size_t> columns;
    std::vector<bool> descending;
    /// Row numbers in key order.
    std::vector<size_t> order;
};

// A row holds one cell per entry of `fields`, in the same order, and the column numbers of the
// indexes are positions in both.
struct TableData
{
    std::string name;
    std::vector<Field> fields;
    std::vector<IndexDef> indexes;
    std::vector<CellRow> rows;
};

// The engine's field types (mdbtools uses the same codes).
enum FieldType
{
    // The numbers have to equal libmdb's, because ReadTable copies col_type into Field::type
    // without conversion.
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbMemo = 12,
};

// Folds A to Z alone and ignores the locale, so the bytes of multi-byte UTF-8 characters pass
// unchanged. An accented capital therefore stays different from its small letter.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = Lower(c);
    return text;
}

// Lowered keeps the length, so texts of different sizes can be told apart without copying them.
bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && Lowered(a) == Lowered(b);
}

// Gives cells of unlike kinds a fixed order, which sorting and binary search both rely on. The
// default covers integers, reals, currency and dates, which are compared by value with one
// another.
int Rank(const Cell& c)
{
    switch (c.kind)
    {
    case Cell::Empty:
    case Cell::Null:
        return 0;
    case Cell::Bool:
        return 1;
    case Cell::Str:
        return 3;
    case Cell::Other:
        return 4;
    default:
        return 2;
    }
}

// Brings the numeric kinds to one scale, so that an I2 key can meet an I4 cell. A currency cell
// holding 12500 counts as 1.25.
double Number(const Cell& c)
{
    switch (c.kind)
    {
    case Cell::I2:
    case Cell::I4:
        return double(c.i);
    case Cell::Cy:
        return double(c.i) / 10000.0;
    default:
        return c.d;
    }
}

/// The order of two key values in an index: absent first, then Yes/No, numbers, texts without
/// regard to case.
int CompareCells(const Cell& a, const Cell& b)
{
    // Cells of different rank are decided by rank alone; the cases below may therefore assume that
    // both cells belong to the same group.
    const int ra = Rank(a), rb = Rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra)
    {
    case 1:
        return a.i == b.i ? 0 : (a.i < b.i ? -1 : 1);
    case 2:
    {
        const double x = Number(a), y = Number(b);
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    case 3:
    {
        const size_t n = std::min(a.s.size(), b.s.size());
        for (size_t k = 0; k < n; ++k)
        {
            // The bytes are compared unsigned: where char is signed, bytes from 0x80 up would
            // otherwise sort before the ASCII letters.
            const auto x = uint8_t(Lower(a.s[k])), y = uint8_t(Lower(b.s[k]));
            if (x != y)
                return x < y ? -1 : 1;
        }
        // When one text is the beginning of the other, the shorter comes first: "File" before
        // "Files".
        return a.s.size() == b.s.size() ? 0 : (a.s.size() < b.s.size() ? -1 : 1);
    }
    default:
        // Null and Empty are equal to each other, which lets a Null key find the rows without a
        // value. Two cells of kind Other are equal as well.
        return 0;
    }
}

/// The key of `row` against `keys` over the first keys.size() columns of the index.
int CompareKey(const IndexDef& index, const CellRow& row, const std::vector<Cell>& keys)
{
    // A key shorter than the index matches on its leading parts: {5} equals any row whose first
    // key column is 5. The caller must not pass more parts than the index has columns; ReadRows
    // checks that.
    for (size_t k = 0; k < keys.size(); ++k)
    {
        int c = CompareCells(row[index.columns[k]], keys[k]);
        // The sign has to be turned exactly as in ReadTable's sort, or the binary search would
        // look in the wrong half.
        if (index.descending[k])
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

// Writes one to four bytes depending on the size of the code point: U+00E9 becomes C3 A9.
// Surrogates have to be dealt with before the call, as Jet4Text does.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800)
    {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    else
    {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

/// A Jet 4 text: UCS-2 little endian, or its compressed form (0xFF 0xFE, then runs of one-byte
/// characters and of two-byte ones, switched by a zero byte).
std::string Jet4Text(const uint8_t* p, size_t n)
{
    // Both stored forms are first brought to 16-bit units, so that surrogate pairs are joined in
    // one place below.
    std::vector<uint16_t> units;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE)
    {
        // The text starts in the one-byte form: FF FE 41 42 00 3B 04 gives A, B and, after the
        // switch, U+043B.
        bool compressed = true;
        for (size_t k = 2; k < n;)
        {
            // The switch byte is looked for in both modes, before the mode decides how many bytes
            // a character takes.
            if (p[k] == 0)
            {
                compressed = !compressed;
                ++k;
            }
            else if (compressed)
                units.push_back(p[k++]);
            else if (k + 1 < n)
            {
                // Taken when both bytes are present; a single byte left at the end stops the loop
                // and is dropped.
                units.push_back(uint16_t(p[k] | (p[k + 1] << 8)));
                k += 2;
            }
            else
                break;
        }
    }
    else
        for (size_t k = 0; k + 1 < n; k += 2)
            units.push_back(uint16_t(p[k] | (p[k + 1] << 8)));
    std::string out;
    for (size_t k = 0; k < units.size(); ++k)
    {
        uint32_t cp = units[k];
        // A high surrogate followed by a low one makes one character, and the increment skips the
        // second unit: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its
        // partner becomes U+FFFD, which keeps the output valid UTF-8.
        if (cp >= 0xD800 && cp < 0xDC00 && k + 1 < units.size() && units[k + 1] >= 0xDC00 &&
            units[k + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++k] - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        AppendUtf8(out, cp);
    }
    return out;
}

// Copies the bytes instead of casting the pointer, since a value in a page may lie at an unaligned
// address. The value is taken in the machine's own byte order, unlike with Le16 and Le32.
template <typename T> T Load(const void* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// The message is passed as an engine error, so DaoText returns it as it stands instead of making a
// text from the code. Corrupt and ReadOnly work the same way.
Mdb::DaoError Unrecognized(const std::string& path)
{
    return Mdb::DaoError(Mdb::kUnrecognizedFormat, {"Unrecognized database format " + Quoted(path) + "."});
}

Mdb::DaoError Corrupt(const std::string& path)
{
    return Mdb::DaoError(Mdb::kCorrupt, {"Cannot open database " + Quoted(path) +
                                         ". It may not be a database that your application "
                                         "recognizes, or the file may be corrupt."});
}

Mdb::DaoError ReadOnly()
{
    return Mdb::DaoError(Mdb::kReadOnly, {"Cannot update. Database or object is read-only."});
}

/// Checks the file's first page before libmdb sees it: the Jet signature and a whole number of
/// pages, at least up to the catalog. Returns the page size.
size_t CheckFileHeader(const std::string& path, size_t& fileSize)
{
    // Opened for this check alone and closed again before the verdict, so that none of the errors
    // thrown below leaves the descriptor open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        // A missing file, or a path that leads through something that is not a folder, gets an
        // error type of its own; other failures keep their errno.
        if (errno == ENOENT || errno == ENOTDIR)
            throw Db::DatabaseNotFoundError();
        throw Db::Errno(errno);
    }
    struct stat st;
    // The 0x18 bytes reach to the end of the four-byte version number at 0x14.
    uint8_t header[0x18] = {};
    // Folders, devices and the like are not read at all; `got` is then -1 and the file counts as
    // unrecognized.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t got = regular ? ::read(fd, header, sizeof header) : -1;
    ::close(fd);
    if (!regular || got != ssize_t(sizeof header) || header[0] != 0 ||
        (std::memcmp(header + 4, "Standard Jet DB", 15) != 0 &&
         std::memcmp(header + 4, "Standard ACE DB", 15) != 0))
        throw Unrecognized(path);
    const uint32_t version = Load<uint32_t>(header + 0x14);
    if (version > 6)
        throw Unrecognized(path);
    // Version 0 has pages of 2048 bytes, the later ones of 4096. LoadFile derives its `jet3` flag
    // from this size.
    const size_t page = version == 0 ? 2048 : 4096;
    fileSize = size_t(st.st_size);
    // The catalog's definition is page 2, so a usable file has at least three pages. With
    // 4096-byte pages, 12288 bytes pass and 12289 do not.
    if (fileSize % page != 0 || fileSize < 3 * page)
        throw Corrupt(path);
    return page;
}

/// A table definition that libmdb can walk: libmdb follows the usage map without checking that
/// it was found or holds its 5-byte header.
bool Walkable(const MdbTableDef* table)
{
    // The tests run from left to right: table and map must exist, and the size be known, before
    // the first map byte is read. That byte is the kind of the map, and kinds 0 and 1 are
    // accepted.
    return table && table->usage_map && table->map_sz >= 5 &&
           (table->usage_map[0] == 0 || table->usage_map[0] == 1);
}

// With TableCloser, frees libmdb's objects when a reading step throws. The table definitions live
// in inner functions, so they are freed before the handle is closed.
struct MdbCloser
{
    void operator()(MdbHandle* handle) const { mdb_close(handle); }
};
struct TableCloser
{
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

// Copies one cracked field into a Cell that no longer depends on libmdb's buffer. It has to be
// called while the page of the row is still in pg_buf, because the field points into it.
Cell ReadCell(MdbHandle* mdb, const MdbColumn& column, const MdbField& field, size_t pageSize)
{
    Cell c;
    // A Yes/No column stores its value in the null flag itself, so it has to be handled before the
    // general null test: a set flag means No, not a missing value.
    if (column.col_type == MDB_BOOL)
    {
        c.kind = Cell::Bool;
        c.i = field.is_null ? 0 : 1;
        return c;
    }
    if (field.is_null)
        return Cell::NullCell();
    const auto* page = static_cast<const uint8_t*>(static_cast<const void*>(mdb->pg_buf));
    const auto* p = static_cast<const uint8_t*>(field.value);
    const size_t size = field.siz > 0 ? size_t(field.siz) : 0;
    // A value must lie wholly within the page buffer. One that does not becomes Other, and its
    // bytes are not touched.
    if (size > 0 && (!p || p < page || p + size > page + pageSize))
    {
        c.kind = Cell::Other;
        return c;
    }
    // Sets the kind and says whether the value may be loaded. A 32-bit column whose field has 2
    // bytes becomes Other, and `p` is not read.
    auto fixed = [&c, size](Cell::Kind kind, size_t need)
    {
        c.kind = size >= need ? kind : Cell::Other;
        return c.kind == kind;
    };
    switch (column.col_type)
    {
    case MDB_INT:
        if (fixed(Cell::I2, 2))
            c.i = Load<int16_t>(p);
        break;
    case MDB_LONGINT:
        if (fixed(Cell::I4, 4))
            c.i = Load<int32_t>(p);
        break;
    case MDB_MONEY:
        if (fixed(Cell::Cy, 8))
            c.i = Load<int64_t>(p);
        break;
    case MDB_FLOAT:
        if (fixed(Cell::R4, 4))
            c.d = double(Load<float>(p));
        break;
    case MDB_DOUBLE:
        if (fixed(Cell::R8, 8))
            c.d = Load<double>(p);
        break;
    // A date is a count of days with the time as fraction. It is kept in the engine's count;
    // ToVariant shifts it to the viewer's.
    case MDB_DATETIME:
        if (fixed(Cell::Date, 8))
            c.d = Load<double>(p);
        break;
    case MDB_TEXT:
        c.kind = Cell::Str;
        // Jet 3 texts are bytes in the code page of the file, taken as 1252 when the file gives
        // none; later formats use the Jet 4 encoding.
        if (IS_JET3(mdb))
            c.s = FromDbCodePage(std::string_view(reinterpret_cast<const char*>(p), size),
                                 mdb->f->code_page ? mdb->f->code_page : 1252);
        else
            c.s = Jet4Text(p, size);
        break;
    // Types without a case, such as byte and memo, also end as Other. ReadSchema refuses the
    // school tables when a column has one of them.
    default:
        c.kind = Cell::Other;
        break;
    }
    return c;
}

/// The Required and AllowZeroLength properties of a table's columns, by column name.
struct ColumnProperties
{
    // False is also what a column without an entry in the property block gets.
    bool required = false;
    bool allowZeroLength = false;
};
using PropertyMap = std::map<std::string, ColumnProperties>;

// Puts the value together from single bytes, so neither alignment nor the machine's byte order
// matters: 34 12 gives 0x1234.
uint32_t Le16(const uint8_t* p)
{
    return uint32_t(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p)
{
    return Le16(p) | (Le16(p + 2) << 16);
}

/// The file's bytes, which the catalog's long values and property blocks are read from here:
/// libmdb's own reading of them neither bounds its loops nor checks its lengths.
struct FileImage
{
    std::string bytes;
    size_t pageSize = 0;
    bool jet3 = false;

    // Null for a page that does not lie wholly in the file. The sum is made in size_t, so that
    // where this has 64 bits the largest page number does not wrap round to 0.
    const uint8_t* page(uint32_t number) const
    {
        if ((size_t(number) + 1) * pageSize > bytes.size())
            return nullptr;
        return reinterpret_cast<const uint8_t*>(bytes.data()) + size_t(number) * pageSize;
    }
    /// The row that a page-and-row pointer names on a data page.
    bool row(uint32_t pointer, const uint8_t*& start, size_t& length) const
    {
        // The upper 24 bits of the pointer are the page and the low 8 the row: 0x00012A03 is row 3
        // of page 0x12A.
        const uint8_t* p = page(pointer >> 8);
        // Where the row count lies. The two-byte row offsets follow directly behind it.
        const size_t offsets = jet3 ? 8 : 12;
        if (!p || p[0] != 0x01)
            return false;
        // The row must exist, and the whole offset table must fit into the page, before an offset
        // is read.
        const uint32_t rows = Le16(p + offsets), number = pointer & 0xFF;
        if (number >= rows || offsets + 2 + 2 * size_t(rows) > pageSize)
            return false;
        // Rows fill the page from its end downward, so a row ends where the one before it begins,
        // and row 0 at the page end. With offsets 0x0FC0 and 0x0F80, row 1 is the 64 bytes from
        // 0x0F80. The mask takes off the flag bits.
        const uint32_t begin = Le16(p + offsets + 2 + 2 * number) & 0x1FFF;
        const uint32_t end = number == 0 ? uint32_t(pageSize) : Le16(p + offsets + 2 * number) & 0x1FFF;
        if (begin >= end || end > pageSize)
            return false;
        start = p + begin;
        length = end - begin;
        return true;
    }
    /// A long value (memo or long binary) from its 12-byte field: in the row itself, in one row
    /// of a long-value page, or in a chain of them. False when it cannot be read whole.
    bool longValue(const uint8_t* field, size_t size, std::string& out) const
    {
        if (size < 12)
            return false;
        // The low 30 bits are the length and the top two say where the value lies: bit 31 for the
        // row itself, bit 30 for one other row, neither for a chain of rows.
        const uint32_t header = Le32(field), length = header & 0x3FFFFFFF;
        const uint8_t* p = nullptr;
        size_t n = 0;
        out.clear();
        if (header & 0x80000000u)
        {
            if (12 + size_t(length) > size)
                return false;
            out.assign(reinterpret_cast<const char*>(field + 12), length);
            return true;
        }
        if (header & 0x40000000u)
        {
            if (!row(Le32(field + 4), p, n) || n < length)
                return false;
            out.assign(reinterpret_cast<const char*>(p), length);
            return true;
        }
        // Each row of a chain begins with the pointer to the next, 0 at the end. The number of
        // steps is limited to the number of pages in the file, so a chain that leads back into
        // itself ends too.
        uint32_t pointer = Le32(field + 4);
        for (size_t steps = 0; out.size() < length && pointer != 0 && steps < bytes.size() / pageSize;
             ++steps)
        {
            if (!row(pointer, p, n) || n < 4)
                return false;
            pointer = Le32(p);
            out.append(reinterpret_cast<const char*>(p + 4), n - 4);
        }
        // The chain may end early or run into the step limit; a value that is too short is refused
        // rather than returned in part.
        if (out.size() < length)
            return false;
        // The last row can bring more bytes than the header's length, and the surplus is cut off.
        out.resize(length);
        return true;
    }
};

/// What libmdb takes from a table definition page without bounds: the counts of columns and
/// of indexes, which it allocates for. The engine's limits are 255 columns and 32 indexes.
bool SaneDefinition(const FileImage& file, uint32_t number)
{
    const uint8_t* p = file.page(number);
    // The first byte 0x02 marks a table definition page; a data page has 0x01 there.
    if (!p || p[0] != 0x02)
        return false;
    // The offset of the column count. The count of variable-length columns stands two bytes before
    // it, and the two index counts follow behind it.
    const size_t columns = file.jet3 ? 25 : 45;
    const uint32_t varColumns = Le16(p + columns - 2), count = Le16(p + columns);
    const uint32_t indexes = Le32(p + columns + 2), realIndexes = Le32(p + columns + 6);
    return count >= 1 && count <= 255 && varColumns <= count && indexes <= 32 && realIndexes <= 32;
}

// The names that come out serve as keys of the PropertyMap, where ReadTable looks them up by
// libmdb's column names, and are compared with the two property names that matter.
std::string PropertyName(const FileImage& file, const uint8_t* p, size_t n)
{
    if (file.jet3)
        return FromDbCodePage(std::string_view(reinterpret_cast<const char*>(p), n), 1252);
    return Jet4Text(p, n);
}

/// Reads a property block of the catalog: a list of names, then one block of values per
/// column (named by the column) and one for the table. Anything malformed ends the reading;
/// the columns read so far keep their properties.
PropertyMap ReadProperties(const FileImage& file, const std::string& block)
{
    PropertyMap map;
    const auto* b = reinterpret_cast<const uint8_t*>(block.data());
    const size_t size = block.size();
    // Four bytes are compared, so the zero that ends each literal has to be in the block too.
    if (size < 4 || (std::memcmp(b, "MR2", 4) != 0 && std::memcmp(b, "KKD", 4) != 0))
        return map;
    std::vector<std::string> names;
    for (size_t at = 4; at + 6 <= size;)
    {
        // A chunk begins with its length in four bytes and its type in two; the length includes
        // these six bytes.
        const uint32_t length = Le32(b + at), type = Le16(b + at + 4);
        // A length below 6 would make `chunkSize` wrap round, and 0 would keep the loop in place
        // for good.
        if (length < 6 || length > size - at)
            break;
        const uint8_t* chunk = b + at + 6;
        const size_t chunkSize = length - 6;
        if (type == 0x80)
        {
            // A new list replaces the old one. The values refer to names by position, so a list
            // has to precede the blocks that use it.
            names.clear();
            for (size_t k = 0; k + 2 <= chunkSize;)
            {
                const size_t n = Le16(chunk + k);
                if (k + 2 + n > chunkSize)
                    break;
                names.push_back(PropertyName(file, chunk + k + 2, n));
                k += 2 + n;
            }
        }
        else if ((type == 0 || type == 1) && chunkSize >= 6)
        {
            // Four bytes are passed over, then come the length of the column's name and the name
            // itself; the values start behind it.
            const size_t nameLength = Le16(chunk + 4);
            if (6 + nameLength <= chunkSize)
            {
                ColumnProperties& column = map[PropertyName(file, chunk + 6, nameLength)];
                for (size_t k = 6 + nameLength; k + 8 <= chunkSize;)
                {
                    // An entry holds its own size at 0, the value's type at 3, the position of the
                    // property's name at 4, the value's size at 6 and the value from 8 on. Sizes
                    // that do not fit together end this block.
                    const size_t n = Le16(chunk + k), valueSize = Le16(chunk + k + 6),
                                 name = Le16(chunk + k + 4);
                    if (n < 8 || k + n > chunkSize || 8 + valueSize > n)
                        break;
                    // A property counts as set when it is of the Yes/No type and its first byte is
                    // not zero.
                    const bool yes = chunk[k + 3] == MDB_BOOL && valueSize >= 1 && chunk[k + 8] != 0;
                    // A position outside the list of names is passed over without ending the
                    // block.
                    if (name < names.size() && names[name] == "Required")
                        column.required = yes;
                    else if (name < names.size() && names[name] == "AllowZeroLength")
                        column.allowZeroLength = yes;
                    k += n;
                }
            }
        }
        at += length;
    }
    return map;
}

/// Walks the rows of a table in stored order, data page by data page, and calls `row` with
/// their fields cracked (libmdb's fetch keeps no null flags for texts: an empty text and a null
/// one look alike after it), while the page that holds the row is libmdb's page (the fields
/// point into it). A row that an update moved to another page, because it no longer fitted,
/// leaves in its place a flagged pointer to its new place, where it lies flagged as deleted
/// (so that no walk meets it twice; a place left unflagged is passed over all the same): it is
/// read through the pointer. Returns the number of
/// rows; -1 when one cannot be read.
long ForEachRow(MdbHandle* mdb, MdbTableDef* table, size_t pageSize, std::vector<MdbField>& fields,
                const std::function<void()>& row)
{
    const size_t countAt = IS_JET3(mdb) ? 8 : 12;
    // libmdb reads pages into this one buffer, so the pointer stays good while the contents change
    // with each page read.
    const auto* buffer = reinterpret_cast<const uint8_t*>(static_cast<const void*>(mdb->pg_buf));
    // Where rows were moved to, read through their pointers only, whether or not the place is
    // marked.
    std::set<uint32_t> moved;
    // The first pass notes where moved rows went, since the new place can come before the pointer
    // in page order. The second pass can then skip those places.
    mdb_rewind_table(table);
    while (mdb_read_next_dpg(table))
    {
        const uint32_t rows = Le16(buffer + countAt);
        for (uint32_t r = 0; r < rows; ++r)
        {
            int start = 0;
            size_t size = 0;
            // 0x4000 without 0x8000 is a live pointer row; its first four bytes hold the page and
            // row of the new place.
            if (mdb_find_row(mdb, int(r), &start, &size) == 0 && (start & 0xC000) == 0x4000 && size >= 4 &&
                size_t(start & 0x1FFF) + 4 <= pageSize)
                moved.insert(Le32(buffer + (start & 0x1FFF)));
        }
    }
    long count = 0;
    mdb_rewind_table(table);
    while (mdb_read_next_dpg(table))
    {
        // Remembered because following a pointer puts another page into the buffer.
        const uint32_t page = table->cur_phys_pg;
        const uint32_t rows = Le16(buffer + countAt);
        for (uint32_t r = 0; r < rows; ++r)
        {
            // Loaded again for each row: the row before may have been read through a pointer and
            // left a different page behind.
            if (mdb_read_pg(mdb, page) != ssize_t(pageSize))
                return -1;
            int start = 0;
            size_t size = 0;
            if (mdb_find_row(mdb, int(r), &start, &size) != 0)
                return -1;
            // 0x8000 marks a deleted row. Page and row are packed as in a stored pointer, so row 3
            // of page 0x12A is looked up as 0x12A03.
            if ((start & 0x8000) || moved.count((page << 8) | r))
                continue;
            if (start & 0x4000)
            {
                start &= 0x1FFF;
                if (size < 4 || size_t(start) + 4 > pageSize)
                    return -1;
                const uint32_t pointer = Le32(buffer + start), number = pointer & 0xFF;
                // The target must be a data page that names this table as its owner, the row must
                // exist there, and it must not be a pointer again. The deleted flag is no
                // obstacle, because moved rows carry it. `start` and `size` now describe the new
                // place.
                if (mdb_read_pg(mdb, pointer >> 8) != ssize_t(pageSize) || buffer[0] != 0x01 ||
                    Le32(buffer + 4) != uint32_t(table->entry->table_pg) ||
                    number >= Le16(buffer + countAt) || mdb_find_row(mdb, int(number), &start, &size) != 0 ||
                    (start & 0x4000))
                    return -1;
            }
            start &= 0x1FFF;
            // From this point both kinds of row are treated alike. The row has to lie within the
            // page before libmdb splits it into fields.
            if (size == 0 || size_t(start) + size > pageSize ||
                mdb_crack_row(table, start, size, fields.data()) <= 0)
                return -1;
            row();
            ++count;
        }
        // Puts the walk's own page back into the buffer before libmdb moves on, in case the last
        // row was read through a pointer.
        mdb_read_pg(mdb, page);
    }
    return count;
}

/// Reads one table: its fields with their properties, its index definitions and its rows.
TableData ReadTable(MdbHandle* mdb, MdbCatalogEntry* entry, const PropertyMap& properties,
                    const std::string& path, size_t pageSize)
{
    // The definition refers to `entry`, which therefore has to live until this function returns.
    // Failures throw, so a table is delivered complete or not at all.
    std::unique_ptr<MdbTableDef, TableCloser> table(mdb_read_table(entry));
    if (!Walkable(table.get()) || !mdb_read_columns(table.get()) || table->num_cols == 0 ||
        table->num_cols > 255)
        throw Corrupt(path);
    mdb_read_indices(table.get());
    TableData data;
    data.name = entry->object_name;
    const size_t count = table->num_cols;
    for (size_t i = 0; i < count; ++i)
    {
        const auto* column = static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i));
        // A column that the property block does not name counts as neither required nor open to
        // empty texts.
        const auto it = properties.find(column->name);
        const ColumnProperties found = it == properties.end() ? ColumnProperties() : it->second;
        data.fields.push_back({column->col_type, found.required, found.allowZeroLength, column->name});
    }
    for (size_t i = 0; table->indices && i < table->indices->len; ++i)
    {
        const auto* index = static_cast<const MdbIndex*>(g_ptr_array_index(table->indices, i));
        IndexDef def;
        def.name = index->name;
        // The number of keys is checked against the size of libmdb's arrays before they are read.
        bool good = index->num_keys > 0 && index->num_keys <= MDB_MAX_IDX_COLS;
        for (unsigned k = 0; good && k < index->num_keys; ++k)
        {
            const int number = index->key_col_num[k];
            // The file counts columns from 1, the vectors from 0: column 1 becomes position 0.
            good = number >= 1 && size_t(number) <= count;
            if (good)
            {
                def.columns.push_back(size_t(number - 1));
                def.descending.push_back(index->key_col_order[k] == MDB_DESC);
            }
        }
        // An index over a column the table does not have is no index that a lookup can use.
        if (good)
            data.indexes.push_back(std::move(def));
    }

    // One set of fields serves the whole walk. That works because the callback copies the values
    // into cells before the next row overwrites them.
    std::vector<MdbField> fields(count);
    const long read =
        ForEachRow(mdb, table.get(), pageSize, fields,
                   [&]
                   {
                       CellRow row;
                       row.reserve(count);
                       for (size_t i = 0; i < count; ++i)
                           row.push_back(ReadCell(
                               mdb, *static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i)),
                               fields[i], pageSize));
                       data.rows.push_back(std::move(row));
                   });
    // An unreadable row rejects the whole table, since a list with gaps could not be told from a
    // complete one.
    if (read < 0)
        throw Corrupt(path);
    // Fewer rows than the table counts: pages are missing (a truncated or damaged file).
    if (data.rows.size() < table->num_rows)
        throw Corrupt(path);

    for (IndexDef& index : data.indexes)
    {
        index.order.resize(data.rows.size());
        for (size_t r = 0; r < data.rows.size(); ++r)
            index.order[r] = r;
        // Sorts positions, not rows, so several indexes can share the same rows. Equal keys keep
        // their stored order: texts b, a, B give the order 1, 0, 2.
        std::stable_sort(index.order.begin(), index.order.end(),
                         [&data, &index](size_t a, size_t b)
                         {
                             for (size_t k = 0; k < index.columns.size(); ++k)
                             {
                                 int c = CompareCells(data.rows[a][index.columns[k]],
                                                      data.rows[b][index.columns[k]]);
                                 if (index.descending[k])
                                     c = -c;
                                 if (c != 0)
                                     return c < 0;
                             }
                             return false;
                         });
    }
    return data;
}
} // namespace

// Everything a connect leaves behind; the file itself is no longer needed. The query objects keep
// a plain pointer to it, so it has to outlive them.
struct Mdb::Connection
{
    std::vector<TableData> tables;
    std::shared_ptr<Db::Schema> schema;

    // Null when the file has no such table; the callers decide which error that is.
    const TableData* find(const std::string& name) const
    {
        for (const TableData& table : tables)
            if (SameName(table.name, name))
                return &table;
        return nullptr;
    }
};

namespace
{
using Connection = Mdb::Connection;
using Structure = Mdb::BadDbStructureError;
using RowCallback = std::function<bool(const CellRow&)>;

// Expects the sizes that CheckFileHeader found. A file that has become shorter since then counts
// as corrupt.
FileImage LoadFile(const std::string& path, size_t pageSize, size_t fileSize)
{
    FileImage file;
    file.pageSize = pageSize;
    file.jet3 = pageSize == 2048;
    file.bytes.resize(fileSize);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Db::Errno(errno);
    size_t got = 0;
    while (got < fileSize)
    {
        const ssize_t n = ::read(fd, file.bytes.data() + got, fileSize - got);
        // A read interrupted by a signal is repeated; the end of the file and other errors leave
        // the loop and show up as missing bytes.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    if (got != fileSize)
        throw Corrupt(path);
    return file;
}

// `name` is spelled as in the catalog and `page` is the page of the table's definition.
struct CatalogTable
{
    std::string name;
    uint32_t page = 0;
    PropertyMap properties;
};

/// The user tables of the catalog (MSysObjects at page 2) that the school layout names, with
/// the column properties of each.
std::vector<CatalogTable> ReadCatalog(MdbHandle* mdb, const FileImage& file, const std::string& path)
{
    // The catalog is itself a table, but its entry has to be made by hand before libmdb can read
    // the definition like any other.
    MdbCatalogEntry catalog = {};
    catalog.mdb = mdb;
    catalog.object_type = MDB_TABLE;
    catalog.table_pg = 2;
    std::snprintf(catalog.object_name, sizeof catalog.object_name, "%s", "MSysObjects");
    // Has to come before mdb_read_table, which allocates by the counts that this check limits.
    if (!SaneDefinition(file, 2))
        throw Corrupt(path);
    std::unique_ptr<MdbTableDef, TableCloser> table(mdb_read_table(&catalog));
    if (!Walkable(table.get()) || !mdb_read_columns(table.get()) || table->num_cols == 0 ||
        table->num_cols > 255)
        throw Corrupt(path);
    const size_t count = table->num_cols;
    // `count` is one past the last column and stands for "not found". Id, Name and Type are
    // indispensable; without LvProp the tables merely get no properties.
    size_t id = count, name = count, type = count, properties = count;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string column = static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i))->name;
        if (column == "Id")
            id = i;
        else if (column == "Name")
            name = i;
        else if (column == "Type")
            type = i;
        else if (column == "LvProp")
            properties = i;
    }
    if (id == count || name == count || type == count)
        throw Corrupt(path);
    static const char* const kTables[] = {"File", "Folders", "Subjects"};
    std::vector<CatalogTable> tables;
    std::vector<MdbField> fields(count);
    // The catalog's rows, each read while its page is libmdb's (its long values point into it).
    const long rows = ForEachRow(
        mdb, table.get(), file.pageSize, fields,
        [&]
        {
            // Reads a column of the current row, and is valid only during this callback, while the
            // page is loaded.
            auto cell = [&](size_t i)
            {
                return ReadCell(mdb, *static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i)),
                                fields[i], file.pageSize);
            };
            const Cell objectName = cell(name), objectType = cell(type), objectId = cell(id);
            // Entries that are not tables, or whose three columns hold unexpected types, are
            // passed over without an error.
            if (objectName.kind != Cell::Str || !objectType.isInteger() ||
                (objectType.i & 0x7F) != MDB_TABLE || !objectId.isInteger())
                return;
            const bool wanted =
                std::any_of(std::begin(kTables), std::end(kTables),
                            [&objectName](const char* t) { return SameName(objectName.s, t); });
            // The first entry of a name wins; a second one that differs at most in case is
            // ignored.
            const bool known =
                std::any_of(tables.begin(), tables.end(),
                            [&objectName](const CatalogTable& t) { return SameName(objectName.s, t.name); });
            if (!wanted || known)
                return;
            // The low 24 bits of the Id are the page of the table's definition: 0x0000002A gives
            // page 42.
            CatalogTable entry{objectName.s, uint32_t(objectId.i) & 0x00FFFFFF, {}};
            // Page 2 belongs to the catalog itself, so a user table starts at 3 or later. Its
            // counts are checked before libmdb reads the definition in ReadTable.
            if (entry.page < 3 || !SaneDefinition(file, entry.page))
                throw Corrupt(path);
            // Position 0 merely gives the reference something valid to refer to when LvProp is
            // missing; the condition below then keeps the field from being used.
            const MdbField& block = fields[properties == count ? 0 : properties];
            const auto* page = reinterpret_cast<const uint8_t*>(static_cast<const void*>(mdb->pg_buf));
            const auto* value = static_cast<const uint8_t*>(block.value);
            std::string bytes;
            // The field has to lie within the page buffer before its bytes are followed. If the
            // block cannot be read, the properties stay false, and CheckField then objects to the
            // columns that must be required.
            if (properties != count && !block.is_null && block.siz > 0 && value >= page &&
                value + block.siz <= page + file.pageSize && file.longValue(value, size_t(block.siz), bytes))
                entry.properties = ReadProperties(file, bytes);
            tables.push_back(std::move(entry));
        });
    if (rows < 0)
        throw Corrupt(path);
    // Fewer rows than the catalog counts: its pages are missing (a truncated or damaged file).
    if (size_t(rows) < table->num_rows)
        throw Corrupt(path);
    return tables;
}

// The order matters: header and sizes are checked before libmdb opens the file, and the bytes are
// loaded first because ReadCatalog checks definitions in them.
void ReadFile(Connection& connection, const std::string& path)
{
    size_t fileSize = 0;
    const size_t pageSize = CheckFileHeader(path, fileSize);
    const FileImage file = LoadFile(path, pageSize, fileSize);
    std::unique_ptr<MdbHandle, MdbCloser> mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
    // The bounds in ReadCell and ForEachRow rest on this page size, so libmdb has to work with the
    // same one.
    if (!mdb || size_t(mdb->fmt->pg_size) != pageSize)
        throw Unrecognized(path);
    for (const CatalogTable& found : ReadCatalog(mdb.get(), file, path))
    {
        // Needed for this round alone: ReadTable copies the name and frees the definition that
        // refers to the entry before it returns.
        MdbCatalogEntry entry = {};
        entry.mdb = mdb.get();
        entry.object_type = MDB_TABLE;
        entry.table_pg = found.page;
        std::snprintf(entry.object_name, sizeof entry.object_name, "%s", found.name.c_str());
        connection.tables.push_back(ReadTable(mdb.get(), &entry, found.properties, path, pageSize));
    }
}

// Null when the table has no usable index of that name, including one that ReadTable left out for
// its column numbers.
const IndexDef* FindIndex(const TableData& table, const std::string& name)
{
    for (const IndexDef& index : table.indexes)
        if (SameName(index.name, name))
            return &index;
    return nullptr;
}

/// The table reader: the rows of `table` in the order of `index` (the stored order without
/// one), from the first row whose key equals `keys` (every row without keys) to the end, until
/// the callback says false.
void ReadRows(const Connection& connection, const char* tableName, const char* indexName,
              const std::vector<Cell>& keys, const RowCallback& callback)
{
    const TableData* table = connection.find(tableName);
    if (!table)
        throw Mdb::DaoError(Mdb::DaoCode(3011),
                            {std::string("Could not find the object '") + tableName + "'."});
    // Without an index the stored order is used and `keys` are not looked at.
    if (!indexName || !*indexName)
    {
        for (const CellRow& row : table->rows)
            if (!callback(row))
                return;
        return;
    }
    const IndexDef* index = FindIndex(*table, indexName);
    if (!index)
        throw Structure(2);
    // Without keys the walk starts at the first row of the index.
    size_t at = 0;
    if (!keys.empty())
    {
        if (keys.size() > index->columns.size())
            throw Structure(3);
        // Finds the first row that does not sort before the keys. With types 0, 1, 1, 5, 5 and the
        // key {5}, that is position 3.
        const auto it = std::lower_bound(index->order.begin(), index->order.end(), keys,
                                         [table, index](size_t row, const std::vector<Cell>& k)
                                         { return CompareKey(*index, table->rows[row], k) < 0; });
        // The row found may already belong to a larger key, so equality is tested separately.
        if (it == index->order.end() || CompareKey(*index, table->rows[*it], keys) != 0)
            return; // no match
        at = size_t(it - index->order.begin());
    }
    // The walk does not stop behind the last matching row. A callback that wants just the rows of
    // its key has to return false at the first other one.
    for (; at < index->order.size(); ++at)
        if (!callback(table->rows[index->order[at]]))
            return;
}

/// The value of the engine's type as the viewer's value; false on a type mismatch.
bool ToVariant(const Cell& c, variant& out)
{
    switch (c.kind)
    {
    case Cell::Empty:
        out = variant();
        return true;
    case Cell::Null:
        out = variant::Null();
        return true;
    case Cell::I2:
    case Cell::I4:
        out = variant::Int(int32_t(c.i));
        return true;
    case Cell::R4:
        out = variant::Float(float(c.d));
        return true;
    case Cell::R8:
        out = variant::Double(c.d);
        return true;
    // Currency is handed over as the integer count of ten-thousandths, so no rounding takes place.
    case Cell::Cy:
        out = variant::CyInt(c.i);
        return true;
    // The two day counts start at different dates; the constant is the distance between them.
    case Cell::Date:
        out = variant::Date(c.d + kOleToViewerDays);
        return true;
    case Cell::Str:
        out = variant::Str(c.s);
        return true;
    case Cell::Bool:
        out = variant::Bool(c.i != 0);
        return true;
    // Cells of kind Other end up here, and `out` is left unchanged.
    default:
        return false;
    }
}

// Leaves out the three fixed columns, so values[0] comes from row[3], in step with the columns
// CheckDataTable collects: a row of 5 cells gives 2 values. `mismatch` is the structure number
// reported for an unreadable value.
VariantList Values(const CellRow& row, int mismatch)
{
    VariantList values(row.size() > 3 ? row.size() - 3 : 0);
    for (size_t i = 3; i < row.size(); ++i)
        if (!ToVariant(row[i], values[i - 3]))
            throw Structure(mismatch);
    return values;
}

bool IsTextOrAbsent(const Cell& c)
{
    return c.kind == Cell::Str || c.kind == Cell::Null || c.kind == Cell::Empty;
}

/// The format number as the File row of kind 0 named "version" holds it; 0 when it is missing
/// or not held as the layout says.
int ReadFormat(const Connection& connection)
{
    // Runs before the layout has been checked, so it tests each thing it uses itself. Its 0 makes
    // ReadSchema report a foreign database instead of a damaged one.
    const TableData* file = connection.find("File");
    if (!file)
        return 0;
    const IndexDef* index = FindIndex(*file, "_type_name_");
    // The search key below has two parts, for which ReadRows would throw on a shorter index.
    if (!index || index->columns.size() < 2)
        return 0;
    int format = 0;
    ReadRows(connection, "File", "_type_name_", {Cell::Int2(0), Cell::Text("version")},
             [&format](const CellRow& row)
             {
                 if (row.size() < 3 || !row[2].isInteger())
                     return false;
                 const int64_t n = row[2].i;
                 // The third column says which column holds the value: 4 means row[4]. The
                 // position must lie behind the three fixed columns and within the row.
                 if (n > 2 && n < int64_t(row.size()) && row[size_t(n)].kind == Cell::I4)
                     format = int(row[size_t(n)].i);
                 // Stops after the first match, as the walk would otherwise go on to the following
                 // rows.
                 return false;
             });
    return format;
}

// AllowZeroLength is compared for text columns alone; for other types the argument has no effect.
void CheckField(const Field& field, int type, bool required, bool allowZeroLength)
{
    if (field.type != type || field.required != required ||
        (type == dbText && field.allowZeroLength != allowZeroLength))
        throw Structure(1);
}

// The types a free column may have. The others, 16-bit integers and single-precision numbers among
// them, give vt_empty, which CheckDataTable refuses.
variant_type DetailType(int type)
{
    switch (type)
    {
    case dbBoolean:
        return vt_bool;
    case dbLong:
        return vt_int;
    case dbCurrency:
        return vt_cy;
    case dbDouble:
        return vt_double;
    case dbDate:
        return vt_date;
    case dbText:
        return vt_str;
    default:
        return vt_empty;
    }
}

// Checks Folders or Subjects: three fixed text columns, then free ones. `missing` and `narrow` are
// the structure numbers for an absent table and for one with fewer than three columns.
void CheckDataTable(const TableData* table, int missing, int narrow, bool nameRequired, Db::Columns& out)
{
    if (!table)
        throw Structure(missing);
    if (table->fields.size() < 3)
        throw Structure(narrow);
    CheckField(table->fields[0], dbText, true, false);
    CheckField(table->fields[1], dbText, false, false);
    CheckField(table->fields[2], dbText, nameRequired, false);
    for (size_t i = 3; i < table->fields.size(); ++i)
    {
        const Field& field = table->fields[i];
        const variant_type type = DetailType(field.type);
        // Free columns have to accept Null, and texts also the empty text; otherwise the table
        // does not fit the layout.
        if (type == vt_empty || field.required || (field.type == dbText && !field.allowZeroLength))
            throw Structure(1);
        // The flag starts at 0 and is set by ReadSchema once the File rows have been read.
        out.push_back({0, type, field.name});
    }
}

// `field` must be 3 to 8, which ReadSchema checks first. The list follows the value columns of the
// File table, so 5 gives vt_double.
variant_type ValueFieldType(int64_t field)
{
    static const variant_type kTypes[] = {vt_str, vt_int, vt_double, vt_date, vt_cy, vt_bool};
    return kTypes[field - 3];
}

/// A File value asked to be an integer: a 16-bit or 32-bit one, compared by its low 16 bits.
bool SmallInteger(const Cell& c, int low, int high)
{
    if (!c.isInteger())
        return false;
    // An I4 value of 65537 counts as 1, while -1 becomes 65535 and falls outside the small ranges
    // asked for.
    const int value = int(uint16_t(uint64_t(c.i)));
    return value >= low && value <= high;
}

std::shared_ptr<Db::Schema> ReadSchema(const Connection& connection)
{
    auto schema = std::make_shared<Db::Schema>();
    const int format = ReadFormat(connection);
    // Tested before anything else, so that a database of another kind or version gets its own
    // error and not a structure number.
    if (format != Mdb::kVersion)
        throw Db::NotVeltraneDatabaseError();
    schema->version = format;

    const TableData* file = connection.find("File");
    if (!file)
        throw Structure(4);
    // Nine columns: the kind of the row, its name, the position of its value, and six value
    // columns of different types.
    if (file->fields.size() != 9)
        throw Structure(5);
    CheckField(file->fields[0], dbInteger, true, false);
    CheckField(file->fields[1], dbText, true, false);
    CheckField(file->fields[2], dbInteger, true, false);
    CheckField(file->fields[3], dbText, false, true);
    CheckField(file->fields[4], dbLong, false, false);
    CheckField(file->fields[5], dbDouble, false, false);
    CheckField(file->fields[6], dbDate, false, false);
    CheckField(file->fields[7], dbCurrency, false, false);
    CheckField(file->fields[8], dbBoolean, false, false);
    CheckDataTable(connection.find("Folders"), 11, 12, true, schema->folderColumns);
    CheckDataTable(connection.find("Subjects"), 15, 16, false, schema->subjectColumns);

    // Collected by column name during the walk and applied after it, when the list of file values
    // is complete.
    std::map<std::string, int> roles, subjectFlags, folderFlags, fileValueFlags;
    ReadRows(
        connection, "File", "_type_name_", {},
        [&](const CellRow& row)
        {
            if (row.size() != 9)
                throw Structure(9);
            // The value's position must be 3 to 8: both the access to the row and ValueFieldType
            // depend on it.
            if (row[0].kind != Cell::I2 || row[1].kind != Cell::Str || row[2].kind != Cell::I2 ||
                row[2].i < 3 || row[2].i > 8)
                throw Structure(10);
            const std::string& name = row[1].s;
            const Cell& value = row[size_t(row[2].i)];
            switch (row[0].i)
            {
            case 0:
                if (name != "version" || value.kind != Cell::I4 || value.i != Mdb::kVersion)
                    throw Structure(6);
                break;
            case 1:
            {
                if (!SmallInteger(value, 0, 7))
                    throw Structure(7);
                // Roles 1, 2, 4 and 6 also name a column in the schema itself; the others are just
                // kept as the column's flag. A later row with the same role replaces the earlier
                // name.
                const int role = int(uint16_t(uint64_t(value.i)));
                if (role == 1)
                    schema->nameColumn = name;
                else if (role == 2)
                    schema->firstNameColumn = name;
                else if (role == 4)
                    schema->lastNameColumn = name;
                else if (role == 6)
                    schema->idColumn = name;
                // Role 0 leaves the column's flag as it is.
                if (role != 0)
                    roles[name] = role;
                break;
            }
            case 2:
            case 4:
            case 6:
            {
                // Rows of kind 2, 4 and 6 mark a subject column, a folder column and a file value.
                // A 1 gives the flag 8, a 0 changes nothing.
                if (!SmallInteger(value, 0, 1))
                    throw Structure(8);
                if (uint16_t(uint64_t(value.i)) == 1)
                    (row[0].i == 2 ? subjectFlags : row[0].i == 4 ? folderFlags : fileValueFlags)[name] = 8;
                break;
            }
            case 5:
                // The columns are listed in index order. MdbFileValuesQuery and updateFileValues
                // go by positions in this list.
                schema->fileValues.push_back({0, ValueFieldType(row[2].i), name});
                break;
            default:
                throw Structure(10);
            }
            return true;
        });
    // Names that match no column are passed over without an error.
    auto apply = [](Db::Columns& columns, const std::map<std::string, int>& flags)
    {
        for (Db::Column& column : columns)
            if (const auto it = flags.find(column.name); it != flags.end())
                column.flag = it->second;
    };
    // The roles go first, so a subject column that has both a role and the mark ends with the flag
    // 8.
    apply(schema->subjectColumns, roles);
    apply(schema->subjectColumns, subjectFlags);
    apply(schema->folderColumns, folderFlags);
    apply(schema->fileValues, fileValueFlags);
    return schema;
}

// Collects the file values by name and returns them in the order of the schema's columns.
class MdbFileValuesQuery : public Db::FileValuesQuery
{
public:
    explicit MdbFileValuesQuery(const Connection* connection) : m_connection(connection) {}
    std::unique_ptr<VariantList> query() override
    {
        std::map<std::string, variant> found;
        ReadRows(*m_connection, "File", "_type_name_", {Cell::Int2(5)},
                 [&found](const CellRow& row)
                 {
                     if (row.size() < 3)
                         throw Structure(9);
                     if (row[0].kind != Cell::I2)
                         throw Structure(10);
                     // Rows of kind 5 lie together in the index, so the first other kind ends the
                     // walk.
                     if (row[0].i != 5)
                         return false;
                     // Checked again before the subscript: the position has to lie behind the
                     // fixed columns and within the row.
                     if (row[1].kind != Cell::Str || row[2].kind != Cell::I2 || row[2].i <= 2 ||
                         row[2].i >= int64_t(row.size()))
                         throw Structure(10);
                     variant value;
                     if (!ToVariant(row[size_t(row[2].i)], value))
                         throw Structure(10);
                     // Lowered on storing and on looking up, so the case of a name makes no
                     // difference.
                     found[Lowered(row[1].s)] = std::move(value);
                     return true;
                 });
        const Db::Columns& columns = m_connection->schema->fileValues;
        // One value per column from the start; a column whose row is not found keeps the default
        // variant.
        auto values = std::make_unique<VariantList>(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            if (const auto it = found.find(Lowered(columns[i].name)); it != found.end())
                (*values)[i] = it->second;
        return values;
    }

private:
    const Connection* m_connection;
};

// Delivers the folders in stored order, so a folder may arrive before its parent.
class MdbFoldersQuery : public Db::FoldersQuery
{
public:
    explicit MdbFoldersQuery(const Connection* connection) : m_connection(connection) {}
    void query(Db::FoldersQuery_Callback& callback) override
    {
        ReadRows(*m_connection, "Folders", nullptr, {},
                 [&callback](const CellRow& row)
                 {
                     if (row.size() < 3)
                         throw Structure(13);
                     if (row[0].kind != Cell::Str || !IsTextOrAbsent(row[1]) || row[2].kind != Cell::Str)
                         throw Structure(14);
                     VariantList values = Values(row, 14);
                     // A Null cell has an empty `s`, so a folder without a parent is reported with
                     // an empty parent key.
                     std::string parent = row[1].s, name = row[2].s;
                     callback.onFolder(row[0].s, parent, name, values);
                     return true;
                 });
    }

private:
    const Connection* m_connection;
};

// Delivers the subjects of one folder through the index, or those of the whole table in stored
// order.
class MdbSubjectsQuery : public Db::SubjectsQuery
{
public:
    explicit MdbSubjectsQuery(const Connection* connection) : m_connection(connection) {}
    void query(const std::string* folder, Db::SubjectsQuery_Callback& callback) override
    {
        // A null `folder` asks for every subject, an empty one for those outside any folder, found
        // by a Null key, and another text for the subjects of that folder.
        std::vector<Cell> keys;
        if (folder)
            keys.push_back(folder->empty() ? Cell::NullCell() : Cell::Text(*folder));
        ReadRows(*m_connection, "Subjects", folder ? "_folder_" : nullptr, keys,
                 [&callback, folder](const CellRow& row)
                 {
                     if (row.size() < 3)
                         throw Structure(17);
                     if (row[0].kind != Cell::Str || !IsTextOrAbsent(row[1]))
                         throw Structure(18);
                     const bool inFolder = row[1].kind == Cell::Str;
                     // Ends the walk where the wanted folder ends, because ReadRows itself would
                     // run on to the end of the index. Without a folder nothing is filtered.
                     if (folder && (folder->empty() ? inFolder : !inFolder || row[1].s != *folder))
                         return false;
                     // The third column may be Null but not of another type; its contents are not
                     // handed on, and queryImage reads them separately.
                     if (row[2].kind != Cell::Str && row[2].kind != Cell::Null)
                         throw Structure(18);
                     VariantList values = Values(row, 18);
                     std::string home = row[1].s;
                     callback.onSubject(row[0].s, home, values);
                     return true;
                 });
    }

private:
    const Connection* m_connection;
};

/// A row of `table` found by its key: false when there is none.
bool KeyExists(const Connection& connection, const char* table, const std::string& key)
{
    // ReadRows calls back only from a matching row on, so a single call is proof enough.
    bool found = false;
    ReadRows(connection, table, "_key_", {Cell::Text(key)},
             [&found](const CellRow&)
             {
                 found = true;
                 return false;
             });
    return found;
}

// An absent image passes. The callers test this first, so image bytes are refused even when there
// is no connection or no such subject.
void RefuseBlob(const Db::SubjectImage* image)
{
    if (image && image->kind == 2)
        throw std::logic_error("MDB format does not support image blobs");
}
} // namespace

// ---- errors

namespace
{
/// The system's message for the codes that this back end raises itself.
const char* SystemMessage(uint32_t code)
{
    // Null for codes without a text; DaoText then falls back to the number.
    switch (code)
    {
    case Mdb::kInvalidArgument:
        return "The parameter is incorrect.";
    case 0x8007000Eu:
        return "Not enough memory resources are available to complete this operation.";
    case Mdb::kTypeMismatch:
        return "Type mismatch.";
    case Mdb::kInvalidDatatype:
        return "The specified datatype is invalid.";
    case 0x80004005u:
        return "Unspecified error";
    default:
        return nullptr;
    }
}

std::string DaoText(uint32_t hresult, const std::vector<std::string>& engineErrors)
{
    // When the engine gave messages, the last one is the text and the code is not looked at.
    if (!engineErrors.empty())
        return engineErrors.back();
    // Bits 16 to 28 are the facility. 0x800A0BC3 has 10 and is shown as a number, while 0x80070057
    // has 7 and goes to the system messages.
    const uint32_t facility = (hresult >> 16) & 0x1FFF;
    const bool engineCode =
        (facility == 4 || facility == 10) && !(hresult >= 0x80040000u && hresult <= 0x800401FFu);
    if (!engineCode)
        if (const char* message = SystemMessage(hresult))
            return Translate(message);
    // Eight digits and the closing zero.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", hresult);
    std::string text = Translate("DAO error %08X");
    // The translated text need not contain the placeholder; the number is then appended, so it is
    // not lost.
    const size_t at = text.find("%08X");
    if (at == std::string::npos)
        return text + " " + hex;
    return text.replace(at, 4, hex);
}
} // namespace

// The base class is initialised first, so DaoText still sees the messages before they are moved
// into the member.
Mdb::DaoError::DaoError(uint32_t hresult, std::vector<std::string> engineErrors)
    : Db::Error(DaoText(hresult, engineErrors)), m_hresult(hresult), m_engineErrors(std::move(engineErrors))
{
}

// The text is the same for all layout errors; the number tells which check failed.
Mdb::BadDbStructureError::BadDbStructureError(int number)
    : Db::Error("Database structure is invalid"), m_number(number)
{
}

// ---- connection

Mdb::~Mdb() = default;

// The new connection is stored as the last step, so a failure leaves the object unconnected and
// connect can be called again. A null path is treated as an empty one.
void Mdb::connect(const char* path, bool /*readOnly*/)
{
    if (m_connection)
        throw std::logic_error("Database already connected");
    auto connection = std::make_shared<Connection>();
    ReadFile(*connection, path ? path : "");
    // Needs the tables that ReadFile has just put into the connection.
    connection->schema = ReadSchema(*connection);
    m_connection = std::move(connection);
}

// Errors of connect pass through to the caller, so a returned database is connected.
std::shared_ptr<Db> OpenAccessSchoolDatabase(const std::string& path)
{
    auto db = std::make_shared<Mdb>();
    db->connect(path.c_str(), true);
    return db;
}

// The gate for queries and changes: throws when there is no connection. The reference is to the
// member itself and changes with close.
const Mdb::ConnectionPtr& Mdb::connected() const
{
    if (!m_connection)
        throw std::logic_error("Database not connected");
    return m_connection;
}

// Query objects made earlier point into the connection and must not be used after this. A schema
// handed out before is shared and stays valid.
void Mdb::close()
{
    m_connection.reset();
}

// Null without a connection, where the other accessors throw.
Db::SchemaPtr Mdb::getSchema() const
{
    if (!m_connection)
        return nullptr;
    return m_connection->schema;
}

// Like the two methods below, throws without a connection, and the object returned is usable only
// as long as the connection lasts.
std::unique_ptr<Db::FileValuesQuery> Mdb::newFileValuesQuery()
{
    return std::make_unique<MdbFileValuesQuery>(connected().get());
}

std::unique_ptr<Db::FoldersQuery> Mdb::newFoldersQuery()
{
    return std::make_unique<MdbFoldersQuery>(connected().get());
}

std::unique_ptr<Db::SubjectsQuery> Mdb::newSubjectsQuery()
{
    return std::make_unique<MdbSubjectsQuery>(connected().get());
}

// An unknown key and a subject without a picture give the same result, an image with an empty
// name. The database holds the file name, not the bytes.
Db::SubjectImage Mdb::queryImage(const std::string& key)
{
    std::string name;
    ReadRows(*connected(), "Subjects", "_key_", {Cell::Text(key)},
             [&name](const CellRow& row)
             {
                 if (row.size() < 3)
                     throw Structure(17);
                 if (row[2].kind == Cell::Str)
                     name = row[2].s;
                 else if (row[2].kind != Cell::Null)
                     throw Structure(18);
                 return false;
             });
    return SubjectImage(std::move(name));
}

// ---- changes: the file is only read, so each ends in the engine's read-only error once the
// arguments and the row it would change have been checked.

void Mdb::updateFileValues(const VariantList& values)
{
    // Values belong to columns by position, and there may be fewer of them than columns.
    const Connection& connection = *connected();
    const TableData* file = connection.find("File");
    if (!file || !FindIndex(*file, "_type_name_"))
        throw Structure(2);
    const Columns& columns = connection.schema->fileValues;
    if (values.size() > columns.size())
        throw BadFieldValueCount();
    bool missing = false;
    for (size_t i = 0; i < values.size(); ++i)
    {
        bool found = false;
        ReadRows(connection, "File", "_type_name_", {Cell::Int2(5), Cell::Text(columns[i].name)},
                 [&found](const CellRow&)
                 {
                     found = true;
                     return false;
                 });
        // A missing row is just noted: a later value whose row exists still ends in the read-only
        // error, which then takes precedence.
        if (!found)
        {
            missing = true;
            continue;
        }
        // Both branches throw, so the loop goes on only past missing rows.
        switch (columns[i].type)
        {
        case vt_str:
        case vt_int:
        case vt_float:
        case vt_double:
        case vt_date:
        case vt_cy:
        case vt_bool:
            throw ReadOnly();
        default:
            throw DaoError(kInvalidDatatype);
        }
    }
    // Reached when none of the rows was found; an empty list of values returns without an error.
    if (missing)
        throw FileValueNotFoundError();
}

void Mdb::insertSubject(std::string& /*newKey*/, const std::string* /*folder*/, const SubjectImage* image,
                        const VariantList* /*values*/)
{
    RefuseBlob(image);
    // Called for its exception alone: without a connection that error comes before the read-only
    // one.
    connected();
    throw ReadOnly();
}

void Mdb::updateSubject(const std::string& key, const std::string* /*folder*/, const SubjectImage* image,
                        const VariantList* /*values*/)
{
    RefuseBlob(image);
    // An empty key is refused as an argument error before the table is searched.
    if (key.empty())
        throw DaoError(kInvalidArgument);
    if (!KeyExists(*connected(), "Subjects", key))
        throw SubjectNotFoundError();
    throw ReadOnly();
}

// An unknown key gives false, where updateSubject throws; an existing row ends in the read-only
// error.
bool Mdb::deleteSubject(const std::string& key)
{
    if (!KeyExists(*connected(), "Subjects", key))
        return false;
    throw ReadOnly();
}

// Goes through updateSubject with the other arguments null, so image bytes, empty keys and unknown
// subjects are refused in the same way.
void Mdb::updateImage(const std::string& key, const SubjectImage& image)
{
    updateSubject(key, nullptr, &image, nullptr);
}

void Mdb::insertFolder(std::string& /*newKey*/, const std::string* /*parent*/, const std::string* /*name*/,
                       const VariantList* /*values*/)
{
    connected();
    throw ReadOnly();
}

// Checks in the same order as updateSubject: first the key itself, then the row, and last the
// refusal to write.
void Mdb::updateFolder(const std::string& key, const std::string* /*parent*/, const std::string* /*name*/,
                       const VariantList* /*values*/)
{
    if (key.empty())
        throw DaoError(kInvalidArgument);
    if (!KeyExists(*connected(), "Folders", key))
        throw FolderNotFoundError();
    throw ReadOnly();
}

// As with deleteSubject, false means that there was nothing to delete.
bool Mdb::deleteFolder(const std::string& key)
{
    if (!KeyExists(*connected(), "Folders", key))
        return false;
    throw ReadOnly();
}
