// A small writer of Access (Jet 4) database files for the tests: tables with their columns, the
// columns' Required and AllowZeroLength properties, index definitions and rows, in the page
// layout that the Jet engine and mdbtools read (a catalog at page 2, one definition page per
// table, data pages, usage maps and the property blocks of the catalog). No index pages are
// written: an index is a definition only, as the viewer orders the rows itself.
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

struct Options
{
    /// The catalog's long values (the tables' property blocks) on long-value pages, as the
    /// engine keeps the larger ones, instead of in the catalog's rows.
    bool longValuesOnPages = false;
};

/// The bytes of a Jet 4 file holding `tables` (user tables, in this order in the catalog).
std::vector<uint8_t> WriteJet4(const std::vector<Table>& tables, const Options& options = Options());
void WriteJet4File(const std::string& path, const std::vector<Table>& tables,
                   const Options& options = Options());
} // namespace fxtest::jet
