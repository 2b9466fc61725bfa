#include "JetWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iconv.h>
#include <stdexcept>

namespace fxtest::jet
{
using namespace std::string_literals;

namespace
{
constexpr uint32_t kCatalogPage = 2;

using Bytes = std::vector<uint8_t>;

/// What differs between the two page layouts.
struct Format
{
    bool jet3 = false;
    size_t page = 4096;
    /// Where a data page keeps its row count; the row offsets follow it.
    size_t rowCount = 12;
    unsigned codePage = 1252;

    explicit Format(const Options& options)
        : jet3(options.version == Version::Jet3), page(jet3 ? 2048 : 4096), rowCount(jet3 ? 8 : 12),
          codePage(options.codePage)
    {
    }
};

void Put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void Add8(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
}
void Add16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Add32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void AddZeros(Bytes& b, size_t n)
{
    b.insert(b.end(), n, 0);
}

/// UTF-8 to UCS-2 little endian (characters of the basic plane only).
Bytes Ucs2(const std::string& text)
{
    Bytes out;
    for (size_t i = 0; i < text.size();)
    {
        const auto c = uint8_t(text[i]);
        uint32_t cp = c;
        size_t n = 1;
        if (c >= 0xE0 && i + 2 < text.size())
        {
            cp = ((c & 0x0Fu) << 12) | ((uint8_t(text[i + 1]) & 0x3Fu) << 6) | (uint8_t(text[i + 2]) & 0x3Fu);
            n = 3;
        }
        else if (c >= 0xC0 && i + 1 < text.size())
        {
            cp = ((c & 0x1Fu) << 6) | (uint8_t(text[i + 1]) & 0x3Fu);
            n = 2;
        }
        Add16(out, cp);
        i += n;
    }
    return out;
}

/// UTF-8 to the bytes of a Windows code page.
Bytes CodePageText(const std::string& text, unsigned codePage)
{
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t convert = iconv_open(name.c_str(), "UTF-8");
    if (convert == iconv_t(-1))
        throw std::invalid_argument("no code page " + name);
    std::string in = text;
    Bytes out(text.size() + 1);
    char* from = in.data();
    char* to = reinterpret_cast<char*>(out.data());
    size_t left = in.size(), room = out.size();
    const size_t done = iconv(convert, &from, &left, &to, &room);
    iconv_close(convert);
    if (done == size_t(-1) || left != 0)
        throw std::invalid_argument("\"" + text + "\" has no form in " + name);
    out.resize(out.size() - room);
    return out;
}

/// A text as the file stores it: UCS-2 in Jet 4, the code page's bytes in Jet 3.
Bytes StoredText(const Format& format, const std::string& text)
{
    return format.jet3 ? CodePageText(text, format.codePage) : Ucs2(text);
}

/// A name in a property block: a 16-bit length, then the text.
void AddName(Bytes& b, const Format& format, const std::string& name)
{
    const Bytes u = StoredText(format, name);
    Add16(b, uint32_t(u.size()));
    b.insert(b.end(), u.begin(), u.end());
}

/// A name in a table definition: its length in one byte (Jet 3) or two.
void AddDefinitionName(Bytes& b, const Format& format, const std::string& name)
{
    const Bytes u = StoredText(format, name);
    if (format.jet3)
        Add8(b, uint32_t(u.size()));
    else
        Add16(b, uint32_t(u.size()));
    b.insert(b.end(), u.begin(), u.end());
}

bool IsFixed(Type type)
{
    return type != Text && type != Memo && type != 11;
}

size_t FixedSize(Type type)
{
    switch (type)
    {
    case Bool:
        return 0;
    case Byte:
        return 1;
    case Integer:
        return 2;
    case Long:
    case Single:
        return 4;
    default:
        return 8;
    }
}

// A column as the table definition gives it, including the catalog's own columns.
struct Col
{
    std::string name;
    uint8_t type;
    bool required, allowZeroLength;
    size_t fixedOffset = 0;
    size_t varIndex = 0;
};

struct Def
{
    std::string name;
    bool system = false;
    std::vector<Col> cols;
    std::vector<Index> indexes;
    std::vector<Row> rows;
    size_t fixedBytes = 0, varCount = 0;
    uint32_t tdefPage = 0;
    std::vector<uint32_t> dataPages;
};

void Layout(Def& def)
{
    for (Col& col : def.cols)
    {
        if (IsFixed(Type(col.type)))
        {
            col.fixedOffset = def.fixedBytes;
            def.fixedBytes += FixedSize(Type(col.type));
        }
        else
            col.varIndex = def.varCount++;
    }
}

// The bytes of one stored value of a fixed column.
void PutFixed(Bytes& row, size_t at, uint8_t type, const Value& value)
{
    if (std::holds_alternative<std::monostate>(value) || type == Bool)
        return;
    int64_t n = 0;
    double d = 0;
    if (const auto* i = std::get_if<int64_t>(&value))
        n = *i, d = double(*i);
    else if (const auto* r = std::get_if<double>(&value))
        d = *r, n = int64_t(*r);
    else
        throw std::invalid_argument("a text value in a fixed column");
    switch (type)
    {
    case Byte:
        row[at] = uint8_t(n);
        break;
    case Integer:
        Put16(row, at, uint32_t(n));
        break;
    case Long:
        Put32(row, at, uint32_t(n));
        break;
    case Currency:
        for (int i = 0; i < 8; ++i)
            row[at + size_t(i)] = uint8_t(uint64_t(n) >> (8 * i));
        break;
    case Single:
    {
        const float f = float(d);
        std::memcpy(&row[at], &f, 4);
        break;
    }
    default:
        std::memcpy(&row[at], &d, 8);
        break;
    }
}

/// Stores a long value off the row and returns the page-and-row pointer to it; empty: kept in
/// the row.
using LongValueStore = std::function<uint32_t(const std::string&)>;

/// The trailer of a Jet 3 row: one-byte offsets (the end of the data first, then the variable
/// columns' from the last to the first), the jump table that tells which offsets lie past each
/// 256 bytes, the number of variable columns. `rowLength` is the length of the whole row.
Bytes Jet3Offsets(const std::vector<size_t>& offsets, size_t varCount, size_t rowLength)
{
    Bytes b;
    for (size_t k = varCount + 1; k-- > 0;)
        Add8(b, uint32_t(offsets[k] & 0xFF));
    const size_t jumps = (rowLength - 1) / 256;
    for (size_t j = jumps; j-- > 0;)
    {
        // The first offset entry at or past 256 × (j + 1); none: a dummy entry.
        uint32_t first = 0xFF;
        for (size_t k = 0; k <= varCount; ++k)
            if (offsets[k] >= 256 * (j + 1))
            {
                first = uint32_t(k);
                break;
            }
        Add8(b, first);
    }
    Add8(b, uint32_t(varCount));
    return b;
}

Bytes RowBytes(const Format& format, const Def& def, const Row& values,
               const LongValueStore& store = LongValueStore())
{
    if (values.size() != def.cols.size())
        throw std::invalid_argument("a row of " + def.name + " with the wrong number of values");
    const size_t n = def.cols.size();
    const size_t countSize = format.jet3 ? 1 : 2;
    Bytes row;
    if (format.jet3)
        Add8(row, uint32_t(n));
    else
        Add16(row, uint32_t(n));
    AddZeros(row, def.fixedBytes);
    Bytes nullMask((n + 7) / 8, 0);
    std::vector<size_t> offsets(def.varCount + 1, 0);
    std::vector<size_t> varColumn(def.varCount);
    for (size_t i = 0; i < n; ++i)
    {
        const Col& col = def.cols[i];
        const Value& value = values[i];
        bool present = !std::holds_alternative<std::monostate>(value);
        if (col.type == Bool)
            present = present && std::get<bool>(value);
        if (present)
            nullMask[i / 8] = uint8_t(nullMask[i / 8] | (1u << (i % 8)));
        if (IsFixed(Type(col.type)))
            PutFixed(row, countSize + col.fixedOffset, col.type, value);
        else
            varColumn[col.varIndex] = i;
    }
    for (size_t k = 0; k < def.varCount; ++k)
    {
        offsets[k] = row.size();
        const Value& value = values[varColumn[k]];
        if (const auto* text = std::get_if<std::string>(&value))
        {
            if (def.cols[varColumn[k]].type == 11)
            {
                // A long binary value: its length with the in-row flag, a page pointer and a
                // reserved word, then the bytes; or, stored on a long-value page, the length
                // with the one-row flag and the pointer to that row.
                if (store)
                {
                    Add32(row, uint32_t(text->size()) | 0x40000000u);
                    Add32(row, store(*text));
                    Add32(row, 0);
                }
                else
                {
                    Add32(row, uint32_t(text->size()) | 0x80000000u);
                    Add32(row, 0);
                    Add32(row, 0);
                    row.insert(row.end(), text->begin(), text->end());
                }
            }
            else
            {
                const Bytes u = StoredText(format, *text);
                row.insert(row.end(), u.begin(), u.end());
            }
        }
    }
    offsets[def.varCount] = row.size();
    if (def.varCount > 0)
    {
        if (format.jet3)
        {
            // The jump table's size depends on the row's length, which it is part of.
            size_t length = row.size() + nullMask.size();
            for (size_t guess = 0;; guess = length)
            {
                length = row.size() + Jet3Offsets(offsets, def.varCount, std::max<size_t>(guess, 1)).size() +
                         nullMask.size();
                if (length == guess)
                    break;
            }
            const Bytes trailer = Jet3Offsets(offsets, def.varCount, length);
            row.insert(row.end(), trailer.begin(), trailer.end());
        }
        else
        {
            for (size_t k = def.varCount + 1; k-- > 0;)
                Add16(row, uint32_t(offsets[k]));
            Add16(row, uint32_t(def.varCount));
        }
    }
    row.insert(row.end(), nullMask.begin(), nullMask.end());
    return row;
}

// The property block of a table: the names Required and AllowZeroLength, and one block per
// column with both as Yes/No values.
std::string PropertyBlock(const Format& format, const Def& def)
{
    Bytes b = format.jet3 ? Bytes{'K', 'K', 'D', 0} : Bytes{'M', 'R', '2', 0};
    Bytes names;
    AddName(names, format, "Required");
    AddName(names, format, "AllowZeroLength");
    Add32(b, uint32_t(6 + names.size()));
    Add16(b, 0x80);
    b.insert(b.end(), names.begin(), names.end());
    for (const Col& col : def.cols)
    {
        Bytes inner;
        const Bytes name = StoredText(format, col.name);
        Add16(inner, uint32_t(name.size()));
        inner.insert(inner.end(), name.begin(), name.end());
        const bool values[2] = {col.required, col.allowZeroLength};
        for (uint32_t p = 0; p < 2; ++p)
        {
            Add16(inner, 9);
            Add8(inner, 0);
            Add8(inner, Bool);
            Add16(inner, p);
            Add16(inner, 1);
            Add8(inner, values[p] ? 0xFF : 0);
        }
        Add32(b, uint32_t(6 + 4 + inner.size()));
        Add16(b, 0x01);
        Add32(b, uint32_t(4 + inner.size()));
        b.insert(b.end(), inner.begin(), inner.end());
    }
    return std::string(b.begin(), b.end());
}

uint32_t PageRow(uint32_t page, uint32_t row)
{
    return (page << 8) | row;
}

class File
{
public:
    explicit File(const Format& format) : m_format(format) {}
    uint32_t newPage()
    {
        m_bytes.resize(m_bytes.size() + m_format.page, 0);
        return uint32_t(m_bytes.size() / m_format.page - 1);
    }
    uint8_t* page(uint32_t n) { return &m_bytes[n * m_format.page]; }
    Bytes& bytes() { return m_bytes; }

