// The value block of DetailsValues and the checked writer of its entries.
#pragma once

#include "platform/com/Variant.h"
#include "plenwick/document/DetailsValues.h"
#include "plenwick/document/ObjectID.h"

#include <utility>
#include <vector>

namespace details_values_internal
{
/// The entries of one object's values, sorted by key in ObjectID order, each key once. An
/// object holds a handful of values: one sorted array costs one allocation and a binary search,
/// where a tree costs a node per value.
using Map = std::vector<std::pair<ObjectID, Variant>>;

/// The entry of `key`, or the end.
Map::const_iterator Find(const Map& map, const ObjectID& key);

/// Writes the entry count `count` and then the entries of `map`, checking that they agree:
/// an entry beyond the count, or fewer entries than the count, make the internal-error
/// report and throw CMyException E_UNEXPECTED after the report.
void WriteEntries(Archive& ar, uint32_t count, const Map& map);
} // namespace details_values_internal

struct DetailsValues::Block
{
    details_values_internal::Map values;
};
