// DetailFieldsView and DetailValuesView: what the detail value helpers read of one object's
// field definitions and values, so that they do not depend on the job document's containers.
#pragma once

#include "platform/com/Variant.h"

#include <QString>

#include <cstdint>

/// The members of a field definition that the helpers use.
struct DetailFieldInfo
{
    QString key;         // key of the field's values
    QString name;        // shown name, compared without regard to case
    int32_t type = 0;    // field type 0..6
    int32_t special = 0; // special code, 0 for none
};

/// A read-only ordered list of field definitions.
class DetailFieldsView
{
public:
    virtual ~DetailFieldsView() = default;
    virtual int GetCount() const = 0;
    /// `index` lies in 0 .. GetCount()-1.
    virtual DetailFieldInfo GetAt(int index) const = 0;

    /// The first field with the special code; false when there is none (code 0 never matches).
    bool FindSpecial(int32_t code, DetailFieldInfo& field) const;
    /// The first field whose name equals `name` without regard to case.
    bool FindByName(const QString& name, DetailFieldInfo& field) const;
};

/// A read-only map from field key to value.
class DetailValuesView
{
public:
    virtual ~DetailValuesView() = default;
    /// The stored value of `key`, or null when the object has none (read as empty).
    virtual const VARIANT* Find(const QString& key) const = 0;
};