    /// Starts a data page of the table whose definition is at `tdef`.
    uint32_t newDataPage(uint32_t tdef)
    {
        const uint32_t n = newPage();
        uint8_t* p = page(n);
        p[0] = 0x01;
        p[1] = 0x01;
        for (int i = 0; i < 4; ++i)
            p[4 + i] = uint8_t(tdef >> (8 * i));
        setFree(n, uint32_t(m_format.page - m_format.rowCount - 2));
        return n;
    }
    /// Adds a row to a data page, its offset carrying `flags` (0x4000 a pointer to the row's new
    /// place, 0x8000 deleted); false when it does not fit.
    bool addRow(uint32_t n, const Bytes& row, uint32_t& rowNumber, uint32_t flags = 0)
    {
        uint8_t* p = page(n);
        const size_t count = m_format.rowCount, offsets = count + 2;
        const uint32_t rows = uint32_t(p[count] | (p[count + 1] << 8));
        const uint32_t end =
            rows == 0
                ? uint32_t(m_format.page)
                : uint32_t(p[offsets + 2 * (rows - 1)] | (p[offsets + 1 + 2 * (rows - 1)] << 8)) & 0x1FFF;
        const uint32_t headerEnd = uint32_t(offsets + 2 * (rows + 1));
        if (end < row.size() + headerEnd)
            return false;
        const uint32_t start = end - uint32_t(row.size());
        std::memcpy(p + start, row.data(), row.size());
        p[offsets + 2 * rows] = uint8_t(start);
        p[offsets + 1 + 2 * rows] = uint8_t((start | flags) >> 8);
        p[count] = uint8_t(rows + 1);
        p[count + 1] = uint8_t((rows + 1) >> 8);
        setFree(n, start - headerEnd);
        rowNumber = rows;
        return true;
    }
    /// Where the row of a data page starts.
    uint8_t* rowStart(uint32_t n, uint32_t rowNumber)
    {
        uint8_t* p = page(n);
        const size_t at = m_format.rowCount + 2 + 2 * rowNumber;
        return p + ((p[at] | (p[at + 1] << 8)) & 0x1FFF);
    }

private:
    void setFree(uint32_t n, uint32_t free)
    {
        page(n)[2] = uint8_t(free);
        page(n)[3] = uint8_t(free >> 8);
    }
    const Format& m_format;
    Bytes m_bytes;
};

// RC4, with which the file header is scrambled.
void Rc4(const uint8_t* key, size_t keyLength, uint8_t* data, size_t length)
{
    uint8_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i)
    {
        j = (j + s[i] + key[size_t(i) % keyLength]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (size_t k = 0, i = 0, j = 0; k < length; ++k)
    {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[k] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

void WriteHeader(File& file, const Format& format)
{
    uint8_t* p = file.page(0);
    p[0] = 0x00;
    p[1] = 0x01;
    std::memcpy(p + 4, "Standard Jet DB", 16);
    p[0x14] = format.jet3 ? 0x00 : 0x01;
    // From 0x18 the page is scrambled: 126 bytes in Jet 3, 128 in Jet 4.
    Bytes plain(format.jet3 ? 126 : 128, 0);
    Put16(plain, 0x3C - 0x18, format.jet3 ? format.codePage : 1252);
    Put32(plain, 0x3E - 0x18, 0); // no page encryption
    if (format.jet3)
        Put16(plain, 0x3A - 0x18, 0x409);
    else
        Put16(plain, 0x6E - 0x18, 0x409);
    const uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    Rc4(key, 4, plain.data(), plain.size());
    std::memcpy(p + 0x18, plain.data(), plain.size());
}

// The usage map of one table: a row that marks its data pages.
Bytes UsageMap(const std::vector<uint32_t>& pages)
{
    Bytes map(5 + 64, 0);
    for (uint32_t n : pages)
        if (n < 64 * 8)
            map[5 + n / 8] = uint8_t(map[5 + n / 8] | (1u << (n % 8)));
    return map;
}

size_t ColumnIndex(const Def& def, const std::string& name)
{
    for (size_t i = 0; i < def.cols.size(); ++i)
        if (def.cols[i].name == name)
            return i;
    throw std::invalid_argument("an index over the unknown column " + name);
}

void WriteTdef(File& file, const Format& format, const Def& def, uint32_t usedMap, uint32_t freeMap)
{
    const bool jet3 = format.jet3;
    // The header and the table's counts: 43 bytes in Jet 3, 63 in Jet 4.
    Bytes b(jet3 ? 43 : 63, 0);
    b[0] = 0x02;
    b[1] = 0x01;
    const size_t counts = jet3 ? 12 : 16, kind = jet3 ? 20 : 40;
    if (jet3)
    {
        b[2] = 'V';
        b[3] = 'C';
    }
    else
        b[24] = 0x01;
    Put32(b, counts, uint32_t(def.rows.size()));
    b[kind] = def.system ? 0x53 : 0x4E;
    Put16(b, kind + 1, uint32_t(def.cols.size()));
    Put16(b, kind + 3, uint32_t(def.varCount));
    Put16(b, kind + 5, uint32_t(def.cols.size()));
    Put32(b, kind + 7, uint32_t(def.indexes.size()));
    Put32(b, kind + 11, uint32_t(def.indexes.size()));
    Put32(b, kind + 15, usedMap);
    Put32(b, kind + 19, freeMap);
    for (size_t i = 0; i < def.indexes.size(); ++i)
    {
        Add32(b, 0);
        Add32(b, uint32_t(def.rows.size()));
        if (!jet3)
            Add32(b, 0);
    }
    for (size_t i = 0; i < def.cols.size(); ++i)
    {
        const Col& col = def.cols[i];
        const bool fixed = IsFixed(Type(col.type));
        const bool text = col.type == Text || col.type == Memo;
        Add8(b, col.type);
        if (!jet3)
            Add32(b, 0);
        Add16(b, uint32_t(i));
        Add16(b, uint32_t(fixed ? 0 : col.varIndex));
        Add16(b, uint32_t(i));
        if (jet3)
        {
            // The sort order and the code page of a text column.
            Add16(b, text ? 0x409 : 0);
            Add16(b, text ? format.codePage : 0);
            Add16(b, 0);
            Add8(b, fixed ? 0x03 : 0x02);
        }
        else
        {
            Add16(b, text ? 0x409 : 0);
            Add16(b, 0);
            Add8(b, fixed ? 0x03 : 0x02);
            Add8(b, 0);
            Add32(b, 0);
        }
        Add16(b, uint32_t(fixed ? col.fixedOffset : 0));
        Add16(b, uint32_t(col.type == Text ? (jet3 ? 255 : 510)
                          : fixed          ? (col.type == Bool ? 1 : FixedSize(Type(col.type)))
                                           : 0));
    }
    for (const Col& col : def.cols)
        AddDefinitionName(b, format, col.name);
    for (const Index& index : def.indexes)
    {
        if (!jet3)
            Add32(b, 0);
        for (size_t k = 0; k < 10; ++k)
        {
            if (k < index.columns.size())
            {
                Add16(b, uint32_t(ColumnIndex(def, index.columns[k])));
                Add8(b, 0x01);
            }
            else
            {
                Add16(b, 0xFFFF);
                Add8(b, 0);
            }
        }
        Add32(b, 0);
        Add32(b, 0);
        Add8(b, index.unique ? 0x01 : 0);
        if (!jet3)
            AddZeros(b, 9);
    }
    for (size_t i = 0; i < def.indexes.size(); ++i)
    {
        if (!jet3)
            Add32(b, 0);
        Add32(b, uint32_t(i));
        Add32(b, uint32_t(i));
        Add8(b, 0);
        Add32(b, 0xFFFFFFFFu);
        Add32(b, 0);
        Add8(b, 0);
        Add8(b, 0);
        Add8(b, 0);
        if (!jet3)
            Add32(b, 0);
    }
    for (const Index& index : def.indexes)
        AddDefinitionName(b, format, index.name);
    Add16(b, 0xFFFF);
    if (b.size() > format.page)
        throw std::invalid_argument("the definition of " + def.name + " does not fit a page");
    Put32(b, 8, uint32_t(b.size() - 8));
    if (!jet3)
        Put16(b, 2, uint32_t(format.page - b.size() - 8));
    std::memcpy(file.page(def.tdefPage), b.data(), b.size());
}
} // namespace

std::vector<uint8_t> WriteJet(const std::vector<Table>& tables, const Options& options)
{
    const Format format(options);
    File file(format);
    file.newPage(); // header
    const uint32_t mapPage = file.newPage();
    file.page(mapPage)[0] = 0x01;
    file.page(mapPage)[1] = 0x01;
    WriteHeader(file, format);

    Def catalog;
    catalog.name = "MSysObjects";
    catalog.system = true;
    catalog.cols = {{"Id", Long, true, false},     {"ParentId", Long, true, false},
                    {"Name", Text, false, false},  {"Type", Integer, false, false},
                    {"Flags", Long, false, false}, {"LvProp", 11, false, false}};
    Layout(catalog);
    catalog.tdefPage = file.newPage();
    if (catalog.tdefPage != kCatalogPage)
        throw std::logic_error("the catalog must lie at page 2");

    std::vector<Def> defs;
    for (const Table& table : tables)
    {
        Def def;
        def.name = table.name;
        for (const Column& column : table.columns)
            def.cols.push_back({column.name, column.type, column.required, column.allowZeroLength});
        def.indexes = table.indexes;
        def.rows = table.rows;
        Layout(def);
        defs.push_back(std::move(def));
    }
    // The catalog names itself too, as a system table (its definition at page 2): mdbtools
    // looks it up by name to read the objects' properties.
    catalog.rows.push_back({int64_t(kCatalogPage), int64_t(0x0F000000), "MSysObjects"s, int64_t(1),
                            int64_t(0x80000002u), Value()});
    for (Def& def : defs)
        catalog.rows.push_back(
            {int64_t(0), int64_t(0x0F000000), def.name, int64_t(1), int64_t(0), PropertyBlock(format, def)});
    // Placeholders: the table pages are known once they are allocated below.
    for (Def& def : defs)
        def.tdefPage = file.newPage();
    for (size_t i = 0; i < defs.size(); ++i)
        std::get<int64_t>(catalog.rows[i + 1][0]) = defs[i].tdefPage;

    // The usage maps of every table lie on page 1, two rows per table: used and free pages.
    uint32_t longPage = 0;
    const LongValueStore store = [&file, &longPage](const std::string& value)
    {
        const Bytes bytes(value.begin(), value.end());
        uint32_t number = 0;
        if (longPage == 0 || !file.addRow(longPage, bytes, number))
        {
            longPage = file.newDataPage(0x4C41564Cu); // "LVAL"
            if (!file.addRow(longPage, bytes, number))
                throw std::invalid_argument("a long value does not fit a page");
        }
        return PageRow(longPage, number);
    };
    auto writeRows = [&file, &store, &options, &format](Def& def)
    {
        uint32_t page = 0;
        auto add = [&](const Bytes& row, uint32_t flags)
        {
            uint32_t number = 0;
            if (page == 0 || !file.addRow(page, row, number, flags))
            {
                page = file.newDataPage(def.tdefPage);
                def.dataPages.push_back(page);
                if (!file.addRow(page, row, number, flags))
                    throw std::invalid_argument("a row of " + def.name + " does not fit a page");
            }
            return PageRow(page, number);
        };
        // Where the moved rows' pointers are, and the rows themselves.
        std::vector<std::pair<uint32_t, Bytes>> moved;
        for (size_t r = 0; r < def.rows.size(); ++r)
        {
            const Bytes row =
                RowBytes(format, def, def.rows[r], options.longValuesOnPages ? store : LongValueStore());
            const bool move =
                std::any_of(options.movedRows.begin(), options.movedRows.end(),
                            [&](const MovedRow& m) { return m.table == def.name && m.row == r; });
            if (move)
                moved.emplace_back(add(Bytes(4, 0), 0x4000), row);
            else
                add(row, 0);
        }
        // Each moved row on a page of its own, marked deleted there so that no scan of the pages
        // meets it twice; its old place points to it.
        for (const auto& [pointer, row] : moved)
        {
            page = 0;
            const uint32_t place = add(row, options.markMovedRowsDeleted ? 0x8000 : 0);
            uint8_t* at = file.rowStart(pointer >> 8, pointer & 0xFF);
            for (int i = 0; i < 4; ++i)
                at[i] = uint8_t(place >> (8 * i));
        }
    };
    writeRows(catalog);
    for (Def& def : defs)
        writeRows(def);
    auto maps = [&file, mapPage](const Def& def, uint32_t& used, uint32_t& free)
    {
        uint32_t row = 0;
        if (!file.addRow(mapPage, UsageMap(def.dataPages), row))
            throw std::invalid_argument("too many tables");
        used = PageRow(mapPage, row);
        if (!file.addRow(mapPage, UsageMap({}), row))
            throw std::invalid_argument("too many tables");
        free = PageRow(mapPage, row);
    };
    uint32_t used = 0, free = 0;
    maps(catalog, used, free);
    WriteTdef(file, format, catalog, used, free);
    for (const Def& def : defs)
    {
        maps(def, used, free);
        WriteTdef(file, format, def, used, free);
    }
    return file.bytes();
}

void WriteJetFile(const std::string& path, const std::vector<Table>& tables, const Options& options)
{
    const std::vector<uint8_t> bytes = WriteJet(tables, options);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}
} // namespace fxtest::jet
