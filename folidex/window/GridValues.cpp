/*
 * Keeps one value for each field of a record and gives the grid its texts. m_values is made as
 * long as m_fields and neither is resized afterwards, so a row checked against one fits the other.
 * Reads outside the table give empty results and writes there do nothing.
 */
#include "folidex/window/GridValues.h"

GridFields GridFieldsOf(const Db::Columns& columns)
{
    GridFields fields;
    fields.reserve(columns.size());
    for (const Db::Column& column : columns)
        fields.push_back(GridField{column.name, column.type, column.flag == 8 ? 1 : 0});
    return fields;
}

const char* GridTypeName(const GridField& field)
{
    // The picture column is named by its kind, whatever its type.
    if (field.kind == 1)
        return "xt_graphic";
    switch (field.type)
    {
    case vt_empty:
        return "vt_empty";
    case vt_null:
        return "vt_null";
    case vt_bool:
        return "vt_bool";
    case vt_int:
        return "vt_int";
    case vt_float:
        return "vt_float";
    case vt_double:
        return "vt_double";
    case vt_cy:
        return "vt_cy";
    case vt_date:
        return "vt_date";
    case vt_str:
        return "vt_str";
    default:
        return "vt_error";
    }
}

// The length comes from m_fields, since the parameter is already moved from; this needs m_fields
// declared first.
GridValues::GridValues(GridFields fields) : m_fields(std::move(fields)), m_values(m_fields.size()) {}

std::string GridValues::rowLabel(int row) const
{
    return row >= 0 && row < rowCount() ? m_fields[size_t(row)].name + " " : std::string();
}

std::string GridValues::text(int row, int column) const
{
    return valid(row, column) ? ValueText(m_values[size_t(row)]) : std::string();
}

void GridValues::setText(int row, int column, const std::string& text)
{
    if (valid(row, column))
        m_values[size_t(row)].setStr(text);
}

bool GridValues::isEmpty(int row, int column) const
{
    if (!valid(row, column))
        return true;
    const variant& value = m_values[size_t(row)];
    // Only a text of no length is empty here; a null value is not.
    return value.type() == vt_str && value.str().empty();
}

void GridValues::clear()
{
    for (variant& value : m_values)
        value.clear();
}

void GridValues::setValue(int row, const variant& value)
{
    if (row >= 0 && row < rowCount())
        m_values[size_t(row)] = value;
}

int GridValues::validate()
{
    for (int row = 0; row < rowCount(); ++row)
    {
        const GridField& field = m_fields[size_t(row)];
        variant& value = m_values[size_t(row)];
        // Values that already have a type are skipped, so a second run converts just what was
        // typed since.
        if (field.type == vt_str || value.type() != vt_str)
            continue;
        variant converted = ValueFromText(variant_type(field.type), value.str());
        // The failing row keeps its text for correction. If row 2 fails, rows 0 and 1 are already
        // converted and the rows after it are not looked at.
        if (!converted.isEmptyOrNull() && converted.type() != field.type)
            return row;
        value = std::move(converted);
    }
    return -1;
}
