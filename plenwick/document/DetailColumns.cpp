// The split of a kind's detail fields into table columns and extras rows.
#include "plenwick/document/DetailColumns.h"

#include <stdexcept>

// Each field is copied into its selection, so later changes to `fields` do not reach it. List
// order is kept within columns and within extras.
DetailColumns::DetailColumns(const DetailsFields& fields, const DetailsValues& values, bool allFields)
{
    for (int i = 0; i < fields.GetCount(); ++i)
    {
        const DetailsField& field = fields.GetAt(i);
        const bool has = values.HasValue(field.key);
        if (!has && !allFields)
            continue;
        // GetValue is called only after HasValue has confirmed the key; a field taken just because
        // of `allFields` gets a default-constructed Variant.
        Taken taken{field, has ? Variant(values.GetValue(field.key)) : Variant()};
        (field.scope == 0 ? m_columns : m_extras).push_back(std::move(taken));
    }
}

// Shared range check of the four getters: with three entries, 0 to 2 pass while -1 and 3 throw.
const DetailColumns::Taken& DetailColumns::At(const std::vector<Taken>& list, int n)
{
    if (n < 0 || size_t(n) >= list.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return list[size_t(n)];
}

const DetailsField& DetailColumns::GetField(int n) const
{
    return At(m_columns, n).field;
}
const VARIANT& DetailColumns::GetValue(int n) const
{
    return At(m_columns, n).value;
}
const DetailsField& DetailColumns::GetExtraField(int n) const
{
    return At(m_extras, n).field;
}
const VARIANT& DetailColumns::GetExtraValue(int n) const
{
    return At(m_extras, n).value;
}

// References handed out by the getters end here.
void DetailColumns::Clear()
{
    m_columns.clear();
    m_extras.clear();
}
