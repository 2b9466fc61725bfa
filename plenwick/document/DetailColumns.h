// DetailColumns: a kind's detail fields split for the database back end into those stored as
// columns of the kind's details table and those stored as rows of its extras table.
#pragma once

#include "plenwick/document/DetailsFields.h"
#include "plenwick/document/DetailsValues.h"

#include <vector>

class DetailColumns
{
public:
    DetailColumns() = default;
    /// Takes the fields of `fields` in list order: those of scope 0 (common to all jobs) as
    /// columns, every other scope as extras. A field is taken when `values` holds a value for
    /// it, or always when `allFields` is set.
    DetailColumns(const DetailsFields& fields, const DetailsValues& values, bool allFields);

    int GetCount() const { return int(m_columns.size()); }
    /// The n-th column field and its value (the shared empty value when it has none). An index
    /// past the end throws std::out_of_range.
    const DetailsField& GetField(int n) const;
    const VARIANT& GetValue(int n) const;

    int GetExtraCount() const { return int(m_extras.size()); }
    /// The n-th extra field and its value, as GetField and GetValue.
    const DetailsField& GetExtraField(int n) const;
    const VARIANT& GetExtraValue(int n) const;

    /// Empties both selections.
    void Clear();

private:
    struct Taken
    {
        DetailsField field;
        Variant value;
    };
    static const Taken& At(const std::vector<Taken>& list, int n);

    std::vector<Taken> m_columns;
    std::vector<Taken> m_extras;
};
