// The map block of DetailsValues and the checked writer of its entries.
#pragma once

#include "platform/com/Variant.h"
#include "plenwick/document/DetailsValues.h"
#include "plenwick/document/ObjectID.h"

#include <map>

struct DetailsValues::Block
{
    std::map<QString, Variant, ObjectIDLess> values;
};

namespace details_values_internal
{
using Map = std::map<QString, Variant, ObjectIDLess>;
/// Writes the entry count `count` and then the entries of `map`, checking that they agree:
/// an entry beyond the count, or fewer entries than the count, make the internal-error
/// report and throw CMyException E_UNEXPECTED after the report.
void WriteEntries(Archive& ar, uint32_t count, const Map& map);
} // namespace details_values_internal
