// Read-only views of the document's field lists and value maps for the detail value helpers.
#pragma once

#include "plenwick/details/values/DetailsView.h"
#include "plenwick/document/DetailsFields.h"
#include "plenwick/document/DetailsValues.h"

class FieldsView : public DetailFieldsView
{
public:
    explicit FieldsView(const DetailsFields& fields) : m_fields(fields) {}
    int GetCount() const override { return m_fields.GetCount(); }
    // Builds a new info on each call; an index out of range throws std::out_of_range from the
    // list.
    DetailFieldInfo GetAt(int index) const override
    {
        const DetailsField& f = m_fields.GetAt(index);
        return DetailFieldInfo{f.key, f.name, f.type, f.specialCode};
    }

private:
    // A reference, not a copy: the list must outlive the view.
    const DetailsFields& m_fields;
};

class ValuesView : public DetailValuesView
{
public:
    explicit ValuesView(const DetailsValues& values) : m_values(values) {}
    const VARIANT* Find(const QString& key) const override
    {
        // GetValue gives an empty VARIANT for a missing key as well as for a stored empty value;
        // asking HasValue first keeps them apart, with null meaning no entry.
        return m_values.HasValue(key) ? &m_values.GetValue(key) : nullptr;
    }

private:
    const DetailsValues& m_values;
};
