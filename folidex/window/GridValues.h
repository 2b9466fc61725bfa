// The model of the details grid without the grid: one typed value per field, the texts the grid
// shows, the text the user typed kept as text until the record is validated against the field's
// type.
#pragma once

#include "folidex/data/Db.h"

#include <string>
#include <vector>

struct GridField
{
    std::string name;
    int type = vt_empty;
    /// 0 a normal value; 1 the picture column (read-only).
    int kind = 0;
};
using GridFields = std::vector<GridField>;

/// The fields of a column list: kind 1 exactly for the picture column (flag 8).
GridFields GridFieldsOf(const Db::Columns& columns);

/// The grid's type name of a field ("vt_int", "xt_graphic", ...).
const char* GridTypeName(const GridField& field);

class GridValues
{
public:
    explicit GridValues(GridFields fields);

    int rowCount() const { return int(m_fields.size()); }
    const GridFields& fields() const { return m_fields; }
    /// The row label: the field's name and a space.
    std::string rowLabel(int row) const;
    /// The value's text; empty outside the table.
    std::string text(int row, int column) const;
    /// The typed text becomes the row's value as a text; ignored outside the table.
    void setText(int row, int column, const std::string& text);
    bool isEmpty(int row, int column) const;
    void clear();
    void setValue(int row, const variant& value);
    const VariantList& values() const { return m_values; }
    /// Converts every typed text of a non-text field to the field's type; the first row whose
    /// text does not give a value of that type (empty and null pass), or -1 when all pass.
    int validate();

private:
    bool valid(int row, int column) const { return column == 0 && row >= 0 && row < rowCount(); }

    GridFields m_fields;
    VariantList m_values;
};
