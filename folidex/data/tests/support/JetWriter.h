// A small writer of Access database files for the tests, in either page layout of the Jet
// engine: Jet 4 (Access 2000 and later: 4 KiB pages, texts in UCS-2) or Jet 3 (Access 97, which
// older exports wrote: 2 KiB pages, one-byte counts and offsets, texts in a Windows code page).
// Tables with their columns, the columns' Required and AllowZeroLength properties, index
// definitions and rows, in the layout that the Jet engine and mdbtools read (a catalog at page
// 2 with a row for itself, one definition page per table, data pages, usage maps and the
// property blocks of the catalog). No index pages are written: an index is a definition only,
// as the viewer orders the rows itself.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace fxtest::jet
{
/// The column type codes of the file (the same as the database engine's field types).
enum Type : uint8_t
{
    Bool = 1,
    Byte = 2,
    Integer = 3,
    Long = 4,
    Currency = 5,
    Single = 6,
    Double = 7,
    Date = 8,
    Text = 10,
    Memo = 12,
};

struct Column
{
    std::string name;
    Type type = Text;
    bool required = false;
    bool allowZeroLength = false;
};

struct Index
{
    std::string name;
    std::vector<std::string> columns;
    bool unique = false;
};

/// One stored value: null, an integer (Integer, Long, Byte, and Currency in 1/10000), a number
/// (Single, Double, Date as days since 30 December 1899), a text or a Yes/No value.
using Value = std::variant<std::monostate, int64_t, double, std::string, bool>;
using Row = std::vector<Value>;

struct Table
{
    std::string name;
    std::vector<Column> columns;
    std::vector<Index> indexes;
    std::vector<Row> rows;
};

enum class Version
{
    Jet3,
    Jet4,
};

/// A row that an update moved: the row `row` of table `table` lies on a data page of its own,
/// and its place holds the pointer to it, as the engine leaves a row that no longer fits.
struct MovedRow
{
    std::string table;
    size_t row = 0;
};

struct Options
{
    /// The catalog's long values (the tables' property blocks) on long-value pages, as the
    /// engine keeps the larger ones, instead of in the catalog's rows.
    bool longValuesOnPages = false;
    Version version = Version::Jet4;
    /// The Windows code page of a Jet 3 file's texts, named in its header.
    unsigned codePage = 1252;
    std::vector<MovedRow> movedRows;
    /// A moved row is marked deleted where it lies, as the engine marks it; false leaves it
    /// unmarked, for a reader that must not count on the mark.
    bool markMovedRowsDeleted = true;
};

/// The bytes of a file holding `tables` (user tables, in this order in the catalog).
std::vector<uint8_t> WriteJet(const std::vector<Table>& tables, const Options& options = Options());
void WriteJetFile(const std::string& path, const std::vector<Table>& tables,
                  const Options& options = Options());
} // namespace fxtest::jet
